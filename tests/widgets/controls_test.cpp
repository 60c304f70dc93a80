// SPDX-License-Identifier: MIT
// The widget layer under the window, each control on its own: the spin box, the text box's
// presented lines, piece load, pastes and drops, the usable characters' box, the load note,
// screen snapping and the default error report.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "engine/codepage.h"
#include "engine/mask_picture.h"
#include "engine/text_files.h"
#include "engine/text_wrap.h"
#include "ui/widgets/code_page_input.h"
#include "ui/widgets/desktop.h"
#include "ui/widgets/load_progress.h"
#include "ui/widgets/memo.h"
#include "ui/widgets/snapping.h"
#include "ui/widgets/spin_edit.h"

// QTest keeps table values as QVariant, so a type used in addColumn and QFETCH must be known to
// the meta-type system. Here Qt::Key is the key column of the spin box steps, and TextAlignment a
// column of the line-breaking table.
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(scrivolt::TextAlignment)

namespace {

// How input reaches a box.
enum class Route { Typed, Committed, Pasted, PastedFromMenu, Dropped };

// A drag entering the control, moving over it and dropped on it, as the desktop sends them;
// whether the drop was taken. A text box takes its drags on its viewport.
bool dropOn(QWidget* target, const QMimeData& data) {
    // QDropEvent takes the exact point while the enter and move events take whole pixels, hence
    // the toPoint() below. The centre keeps the point clear of a frame or margin.
    const QPointF at = QRectF(target->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A refusal at the entry ends the drag here, as the desktop would show its no-drop cursor and
    // send no drop. A false result therefore does not tell which stage refused;
    // textBoxRefusesPictureFiles sends its own entry event to learn that.
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    // A control may take the entry and still refuse the position, so the move is asked separately
    // before the drop is sent.
    if (!move.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// A GIF of one pixel.
constexpr char kOnePixelGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x2c\x00\x00\x00\x00"
    "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";

}  // namespace

// The macro specialises a Qt template and has to stand at global scope, so it comes after the
// unnamed namespace that holds Route has closed.
Q_DECLARE_METATYPE(Route)

// The boxes a paste can reach.
enum class PasteBox { Text, UsableChars, Spin };
Q_DECLARE_METATYPE(PasteBox)

class TestControls : public QObject {
    Q_OBJECT

private:
    // A window holding one of each control, as the form places them, and a line edit that
    // takes the focus away.
    std::unique_ptr<QWidget> host;
    // The raw pointers below are children of host, which deletes them. They dangle after cleanup()
    // until init() makes the next set, so nothing may use them between two tests.
    TSpinEdit* spinBox = nullptr;
    QLineEdit* otherControl = nullptr;
    TMemo* memo = nullptr;
    QLineEdit* usableChars = nullptr;  // kept to the code page, as the window's
    // Characters refused by the spin box, counted apart from the code page refusals so that a test
    // sees which rule beeped.
    int beeps = 0;
    int codePageBeeps = 0;     // input refused by the text box or the usable characters
    QStringList droppedFiles;  // handed over by the text box

    // Keys go where the real keyboard sends them: to the focused control.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The focused widget may be an inner part of a control and not the control itself, so it
        // is asked at each press. With no focus at all the key goes to the window.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : host.get(), key, modifiers);
    }

private slots:
    // The default locale is shared by the whole process and a widget takes it when it is created,
    // so it is set once here, before init() builds the first controls.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

    // QTest calls this before each test function and again before each row of its table, so no row
    // sees text, focus or counts left by the one before.
    void init() {
        host = std::make_unique<QWidget>();
        host->resize(592, 373);
        spinBox = new TSpinEdit(host.get());
        spinBox->setGeometry(57, 286, 286, 22);
        // spinBoxArrowButtons counts its steps from this 25.
        spinBox->setValue(25);
        otherControl = new QLineEdit(host.get());
        otherControl->setGeometry(116, 256, 272, 21);
        memo = new TMemo(host.get());
        memo->setGeometry(0, 27, 570, 189);
        usableChars = new QLineEdit(host.get());
        usableChars->setGeometry(116, 226, 272, 21);
        // The test object outlives the window, so its counters and the list of files are cleared
        // by hand while the controls are simply made anew.
        beeps = 0;
        codePageBeeps = 0;
        droppedFiles.clear();
        spinBox->OnBeep = [this] { ++beeps; };
        memo->OnBeep = [this] { ++codePageBeeps; };
        memo->OnFileDropped = [this](const QString& path) { droppedFiles << path; };
        // The line edit is a plain QLineEdit; the code page rule comes from the object attached
        // here. It shares its counter with the text box, so codePageInput can check both boxes
        // with the same line.
        restrictToCodePage(usableChars)->OnBeep = [this] { ++codePageBeeps; };
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        // setFocus() gives the keyboard focus only in the active window. Without this wait
        // pressKey() could find no focused widget and send its keys to the host.
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
    }

    // Runs after a failed test too. Deleting the window deletes its controls, and with them the
    // callbacks that hold this test object.
    void cleanup() { host.reset(); }

    // ---- Screen snapping ----

    void screenSnapping_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("snapped");
        // A work area of 1000 x 700 below a 40-pixel panel; frames of 600 x 400.
        QTest::newRow("far from every edge") << QRect(200, 150, 600, 400) << QPoint(200, 150);
        // The distance itself still snaps: with 25 as the limit, a left edge at 25 goes to 0,
        // while the 26 of the next row stays.
        QTest::newRow("25 from the left") << QRect(25, 150, 600, 400) << QPoint(0, 150);
        QTest::newRow("26 from the left") << QRect(26, 150, 600, 400) << QPoint(26, 150);
        // A frame partly outside the area is brought back to its edge: -20 becomes 0.
        QTest::newRow("beyond the left") << QRect(-20, 150, 600, 400) << QPoint(0, 150);
        // The far edge is measured: 390 + 600 = 990 lies 10 short of 1000, so the frame moves to
        // 1000 - 600 = 400.
        QTest::newRow("near the right") << QRect(390, 150, 600, 400) << QPoint(400, 150);
        // The top edge to reach is that of the work area, not of the screen: 60 is 20 below the
        // panel's 40, so the frame goes to 40 and not to 0.
        QTest::newRow("near the top of the work area")
            << QRect(200, 60, 600, 400) << QPoint(200, 40);
        // The two directions are settled independently. The bottom is at 330 + 400 = 730, 10 short
        // of 40 + 700 = 740, which gives 340; the left edge goes from 10 to 0.
        QTest::newRow("near the bottom and the left") << QRect(10, 330, 600, 400) << QPoint(0, 340);
    }

    void screenSnapping() {
        QFETCH(QRect, frame);
        QFETCH(QPoint, snapped);
        QCOMPARE(snappedFramePosition(frame, QRect(0, 40, 1000, 700), 25), snapped);
    }

    // ---- Spin boxes ----

    void spinBoxValue_data() {
        // Text that is not a whole 32-bit number counts as 0. Nothing is rounded or cut at the
        // first odd character: "80,5" gives 0 and not 80.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "80,5" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("negative") << "-20" << -20;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // One more than the largest int: the value falls to 0, it is not held at 2147483647.
        QTest::newRow("beyond 32 bits") << "2147483648" << 0;
    }

    void spinBoxValue() {
        QFETCH(QString, text);
        QFETCH(int, value);
        // The box needs the focus first, or giving it to the other control would not make this one
        // lose it, and the text would not be put to the test.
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
        // A step is 10, in either direction and through zero.
        QTest::newRow("up from 80") << "80" << Qt::Key_Up << "90";
        QTest::newRow("down from 80") << "80" << Qt::Key_Down << "70";
        QTest::newRow("down from 0") << "0" << Qt::Key_Down << "-10";
        // A text that is no number steps from the 0 that value() gives for it.
        QTest::newRow("up from a text") << "abc" << Qt::Key_Up << "10";
        QTest::newRow("page up does nothing") << "80" << Qt::Key_PageUp << "80";
        // A step that would pass the end of the int range leaves the number as it is; it neither
        // wraps round nor moves part of the way.
        QTest::newRow("up from the largest") << "2147483647" << Qt::Key_Up << "2147483647";
        QTest::newRow("down from the smallest") << "-2147483648" << Qt::Key_Down << "-2147483648";
    }

    void spinBoxSteps() {
        QFETCH(QString, text);
        QFETCH(Qt::Key, key);
        QFETCH(QString, result);
        spinBox->setText(text);
        // pressKey() sends the key to the focused widget, so the focus has to be set before it.
        spinBox->setFocus();
        pressKey(key);
        QCOMPARE(spinBox->text(), result);
    }

    void spinBoxArrowButtons() {
        // From the 25 set in init(): one step up gives 35, then two down give 25 and 15.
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
        // The filter looks at single characters, not at the number they form, so "12,5-+" is let
        // through. The letter a, the space and the x are refused, which makes the three beeps.
        QCOMPARE(spinBox->text(), QStringLiteral("12,5-+"));
        QCOMPARE(beeps, 3);
        QApplication::clipboard()->setText(QStringLiteral("x y"));
        pressKey(Qt::Key_V, Qt::ControlModifier);  // pasted text is kept as it is
        QCOMPARE(spinBox->text(), QStringLiteral("12,5-+x y"));
        // The pasted text holds characters that typing refuses, yet the count stays at 3: the
        // filter applies to keys and not to the clipboard.
        QCOMPARE(beeps, 3);
    }

    // ---- The text box ----

    void presentedLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QByteArray>>("lines");
        // An empty box presents no line at all, not one empty line.
        QTest::newRow("empty") << "" << QList<QByteArray>{};
        QTest::newRow("final break left out") << "AB\nCD\n" << QList<QByteArray>{"AB", "CD"};
        // Only the last break is left out: of the two here, the first still ends "AB" and leaves
        // an empty line after it.
        QTest::newRow("two final breaks") << "AB\n\n" << QList<QByteArray>{"AB", ""};
        QTest::newRow("empty line inside") << "AB\n\nCD" << QList<QByteArray>{"AB", "", "CD"};
        // Lines come as Windows-1252 bytes, one for each character: é is E9 and € is 80.
        QTest::newRow("code page") << "é€" << QList<QByteArray>{"\xE9\x80"};
        // A line stops at 4096 bytes. The remaining 904 characters are dropped and do not become a
        // second line.
        QTest::newRow("long line cut")
            << QString(5000, u'x') << QList<QByteArray>{QByteArray(4096, 'x')};
    }

    void presentedLines() {
        QFETCH(QString, text);
        QFETCH(QList<QByteArray>, lines);
        memo->setPlainText(text);
        // The result is a std::vector, copied to a QList for the comparison because that is the
        // type of the table's column.
        const std::vector<QByteArray> presented = memo->presentedLines();
        QCOMPARE(QList<QByteArray>(presented.begin(), presented.end()), lines);
    }

    // The engine breaks lines as the box lays them out when it wraps them: for its width and
    // font, the pieces of each line are the box's presented lines.
    void engineBreaksLinesAsTheBox_data() {
        // The rows cover the cases where two line breakers may differ: breaks at spaces, inside a
        // word too long for the box, among runs of spaces and tabs, at breaks already in the text,
        // and in a box too narrow for its letters.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("boxWidth");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<scrivolt::TextAlignment>("alignment");
        const QString words = QStringLiteral(
                                  "Le vif zéphyr jubile sur les kumquats du clown "
                                  "gracieux. ")
                                  .repeated(12);
        // Without a space there is no place to break between words, so the line has to be cut
        // inside the word.
        const QString oneWord = QString(700, u'm');
        const auto right = scrivolt::TextAlignment::Right;
        QTest::newRow("words at the default width") << words << 570 << 11 << right;
        QTest::newRow("words, narrow") << words << 120 << 11 << right;
        QTest::newRow("words, centred, wide")
            << words << 1100 << 11 << scrivolt::TextAlignment::Center;
        QTest::newRow("words, left: no wrap")
            << words << 300 << 11 << scrivolt::TextAlignment::Left;
        QTest::newRow("one long word") << oneWord << 570 << 11 << right;
        QTest::newRow("runs of spaces and tabs")
            << QStringLiteral("a     b\t\t\tc d ").repeated(40) << 200 << 11 << right;
        QTest::newRow("several lines, one empty")
            << QStringLiteral("court\n\n") + words << 333 << 11 << right;
        // The same word and size come in two widths. At 570 it must break; at 1000 the test
        // accepts that it may fit on one line.
        QTest::newRow("Scrivolt at 200 pixels")
            << QStringLiteral("Scrivolt") << 570 << 200 << right;
        QTest::newRow("Scrivolt at 200 pixels, wider")
            << QStringLiteral("Scrivolt") << 1000 << 200 << right;
        QTest::newRow("large words") << words << 570 << 48 << right;
        QTest::newRow("narrower than a letter") << QStringLiteral("abc def") << 30 << 40 << right;
    }

    void engineBreaksLinesAsTheBox() {
        QFETCH(QString, text);
        QFETCH(int, boxWidth);
        QFETCH(int, pixelSize);
        QFETCH(scrivolt::TextAlignment, alignment);
        // Only the size is changed, so the family and style remain the box's own. The box then
        // gets its font through textBoxFont(), and the engine below is handed that same font.
        scrivolt::TextFont font = memo->textFont();
        font.pixelSize = pixelSize;
        memo->setFont(scrivolt::textBoxFont(font));
        memo->resize(boxWidth, memo->height());
        memo->setAlignment(alignment);
        memo->setPlainText(text);
        const std::vector<QByteArray> presented = memo->presentedLines();
        // The box's own chrome and margins, which the engine takes as constants.
        QCOMPARE(memo->width() - memo->viewport()->width(), scrivolt::kTextBoxChromeWidth);
        // Checked before the breaks are compared, so that a style with other margins fails here,
        // on a plain number, and not further down as a difference in the pieces.
        QCOMPARE(memo->document()->documentMargin(), qreal{scrivolt::kTextBoxDocumentMargin});

        const QByteArray bytes = memo->textBytes();
        scrivolt::CrLfTextLines source(bytes);
        // Left-aligned text is not wrapped, and a width of 0 asks the engine for the same.
        // Otherwise the engine gets the width left inside the box once its chrome is taken off.
        const int viewportWidth = alignment == scrivolt::TextAlignment::Left
                                      ? 0
                                      : scrivolt::textBoxViewportWidth(boxWidth);
        scrivolt::TextBoxWrappedLines pieces(source, memo->font(), viewportWidth);
        QList<QByteArray> broken;
        QByteArrayView piece;
        // Each piece is a view, so its bytes are copied before the next call moves on.
        while (pieces.nextLine(piece)) {
            broken.append(piece.toByteArray());
        }
        // presentedLines() leaves out the final break, so the empty piece that may follow it is
        // taken off here. One piece at most goes: further empty lines are content and have to
        // match.
        if (!broken.isEmpty() && broken.back().isEmpty()) {
            broken.removeLast();
        }
        // Guards against a row that proves nothing: a box under 1000 pixels that wraps must have
        // given more than one piece. Left-aligned and wide rows may rightly give a single one.
        QVERIFY(broken.size() > 1 || alignment == scrivolt::TextAlignment::Left ||
                boxWidth >= 1000);
        QCOMPARE(broken, QList<QByteArray>(presented.begin(), presented.end()));
    }

    // A long text taken in pieces is the text taken at once: every break where it was, one
    // change event, nothing to undo; a stopped load leaves the box as it was.
    void pieceLoad_data() {
        // A negative number never says no. With 1, the first report is answered yes and the second
        // no, so two reports are made in all.
        QTest::addColumn<int>("stopAfter");  // reports answered yes before the first no
        QTest::newRow("to the end") << -1;
        QTest::newRow("stopped at once") << 0;
        QTest::newRow("stopped after a piece") << 1;
    }

    void pieceLoad() {
        QFETCH(int, stopAfter);
        // The old text shows whether a stopped load really leaves the box untouched. It is set
        // before the spy exists, so its own change event is not counted.
        memo->setPlainText(QStringLiteral("gardé"));
        // Lines of 7 bytes, so that piece ends fall inside lines and between CR and LF.
        const QByteArray bytes =
            QByteArray("ligne\xE9\r\n").repeated(TMemo::kLoadPieceLength * 5 / 14) + "fin\r";
        QSignalSpy changes(memo, &QPlainTextEdit::textChanged);
        QList<qsizetype> reported;
        const bool changed = memo->setTextBytes(bytes, [&](qsizetype done, qsizetype total) {
            reported.append(done);
            // On failure QCOMPARE returns without a value, which would not compile in a callback
            // that returns bool. The inner lambda returns nothing, so the check can stand there; a
            // failure is still recorded.
            [&] { QCOMPARE(total, scrivolt::decodeCodePageLines(bytes).size()); }();
            return stopAfter < 0 || reported.size() <= stopAfter;
        });
        if (stopAfter < 0) {
            QVERIFY(changed);
            QCOMPARE(memo->text(), scrivolt::decodeCodePageLines(bytes));
            // The lone CR at the end counts as a line break and is written back as CR LF. The
            // bytes are copied first because replace() changes the array it is called on.
            QCOMPARE(memo->textBytes(), QByteArray(bytes).replace("fin\r", "fin\r\n"));
            QCOMPARE(changes.count(), 1);
            // Reports count decoded characters, where CR LF is one, so a line has 7. Repeated 5/14
            // of the piece length times, the lines make about two and a half pieces: a report
            // follows the first and the second, none the end.
            QCOMPARE(reported,
                     (QList<qsizetype>{TMemo::kLoadPieceLength, 2 * TMemo::kLoadPieceLength}));
            QVERIFY(!memo->document()->isUndoAvailable());
        } else {
            QVERIFY(!changed);
            QCOMPARE(memo->text(), QStringLiteral("gardé"));
            QCOMPARE(changes.count(), 0);
            // The report that is answered no counts as well, hence the one more.
            QCOMPARE(reported.size(), stopAfter + 1);
        }
    }

    // A clipboard that no program owns gives data without a single format (as after login,
    // or once the program that copied has quit): each paste shortcut then does nothing, and a
    // selection stays.
    void pasteWithNothingToPaste_data() {
        // Most rows start with a selection, since a paste normally replaces it: treating the empty
        // clipboard as empty text would delete the selected characters.
        QTest::addColumn<PasteBox>("target");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("selected");
        QTest::newRow("text box, Ctrl+V")
            << PasteBox::Text << QKeySequence(Qt::CTRL | Qt::Key_V) << false;
        QTest::newRow("text box, Shift+Insert over a selection")
            << PasteBox::Text << QKeySequence(Qt::SHIFT | Qt::Key_Insert) << true;
        QTest::newRow("usable characters, Ctrl+V over a selection")
            << PasteBox::UsableChars << QKeySequence(Qt::CTRL | Qt::Key_V) << true;
        QTest::newRow("usable characters, Shift+Insert over a selection")
            << PasteBox::UsableChars << QKeySequence(Qt::SHIFT | Qt::Key_Insert) << true;
        QTest::newRow("spin box, Ctrl+V over a selection")
            << PasteBox::Spin << QKeySequence(Qt::CTRL | Qt::Key_V) << true;
        QTest::newRow("spin box, Shift+Insert over a selection")
            << PasteBox::Spin << QKeySequence(Qt::SHIFT | Qt::Key_Insert) << true;
    }

    void pasteWithNothingToPaste() {
        QFETCH(PasteBox, target);
        QFETCH(QKeySequence, keys);
        QFETCH(bool, selected);
        QWidget* box = nullptr;
        QString before;
        // The three boxes share no base class with a text() method, so each case supplies its own
        // way to read the text back.
        std::function<QString()> shown;
        switch (target) {
            case PasteBox::Text:
                memo->setPlainText(before = QStringLiteral("Bonjour"));
                if (selected) {
                    memo->selectAll();
                }
                box = memo;
                shown = [this] { return memo->text(); };
                break;
            case PasteBox::UsableChars:
                usableChars->setText(before = QStringLiteral("NADROK"));
                if (selected) {
                    usableChars->selectAll();
                }
                box = usableChars;
                shown = [this] { return usableChars->text(); };
                break;
            case PasteBox::Spin:
                spinBox->setText(before = QStringLiteral("80"));
                if (selected) {
                    spinBox->selectAll();
                }
                box = spinBox;
                shown = [this] { return spinBox->text(); };
                break;
        }
        // An object without any format stands for the clipboard without an owner. The clipboard
        // takes ownership of it, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
        box->setFocus();
        // Made after the text is set and before the keys are sent, so it counts the paste alone.
        // The spin box is watched through its inner line edit. The signal is chosen by name
        // because the text box's textChanged carries no argument and a line edit's carries the
        // text.
        QSignalSpy changes(
            target == PasteBox::Text   ? static_cast<QObject*>(memo)
            : target == PasteBox::Spin ? static_cast<QObject*>(spinBox->findChild<QLineEdit*>())
                                       : usableChars,
            target == PasteBox::Text ? SIGNAL(textChanged()) : SIGNAL(textChanged(QString)));
        QTest::keySequence(box, keys);
        QCOMPARE(shown(), before);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(codePageBeeps, 0);
    }

    // What a box shows is what is saved: each way in keeps the characters Windows-1252 holds
    // (the five bytes it leaves undefined included, as the save keeps them) and refuses the
    // others with one beep.
    void codePageInput_data() {
        // Each row holds at least one refused character, and a typed row exactly one, since keys
        // are judged one at a time. That is why codePageInput can expect a single beep throughout.
        QTest::addColumn<bool>("inTextBox");
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::newRow("text box, typed") << true << Route::Typed << u"é€Ωb"_qs << u"é€b"_qs;
        QTest::newRow("text box, typed alone") << true << Route::Typed << u"Ω"_qs << u""_qs;
        QTest::newRow("text box, input method")
            << true << Route::Committed << u"xΩ\u0081y"_qs << u"x\u0081y"_qs;
        // The emoji is two UTF-16 units and both must go. The paragraph separator U+2029 is kept
        // as a line break, and Œ stays because Windows-1252 has it. However many characters are
        // refused, the paste beeps once.
        QTest::newRow("text box, pasted lines")
            << true << Route::Pasted << u"ligne\nΩ\U0001F600fin\u2029Œ"_qs << u"ligne\nfin\nŒ"_qs;
        QTest::newRow("text box, pasted alone") << true << Route::Pasted << u"ΩΩ"_qs << u""_qs;
        QTest::newRow("text box, pasted from the menu")
            << true << Route::PastedFromMenu << u"aΩb"_qs << u"ab"_qs;
        QTest::newRow("text box, dropped") << true << Route::Dropped << u"aΩb"_qs << u"ab"_qs;
        // A NUL would end the text when it is loaded again.
        QTest::newRow("text box, pasted NUL")
            << true << Route::Pasted << u"a\u0000b"_qs << u"ab"_qs;
        QTest::newRow("usable characters, typed") << false << Route::Typed << u"NΩA"_qs << u"NA"_qs;
        // The line separator U+2028 has no place in a box of one line, so it is refused here along
        // with the Ω.
        QTest::newRow("usable characters, input method")
            << false << Route::Committed << u"é\u2028Ω"_qs << u"é"_qs;
        QTest::newRow("usable characters, pasted")
            << false << Route::Pasted << u"€Ω\u0081"_qs << u"€\u0081"_qs;
        QTest::newRow("usable characters, pasted alone")
            << false << Route::Pasted << u"\U0001F600"_qs << u""_qs;
        QTest::newRow("usable characters, pasted from the menu")
            << false << Route::PastedFromMenu << u"€Ω"_qs << u"€"_qs;
        QTest::newRow("usable characters, dropped")
            << false << Route::Dropped << u"xΩy"_qs << u"xy"_qs;
    }

    // The box holds no more than a text file may load: a paste past it is refused whole, with
    // a beep, and the text stays as it was.
    void pasteLargerThanATextFileIsRefused() {
        // "Bonjour" is 7 characters, and the paste is 6 short of the limit, so together they come
        // to one character more than the limit.
        memo->setPlainText(QStringLiteral("Bonjour"));
        // The paste goes after the text with nothing selected, so no character is replaced and the
        // two lengths add up.
        memo->moveCursor(QTextCursor::End);
        memo->setFocus();
        QGuiApplication::clipboard()->setText(
            QString(static_cast<qsizetype>(scrivolt::kMaxTextFileSize) - 6, u'x'));
        QSignalSpy changes(memo, SIGNAL(textChanged()));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo->text(), QStringLiteral("Bonjour"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(codePageBeeps, 1);
        // The clipboard outlives the test's window, so the large text is not left there for the
        // tests that follow.
        QGuiApplication::clipboard()->clear();
    }

    void codePageInput() {
        QFETCH(bool, inTextBox);
        QFETCH(Route, route);
        QFETCH(QString, input);
        QFETCH(QString, kept);
        QWidget* box = inTextBox ? static_cast<QWidget*>(memo) : usableChars;
        usableChars->clear();
        box->setFocus();
        QSignalSpy changes(box, inTextBox ? SIGNAL(textChanged()) : SIGNAL(textChanged(QString)));
        switch (route) {
            case Route::Typed:
                // The character travels as the event's text; the key code stays Key_A whatever is
                // typed. This way é, € and Ω can be sent although they have no simple key of their
                // own.
                for (const QChar typed : input) {
                    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_A, QString(typed),
                                        Qt::NoModifier);
                }
                break;
            case Route::Committed: {
                QInputMethodEvent commit;
                commit.setCommitString(input);
                // An input method commits to the widget that has the focus, so the event goes
                // there and not to the box by name.
                QCoreApplication::sendEvent(QApplication::focusWidget(), &commit);
                break;
            }
            case Route::Pasted:
                QGuiApplication::clipboard()->setText(input);
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                break;
            case Route::PastedFromMenu: {
                QGuiApplication::clipboard()->setText(input);
                // The text box shows its menu for a click on its viewport, the line edit for one
                // on itself.
                QWidget* clicked = inTextBox ? memo->viewport() : box;
                // Through the window, which makes the context menu event of the click.
                QTest::mouseClick(host->windowHandle(), Qt::RightButton, {},
                                  clicked->mapTo(host.get(), clicked->rect().center()));
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu != nullptr);
                // The entry is found by its shortcut, which follows a tab in the menu text, and
                // not by its label, which depends on the language.
                const QString pasteKeys =
                    QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
                QAction* paste = nullptr;
                for (QAction* action : menu->actions()) {
                    if (action->text().endsWith(u'\t' + pasteKeys)) {
                        paste = action;
                    }
                }
                QVERIFY(paste != nullptr && paste->isEnabled());
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
                // The menu closes through the event loop, so its end is awaited before the text is
                // compared.
                QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
                break;
            }
            case Route::Dropped: {
                QMimeData text;
                text.setText(input);
                // The drop has to be taken exactly when some of its text remains; one with nothing
                // usable in it would be refused.
                QCOMPARE(dropOn(inTextBox ? memo->viewport() : box, text), !kept.isEmpty());
                break;
            }
        }
        QCOMPARE(inTextBox ? memo->text() : usableChars->text(), kept);
        QCOMPARE(codePageBeeps, 1);
        // A change event comes if and only if something was kept: refused input must not mark an
        // unchanged text as changed.
        QCOMPARE(changes.isEmpty(), kept.isEmpty());
    }

    // The usable characters take text only: a file or a link dropped inserts nothing and fires
    // no change event, whatever text the drag offers with it.
    void usableCharactersRefuseFilesAndLinks_data() {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("a file") << QUrl::fromLocalFile(QStringLiteral("/tmp/lettres.txt"));
        QTest::newRow("a link") << QUrl(QStringLiteral("https://example.org/lettres"));
    }

    void usableCharactersRefuseFilesAndLinks() {
        QFETCH(QUrl, url);
        usableChars->setText(QStringLiteral("NADROK"));
        QSignalSpy changes(usableChars, &QLineEdit::textChanged);
        QMimeData data;
        // The address and the text offered with it are plain characters the box could hold, so a
        // refusal can come only from the presence of the URL.
        data.setUrls({url});
        data.setText(url.toString());  // as file managers and browsers offer it
        QVERIFY(!dropOn(usableChars, data));
        QCOMPARE(usableChars->text(), QStringLiteral("NADROK"));
        QCOMPARE(changes.count(), 0);
    }

    // A file whose content is a picture the mask loader reads is refused by the text box, from
    // the drag's entry (the no-drop cursor), whatever its name; its bytes are no text.
    void textBoxRefusesPictureFiles_data() {
        // The kind also names the format given to QImage::save(), except for GIF and SVG, which Qt
        // reads but does not write; the test writes those two byte by byte.
        QTest::addColumn<QString>("kind");
        QTest::newRow("PNG") << "PNG";
        QTest::newRow("BMP") << "BMP";
        QTest::newRow("JPEG") << "JPEG";
        QTest::newRow("GIF") << "GIF";
        QTest::newRow("X pixmap") << "XPM";
        QTest::newRow("icon") << "ICO";
        QTest::newRow("portable bitmap") << "PBM";
        QTest::newRow("SVG") << "SVG";
    }

    void textBoxRefusesPictureFiles() {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Named as a text, so that only the content tells.
        const QString path = folder.filePath(QStringLiteral("notes.txt"));
        if (kind == QLatin1String("GIF") || kind == QLatin1String("SVG")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The length is given because the picture holds zero bytes, where a plain C string
            // would end. The 1 taken off is the terminating zero the compiler adds.
            file.write(kind == QLatin1String("GIF")
                           ? QByteArray(kOnePixelGif, sizeof(kOnePixelGif) - 1)
                           : QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                               "width=\"8\" height=\"8\"><rect width=\"4\" "
                                               "height=\"4\"/></svg>"));
        } else {
            QImage picture(16, 8, QImage::Format_RGB32);
            picture.fill(Qt::white);
            picture.setPixel(3, 3, qRgb(0, 0, 0));
            QVERIFY(picture.save(path, kind.toLatin1().constData()));
        }
        // Shows first that the loader does read this file. If it could not, a refusal by the text
        // box would say nothing about pictures.
        QVERIFY(!scrivolt::loadAnyPictureFile(path).isNull());
        memo->setPlainText(QStringLiteral("gardé"));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = memo->viewport()->rect().center();
        // Sent apart from dropOn(), whose false could also come from the move or the drop: the
        // refusal has to come at the entry.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(memo->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QVERIFY(!dropOn(memo->viewport(), data));
        QVERIFY(droppedFiles.isEmpty());
        QCOMPARE(memo->text(), QStringLiteral("gardé"));
    }

    // The note stays hidden for the first second, then blocks the window, shows the share
    // done with the busy cursor, and Escape stops the load.
    void loadProgressNote() {
        // Stands for the cursor the window has already set when a load begins. Overrides form a
        // stack, so the note must put its own on top and take off no more than that.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        {
            TLoadProgress progress(host.get(), QStringLiteral("Chargement du texte…"));
            auto* note = host->findChild<QProgressDialog*>(QStringLiteral("dlgLoadProgress"));
            QVERIFY(note != nullptr);
            // An answer of true lets the load go on. Within the quiet time a report changes
            // nothing on screen, so a short load shows no note.
            QVERIFY(progress.advance(1, 10));
            QVERIFY(!note->isVisible());
            // The 100 milliseconds more keep the next report clearly past the limit. The note
            // appears on that report.
            QTest::qWait(TLoadProgress::kQuietMilliseconds + 100);
            QVERIFY(progress.advance(5, 10));
            QVERIFY(note->isVisible());
            QVERIFY(note->isModal());
            // Half of the work shows as 500, so the note counts in thousandths.
            QCOMPARE(note->value(), 500);
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
            // Escape works in the active window, so the key waits for the note to become it.
            QVERIFY(QTest::qWaitForWindowActive(note));
            QTest::keyClick(note, Qt::Key_Escape);
            // Escape does not break off the load by itself: the next report answers false, and the
            // loader has to stop on it, as setTextBytes() does with its callback.
            QVERIFY(!progress.advance(6, 10));
        }
        // The block has ended and the note with it, so the wait cursor from the start shows again;
        // the line after it removes the test's own override.
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QGuiApplication::restoreOverrideCursor();
    }

    // ---- The error report ----

    void reportText_data() {
        // A full stop is added after a final letter or digit, and nothing after any other
        // character.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Ressources système insuffisantes"
                                << "Ressources système insuffisantes.";
        QTest::newRow("full stop") << "Fini."
                                   << "Fini.";
        // The exclamation mark has a lower character code than the full stop (33 against 46), so a
        // rule that compared codes from one side would treat the two differently.
        QTest::newRow("exclamation mark, below the full stop") << "Non !"
                                                               << "Non !";
        // The last letter lies outside ASCII and must count as a letter all the same.
        QTest::newRow("accented letter") << "Été"
                                         << "Été.";
        QTest::newRow("digit") << "Erreur 5"
                               << "Erreur 5.";
        // With no last character to look at, the text stays empty and does not become a lone full
        // stop.
        QTest::newRow("empty") << ""
                               << "";
    }

    void reportText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(::errorReportText(message), shown);
    }

    void defaultErrorReportBox() {
        // The title checked below is this name, so it is set here and not left to the test
        // program's own.
        QApplication::setApplicationDisplayName(QStringLiteral("Scrivolt"));
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        // The report box is modal and does not return until it is closed. The timer is therefore
        // set before the call and fires inside the box's own event loop, where it notes what is
        // shown and then closes it.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            // Without this the call below would wait for a user. The values are copied out
            // beforehand because the box need not exist once the call has returned.
            box->accept();
        });
        showDefaultErrorReport(host.get(), QStringLiteral("Ressources système insuffisantes"));
        QCOMPARE(title, QStringLiteral("Scrivolt"));
        QCOMPARE(text, QStringLiteral("Ressources système insuffisantes."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
    }
};

// Supplies main() with the application object the widgets need. The include after it brings in the
// generated code for the Q_OBJECT class, which is required because the class is declared in a
// source file and not in a header.
QTEST_MAIN(TestControls)
#include "controls_test.moc"
