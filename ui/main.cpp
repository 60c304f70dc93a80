// The window's form, its page flow and the two conversions.
#include "ui/main.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFont>
#include <QMoveEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "engine/bitmap_to_text.h"
#include "engine/codepage.h"
#include "engine/mask_picture.h"
#include "engine/picker.h"
#include "engine/text_raster.h"
#include "ui/busy_bracket.h"
#include "ui/keyboard.h"
#include "ui/snapping.h"

namespace {

// Builds the main window, decides when a conversion may start and runs it. The constructor makes
// the controls, then the dialogs, and connects the handlers last. Edits lead to
// UpdateConvertState(), which enables the convert button and the result page together. The button
// itself only switches to the result page: showing that page is what runs the text or the mask
// conversion, depending on the inner page in front. Both conversions read their settings from the
// controls at that moment and write line by line into the result box.
constexpr QSize kDesignClient{592, 373};
constexpr QSize kSmallestWithFrame{450, 230};
constexpr int kSnapDistance = 25;
// Page areas at design: the outer pages and the inner pages.
constexpr QSize kOuterPage{584, 345};
// A page is its page control less the margins set in CreateControls(): 592 x 373 less 4 + 4 and 24
// + 4 is the 584 x 345 above, and 579 x 250 less 4 + 4 and 28 + 4 is 571 x 218. Change a margin or
// a page control's design size and these must follow, or the anchored controls start from a wrong
// parent size.
constexpr QSize kInnerPage{571, 218};
// The panel fills the inner page; the picture lies one pixel inside it on each side (1 + 569 + 1 =
// 571), which leaves the bevel visible.
constexpr QSize kPanel{571, 218};

constexpr TAnchors kLT = TAnchor::Left | TAnchor::Top;
constexpr TAnchors kLB = TAnchor::Left | TAnchor::Bottom;
constexpr TAnchors kTR = TAnchor::Top | TAnchor::Right;
constexpr TAnchors kRB = TAnchor::Right | TAnchor::Bottom;
constexpr TAnchors kLRB = TAnchor::Left | TAnchor::Right | TAnchor::Bottom;
constexpr TAnchors kB = TAnchor::Bottom;
constexpr TAnchors kAll = TAnchor::Left | TAnchor::Top | TAnchor::Right | TAnchor::Bottom;

// One control of the form: where it lies at design (96 dpi, in its parent's client area at
// the parent's design size), how it follows the parent's size, its caption and its hint.
struct TFormEntry {
    QWidget* control;
    const char* name;
    // Null for the page sheets, which then get no anchors.
    QRect design;
    TAnchors anchors;
    // The parent's size in which the design rectangle was measured, not its size at run time.
    QSize designParent;
    QString caption;
    QString hint;
};

// Blank: empty, or every code (of the code page bytes) 32 or below.
bool isBlank(QStringView text) {
    const QByteArray codes = scrivolt::encodeCodePage(text);
    // An empty text passes, since all_of is true for no elements. The cast matters where char is
    // signed: a code of 128 or above, such as an accented letter, would be negative there and
    // count as blank.
    return std::all_of(codes.begin(), codes.end(),
                       [](char code) { return static_cast<unsigned char>(code) <= 32; });
}

// The captions were measured in Tahoma; where a wider face stands in for it, a caption that
// would be cut off is narrowed just enough to fit its control's width.
void narrowCaptionToFit(QWidget* control, int width) {
    const int needed = control->sizeHint().width();
    if (needed <= width || needed <= 0) {
        return;
    }
    QFont narrower = control->font();
    // With 102 pixels for a caption that needs 120, 100 * 102 / 120 = 85, less 2 is a stretch of
    // 83 percent. It never goes below 60, so a much longer caption can still be cut off.
    narrower.setStretch(std::max(60, 100 * width / needed - 2));  // rounding leeway
    control->setFont(narrower);
}

QIcon iconWithDisabledForm(const QString& normal, const QString& disabled) {
    QIcon icon;
    icon.addFile(normal, {}, QIcon::Normal);
    icon.addFile(disabled, {}, QIcon::Disabled);
    return icon;
}

}  // namespace

// The pictures are compiled into this static library: register them before their first use.
static void registerPictures() {
    // The macro declares a function of the global namespace, so it must be used outside any
    // namespace; that is why this wrapper stands after the anonymous one.
    Q_INIT_RESOURCE(ui);
}

// The order counts. The pictures are registered before the first icon is loaded, the font is set
// before the controls exist so that they inherit it and their captions are measured in it, and the
// anchors exist before CreateControls() adds to them. Handlers are connected last, so the initial
// texts and page choices set off neither an update nor a conversion.
TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    registerPictures();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Scrivolt"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    QFont formFont(QStringLiteral("Tahoma"));
    // In pixels, not points, so the text keeps its proportion to the design rectangles, which are
    // pixels too.
    formFont.setPixelSize(11);
    setFont(formFont);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    resize(kDesignClient);

    mAnchors = new TAnchorLayout(this);
    CreateControls();
    CreateDialogs();
    WireHandlers();
}

TfrmMain::~TfrmMain() = default;

// Works in three passes: construct the controls, apply the table of names, places, captions and
// hints, then set what is particular to single controls. The keyboard comes at the end because it
// needs the finished pages and buttons.
void TfrmMain::CreateControls() {
    imglTabs.textPage = QIcon(QStringLiteral(":/icons/tab-text.svg"));
    imglTabs.maskPage = QIcon(QStringLiteral(":/icons/tab-mask.svg"));

    // Controls are made in tab order, so that the focus chain follows it; each page joins its
    // page control before its controls are made.
    pcMain = new TPageControl(this);
    pcMain->setPageMargins({4, 24, 4, 4});
    tsInput = new TTabSheet;
    pcMain->addPage(tsInput, QStringLiteral("Données"));

    pcInput = new TPageControl(tsInput);
    pcInput->setPageMargins({4, 28, 4, 4});
    pcInput->setDocumentMode(true);
    pcInput->setIconSize({16, 16});
    tsText = new TTabSheet;
    pcInput->addPage(tsText, QStringLiteral("Texte"), imglTabs.textPage);
    mText2Convert = new TMemo(tsText);
    bbtnFont = new QPushButton(tsText);
    bbtnSaveText = new QPushButton(tsText);
    bbtnTextLoad = new QPushButton(tsText);
    sbTextRight = new QToolButton(tsText);
    sbTextCenter = new QToolButton(tsText);
    sbTextLeft = new QToolButton(tsText);
    lblText2Convert = new QLabel(tsText);
    tsImage = new TTabSheet;
    pcInput->addPage(tsImage, QStringLiteral("Masque"), imglTabs.maskPage);
    pnlImage = new TPanel(tsImage);
    // A child of the panel that paints nothing without a picture, so the panel's caption shows
    // through until one is set.
    imgInput = new TImage(pnlImage);

    Label1 = new QLabel(tsInput);
    edChars = new QLineEdit(tsInput);
    rbShuffle = new QRadioButton(tsInput);
    rbContinue = new QRadioButton(tsInput);
    cbRender = new QCheckBox(tsInput);
    lblWidth = new QLabel(tsInput);
    seWidth = new TSpinEdit(tsInput);
    lblHeight = new QLabel(tsInput);
    seHeight = new TSpinEdit(tsInput);
    bbtnConvertText = new QPushButton(tsInput);

    tsOutput = new TTabSheet;
    pcMain->addPage(tsOutput, QStringLiteral("Résultat"));
    mOutput = new TMemo(tsOutput);
    bbtnSaveResult = new QPushButton(tsOutput);
    bbtnRetry = new QPushButton(tsOutput);
    bbtnResultCopy = new QPushButton(tsOutput);

    // The order of the rows does not touch the tab order, which the constructions above have
    // already fixed. Each rectangle is relative to the control's parent, so a control moved to
    // another parent needs a new rectangle and a new designParent.
    const TFormEntry form[] = {
        {pcMain, "pcMain", {0, 0, 592, 373}, kAll, kDesignClient, {}, {}},
        {tsInput, "tsInput", {}, {}, {}, {}, {}},
        {tsOutput, "tsOutput", {}, {}, {}, {}, {}},
        {mOutput, "mOutput", {3, 3, 578, 308}, kAll, kOuterPage, {}, {}},
        {bbtnConvertText,
         "bbtnConvertText",
         {254, 317, 75, 25},
         kB,
         kOuterPage,
         QStringLiteral("&Convertir"),
         {}},
        {bbtnSaveResult,
         "bbtnSaveResult",
         {102, 317, 105, 25},
         kB,
         kOuterPage,
         QStringLiteral("&Sauvegarder"),
         {}},
        {bbtnRetry,
         "bbtnRetry",
         {377, 317, 105, 25},
         kB,
         kOuterPage,
         QStringLiteral("&Retenter"),
         {}},
        {Label1,
         "Label1",
         {8, 259, 102, 13},
         kLB,
         kOuterPage,
         QStringLiteral("Caractères utilisables"),
         {}},
        {edChars, "edChars", {116, 256, 272, 21}, kLRB, kOuterPage, {}, {}},
        {lblWidth, "lblWidth", {8, 289, 37, 13}, kLB, kOuterPage, QStringLiteral("Largeur"), {}},
        {lblHeight,
         "lblHeight",
         {349, 289, 39, 13},
         kLB,
         kOuterPage,
         QStringLiteral("Hauteur"),
         {}},
        {seWidth,
         "seWidth",
         {57, 286, 286, 22},
         kLB,
         kOuterPage,
         {},
         QStringLiteral("en caractères")},
        {seHeight,
         "seHeight",
         {394, 286, 185, 22},
         kLRB,
         kOuterPage,
         {},
         QStringLiteral("en caractères")},
        {rbShuffle,
         "rbShuffle",
         {394, 258, 65, 17},
         kRB,
         kOuterPage,
         QStringLiteral("Aléatoire"),
         {}},
        {rbContinue,
         "rbContinue",
         {465, 258, 66, 17},
         kRB,
         kOuterPage,
         QStringLiteral("Continue"),
         {}},
        {bbtnResultCopy, "bbtnResultCopy", {538, 7, 21, 21}, kTR, kOuterPage, {}, {}},
        {cbRender, "cbRender", {538, 258, 41, 17}, kRB, kOuterPage, QStringLiteral("1 / x"), {}},
        {pcInput, "pcInput", {2, 0, 579, 250}, kAll, kOuterPage, {}, {}},
        {tsText, "tsText", {}, {}, {}, {}, {}},
        {mText2Convert,
         "mText2Convert",
         {0, 27, 570, 189},
         kAll,
         kInnerPage,
         {},
         QStringLiteral("Texte à convertir")},
        {bbtnFont,
         "bbtnFont",
         {549, 5, 21, 21},
         kTR,
         kInnerPage,
         {},
         QStringLiteral("Modifier la police")},
        {bbtnSaveText,
         "bbtnSaveText",
         {522, 5, 21, 21},
         kTR,
         kInnerPage,
         {},
         QStringLiteral("Sauvegarder le texte")},
        {bbtnTextLoad,
         "bbtnTextLoad",
         {495, 5, 21, 21},
         kTR,
         kInnerPage,
         {},
         QStringLiteral("Charger un texte")},
        {sbTextRight, "sbTextRight", {463, 5, 21, 21}, kTR, kInnerPage, {}, {}},
        {sbTextCenter, "sbTextCenter", {436, 5, 21, 21}, kTR, kInnerPage, {}, {}},
        {sbTextLeft, "sbTextLeft", {409, 5, 21, 21}, kTR, kInnerPage, {}, {}},
        {lblText2Convert,
         "lblText2Convert",
         {8, 8, 83, 13},
         kLT,
         kInnerPage,
         QStringLiteral("Texte à convertir"),
         {}},
        {tsImage, "tsImage", {}, {}, {}, {}, {}},
        {pnlImage, "pnlImage", {0, 0, 571, 218}, kAll, kInnerPage, {}, {}},
        {imgInput,
         "imgInput",
         {1, 1, 569, 216},
         kAll,
         kPanel,
         {},
         QStringLiteral("Cliquez pour charger une image en 2 couleurs")},
    };
    for (const TFormEntry& entry : form) {
        entry.control->setObjectName(QString::fromLatin1(entry.name));
        if (!entry.design.isNull()) {
            mAnchors->add(entry.control, entry.design, entry.anchors, entry.designParent);
        }
        if (!entry.hint.isEmpty()) {
            entry.control->setToolTip(entry.hint);
        }
        if (entry.caption.isEmpty()) {
            continue;
        }
        // QAbstractButton covers push buttons, tool buttons, radio buttons and check boxes alike;
        // a caption given to any other control than these and labels is ignored.
        if (auto* button = qobject_cast<QAbstractButton*>(entry.control)) {
            button->setText(entry.caption);
        } else if (auto* label = qobject_cast<QLabel*>(entry.control)) {
            label->setText(entry.caption);
        }
        if (qobject_cast<QLabel*>(entry.control) != nullptr ||
            qobject_cast<QRadioButton*>(entry.control) != nullptr ||
            qobject_cast<QCheckBox*>(entry.control) != nullptr) {
            // Comes after the caption is set, because the size hint is measured from it. Push
            // buttons are left out, so their captions keep the normal width.
            narrowCaptionToFit(entry.control, entry.design.width());
        }
    }

    // Defaults and settings of the form.
    edChars->setText(QStringLiteral("NADROK"));
    // Radio buttons with the same parent exclude each other, so this also settles rbContinue as
    // unchecked.
    rbShuffle->setChecked(true);
    cbRender->setChecked(true);
    seWidth->setValue(80);
    seHeight->setValue(25);

    // The text box starts empty, so there is nothing to convert yet; the result page is disabled
    // below to match. From then on UpdateConvertState() sets both.
    bbtnConvertText->setEnabled(false);
    // The window is a plain QWidget, not a QDialog, so this flag does not make Enter press the
    // button; the page and button pairs given to mKeyboard below do.
    bbtnConvertText->setDefault(true);
    bbtnConvertText->setIcon(iconWithDisabledForm(QStringLiteral(":/icons/convert.svg"),
                                                  QStringLiteral(":/icons/convert-disabled.svg")));
    bbtnConvertText->setIconSize({18, 18});
    bbtnSaveResult->setDefault(true);
    bbtnSaveResult->setIcon(QIcon(QStringLiteral(":/icons/save.svg")));
    bbtnSaveResult->setIconSize({16, 16});
    bbtnRetry->setIcon(iconWithDisabledForm(QStringLiteral(":/icons/retry.svg"),
                                            QStringLiteral(":/icons/retry-disabled.svg")));
    bbtnRetry->setIconSize({18, 18});
    const std::pair<QPushButton*, const char*> smallButtons[] = {
        {bbtnFont, ":/icons/font.svg"},
        {bbtnSaveText, ":/icons/save.svg"},
        {bbtnTextLoad, ":/icons/open.svg"},
        {bbtnResultCopy, ":/icons/copy.svg"},
    };
    for (const auto& [button, icon] : smallButtons) {
        button->setIcon(QIcon(QString::fromLatin1(icon)));
        button->setIconSize({16, 16});
    }
    bbtnResultCopy->raise();  // over the result box's upper right corner

    mAlignmentGroup = new QButtonGroup(this);
    mAlignmentGroup->setExclusive(true);
    const std::pair<QToolButton*, const char*> alignmentButtons[] = {
        {sbTextLeft, ":/icons/align-left.svg"},
        {sbTextCenter, ":/icons/align-center.svg"},
        {sbTextRight, ":/icons/align-right.svg"},
    };
    for (const auto& [button, icon] : alignmentButtons) {
        button->setIcon(QIcon(QString::fromLatin1(icon)));
        button->setIconSize({16, 16});
        button->setCheckable(true);
        button->setAutoRaise(true);
        // A click on an alignment button leaves the focus where it was, so typing in the text box
        // can go on, and Tab passes these buttons by.
        button->setFocusPolicy(Qt::NoFocus);
        mAlignmentGroup->addButton(button);
    }
    // Must agree with the left alignment given to the text box just below: setChecked() does not
    // emit clicked(), so no handler would bring the two into line.
    sbTextLeft->setChecked(true);

    // Tab moves on to the next control instead of typing a tab character.
    mText2Convert->setTabChangesFocus(true);
    mText2Convert->setAlignment(scrivolt::TextAlignment::Left);

    mOutput->setReadOnly(true);
    // After setReadOnly(), which resets these flags itself; in the other order selecting by
    // keyboard would be lost.
    mOutput->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mOutput->setFocusPolicy(Qt::StrongFocus);
    QFont resultFont(QStringLiteral("Courier New"));
    resultFont.setPixelSize(11);
    // If Courier New is missing, the hint steers the font match to a typewriter face; the result
    // needs characters of equal width for its columns to line up.
    resultFont.setStyleHint(QFont::TypeWriter);
    mOutput->setFont(resultFont);
    mOutput->setAlignment(scrivolt::TextAlignment::Left);

    pnlImage->setCaption(QStringLiteral("Cliquez pour charger une image en noir et blanc"));
    for (QLabel* label : {Label1, lblWidth, lblHeight, lblText2Convert}) {
        label->setFocusPolicy(Qt::NoFocus);
    }

    tsOutput->setEnabled(false);
    pcMain->setActivePage(tsInput);
    pcInput->setActivePage(tsText);

    mKeyboard = new TKeyboard(this, pcMain);
    mKeyboard->setDefaultButton(tsInput, bbtnConvertText);
    mKeyboard->setDefaultButton(tsOutput, bbtnSaveResult);
    // Escape on the result page acts as bbtnRetry. The input page has no cancel button, so Escape
    // there goes on to the focused control.
    mKeyboard->setCancelButton(tsOutput, bbtnRetry);
    // The underlined letters C, S and R must stay distinct among buttons shown together: for a
    // letter typed alone, the first match in this order is pressed.
    for (QPushButton* button : {bbtnConvertText, bbtnSaveResult, bbtnRetry}) {
        mKeyboard->addMnemonicButton(button);
    }
    for (TSpinEdit* box : {seWidth, seHeight}) {
        box->OnBeep = [this] {
            // Looked up at each beep, not when the box is set up, so desktop.beep may be set or
            // replaced later; while unset, the box stays silent.
            if (desktop.beep) {
                desktop.beep();
            }
        };
    }
}

// Every handler connected here runs through Guard(), because Qt does not support exceptions thrown
// out of a slot into its event loop. A new handler should be wired the same way.
void TfrmMain::WireHandlers() {
    // The inner lambda holds this and the member pointer by value, so it stays usable after
    // WireHandlers() has returned and the local helper is gone.
    auto guarded = [this](void (TfrmMain::*handler)()) {
        return [this, handler] { Guard([this, handler] { (this->*handler)(); }); };
    };
    connect(bbtnTextLoad, &QPushButton::clicked, this, guarded(&TfrmMain::bbtnTextLoadClick));
    connect(bbtnFont, &QPushButton::clicked, this, guarded(&TfrmMain::bbtnFontClick));
    connect(bbtnSaveText, &QPushButton::clicked, this, guarded(&TfrmMain::bbtnSaveTextClick));
    connect(bbtnConvertText, &QPushButton::clicked, this, guarded(&TfrmMain::bbtnConvertTextClick));
    connect(mText2Convert, &TMemo::textChanged, this, guarded(&TfrmMain::mText2ConvertChange));
    connect(edChars, &QLineEdit::textChanged, this, guarded(&TfrmMain::mText2ConvertChange));
    pcMain->OnChanging = [this](bool& AllowChange) {
        // AllowChange is held by reference, so the answer must be written before OnChanging
        // returns to its caller.
        Guard([this, &AllowChange] { pcMainChanging(AllowChange); });
    };
    // clicked() comes from the user or click(), not from setChecked(), so code can set the checked
    // button without running these handlers.
    connect(sbTextLeft, &QToolButton::clicked, this, guarded(&TfrmMain::sbTextLeftClick));
    connect(sbTextCenter, &QToolButton::clicked, this, guarded(&TfrmMain::sbTextCenterClick));
    connect(sbTextRight, &QToolButton::clicked, this, guarded(&TfrmMain::sbTextRightClick));
    connect(bbtnRetry, &QPushButton::clicked, this, guarded(&TfrmMain::bbtnRetryClick));
    connect(bbtnSaveResult, &QPushButton::clicked, this, guarded(&TfrmMain::bbtnSaveResultClick));
    connect(bbtnResultCopy, &QPushButton::clicked, this, guarded(&TfrmMain::bbtnResultCopyClick));
    connect(imgInput, &TImage::clicked, this, guarded(&TfrmMain::imgInputClick));
    // The one place where a conversion is set off: whichever way the user reaches the result page,
    // it goes through here.
    tsOutput->OnShow = guarded(&TfrmMain::tsOutputShow);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centres on the first real showing only, so a window hidden and shown again stays where the
    // user put it. A window that is never put on screen does not use up that one time.
    if (!mCentred && !testAttribute(Qt::WA_DontShowOnScreen)) {
        mCentred = true;
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            const QSize outer = frameGeometry().size();
            // An available area of 1920 x 1040 at (0, 0) and a frame of 608 x 412 give (656, 314).
            // The area's own corner is added because a second screen or a task bar can shift it
            // from (0, 0).
            move(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 2);
        }
    }
    // Repeated at each showing and each move, since the frame's size may not be known before the
    // window is on screen.
    SetClientMinimum();
}

void TfrmMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    SetClientMinimum();
    // Screen snapping, while the user drags the window (the window manager moves it) without
    // resizing it. Where the desktop does not let a program move its own window, nothing
    // happens.
    const bool resizing = size() != mSizeAtLastMove;
    // Stored before the early return below, so the next move is compared with the latest size even
    // when this one is not snapped.
    mSizeAtLastMove = size();
    // A spontaneous event comes from the window system, as a drag does; moves that Qt reports for
    // the program's own calls are left alone.
    if (!event->spontaneous() || resizing || !isVisible() || screen() == nullptr) {
        return;
    }
    const QRect frame = frameGeometry();
    const QPoint snapped =
        snappedFramePosition(frame, screen()->availableGeometry(), kSnapDistance);
    // For a top-level window move() takes the corner of the frame, not of the client area, so the
    // frame's corner is what is compared. A window already in its snapped place is not moved
    // again.
    if (snapped != frame.topLeft()) {
        move(snapped);
    }
}

void TfrmMain::SetClientMinimum() {
    // The smallest size counts the frame, which the window manager may add or change later.
    const QSize frame = frameGeometry().size() - geometry().size();
    // With a frame that adds 16 x 39, the client minimum is 450 - 16 = 434 by 230 - 39 = 191.
    // expandedTo() keeps a very large frame from making it negative.
    setMinimumSize((kSmallestWithFrame - frame).expandedTo({0, 0}));
}

// ---- Page flow ----

void TfrmMain::UpdateConvertState() {
    // Tests the inner page first, so the text is encoded and scanned only while the text page is
    // in front.
    const bool textReady = pcInput->activePage() == tsText && !isBlank(mText2Convert->text()) &&
                           !isBlank(edChars->text()) && seWidth->value() > 0 &&
                           seHeight->value() > 0;
    // At most one side can be true, as each asks for its own inner page in front.
    bbtnConvertText->setEnabled(textReady || MaskSourceReady());
    // The page follows the button, so the two cannot disagree after an update; pcMainChanging()
    // reads the button's state as the answer for the text page.
    tsOutput->setEnabled(bbtnConvertText->isEnabled());
}

// Asks the controls anew at each call and keeps no state, so the answer holds for the picture and
// page of this moment.
bool TfrmMain::MaskSourceReady() const {
    return pcInput->activePage() == tsImage && scrivolt::isOneBit(imgInput->picture());
}

void TfrmMain::mText2ConvertChange() {
    UpdateConvertState();
}

// Decides whether the user may leave the current outer page. For text it relies on the last
// UpdateConvertState(), for a mask it checks the picture again.
void TfrmMain::pcMainChanging(bool& AllowChange) {
    AllowChange =
        (pcInput->activePage() == tsText && bbtnConvertText->isEnabled()) || MaskSourceReady();
}

// The inner page in front chooses the source, so it must not change between the check that allowed
// the switch and this call. An exception from a conversion skips the beep and reaches Guard().
void TfrmMain::tsOutputShow() {
    if (pcInput->activePage() == tsText) {
        ConvertText();
    } else {
        ConvertMask();
    }
    // Only after a conversion that returned normally.
    desktop.beep();
}

// Converts nothing itself: the page's OnShow does, so the button and the tab share one path.
void TfrmMain::bbtnConvertTextClick() {
    // The page control moves the focus to the result box when it was on the input page.
    pcMain->setActivePage(tsOutput);
}

// Returns to the input page with its contents as they were; only the text page has a box to put
// the cursor back into.
void TfrmMain::bbtnRetryClick() {
    pcMain->setActivePage(tsInput);
    if (pcInput->activePage() == tsText) {
        mText2Convert->setFocus(Qt::OtherFocusReason);
    }
}

// ---- The conversions ----

scrivolt::ConversionSettings TfrmMain::ReadSettings() const {
    scrivolt::ConversionSettings settings;
    // The same encoding that isBlank() tests, so characters accepted there are the bytes the
    // engine picks from.
    settings.usableChars = scrivolt::encodeCodePage(edChars->text());
    settings.pickMode =
        rbShuffle->isChecked() ? scrivolt::PickMode::Random : scrivolt::PickMode::InOrder;
    settings.inverse = cbRender->isChecked();
    settings.width = seWidth->value();
    settings.height = seHeight->value();
    return settings;
}

// The bracket is a local object, so its destructor runs on an exception too. The settings are read
// once, so the space reserved and the lines produced rest on the same width and height.
void TfrmMain::ConvertText() {
    TBusyBracket busy(*mOutput);
    const scrivolt::ConversionSettings settings = ReadSettings();
    busy.reserve(settings.width, settings.height);
    scrivolt::TextToArt(mText2Convert->presentedLines(), mText2Convert->textFont(),
                        mText2Convert->alignment(), settings, scrivolt::processPickGenerator(),
                        [&busy](const QByteArray& line) { busy.appendLine(line); });
}

// Follows the steps of ConvertText(), with the picture in place of the lines, font and alignment;
// a change to the bracket or the settings in one usually belongs in both.
void TfrmMain::ConvertMask() {
    TBusyBracket busy(*mOutput);
    const scrivolt::ConversionSettings settings = ReadSettings();
    busy.reserve(settings.width, settings.height);
    scrivolt::BitmapToText(imgInput->picture(), settings, scrivolt::processPickGenerator(),
                           [&busy](const QByteArray& line) { busy.appendLine(line); });
}

// ---- Errors ----

void TfrmMain::ReportError(const std::exception& error) noexcept {
    // The function is noexcept, so an exception leaving it would end the program; building the
    // message or showing it may throw, hence the catch for everything.
    try {
        if (desktop.reportError) {
            desktop.reportError(this, QString::fromUtf8(error.what()));
        }
    } catch (...) {
        // Nothing more can be reported; the program carries on.
    }
}
