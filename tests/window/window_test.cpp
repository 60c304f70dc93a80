// SPDX-License-Identifier: MIT
// The main window on the offscreen platform: form, page flow, keyboard, resizing, spin boxes,
// conversions, long loads and the error report, driven through the controls' object names.
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "engine/bitmap_to_text.h"
#include "engine/codepage.h"
#include "engine/picker.h"
#include "engine/text_files.h"
#include "engine/text_raster.h"
#include "tests/window/window_fixture.h"
#include "ui/frm_main.h"
#include "ui/widgets/desktop.h"

// Reaches the window's private methods.
struct FrmMainTestAccess {
    // loadMask() puts its picture straight into the control, without a file dialog, so it calls
    // this to have the enabled state of Convert and of the result page worked out again.
    static void UpdateConvertState(TfrmMain& form) { form.UpdateConvertState(); }
};

// The data tables below have columns of these two types. addColumn() and QFETCH pass their values
// through the meta-type system, which has to know them.
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// Returns a one-bit picture whose left half is black (index 1) and whose right half is white
// (index 0). The half is an integer division: 40 by 20 gives black columns 0 to 19, and a width of
// 5 would give 2 black columns and 3 white ones.
QImage monoPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_Mono);
    picture.setColor(0, qRgb(255, 255, 255));
    picture.setColor(1, qRgb(0, 0, 0));
    // A new QImage has undefined pixels, and the loop below sets just the black ones, so the white
    // half depends on this fill.
    picture.fill(0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            picture.setPixel(x, y, 1);
        }
    }
    return picture;
}

// Joins engine lines into the bytes that textBytes() of the result box is compared with. The last
// line gets its CR LF too, which is why a result of 25 lines has 26 blocks in the box: the final
// line end opens an empty one. No lines give an empty array.
QByteArray artText(const std::vector<QByteArray>& lines) {
    QByteArray text;
    for (const QByteArray& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    // Read by longLoadNote() once the load is over, to show that the progress bar was really drawn
    // and did not merely change its value.
    int paints = 0;

protected:
    // Returning false hands the event on to the watched widget, so counting does not keep it from
    // painting.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

}  // namespace

// Qt Test calls init() and cleanup() around each test function and each row of its data table, so
// a row starts with a new form, no beeps and no reports, whatever the row before did. What belongs
// to the process stays: the default locale, the clipboard and modalCloser. Tests that change one
// of these put it back themselves. QObject has to stay the first base, as moc requires.
class TestWindow : public QObject, public scrivolt::testing::WindowUnderTest {
    Q_OBJECT

private:
    // It lasts for the whole run, not for one test. closeWindow() deletes the timers that are
    // direct children of the application object; this one is a plain member without that parent,
    // so it is left running.
    QTimer modalCloser;  // the commands' dialogs are closed at once: no test waits on them

    // Finds a control of the form by its object name. A name that is not there, or that belongs to
    // another type, ends the run with that name in the message, so callers may use the pointer
    // unchecked. The form owns the control: the pointer is good until closeWindow().
    template <class T = QWidget>
    T* control(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no control %s", name);
        }
        return found;
    }
    // The name has to be that of a QTabWidget, or control() ends the run. The strip is wanted for
    // itself because clicks, the wheel and the focus go to it and not to the page control.
    QTabBar* tabsOf(const char* pageControl) { return control<QTabWidget>(pageControl)->tabBar(); }
    bool convertEnabled() { return form->bbtnConvertText->isEnabled(); }
    bool onResultPage() { return form->pcMain->currentWidget() == form->tsOutput; }
    // Sends a real click to the middle of the tab, so the window can still refuse the page.
    // Callers therefore check afterwards which page is shown.
    void clickTab(const char* pageControl, int index) {
        QTabBar* tabs = tabsOf(pageControl);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    // Keys go where the real keyboard sends them: to the focused control. Shift with a letter
    // types its capital, as the keyboard does.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // With no focused control the key goes to the form itself, so the helper also works when
        // nothing holds the focus.
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus != nullptr ? focus : form.get();
        // The overload of keyClick() taking a character sends that character as the text of the
        // key press, while the one taking a key code sends a lower-case letter. The codes from
        // Key_A to Key_Z equal the ASCII capitals, so Key_R (0x52) with Shift arrives as "R".
        if (key >= Qt::Key_A && key <= Qt::Key_Z && modifiers == Qt::ShiftModifier) {
            QTest::keyClick(target, static_cast<char>(key), modifiers);
            return;
        }
        QTest::keyClick(target, key, modifiers);
    }
    // Queues a key's press and release for the window, as the window system does: each goes
    // to the control that has the focus when its turn comes.
    void postKeyClick(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // The code of Escape does not fit in 16 bits, so the cast used for letters would lose it
        // and its text is written out. For a letter, Key_C is 0x43, which gives "C" and then "c".
        // Other keys that stand for no character would need a case of their own here.
        const QString text = key == Qt::Key_Escape
                                 ? QStringLiteral("\x1b")
                                 : QString(QChar(static_cast<char16_t>(key))).toLower();
        // postEvent() takes ownership of each event and returns before it is handled. Nothing
        // happens until the caller lets the event loop run, and the window has to be shown
        // already, since windowHandle() is its native window.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QCoreApplication::postEvent(form->windowHandle(),
                                        new QKeyEvent(type, key, modifiers, text));
        }
    }
    // Leaves the mask page shown with a 40 by 20 picture and Convert enabled. The page is changed
    // first because the check looks at the inner page that is shown: run on the text page, it
    // would judge the text instead.
    void loadMask() {
        clickTab("pcInput", 1);
        form->imgInput->setPicture(monoPicture(40, 20));
        FrmMainTestAccess::UpdateConvertState(*form);
    }

    // The dialogs are made when first opened: each is opened once through its command (the
    // modal closer cancels it).
    void openEveryDialog() {
        // Each click returns only when its dialog has closed: the dialog runs its own event loop,
        // in which modalCloser fires and rejects it. The dialogs thus end as cancelled.
        QTest::mouseClick(form->bbtnFont, Qt::LeftButton);
        QTest::mouseClick(form->bbtnTextLoad, Qt::LeftButton);
        QTest::mouseClick(form->bbtnSaveText, Qt::LeftButton);
        // The picture control can take a click only while its page is shown. The mask page stays
        // in front afterwards.
        form->pcInput->setActivePage(form->tsImage);
        QTest::mouseClick(form->imgInput, Qt::LeftButton, {}, QPoint(2, 2));
    }

private slots:
    void initTestCase() {
        // Set here, before the first init() builds a form, so that whatever follows the default
        // locale is the same on each machine the tests run on.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        modalCloser.setInterval(20);
        // Runs every 20 ms, also inside the event loop of an open dialog, which is what ends a
        // command that would otherwise wait for a user. The cast leaves alone a modal widget that
        // is no QDialog. longLoadNote() stops the timer because it answers its dialogs itself.
        connect(&modalCloser, &QTimer::timeout, this, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
        });
        modalCloser.start();
    }

    // When a check in openWindow() fails, Qt Test skips the test function, so the tests can rely
    // on a form that is shown and active.
    void init() { openWindow(); }

    // The form is destroyed before the reports are checked, so an error reported during its
    // destruction fails the test too. A test that expects a report has to clear the list before it
    // ends, as refusedGrid() does.
    void cleanup() { closeWindow(); }

    // ---- The form ----

    void startState() {
        // These values are those of an untouched form, so nothing may be typed or clicked before
        // they are read. Other tests build on them: 25 lines of height, for instance, is why a
        // default result has 26 blocks.
        QCOMPARE(form->windowTitle(), QStringLiteral("Scrivolt"));
        QCOMPARE(form->size(), QSize(592, 373));
        // This is the family asked for, and it compares equal even where the font is not
        // installed. The check on the result box further down uses QFontInfo, which describes the
        // font really found.
        QCOMPARE(form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form->font().pixelSize(), 11);
        QCOMPARE(form->pcMain->currentWidget(), form->tsInput);
        QCOMPARE(form->pcInput->currentWidget(), form->tsText);
        // Nothing is given the focus: the first control in tab order takes it.
        QCOMPARE(QApplication::focusWidget(), form->pcMain->tabBar());
        QCOMPARE(tabsOf("pcMain")->tabText(0), QStringLiteral("Données"));
        QCOMPARE(tabsOf("pcMain")->tabText(1), QStringLiteral("Résultat"));
        QCOMPARE(tabsOf("pcInput")->tabText(0), QStringLiteral("Texte"));
        QCOMPARE(tabsOf("pcInput")->tabText(1), QStringLiteral("Masque"));
        // The pages have the form's sizes, inside their page controls.
        QCOMPARE(QRect(form->tsInput->mapTo(form->pcMain, QPoint()), form->tsInput->size()),
                 QRect(4, 24, 584, 345));
        QCOMPARE(QRect(form->tsText->mapTo(form->pcInput, QPoint()), form->tsText->size()),
                 QRect(4, 28, 571, 218));
        QVERIFY(tabsOf("pcMain")->isTabEnabled(1));  // a disabled page's tab looks normal
        QVERIFY(form->mText2Convert->toPlainText().isEmpty());
        QCOMPARE(form->edChars->text(), QStringLiteral("NADROK"));
        QVERIFY(form->rbShuffle->isChecked());
        QVERIFY(!form->rbContinue->isChecked());
        QVERIFY(form->cbRender->isChecked());
        QCOMPARE(form->seWidth->value(), 80);
        QCOMPARE(form->seHeight->value(), 25);
        QVERIFY(form->sbTextLeft->isChecked());
        QVERIFY(form->imgInput->picture().isNull());
        QVERIFY(!convertEnabled());
        // The page is disabled while its tab is not, so the tab can still be clicked. The refusal
        // comes when the page is asked for, as the click at the end of this test shows.
        QVERIFY(!form->tsOutput->isEnabled());
        QCOMPARE(form->bbtnConvertText->text(), QStringLiteral("&Convertir"));
        QCOMPARE(form->bbtnSaveResult->text(), QStringLiteral("&Sauvegarder"));
        QCOMPARE(form->bbtnRetry->text(), QStringLiteral("&Retenter"));
        QCOMPARE(form->seWidth->toolTip(), QStringLiteral("en caractères"));
        QCOMPARE(form->mText2Convert->toolTip(), QStringLiteral("Texte à convertir"));
        QVERIFY(form->mOutput->isReadOnly());
        QCOMPARE(form->mOutput->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(form->mOutput->font().pixelSize(), 11);
        QVERIFY(QFontInfo(form->mOutput->font()).fixedPitch());

        // The result tab is refused while Convert is disabled; nothing is reported.
        clickTab("pcMain", 1);
        QVERIFY(!onResultPage());
        QCOMPARE(beeps, 0);
        QVERIFY(reports.isEmpty());
    }

    // Each rectangle is relative to the control's own parent. pcInput at (2, 0) lies in a page
    // that starts at (4, 24) in pcMain, so in the form it is at (6, 24). The numbers hold for the
    // starting size of 592 by 373; resizing_data() has those for a larger form.
    void designGeometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        const std::pair<const char*, QRect> rows[] = {
            {"pcMain", {0, 0, 592, 373}},        {"pcInput", {2, 0, 579, 250}},
            {"Label1", {8, 259, 102, 13}},       {"edChars", {116, 256, 272, 21}},
            {"rbShuffle", {394, 258, 65, 17}},   {"rbContinue", {465, 258, 66, 17}},
            {"cbRender", {538, 258, 41, 17}},    {"lblWidth", {8, 289, 37, 13}},
            {"seWidth", {57, 286, 286, 22}},     {"lblHeight", {349, 289, 39, 13}},
            {"seHeight", {394, 286, 185, 22}},   {"bbtnConvertText", {254, 317, 75, 25}},
            {"lblText2Convert", {8, 8, 83, 13}}, {"sbTextLeft", {409, 5, 21, 21}},
            {"sbTextCenter", {436, 5, 21, 21}},  {"sbTextRight", {463, 5, 21, 21}},
            {"bbtnTextLoad", {495, 5, 21, 21}},  {"bbtnSaveText", {522, 5, 21, 21}},
            {"bbtnFont", {549, 5, 21, 21}},      {"mText2Convert", {0, 27, 570, 189}},
        };
        for (const auto& [name, geometry] : rows) {
            QTest::newRow(name) << QString::fromLatin1(name) << geometry;
        }
    }

    void designGeometry() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QCOMPARE(form->findChild<QWidget*>(name)->geometry(), geometry);
    }

    // A letter is typed first so that the result page is enabled when it comes up. Each page is
    // brought to the front before its controls are measured, since a page that has not been shown
    // may not have its final size yet.
    void resultAndMaskPagesGeometry() {
        typeText(QStringLiteral("a"));
        form->pcMain->setActivePage(form->tsOutput);
        QCOMPARE(control("mOutput")->geometry(), QRect(3, 3, 578, 308));
        QCOMPARE(control("bbtnResultCopy")->geometry(), QRect(538, 7, 21, 21));
        QCOMPARE(control("bbtnSaveResult")->geometry(), QRect(102, 317, 105, 25));
        QCOMPARE(control("bbtnRetry")->geometry(), QRect(377, 317, 105, 25));
        form->pcMain->setActivePage(form->tsInput);
        form->pcInput->setActivePage(form->tsImage);
        QCOMPARE(control("pnlImage")->geometry(), QRect(0, 0, 571, 218));
        // The panel's size less a border of one pixel on each side: 571 - 2 = 569 and 218 - 2 =
        // 216.
        QCOMPARE(control("imgInput")->geometry(), QRect(1, 1, 569, 216));
    }

    // The other tests reach controls through these names, so a renamed one is caught here, with
    // the missing name as the failure message.
    void everyComponentIsNamed() {
        const char* names[] = {
            "pcMain",       "tsInput",     "tsOutput",        "fdText",         "otfdtext",
            "stfdText",     "mOutput",     "bbtnConvertText", "bbtnSaveResult", "bbtnRetry",
            "Label1",       "edChars",     "lblWidth",        "lblHeight",      "seWidth",
            "seHeight",     "rbShuffle",   "rbContinue",      "bbtnResultCopy", "cbRender",
            "pcInput",      "tsText",      "mText2Convert",   "bbtnFont",       "bbtnSaveText",
            "bbtnTextLoad", "sbTextRight", "sbTextCenter",    "sbTextLeft",     "lblText2Convert",
            "tsImage",      "pnlImage",    "imgInput",        "opdInput"};
        openEveryDialog();
        for (const char* name : names) {
            QVERIFY2(form->findChild<QObject*>(QString::fromLatin1(name)) != nullptr, name);
        }
    }

    // Notes which control has the focus, then presses Tab, eleven times from the outer tab strip
    // on. It also shows that Tab leaves the text box instead of being typed into it.
    void tabOrder() {
        form->pcMain->tabBar()->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i < 11; ++i) {
            // A tab strip stands for its page control.
            QWidget* focus = QApplication::focusWidget();
            visited << (qobject_cast<QTabBar*>(focus) != nullptr ? focus->parent()->objectName()
                                                                 : focus->objectName());
            pressKey(Qt::Key_Tab);
        }
        // Convert is disabled at start; only the checked radio button is a stop.
        QCOMPARE(visited.join(u' '),
                 QStringLiteral("pcMain pcInput mText2Convert bbtnFont bbtnSaveText bbtnTextLoad "
                                "edChars rbShuffle cbRender seWidth seHeight"));
    }

    // The walk starts in the result box because clicking Convert moves the focus there. The copy
    // button comes last, although it lies over the top of the box.
    void tabOrderOnResultPage() {
        typeText(QStringLiteral("a"));
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            visited << QApplication::focusWidget()->objectName();
            pressKey(Qt::Key_Tab);
        }
        QCOMPARE(visited.join(u' '),
                 QStringLiteral("mOutput bbtnSaveResult bbtnRetry bbtnResultCopy"));
    }

    void alignmentButtonsAreOneGroup() {
        QTest::mouseClick(form->sbTextCenter, Qt::LeftButton);
        QVERIFY(form->sbTextCenter->isChecked());
        QVERIFY(!form->sbTextLeft->isChecked());
        QTest::mouseClick(form->sbTextCenter, Qt::LeftButton);  // the one down stays down
        QVERIFY(form->sbTextCenter->isChecked());
        QTest::mouseClick(form->sbTextRight, Qt::LeftButton);
        QVERIFY(form->sbTextRight->isChecked());
        QVERIFY(!form->sbTextCenter->isChecked());
        // The three buttons never take the focus, which is why tabOrder() does not list them and
        // why a click on one leaves the focus where it was.
        for (QToolButton* button : {form->sbTextLeft, form->sbTextCenter, form->sbTextRight}) {
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
    }

    void pictureShownCentredAndCut() {
        form->pcInput->setActivePage(form->tsImage);
        // Smaller than the control: centred, the panel around it.
        QImage small(10, 6, QImage::Format_RGB32);
        small.fill(Qt::red);
        form->imgInput->setPicture(small);
        QImage shown = form->imgInput->grab().toImage();
        // In a control of 569 by 216 the picture starts at (279, 105): (569 - 10) / 2 and (216 -
        // 6) / 2. Its last pixel is 9 to the right and 5 down, so the next two checks look at that
        // pixel and at its right-hand neighbour, which is already outside.
        const QPoint origin((form->imgInput->width() - 10) / 2, (form->imgInput->height() - 6) / 2);
        QCOMPARE(shown.pixelColor(origin), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(origin + QPoint(9, 5)), QColor(Qt::red));
        QVERIFY(shown.pixelColor(origin + QPoint(10, 5)) != QColor(Qt::red));
        QVERIFY(shown.pixelColor(origin - QPoint(1, 1)) != QColor(Qt::red));
        // Larger: its middle shows, the rest is cut off.
        QImage large(2000, 1000, QImage::Format_RGB32);
        large.fill(Qt::blue);
        // The painter is a temporary that ends with this statement, so the drawing is finished
        // before the picture is handed over. The green square covers the four middle pixels of the
        // 2000 by 1000 picture.
        QPainter(&large).fillRect(QRect(999, 499, 2, 2), Qt::green);
        form->imgInput->setPicture(large);
        shown = form->imgInput->grab().toImage();
        QCOMPARE(shown.size(), form->imgInput->size());
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::blue));
        // The offsets are negative here and the division cuts towards zero: (569 - 2000) / 2 =
        // -715, and -715 + 999 = 284; (216 - 1000) / 2 = -392, and -392 + 499 = 107. The square is
        // two pixels wide, so the point stays green if the control rounds the odd half the other
        // way.
        const QPoint middle((form->imgInput->width() - 2000) / 2 + 999,
                            (form->imgInput->height() - 1000) / 2 + 499);
        QCOMPARE(shown.pixelColor(middle), QColor(Qt::green));
    }

    // ---- Page flow ----

    void enabledState_data() {
        // Convert needs something other than spaces, tabs and line breaks in the text, and
        // something other than spaces in the usable characters. A non-breaking space counts as
        // something in either box.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("chars");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("pasted");
        QTest::newRow("one letter") << "a"
                                    << "NADROK" << true << false;
        QTest::newRow("spaces, tabs and empty lines") << " \t\n\n  "
                                                      << "NADROK" << false << false;
        QTest::newRow("usable characters all spaces") << "a"
                                                      << "   " << false << false;
        QTest::newRow("usable characters empty") << "a"
                                                 << "" << false << false;
        QTest::newRow("usable characters a non-breaking space") << "a"
                                                                << "\u00A0" << true << false;
        QTest::newRow("text a non-breaking space") << "\u00A0"
                                                   << "NADROK" << true << false;
        // A pasted line separator is kept as a line break: the text is blank.
        QTest::newRow("text a pasted line separator") << "\u2028"
                                                      << "NADROK" << false << true;
    }

    // The usable characters go in first and the text last, so the state that is checked comes from
    // a check that saw both values.
    void enabledState() {
        QFETCH(QString, text);
        QFETCH(QString, chars);
        QFETCH(bool, enabled);
        QFETCH(bool, pasted);
        form->edChars->setText(chars);
        if (pasted) {
            QApplication::clipboard()->setText(text);
            form->mText2Convert->setFocus();
            pressKey(Qt::Key_V, Qt::ControlModifier);
            // The clipboard belongs to the whole application, so it is emptied before the next
            // test can paste from it.
            QApplication::clipboard()->clear();
            // toPlainText() would return the separator as an ordinary newline. The raw text is
            // what shows that the box kept it.
            QCOMPARE(form->mText2Convert->document()->toRawText(), text);
        } else {
            form->mText2Convert->setPlainText(text);
        }
        QCOMPARE(convertEnabled(), enabled);
        // The result page follows the button: both come from the same check.
        QCOMPARE(form->tsOutput->isEnabled(), enabled);
    }

    // The check works in both directions: the first character enables the button and its removal
    // disables it again, with no other event in between.
    void typingThenDeletingDisables() {
        typeText(QStringLiteral("a"));
        QVERIFY(convertEnabled());
        QVERIFY(form->tsOutput->isEnabled());
        pressKey(Qt::Key_Backspace);
        QVERIFY(form->mText2Convert->toPlainText().isEmpty());
        QVERIFY(!convertEnabled());
        QVERIFY(!form->tsOutput->isEnabled());
    }

    void spinBoxChangeRunsNoCheck_data() {
        QTest::addColumn<QString>("width");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-20";
        QTest::newRow("not a number") << "abc";
    }

    // The width does count in the check, but a change of the width does not start one. Convert
    // therefore stays enabled with an unusable width until a text box changes. The "width zero"
    // row of conversionIsTheEngines_data() depends on this.
    void spinBoxChangeRunsNoCheck() {
        QFETCH(QString, width);
        typeText(QStringLiteral("a"));
        form->seWidth->setText(width);
        QVERIFY(convertEnabled());  // a spin box runs no check
        typeText(QStringLiteral("b"));
        QVERIFY(!convertEnabled());  // the next change of a text box does
    }

    // The mask page without a picture still converts: the result is what the engine makes of a
    // null picture. Going back through the tab is refused, while Retry is not.
    void maskPageWithoutPicture() {
        typeText(QStringLiteral("a"));
        clickTab("pcInput", 1);
        QVERIFY(convertEnabled());  // choosing the other inner page runs no check
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QVERIFY(onResultPage());
        QCOMPARE(beeps, 1);
        QVERIFY(reports.isEmpty());
        std::vector<QByteArray> expected;
        // openWindow() reset the process-wide generator, so a new one makes the same picks as the
        // window does. The default settings also have to match the form's starting values for the
        // two results to agree.
        scrivolt::PickGenerator generator;
        scrivolt::BitmapToText(QImage(), scrivolt::ConversionSettings{}, generator,
                               [&](const QByteArray& line) { expected.push_back(line); });
        QCOMPARE(form->mOutput->textBytes(), artText(expected));

        clickTab("pcMain", 0);  // refused: no one-bit picture on the shown mask page
        QVERIFY(onResultPage());
        QTest::mouseClick(form->bbtnRetry, Qt::LeftButton);
        QCOMPARE(form->pcMain->currentWidget(), form->tsInput);
        // On the mask page Retry gives the focus to the inner tab strip. With the text page shown
        // it goes to the text box, as convertAndRetryMoveTheFocus() checks.
        QCOMPARE(QApplication::focusWidget(), form->pcInput->tabBar());
        QVERIFY(reports.isEmpty());
    }

    // On the mask page a one-bit picture is enough: empty or blank usable characters do not
    // disable Convert. Going back to the text page does not disable it either, because changing
    // the inner page starts no check.
    void maskPictureEnablesWhateverTheText() {
        form->edChars->clear();
        loadMask();
        QVERIFY(convertEnabled());
        form->edChars->setText(QStringLiteral(" "));  // emptied usable characters
        QVERIFY(convertEnabled());
        clickTab("pcInput", 0);  // the text page, nothing edited: still enabled
        QVERIFY(convertEnabled());
    }

    // Two decisions are kept apart here. The enabled state is the outcome of the last check,
    // whereas the outer strip asks afresh when a page is chosen. The text was emptied on the text
    // page, so the state says disabled; the mask page is then chosen, so the request is granted.
    // The result page appears, converts, and stays disabled.
    void resultPageShownWhileDisabled() {
        loadMask();
        clickTab("pcInput", 0);
        typeText(QStringLiteral("a"));
        pressKey(Qt::Key_Backspace);
        QVERIFY(!convertEnabled());
        clickTab("pcInput", 1);
        clickTab("pcMain", 1);  // allowed: the mask source is ready
        QVERIFY(onResultPage());
        QVERIFY(!form->tsOutput->isEnabled());
        QCOMPARE(beeps, 1);
        // The default height of 25 lines, plus the empty block after the last line end.
        QCOMPARE(form->mOutput->document()->blockCount(), 26);
        pressKey(Qt::Key_Escape);  // Retry is disabled with its page
        QVERIFY(onResultPage());
        // Ctrl+Tab is handled outside the disabled page, so it still leads back where Escape does
        // not. Leaving the result page converts nothing, hence the count of beeps stays at one.
        pressKey(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(form->pcMain->currentWidget(), form->tsInput);
        QCOMPARE(beeps, 1);
    }

    // The way a page is reached decides the focus. Convert and Retry put it into the page's text
    // box, a click on a tab leaves it on the strip. Each arrival on the result page gives one
    // beep, the return none.
    void convertAndRetryMoveTheFocus() {
        typeText(QStringLiteral("Bonjour"));
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QVERIFY(onResultPage());
        QCOMPARE(QApplication::focusWidget(), form->mOutput);
        QTest::mouseClick(form->bbtnRetry, Qt::LeftButton);
        QCOMPARE(form->pcMain->currentWidget(), form->tsInput);
        QCOMPARE(form->pcInput->currentWidget(), form->tsText);
        QCOMPARE(QApplication::focusWidget(), form->mText2Convert);
        QCOMPARE(form->mText2Convert->toPlainText(), QStringLiteral("Bonjour"));
        QCOMPARE(beeps, 1);

        // Through the tabs, the focus goes to the tab strip, never into the text box.
        clickTab("pcMain", 1);
        QVERIFY(onResultPage());
        QCOMPARE(QApplication::focusWidget(), form->pcMain->tabBar());
        clickTab("pcMain", 0);
        QCOMPARE(form->pcMain->currentWidget(), form->tsInput);
        QCOMPARE(QApplication::focusWidget(), form->pcMain->tabBar());
        QCOMPARE(beeps, 2);
    }

    // A conversion belongs to the change of page, not to the click: clicking the tab already in
    // front converts nothing, leaving and coming back does.
    void everyArrivalConverts() {
        typeText(QStringLiteral("Bonjour"));
        clickTab("pcMain", 1);
        const QByteArray first = form->mOutput->textBytes();
        clickTab("pcMain", 1);  // already shown: nothing
        QCOMPARE(beeps, 1);
        clickTab("pcMain", 0);
        clickTab("pcMain", 1);
        QCOMPARE(beeps, 2);
        // The process-wide generator is not reset between two conversions, so the second one
        // continues its sequence and gives other characters for the same text. The box is emptied
        // first: 25 lines added to the earlier 25 would make 51 blocks.
        QVERIFY(form->mOutput->textBytes() != first);           // random picks moved on
        QCOMPARE(form->mOutput->document()->blockCount(), 26);  // emptied first
    }

    // ---- Keyboard ----

    void enterOnInputPage_data() {
        // One beep can mean a finished conversion or a key the spin box refused, so "converts"
        // tells the two apart.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<int>("expectedBeeps");
        const auto none = Qt::KeyboardModifiers();
        QTest::newRow("usable characters") << "edChars" << none << true << 1;
        QTest::newRow("radio button") << "rbShuffle" << none << true << 1;
        QTest::newRow("check box") << "cbRender" << none << true << 1;
        QTest::newRow("inner tab strip") << "pcInput" << none << true << 1;
        QTest::newRow("Convert") << "bbtnConvertText" << none << true << 1;
        QTest::newRow("text box: a new line") << "mText2Convert" << none << false << 0;
        QTest::newRow("spin box: a beep") << "seWidth" << none << false << 1;
        QTest::newRow("another button: that one") << "bbtnFont" << none << false << 0;
        QTest::newRow("Alt+Enter: nothing")
            << "edChars" << Qt::KeyboardModifiers(Qt::AltModifier) << false << 0;
    }

    void enterOnInputPage() {
        QFETCH(QString, focus);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, converts);
        QFETCH(int, expectedBeeps);
        typeText(QStringLiteral("a"));
        // Enter on the font button opens its dialog, which modalCloser rejects before pressKey()
        // returns. The spy shows that the button was pressed, since a cancelled dialog leaves
        // nothing else to check.
        QSignalSpy fontClicks(form->bbtnFont, &QPushButton::clicked);
        // For "pcInput" the focus ends up on its tab strip, because a QTabWidget passes the focus
        // on to its bar.
        form->findChild<QWidget*>(focus)->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return, modifiers);
        QCOMPARE(onResultPage(), converts);
        QCOMPARE(beeps, expectedBeeps);
        QCOMPARE(fontClicks.count(), focus == u"bbtnFont" ? 1 : 0);
        // The caret is still behind the typed letter, so the new line comes after it. In the other
        // rows the text must be untouched.
        QCOMPARE(form->mText2Convert->toPlainText(),
                 focus == u"mText2Convert" ? QStringLiteral("a\n") : QStringLiteral("a"));
    }

    // The form starts without text, so Enter has no enabled button to press. The refusal is
    // silent.
    void enterWhileConvertDisabled() {
        form->edChars->setFocus();
        pressKey(Qt::Key_Return);
        QVERIFY(!onResultPage());
        QCOMPARE(beeps, 0);
    }

    // "pressed" names the one button that must be clicked; an empty string means none. Enter
    // presses the focused button, or Save when the result box has the focus, and Escape presses
    // Retry. A bare letter works as an accelerator from a button but not from the result box.
    void keysOnResultPage_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("pressed");
        const auto none = Qt::KeyboardModifiers();
        QTest::newRow("Enter in the result box")
            << "mOutput" << Qt::Key_Return << none << "bbtnSaveResult";
        QTest::newRow("Enter on Retry") << "bbtnRetry" << Qt::Key_Return << none << "bbtnRetry";
        QTest::newRow("Enter on copy")
            << "bbtnResultCopy" << Qt::Key_Enter << none << "bbtnResultCopy";
        QTest::newRow("Escape") << "mOutput" << Qt::Key_Escape << none << "bbtnRetry";
        QTest::newRow("Escape on Save")
            << "bbtnSaveResult" << Qt::Key_Escape << none << "bbtnRetry";
        QTest::newRow("Alt+R") << "mOutput" << Qt::Key_R << Qt::KeyboardModifiers(Qt::AltModifier)
                               << "bbtnRetry";
        QTest::newRow("Alt+S") << "mOutput" << Qt::Key_S << Qt::KeyboardModifiers(Qt::AltModifier)
                               << "bbtnSaveResult";
        QTest::newRow("s alone on Retry") << "bbtnRetry" << Qt::Key_S << none << "bbtnSaveResult";
        QTest::newRow("r alone in the result box") << "mOutput" << Qt::Key_R << none << "";
        QTest::newRow("Shift+Escape")
            << "mOutput" << Qt::Key_Escape << Qt::KeyboardModifiers(Qt::ShiftModifier) << "";
        QTest::newRow("Shift+R on Retry")
            << "bbtnRetry" << Qt::Key_R << Qt::KeyboardModifiers(Qt::ShiftModifier) << "bbtnRetry";
    }

    void keysOnResultPage() {
        QFETCH(QString, focus);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, pressed);
        typeText(QStringLiteral("a"));
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QVERIFY(onResultPage());
        // The spies are made after the conversion, so the count starts with the key under test.
        // Save opens a dialog, which modalCloser ends.
        QSignalSpy save(form->bbtnSaveResult, &QPushButton::clicked);
        QSignalSpy retry(form->bbtnRetry, &QPushButton::clicked);
        QSignalSpy copy(form->bbtnResultCopy, &QPushButton::clicked);
        form->findChild<QWidget*>(focus)->setFocus(Qt::TabFocusReason);
        pressKey(key, modifiers);
        // The three counts are added up so that a second button reacting to the same key fails the
        // test, whichever one it is. The comparisons below then tell which one it was.
        QTRY_COMPARE(save.count() + retry.count() + copy.count(), pressed.isEmpty() ? 0 : 1);
        QCOMPARE(save.count(), pressed == u"bbtnSaveResult" ? 1 : 0);
        QCOMPARE(retry.count(), pressed == u"bbtnRetry" ? 1 : 0);
        QCOMPARE(copy.count(), pressed == u"bbtnResultCopy" ? 1 : 0);
        QCOMPARE(onResultPage(), pressed != u"bbtnRetry");
    }

    void underlinedLetters_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("converts");
        QTest::newRow("Alt+C in the text box")
            << "mText2Convert" << Qt::KeyboardModifiers(Qt::AltModifier) << true;
        QTest::newRow("Alt+C in a spin box")
            << "seHeight" << Qt::KeyboardModifiers(Qt::AltModifier) << true;
        QTest::newRow("c alone on the check box") << "cbRender" << Qt::KeyboardModifiers() << true;
        QTest::newRow("c alone on a radio button")
            << "rbContinue" << Qt::KeyboardModifiers() << true;
        QTest::newRow("c alone on the font button")
            << "bbtnFont" << Qt::KeyboardModifiers() << true;
        QTest::newRow("c alone in the usable characters")
            << "edChars" << Qt::KeyboardModifiers() << false;
    }

    // Alt+C converts from any of the listed boxes. A bare "c" does so only where the focused
    // control does not take text.
    void underlinedLetters() {
        QFETCH(QString, focus);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, converts);
        typeText(QStringLiteral("a"));
        QWidget* target = form->findChild<QWidget*>(focus);
        // A line edit that gets the focus by Tab selects its whole content, so the "c" typed into
        // the usable characters replaces "NADROK" instead of following it.
        target->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_C, modifiers);
        if (converts) {
            QTRY_VERIFY(onResultPage());
            QCOMPARE(beeps, 1);
            // The check box had the focus in one row: the key has to press Convert without
            // toggling the box.
            QVERIFY(form->cbRender->isChecked());
        } else {
            // Nothing is expected to happen, so there is no event to wait for. The pause gives a
            // late press time to show itself.
            QTest::qWait(150);
            QVERIFY(!onResultPage());
            QCOMPARE(form->edChars->text(), QStringLiteral("c"));  // typed over the selection
        }
    }

    void altCWhileConvertDisabled() {
        form->edChars->setFocus();
        pressKey(Qt::Key_C, Qt::AltModifier);
        QTest::qWait(150);
        QVERIFY(!onResultPage());
        QCOMPARE(beeps, 0);
    }

    // With Convert disabled no button takes Alt+S, Alt+R or Alt+C: the letters must not reach
    // the box (a spin box refuses each with its beep).
    void altLetterThatPressesNothing_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("beepsWanted");
        QTest::newRow("text box") << "mText2Convert" << 0;
        QTest::newRow("usable characters") << "edChars" << 0;
        // Five keys are sent below (S, R, C, C and X), and a spin box answers each with one beep:
        // 5. The two text boxes drop them silently.
        QTest::newRow("width") << "seWidth" << 5;
        QTest::newRow("height") << "seHeight" << 5;
    }

    void altLetterThatPressesNothing() {
        QFETCH(QString, focus);
        QFETCH(int, beepsWanted);
        form->edChars->setText(QString());  // Convert stays disabled whatever the text box
        typeText(QStringLiteral("Test"));
        QVERIFY(!convertEnabled());
        auto* target = form->findChild<QWidget*>(focus);
        target->setFocus(Qt::TabFocusReason);
        // The four boxes are joined into one string, so a letter that lands in a box other than
        // the focused one is noticed as well, and the failure message shows where.
        const QString before = form->mText2Convert->text() + u'|' + form->edChars->text() + u'|' +
                               form->seWidth->text() + u'|' + form->seHeight->text();
        for (const Qt::Key key : {Qt::Key_S, Qt::Key_R, Qt::Key_C, Qt::Key_C, Qt::Key_X}) {
            pressKey(key, Qt::AltModifier);
        }
        const QString after = form->mText2Convert->text() + u'|' + form->edChars->text() + u'|' +
                              form->seWidth->text() + u'|' + form->seHeight->text();
        QCOMPARE(after, before);
        QVERIFY(!onResultPage());
        QVERIFY(!convertEnabled());
        QCOMPARE(beeps, beepsWanted);
    }

    // An accelerator presses its button while its key is handled, not a moment later.
    void acceleratorPressesAtOnce_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("onResult");
        QTest::addColumn<QString>("button");
        QTest::newRow("Alt+C") << Qt::Key_C << false << "bbtnConvertText";
        QTest::newRow("Alt+S") << Qt::Key_S << true << "bbtnSaveResult";
        QTest::newRow("Alt+R") << Qt::Key_R << true << "bbtnRetry";
    }

    // The click is counted right after pressKey(), with no waiting macro, so a press put off to a
    // timer would fail. The button must also be up again by then, not still held down as in an
    // animated click.
    void acceleratorPressesAtOnce() {
        QFETCH(Qt::Key, key);
        QFETCH(bool, onResult);
        QFETCH(QString, button);
        typeText(QStringLiteral("a"));
        if (onResult) {
            QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
            QVERIFY(onResultPage());
        }
        auto* pressed = form->findChild<QPushButton*>(button);
        QSignalSpy clicks(pressed, &QPushButton::clicked);
        pressKey(key, Qt::AltModifier);
        QCOMPARE(clicks.count(), 1);
        QVERIFY(!pressed->isDown());
        // Alt+C arrives on the result page and Alt+S stays there, while Alt+R has already left it.
        QCOMPARE(onResultPage(), key == Qt::Key_C || key == Qt::Key_S);
    }

    // Keys typed ahead act in the order typed: the key after an accelerator acts on the page its
    // button brought. Sent one by one, or all queued for the window before any is handled (as
    // fast typing leaves them), each handed to the control focused when its turn comes.
    void keysTypedAheadActInOrder_data() {
        QTest::addColumn<Qt::Key>("back");
        QTest::addColumn<bool>("queued");
        QTest::newRow("Alt+C, Escape, one by one") << Qt::Key_Escape << false;
        QTest::newRow("Alt+C, Escape, queued") << Qt::Key_Escape << true;
        QTest::newRow("Alt+C, Alt+R, one by one") << Qt::Key_R << false;
        QTest::newRow("Alt+C, Alt+R, queued") << Qt::Key_R << true;
    }

    // Each pair goes to the result page and back, so a key handled out of turn would meet the
    // wrong page: the conversions would come out short, or a letter would end up in the text box.
    void keysTypedAheadActInOrder() {
        QFETCH(Qt::Key, back);
        QFETCH(bool, queued);
        typeText(QStringLiteral("a"));
        QSignalSpy converts(form->bbtnConvertText, &QPushButton::clicked);
        const Qt::KeyboardModifiers backModifiers =
            back == Qt::Key_Escape ? Qt::NoModifier : Qt::AltModifier;
        constexpr int pairs = 20;
        for (int i = 0; i < pairs; ++i) {
            // The queued rows post four events a pair, 80 in all, before the first is handled.
            // They are delivered when qWait() below runs the event loop.
            if (queued) {
                postKeyClick(Qt::Key_C, Qt::AltModifier);
                postKeyClick(back, backModifiers);
            } else {
                pressKey(Qt::Key_C, Qt::AltModifier);
                pressKey(back, backModifiers);
            }
        }
        // Lets a press that a key left for later land, if one did.
        QTest::qWait(200);
        // Each Alt+C has to press Convert once and each conversion beep once: 20 of each. The last
        // key of the last pair leads back, so the input page is shown with the focus in the text
        // box.
        QCOMPARE(converts.count(), pairs);
        QCOMPARE(beeps, pairs);
        QVERIFY(!onResultPage());
        QCOMPARE(QApplication::focusWidget(), form->mText2Convert);
        QCOMPARE(form->mText2Convert->text(), QStringLiteral("a"));
    }

    // Pages change on a click, the arrow keys and Ctrl+Tab: the wheel over a strip does not.
    void wheelOverTabStripsChangesNothing() {
        // With text in the box the result page would be allowed. Without it, an unchanged page
        // would prove nothing, since the change would be refused anyway.
        typeText(QStringLiteral("a"));
        QVERIFY(convertEnabled());
        for (const char* strip : {"pcMain", "pcInput"}) {
            QTabBar* tabs = tabsOf(strip);
            // One notch of an ordinary wheel is 120 units. Both directions are sent because the
            // first page is in front, where one of them has nowhere to go.
            for (const int delta : {-120, 120, -120}) {
                const QPointF at = tabs->tabRect(0).center();
                QWheelEvent wheel(at, tabs->mapToGlobal(at), {}, {0, delta}, Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(tabs, &wheel);
            }
        }
        QVERIFY(!onResultPage());
        QCOMPARE(form->pcInput->currentWidget(), form->tsText);
        QCOMPARE(beeps, 0);
    }

    void ctrlTabSwitchesOnlyTheOuterPages_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("from the text box")
            << "mText2Convert" << Qt::Key_Tab << Qt::KeyboardModifiers(Qt::ControlModifier);
        // A QTabWidget normally uses Ctrl+Tab for its own pages. From the inner strip the key must
        // pass it by, which the test checks by looking at the inner page after each press.
        QTest::newRow("from the inner tab strip")
            << "pcInput" << Qt::Key_Tab << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+Tab from the inner tab strip")
            << "pcInput" << Qt::Key_Tab << (Qt::ControlModifier | Qt::ShiftModifier);
        // Some keyboards send Backtab without Shift.
        QTest::newRow("Ctrl+Backtab from the text box")
            << "mText2Convert" << Qt::Key_Backtab << Qt::KeyboardModifiers(Qt::ControlModifier);
    }

    // There are two outer pages, so forwards and backwards both lead to the other one, and the
    // same key pressed twice returns to the start. Only the arrival on the result page beeps.
    void ctrlTabSwitchesOnlyTheOuterPages() {
        QFETCH(QString, focus);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        typeText(QStringLiteral("a"));
        form->findChild<QWidget*>(focus)->setFocus(Qt::TabFocusReason);
        pressKey(key, modifiers);
        QVERIFY(onResultPage());
        QCOMPARE(form->pcInput->currentWidget(), form->tsText);
        QCOMPARE(beeps, 1);
        pressKey(key, modifiers);
        QCOMPARE(form->pcMain->currentWidget(), form->tsInput);
        QCOMPARE(form->pcInput->currentWidget(), form->tsText);
    }

    // The keyboard asks the same question as a click: without text the page is refused, and the
    // key must not switch the inner pages instead.
    void ctrlTabRefusedWhileDisabled() {
        form->mText2Convert->setFocus();
        pressKey(Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(!onResultPage());
        QCOMPARE(form->pcInput->currentWidget(), form->tsText);
    }

    // The arrow keys go through the same question as a click on the tab. typeText() moves the
    // focus into the text box, so the strip has to be given it again before the second attempt.
    void arrowKeysOnTheTabStripAsk() {
        form->pcMain->tabBar()->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Right);
        QVERIFY(!onResultPage());  // refused, silently
        typeText(QStringLiteral("a"));
        form->pcMain->tabBar()->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Right);
        QVERIFY(onResultPage());
        QCOMPARE(beeps, 1);
    }

    // ---- Resizing ----

    void resizing_data() {
        // Controls held on both sides grow by the added 100 pixels (edChars from 272 to 372 wide),
        // and those held on the right move by them (rbShuffle from 394 to 494). Convert stays in
        // the middle of its page: (584 - 75) / 2 = 254 becomes (684 - 75) / 2 = 304.
        QTest::addColumn<QSize>("growth");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        const QSize wider(100, 0);
        const QSize taller(0, 100);
        QTest::newRow("wider: edChars") << wider << "edChars" << QRect(116, 256, 372, 21);
        QTest::newRow("wider: seHeight") << wider << "seHeight" << QRect(394, 286, 285, 22);
        QTest::newRow("wider: pcInput") << wider << "pcInput" << QRect(2, 0, 679, 250);
        QTest::newRow("wider: mText2Convert") << wider << "mText2Convert" << QRect(0, 27, 670, 189);
        QTest::newRow("wider: rbShuffle") << wider << "rbShuffle" << QRect(494, 258, 65, 17);
        QTest::newRow("wider: rbContinue") << wider << "rbContinue" << QRect(565, 258, 66, 17);
        QTest::newRow("wider: cbRender") << wider << "cbRender" << QRect(638, 258, 41, 17);
        QTest::newRow("wider: bbtnFont") << wider << "bbtnFont" << QRect(649, 5, 21, 21);
        QTest::newRow("wider: sbTextLeft") << wider << "sbTextLeft" << QRect(509, 5, 21, 21);
        QTest::newRow("wider: Label1") << wider << "Label1" << QRect(8, 259, 102, 13);
        QTest::newRow("wider: lblWidth") << wider << "lblWidth" << QRect(8, 289, 37, 13);
        QTest::newRow("wider: lblHeight") << wider << "lblHeight" << QRect(349, 289, 39, 13);
        QTest::newRow("wider: seWidth") << wider << "seWidth" << QRect(57, 286, 286, 22);
        QTest::newRow("wider: Convert") << wider << "bbtnConvertText" << QRect(304, 317, 75, 25);
        QTest::newRow("wider: mOutput") << wider << "mOutput" << QRect(3, 3, 678, 308);
        QTest::newRow("wider: copy") << wider << "bbtnResultCopy" << QRect(638, 7, 21, 21);
        // Neither side: the centre at the same fraction of the width, less half the width.
        // Save: 154 * 684 / 584 = 180.4 -> 180, less 52; Retry: 429 -> 502.5 -> 502, less 52.
        QTest::newRow("wider: Save") << wider << "bbtnSaveResult" << QRect(128, 317, 105, 25);
        QTest::newRow("wider: Retry") << wider << "bbtnRetry" << QRect(450, 317, 105, 25);
        QTest::newRow("taller: edChars") << taller << "edChars" << QRect(116, 356, 272, 21);
        QTest::newRow("taller: Label1") << taller << "Label1" << QRect(8, 359, 102, 13);
        QTest::newRow("taller: Convert") << taller << "bbtnConvertText" << QRect(254, 417, 75, 25);
        QTest::newRow("taller: pcInput") << taller << "pcInput" << QRect(2, 0, 579, 350);
        QTest::newRow("taller: mText2Convert")
            << taller << "mText2Convert" << QRect(0, 27, 570, 289);
        QTest::newRow("taller: bbtnFont") << taller << "bbtnFont" << QRect(549, 5, 21, 21);
        QTest::newRow("taller: mOutput") << taller << "mOutput" << QRect(3, 3, 578, 408);
        QTest::newRow("taller: Retry") << taller << "bbtnRetry" << QRect(377, 417, 105, 25);
    }

    void resizing() {
        QFETCH(QSize, growth);
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        typeText(QStringLiteral("a"));
        form->resize(form->size() + growth);
        QWidget* widget = form->findChild<QWidget*>(name);
        // A control of the result page is measured with that page in front. The letter typed above
        // makes the page available.
        if (form->tsOutput->isAncestorOf(widget)) {
            form->pcMain->setActivePage(form->tsOutput);
        }
        QCOMPARE(widget->geometry(), geometry);
    }

    // The size asked for is below the minimum, so the window has to stop at it. The limits are for
    // the outer frame, so frameGeometry() is compared and not size().
    void smallestSize() {
        form->resize(100, 100);
        QVERIFY(form->frameGeometry().width() >= 450);
        QVERIFY(form->frameGeometry().height() >= 230);
    }

    // ---- Conversions ----

    void conversionIsTheEngines_data() {
        // The alignment is held as a number and cast to TextAlignment: 0 is left, 1 centred and 2
        // right. The width is text because it is put into the spin box as typed.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("random");
        QTest::addColumn<bool>("inverse");
        QTest::addColumn<QString>("width");
        QTest::newRow("defaults") << "Bonjour" << 0 << true << true << "80";
        QTest::newRow("in order, not inverse") << "Deux\nlignes" << 0 << false << false << "80";
        QTest::newRow("centred") << "A\nBBBBBB" << 1 << true << true << "40";
        QTest::newRow("right") << "é\nÀ bientôt" << 2 << false << true << "30";
        QTest::newRow("width zero") << "x" << 0 << true << true << "0";
    }

    // The form and the engine are given the same text, settings and seed, and their results must
    // agree byte for byte. The engine runs first, with a generator of its own, so it does not
    // disturb the picks the window will make.
    void conversionIsTheEngines() {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(bool, random);
        QFETCH(bool, inverse);
        QFETCH(QString, width);
        form->mText2Convert->setPlainText(text);
        form->mText2Convert->setAlignment(static_cast<scrivolt::TextAlignment>(alignment));
        // The form starts with rbShuffle checked. Checking rbContinue releases it, and unchecking
        // an already unchecked rbContinue leaves it checked, so one call covers both modes.
        form->rbContinue->setChecked(!random);
        form->cbRender->setChecked(inverse);
        // Set after the text: a change of the text starts the check, which with a width of 0 would
        // disable Convert, and the click below would do nothing.
        form->seWidth->setText(width);
        scrivolt::resetProcessPickGenerator(12345);

        scrivolt::ConversionSettings settings;
        settings.pickMode = random ? scrivolt::PickMode::Random : scrivolt::PickMode::InOrder;
        settings.inverse = inverse;
        settings.width = width.toInt();
        scrivolt::PickGenerator generator(12345);
        std::vector<QByteArray> expected;
        scrivolt::TextToArt(form->mText2Convert->presentedLines(), scrivolt::TextFont{},
                            static_cast<scrivolt::TextAlignment>(alignment), settings, generator,
                            [&](const QByteArray& line) { expected.push_back(line); });

        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QVERIFY(onResultPage());
        QCOMPARE(form->mOutput->textBytes(), artText(expected));
        // Equal bytes do not prove an equal number of picks. Equal seeds afterwards do: the window
        // took as many as the engine, so the next conversion continues from the same place.
        QCOMPARE(scrivolt::processPickGenerator().PickSeed(), generator.PickSeed());
        QCOMPARE(beeps, 1);
        QVERIFY(reports.isEmpty());
        // The hourglass is gone and the box, whose painting can be switched off while it is
        // filled, repaints again.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(form->mOutput->updatesEnabled());
    }

    // The picks are made in order, so the result does not hang on a random seed. The other
    // settings keep their defaults, which have to match the untouched controls of the form.
    void maskConversionIsTheEngines() {
        loadMask();
        form->rbContinue->setChecked(true);
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        std::vector<QByteArray> expected;
        scrivolt::PickGenerator generator;
        scrivolt::ConversionSettings settings;
        settings.pickMode = scrivolt::PickMode::InOrder;
        scrivolt::BitmapToText(monoPicture(40, 20), settings, generator,
                               [&](const QByteArray& line) { expected.push_back(line); });
        QCOMPARE(form->mOutput->textBytes(), artText(expected));
        QCOMPARE(beeps, 1);
    }

    // The result box shows each code as its Windows-1252 character: 0x80 is the euro sign.
    void maskResultShowsTheCodePagesCharacters() {
        clickTab("pcInput", 1);
        QImage black(3, 1, QImage::Format_Mono);
        black.setColor(0, qRgb(255, 255, 255));
        black.setColor(1, qRgb(0, 0, 0));
        // Index 1 is the black set just above, so the three pixels are black and the grid of 3 by
        // 1 has one cell for each.
        black.fill(1);
        form->imgInput->setPicture(black);
        // With a single usable character every pick gives the same one, so the expected text is
        // known whatever the generator does.
        form->edChars->setText(QStringLiteral("€"));
        form->cbRender->setChecked(false);  // black cells take the characters
        form->seWidth->setText(QStringLiteral("3"));
        form->seHeight->setText(QStringLiteral("1"));
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QVERIFY(onResultPage());
        // The same result read twice: as the characters the user sees, and as the bytes they stand
        // for, with the line end added.
        QCOMPARE(form->mOutput->document()->firstBlock().text(), QStringLiteral("€€€"));
        QCOMPARE(form->mOutput->textBytes(), QByteArray("\x80\x80\x80\r\n"));
    }

    // More cells than a grid may have, or more lines, or longer ones, than the result box can
    // hold (a grid without cells included): refused at once in the default report.
    void refusedGrid_data() {
        // 100000 by 100000 makes 10,000,000,000 cells, more than a 32-bit integer can hold. A
        // width of 0 makes no cells at all, yet the height still asks for 1048577 lines, so
        // counting cells alone would let that row through.
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::newRow("too many cells") << QStringLiteral("100000") << QStringLiteral("100000");
        QTest::newRow("too many empty lines") << QStringLiteral("0") << QStringLiteral("1048577");
        QTest::newRow("too many lines") << QStringLiteral("1") << QStringLiteral("1048577");
        QTest::newRow("too long a line") << QStringLiteral("65537") << QStringLiteral("1");
    }

    void refusedGrid() {
        QFETCH(QString, width);
        QFETCH(QString, height);
        typeText(QStringLiteral("a"));
        form->seWidth->setText(width);
        form->seHeight->setText(height);
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        // There must be exactly one report, and it is compared as the text the error report would
        // show.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(::errorReportText(reports.constFirst()),
                 QStringLiteral("Ressources système insuffisantes."));
        reports.clear();  // seen: the window's clean-up checks that no other report came
        QCOMPARE(beeps, 0);
        // The page had already changed when the conversion was refused, so it stays in front with
        // an empty box. The cursor and the painting of the box must be restored on this path as
        // well as after a success.
        QVERIFY(onResultPage());
        QVERIFY(form->mOutput->toPlainText().isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(form->mOutput->updatesEnabled());
        // The program carries on: the next conversion works.
        form->seWidth->setValue(10);
        // A height of 2 gives two lines and the empty block behind them, hence 3 blocks. The page
        // has to be left and entered again, because a conversion runs on arrival.
        form->seHeight->setValue(2);
        clickTab("pcMain", 0);
        clickTab("pcMain", 1);
        QCOMPARE(form->mOutput->document()->blockCount(), 3);
        QCOMPARE(beeps, 1);
    }

    void centredTextWrapsInTheBox() {
        // A hundred words of three letters with single spaces between them, 399 characters in all.
        // Aligned left they are presented as one line, however wide; centred, they come in the
        // pieces the box shows.
        const QString words = QStringLiteral("mot ").repeated(100).trimmed();
        form->mText2Convert->setPlainText(words);
        QCOMPARE(form->mText2Convert->presentedLines().size(), std::size_t{1});
        form->mText2Convert->setAlignment(scrivolt::TextAlignment::Center);
        const std::vector<QByteArray> pieces = form->mText2Convert->presentedLines();
        QVERIFY(pieces.size() > 1);
        QByteArray joined;
        const QFontMetrics metrics(form->mText2Convert->font());
        for (const QByteArray& piece : pieces) {
            joined += piece;
            // A piece keeps the space at which it was broken, and that space may hang over the
            // edge, so the width is measured without it.
            QVERIFY(metrics.horizontalAdvance(scrivolt::decodeCodePage(piece).trimmed()) <=
                    form->mText2Convert->viewport()->width());
        }
        // Put end to end, the pieces give back the whole text: wrapping adds no character and
        // loses none.
        QCOMPARE(joined, scrivolt::encodeCodePage(words));

        // A window never shown presents the lines at the box's width too.
        TfrmMain hidden;
        hidden.mText2Convert->setPlainText(words);
        hidden.mText2Convert->setAlignment(scrivolt::TextAlignment::Center);
        QCOMPARE(hidden.mText2Convert->presentedLines(), pieces);
        QVERIFY(!hidden.isVisible());

        // Wider, fewer pieces.
        form->resize(form->width() + 400, form->height());
        // The pieces follow the present width of the box, so they are not kept from an earlier
        // call.
        QVERIFY(form->mText2Convert->presentedLines().size() < pieces.size());
    }

    // ---- The text boxes' bytes ----

    void textBytes() {
        // The box holds plain newlines and the bytes use CR LF; each is turned into the other on
        // the way. 0xE9 is é in Windows-1252. Setting a text gives one change signal, not one for
        // emptying and another for filling.
        QSignalSpy changes(form->mText2Convert, &TMemo::textChanged);
        QVERIFY(form->mText2Convert->setTextBytes("Ligne \xE9\r\nDeux\r\n"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(form->mText2Convert->toPlainText(), QStringLiteral("Ligne é\nDeux\n"));
        QCOMPARE(form->mText2Convert->textBytes(), QByteArray("Ligne \xE9\r\nDeux\r\n"));
        QVERIFY(convertEnabled());
        // The same bytes again are no change: the call returns false and no signal is sent, so
        // nothing that listens to the text runs again.
        QVERIFY(!form->mText2Convert->setTextBytes("Ligne \xE9\r\nDeux\r\n"));
        QCOMPARE(changes.count(), 1);
        form->mText2Convert->setAlignment(scrivolt::TextAlignment::Right);
        form->mText2Convert->setFont(QFont(QStringLiteral("Liberation Serif"), 20));
        QCOMPARE(changes.count(), 1);  // alignment and font are no change of the text
        QCOMPARE(form->mText2Convert->textFont().family, QStringLiteral("Liberation Serif"));
    }

    // ---- Long loads ----

    // A 64 MiB text through the load button. After a second the "Chargement" note blocks the
    // window (its keys and clicks start nothing), paints and shows the share taken so far.
    // Escape, "Annuler" and the title bar's close button stop the load and keep the text as it
    // was; a note left alone lets the whole text in.
    void longLoadNote_data() {
        // The values are compared word for word in the watcher of longLoadNote(). An empty one
        // matches none of its branches, so the load runs to its end.
        QTest::addColumn<QString>("stop");
        QTest::newRow("left alone") << "";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Annuler") << "Annuler";
        QTest::newRow("close button") << "close";
    }

    // The click on the load button does not return until the load is over. What the user does
    // meanwhile is therefore prepared beforehand: one handler answers the file dialog, and a timer
    // running in the nested event loops reads the note and stops the load. The checks follow once
    // the click has returned.
    void longLoadNote() {
        QFETCH(QString, stop);
        // Left running, it would reject the file dialog and the note within 20 ms, and no load
        // would take place.
        modalCloser.stop();  // this load's dialogs are answered here
        // A failed check returns from the function at once. The guard restarts the timer on that
        // way out too, or a dialog in a later test would wait for ever.
        const auto restartCloser = qScopeGuard([this] { modalCloser.start(); });
        const QString path = folder->filePath(QStringLiteral("long.txt"));
        const QByteArray line("Scrivolt dessine en caract\xE8res, une ligne apr\xE8s l'autre.\r\n");
        // The integer division gives as many whole lines as fit, so the file does not exceed the
        // limit and ends with a complete CR LF.
        const QByteArray bytes = line.repeated(scrivolt::kMaxTextFileSize / line.size());
        {
            // The file is closed at the end of this block, which writes out what is still buffered
            // before the window opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        // This is the text that a stopped load has to leave as it was. The spies come after it, so
        // typing it is not counted as a change.
        typeText(QStringLiteral("mon texte"));
        QSignalSpy changes(form->mText2Convert, &QPlainTextEdit::textChanged);
        QSignalSpy loadClicks(form->bbtnTextLoad, &QPushButton::clicked);
        auto chosen = scrivolt::testing::whenModalShown<QFileDialog>(
            [&path](QFileDialog* dialog) { scrivolt::testing::typeFileAndConfirm(dialog, path); });

        // From the event loop while the text is taken: the shares the note shows, and once,
        // input to the window and then the user's stop.
        QList<int> shares;
        QString title;
        PaintCounter barPaints;
        std::shared_ptr<bool> secondDialog;
        // The timer is declared after the variables its handler refers to, so on any way out it is
        // destroyed before them.
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* note = form->findChild<QProgressDialog*>(QStringLiteral("dlgLoadProgress"));
            if (note == nullptr || !note->isVisible()) {
                return;
            }
            // A value is noted when it differs from the last one, so the list holds the steps of
            // the bar and not one entry for each tick of the timer.
            if (shares.isEmpty() || shares.constLast() != note->value()) {
                shares << note->value();
            }
            // The title also serves as the mark that the note has been seen. What follows runs
            // once, on the first tick that finds it visible; later ticks only collect shares.
            if (!title.isEmpty()) {
                return;
            }
            title = note->windowTitle();
            note->findChild<QProgressBar*>()->installEventFilter(&barPaints);
            // A second file dialog would be closed at once, and counted.
            secondDialog = scrivolt::testing::whenModalShown<QFileDialog>(
                [](QFileDialog* dialog) { dialog->reject(); }, 2000);
            const QPoint loadButton =
                form->bbtnTextLoad->mapTo(form.get(), form->bbtnTextLoad->rect().center());
            // The events go to the native window, as the window system would send them, so the
            // modal note can block them. Sent straight to the button they would get past it, and
            // the test would show nothing.
            QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, loadButton);
            QTest::keyClick(form->windowHandle(), Qt::Key_C, Qt::AltModifier);
            QTest::keyClick(form->windowHandle(), Qt::Key_Return);
            if (stop == u"Escape") {
                // A dialog without a focused child returns null here, and the key then goes to the
                // note itself.
                QWidget* focus = note->focusWidget();
                QTest::keyClick(focus != nullptr ? focus : note, Qt::Key_Escape);
            } else if (stop == u"Annuler") {
                QTest::mouseClick(note->findChild<QPushButton*>(), Qt::LeftButton);
            } else if (stop == u"close") {
                // Asks the note's native window to close, as its title bar would. sendEvent() does
                // not take ownership, so the event can live on the stack.
                QCloseEvent close;
                QCoreApplication::sendEvent(note->windowHandle(), &close);
            }
        });
        watcher.start();
        QTest::mouseClick(form->bbtnTextLoad, Qt::LeftButton);
        watcher.stop();

        QVERIFY(*chosen);
        QCOMPARE(title, QStringLiteral("Chargement"));
        QVERIFY(!shares.isEmpty());
        // The note comes up after part of the text has been taken, so its first value is already
        // above zero.
        QVERIFY(shares.constFirst() > 0);
        QVERIFY(std::is_sorted(shares.cbegin(), shares.cend()));
        // One click is the one that began the load. A second would mean that the blocked window
        // had taken the click sent to it.
        QCOMPARE(loadClicks.count(), 1);
        // A null pointer would mean that the watcher never saw the note, and the input checks
        // below would then pass without having tested anything.
        QVERIFY(secondDialog != nullptr && !*secondDialog);
        QCOMPARE(beeps, 0);
        QVERIFY(!onResultPage());
        QVERIFY(warnings.isEmpty());
        QVERIFY(form->findChild<QProgressDialog*>(QStringLiteral("dlgLoadProgress")) == nullptr);
        if (stop.isEmpty()) {
            QVERIFY(shares.size() >= 2);  // the bar moves
            QVERIFY(barPaints.paints > 0);
            // The text goes in as a single change, although the bar advanced in several steps
            // while it was being taken.
            QCOMPARE(changes.count(), 1);
            QVERIFY(form->mText2Convert->textBytes() == bytes);
        } else {
            QVERIFY(shares.constLast() < 1000);
            QCOMPARE(changes.count(), 0);
            QCOMPARE(form->mText2Convert->textBytes(), QByteArrayLiteral("mon texte"));
            // The earlier text is still there and so is the state that belongs to it: Convert has
            // not been left disabled by the stopped load.
            QVERIFY(form->bbtnConvertText->isEnabled());
        }
    }
};

// Supplies main(), which creates the application and runs the slots above. The class is declared
// in a .cpp file, so the code that moc generates for it has to be included after it.
QTEST_MAIN(TestWindow)
#include "window_test.moc"
