// SPDX-License-Identifier: MIT
// The real main window shown and active for one test function: a temporary folder of its own,
// the beeps counted instead of played, error reports collected instead of shown, and every
// warning box read and closed as it opens. Every window test class derives from it (after
// QObject) and calls openWindow() from init() and closeWindow() from cleanup().
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "engine/picker.h"
#include "tests/support/modal.h"
#include "ui/frm_main.h"
#include "ui/widgets/desktop.h"

namespace scrivolt::testing {

class WindowUnderTest {
protected:
    std::unique_ptr<TfrmMain> form;
    std::unique_ptr<QTemporaryDir> folder;
    int beeps = 0;                      // the default sounds played (conversions, refused keys)
    QStringList reports;                // what reached the error report
    QStringList warnings;               // the text of every warning box, in order
    bool hourglassOverWarning = false;  // a warning box opened under the hourglass

    void openWindow() {
        scrivolt::resetProcessPickGenerator();
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        form = std::make_unique<TfrmMain>();
        beeps = 0;
        reports.clear();
        warnings.clear();
        hourglassOverWarning = false;
        form->desktop.beep = [this] { ++beeps; };
        form->desktop.reportError = [this](QWidget*, const QString& message) {
            reports << message;
        };
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        closeWarningsAsTheyCome();
    }

    // Also checks that no error reached the report and that the hourglass is gone.
    void closeWindow() {
        // Stops the watchers of this test's dialogs.
        for (QTimer* timer : qApp->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
            delete timer;
        }
        form.reset();
        folder.reset();
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // Every warning box that opens is read and closed with its OK button.
    void closeWarningsAsTheyCome() {
        whenModalShown<QMessageBox>([this](QMessageBox* box) {
            warnings << box->text();
            hourglassOverWarning = hourglassOverWarning || QGuiApplication::overrideCursor();
            box->defaultButton()->click();
            closeWarningsAsTheyCome();
        });
    }

    // Types into the text box as the keyboard would; a letter beyond ASCII comes as the text of
    // a key press.
    void typeText(const QString& text) {
        form->mText2Convert->setFocus();
        for (const QChar typed : text) {
            if (typed.unicode() < 0x80) {
                QTest::keyClick(form->mText2Convert, char(typed.unicode()));
            } else {
                QTest::sendKeyEvent(QTest::Click, form->mText2Convert, Qt::Key_A, QString(typed),
                                    Qt::NoModifier);
            }
        }
    }
};

}  // namespace scrivolt::testing
