// SPDX-License-Identifier: MIT
// The widget layer under the window, each control on its own: the spin box, the text box's
// presented lines and piece load, the load note, screen snapping and the default error report.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "engine/codepage.h"
#include "ui/desktop.h"
#include "ui/load_progress.h"
#include "ui/memo.h"
#include "ui/snapping.h"
#include "ui/spin_edit.h"

Q_DECLARE_METATYPE(Qt::Key)

class TestControls : public QObject {
    Q_OBJECT

private:
    // A window holding one of each control, as the form places them, and a line edit that
    // takes the focus away.
    std::unique_ptr<QWidget> host;
    TSpinEdit* spinBox = nullptr;
    QLineEdit* otherControl = nullptr;
    TMemo* memo = nullptr;
    int beeps = 0;

    // Keys go where the real keyboard sends them: to the focused control.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : host.get(), key, modifiers);
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

    void init() {
        host = std::make_unique<QWidget>();
        host->resize(592, 373);
        spinBox = new TSpinEdit(host.get());
        spinBox->setGeometry(57, 286, 286, 22);
        spinBox->setValue(25);
        otherControl = new QLineEdit(host.get());
        otherControl->setGeometry(116, 256, 272, 21);
        memo = new TMemo(host.get());
        memo->setGeometry(0, 27, 570, 189);
        beeps = 0;
        spinBox->OnBeep = [this] { ++beeps; };
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
    }

    void cleanup() { host.reset(); }

    // ---- Screen snapping ----

    void screenSnapping_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("snapped");
        // A work area of 1000 x 700 below a 40-pixel panel; frames of 600 x 400.
        QTest::newRow("far from every edge") << QRect(200, 150, 600, 400) << QPoint(200, 150);
        QTest::newRow("25 from the left") << QRect(25, 150, 600, 400) << QPoint(0, 150);
        QTest::newRow("26 from the left") << QRect(26, 150, 600, 400) << QPoint(26, 150);
        QTest::newRow("beyond the left") << QRect(-20, 150, 600, 400) << QPoint(0, 150);
        QTest::newRow("near the right") << QRect(390, 150, 600, 400) << QPoint(400, 150);
        QTest::newRow("near the top of the work area")
            << QRect(200, 60, 600, 400) << QPoint(200, 40);
        QTest::newRow("near the bottom and the left") << QRect(10, 330, 600, 400) << QPoint(0, 340);
    }

    void screenSnapping() {
        QFETCH(QRect, frame);
        QFETCH(QPoint, snapped);
        QCOMPARE(snappedFramePosition(frame, QRect(0, 40, 1000, 700), 25), snapped);
    }

    // ---- Spin boxes ----

    void spinBoxValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "80,5" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("negative") << "-20" << -20;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        QTest::newRow("beyond 32 bits") << "2147483648" << 0;
    }

    void spinBoxValue() {
        QFETCH(QString, text);
        QFETCH(int, value);
        spinBox->setFocus();
        spinBox->setText(text);
        otherControl->setFocus();  // leaving the box keeps the text as it is
        QCOMPARE(spinBox->text(), text);
        QCOMPARE(spinBox->value(), value);
    }

    void spinBoxSteps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("result");
        QTest::newRow("up from 80") << "80" << Qt::Key_Up << "90";
        QTest::newRow("down from 80") << "80" << Qt::Key_Down << "70";
        QTest::newRow("down from 0") << "0" << Qt::Key_Down << "-10";
        QTest::newRow("up from a text") << "abc" << Qt::Key_Up << "10";
        QTest::newRow("page up does nothing") << "80" << Qt::Key_PageUp << "80";
    }

    void spinBoxSteps() {
        QFETCH(QString, text);
        QFETCH(Qt::Key, key);
        QFETCH(QString, result);
        spinBox->setText(text);
        spinBox->setFocus();
        pressKey(key);
        QCOMPARE(spinBox->text(), result);
    }

    void spinBoxArrowButtons() {
        spinBox->stepUp();
        QCOMPARE(spinBox->value(), 35);
        spinBox->stepDown();
        spinBox->stepDown();
        QCOMPARE(spinBox->value(), 15);
    }

    void spinBoxTyping() {
        spinBox->setText(QString());
        spinBox->setFocus();
        QTest::keyClicks(spinBox, QStringLiteral("1a2,5 x-+"));
        QCOMPARE(spinBox->text(), QStringLiteral("12,5-+"));
        QCOMPARE(beeps, 3);
        QApplication::clipboard()->setText(QStringLiteral("x y"));
        pressKey(Qt::Key_V, Qt::ControlModifier);  // pasted text is kept as it is
        QCOMPARE(spinBox->text(), QStringLiteral("12,5-+x y"));
        QCOMPARE(beeps, 3);
    }

    // ---- The text box ----

    void presentedLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("empty") << "" << QList<QByteArray>{};
        QTest::newRow("final break left out") << "AB\nCD\n" << QList<QByteArray>{"AB", "CD"};
        QTest::newRow("two final breaks") << "AB\n\n" << QList<QByteArray>{"AB", ""};
        QTest::newRow("empty line inside") << "AB\n\nCD" << QList<QByteArray>{"AB", "", "CD"};
        QTest::newRow("code page") << "é€" << QList<QByteArray>{"\xE9\x80"};
        QTest::newRow("long line cut")
            << QString(5000, u'x') << QList<QByteArray>{QByteArray(4096, 'x')};
    }

    void presentedLines() {
        QFETCH(QString, text);
        QFETCH(QList<QByteArray>, lines);
        memo->setPlainText(text);
        const std::vector<QByteArray> presented = memo->presentedLines();
        QCOMPARE(QList<QByteArray>(presented.begin(), presented.end()), lines);
    }

    // A long text taken in pieces is the text taken at once: every break where it was, one
    // change event, nothing to undo; a stopped load leaves the box as it was.
    void pieceLoad_data() {
        QTest::addColumn<int>("stopAfter");  // reports answered yes before the first no
        QTest::newRow("to the end") << -1;
        QTest::newRow("stopped at once") << 0;
        QTest::newRow("stopped after a piece") << 1;
    }

    void pieceLoad() {
        QFETCH(int, stopAfter);
        memo->setPlainText(QStringLiteral("gardé"));
        // Lines of 7 bytes, so that piece ends fall inside lines and between CR and LF.
        const QByteArray bytes =
            QByteArray("ligne\xE9\r\n").repeated(TMemo::kLoadPieceLength * 5 / 14) + "fin\r";
        QSignalSpy changes(memo, &QPlainTextEdit::textChanged);
        QList<qsizetype> reported;
        const bool changed = memo->setTextBytes(bytes, [&](qsizetype done, qsizetype total) {
            reported.append(done);
            [&] { QCOMPARE(total, scrivolt::decodeCodePageLines(bytes).size()); }();
            return stopAfter < 0 || reported.size() <= stopAfter;
        });
        if (stopAfter < 0) {
            QVERIFY(changed);
            QCOMPARE(memo->text(), scrivolt::decodeCodePageLines(bytes));
            QCOMPARE(memo->textBytes(), QByteArray(bytes).replace("fin\r", "fin\r\n"));
            QCOMPARE(changes.count(), 1);
            QCOMPARE(reported,
                     (QList<qsizetype>{TMemo::kLoadPieceLength, 2 * TMemo::kLoadPieceLength}));
            QVERIFY(!memo->document()->isUndoAvailable());
        } else {
            QVERIFY(!changed);
            QCOMPARE(memo->text(), QStringLiteral("gardé"));
            QCOMPARE(changes.count(), 0);
            QCOMPARE(reported.size(), stopAfter + 1);
        }
    }

    // The note stays hidden for the first second, then blocks the window, shows the share
    // done with the busy cursor, and Escape stops the load.
    void loadProgressNote() {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        {
            TLoadProgress progress(host.get(), QStringLiteral("Chargement du texte…"));
            auto* note = host->findChild<QProgressDialog*>(QStringLiteral("dlgLoadProgress"));
            QVERIFY(note != nullptr);
            QVERIFY(progress.advance(1, 10));
            QVERIFY(!note->isVisible());
            QTest::qWait(TLoadProgress::kQuietMilliseconds + 100);
            QVERIFY(progress.advance(5, 10));
            QVERIFY(note->isVisible());
            QVERIFY(note->isModal());
            QCOMPARE(note->value(), 500);
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
            QVERIFY(QTest::qWaitForWindowActive(note));
            QTest::keyClick(note, Qt::Key_Escape);
            QVERIFY(!progress.advance(6, 10));
        }
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QGuiApplication::restoreOverrideCursor();
    }

    // ---- The error report ----

    void reportText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Ressources système insuffisantes"
                                << "Ressources système insuffisantes.";
        QTest::newRow("full stop") << "Fini."
                                   << "Fini.";
        QTest::newRow("exclamation mark, below the full stop") << "Non !"
                                                               << "Non !";
        QTest::newRow("accented letter") << "Été"
                                         << "Été.";
        QTest::newRow("digit") << "Erreur 5"
                               << "Erreur 5.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void reportText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(::errorReportText(message), shown);
    }

    void defaultErrorReportBox() {
        QApplication::setApplicationDisplayName(QStringLiteral("Scrivolt"));
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            box->accept();
        });
        showDefaultErrorReport(host.get(), QStringLiteral("Ressources système insuffisantes"));
        QCOMPARE(title, QStringLiteral("Scrivolt"));
        QCOMPARE(text, QStringLiteral("Ressources système insuffisantes."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
    }
};

QTEST_MAIN(TestControls)
#include "controls_test.moc"
