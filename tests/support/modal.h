// SPDX-License-Identifier: MIT
// Acting on a modal dialog from a test: the action runs once the dialog is up, while the code
// under test waits in the dialog's event loop.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace scrivolt::testing {

// Runs action on the first modal widget of type Dialog that becomes active within the time
// limit. Returns a flag that tells afterwards whether the action ran.
template <class Dialog>
std::shared_ptr<bool> whenModalShown(std::function<void(Dialog*)> action, int limitMs = 10000) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, ran, waited, limitMs] {
        *waited += timer->interval();
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *ran = true;
            action(dialog);
        } else if (*waited > limitMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return ran;
}

// Confirms the file dialog with the path, as a user typing it into the name field and pressing
// Enter would.
inline void typeFileAndConfirm(QFileDialog* dialog, const QString& path) {
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // The user types into the name field, which has the focus: only then does the dialog
        // drop the file last confirmed, which it shows selected, from its choice.
        dialog->activateWindow();
        if (QTest::qWaitForWindowActive(dialog)) {
            edit->setFocus();
        }
        edit->setText(path);
    }
    static_cast<QDialog*>(dialog)->accept();
}

}  // namespace scrivolt::testing
