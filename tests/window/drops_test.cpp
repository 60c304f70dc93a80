// SPDX-License-Identifier: MIT
// What the real window (offscreen) takes from drops and typing: files land only where they mean
// something, and the boxes hold only what the conversion and the save keep.
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "tests/window/window_fixture.h"
#include "ui/frm_main.h"
#include "ui/widgets/code_page_input.h"

namespace {

QString fixture(const char* name) {
    return QStringLiteral(SCRIVOLT_TEST_DATA "/") + QString::fromLatin1(name);
}

// A drag entering the control then dropped on it, as the desktop sends them; whether the drop
// was taken. A text box takes its drags on its viewport.
bool dropOn(QWidget* target, const QMimeData& data) {
    const QPointF at = QRectF(target->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// A file as a file manager offers it: its link, and the link as text.
void offerFile(QMimeData& data, const QString& path) {
    const QUrl url = QUrl::fromLocalFile(path);
    data.setUrls({url});
    data.setText(url.toString());
}

}  // namespace

class DropsTest : public QObject, public scrivolt::testing::WindowUnderTest {
    Q_OBJECT

private:
    int codePageBeeps = 0;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

    void init() {
        openWindow();
        codePageBeeps = 0;
        form->mText2Convert->OnBeep = [this] { ++codePageBeeps; };
        auto* filter = form->edChars->findChild<TCodePageLineFilter*>();
        QVERIFY(filter != nullptr);
        filter->OnBeep = [this] { ++codePageBeeps; };
    }

    void cleanup() { closeWindow(); }

    // A picture dropped on the text box is refused: the typed text stays, and so does its
    // undo. The mask takes the same file.
    void pictureDroppedOnTheTextBoxIsRefused() {
        const QString png = folder->filePath(QStringLiteral("motif.png"));
        QVERIFY(QImage(fixture("mask_24bit.bmp")).save(png, "PNG"));
        typeText(QStringLiteral("Bonjour"));
        QMimeData data;
        offerFile(data, png);
        QVERIFY(!dropOn(form->mText2Convert->viewport(), data));
        QVERIFY(warnings.isEmpty());
        QCOMPARE(form->mText2Convert->text(), QStringLiteral("Bonjour"));
        QVERIFY(form->mText2Convert->document()->isUndoAvailable());
        QTest::keyClick(form->mText2Convert, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(form->mText2Convert->text() != QStringLiteral("Bonjour"));

        form->pcInput->setActivePage(form->tsImage);
        QVERIFY(dropOn(form->imgInput, data));
        QVERIFY(warnings.isEmpty());
        QVERIFY(!form->imgInput->picture().isNull());
    }

    // A file dropped on the usable characters inserts nothing and fires no change event: the
    // Convert state stays as it was.
    void fileDroppedOnTheUsableCharactersIsRefused() {
        typeText(QStringLiteral("Bonjour"));
        QVERIFY(form->bbtnConvertText->isEnabled());
        form->edChars->clear();
        QVERIFY(!form->bbtnConvertText->isEnabled());
        QSignalSpy changes(form->edChars, &QLineEdit::textChanged);
        QMimeData data;
        offerFile(data, fixture("mask_1bit.bmp"));
        QVERIFY(!dropOn(form->edChars, data));
        QCOMPARE(form->edChars->text(), QString());
        QCOMPARE(changes.count(), 0);
        QVERIFY(!form->bbtnConvertText->isEnabled());
    }

    // A character that Windows-1252 lacks, typed into the usable characters, is refused with a
    // beep, so the art never shows the '?' it would have become.
    void typedCharacterWithoutCodeNeverReachesTheArt() {
        typeText(QStringLiteral("Bonjour"));
        form->edChars->setFocus();
        form->edChars->end(false);
        QTest::sendKeyEvent(QTest::Click, form->edChars, Qt::Key_A, QStringLiteral("Ω"),
                            Qt::NoModifier);
        QCOMPARE(form->edChars->text(), QStringLiteral("NADROK"));
        QCOMPARE(codePageBeeps, 1);
        QTest::keyClick(form->edChars, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(form->pcMain->currentWidget(), form->tsOutput);
        const QString art = form->mOutput->text();
        QVERIFY(art.contains(u'N'));
        QVERIFY(!art.contains(u'?'));
    }
};

QTEST_MAIN(DropsTest)
#include "drops_test.moc"
