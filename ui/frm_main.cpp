// SPDX-License-Identifier: MIT
// The window's start-up, page flow and the two conversions.
#include "ui/frm_main.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QMoveEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#include "engine/bitmap_to_text.h"
#include "engine/codepage.h"
#include "engine/mask_picture.h"
#include "engine/picker.h"
#include "engine/text_raster.h"
#include "ui/busy_bracket.h"
#include "ui/frm_main_form.h"
#include "ui/widgets/code_page_input.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/snapping.h"

namespace {

constexpr QSize kSmallestWithFrame{450, 230};
constexpr int kSnapDistance = 25;

// Blank: empty, or every code (of the code page bytes) 32 or below.
bool isBlank(QStringView text) {
    const QByteArray codes = scrivolt::encodeCodePage(text);
    return std::all_of(codes.begin(), codes.end(),
                       [](char code) { return static_cast<unsigned char>(code) <= 32; });
}

}  // namespace

// The pictures are compiled into this static library: register them before their first use.
static void registerPictures() {
    Q_INIT_RESOURCE(ui);
}

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    registerPictures();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Scrivolt"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    const scrivolt::TextFont formFontDefaults;
    QFont formFont(formFontDefaults.family);
    formFont.setPixelSize(formFontDefaults.pixelSize);
    setFont(formFont);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    mAnchors = new TAnchorLayout(this);
    SetUpKeyboard(createForm(*this, *mAnchors));
    WireHandlers();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::SetUpKeyboard(const std::vector<TKeyedButton>& buttons) {
    mKeyboard = new TKeyboard(this, pcMain);
    for (const TKeyedButton& keyed : buttons) {
        if (keyed.role == TButtonRole::Default) {
            mKeyboard->setDefaultButton(keyed.page, keyed.button);
        } else if (keyed.role == TButtonRole::Cancel) {
            mKeyboard->setCancelButton(keyed.page, keyed.button);
        }
        if (keyed.accelerator) {
            mKeyboard->addMnemonicButton(keyed.button);
        }
    }
    // Every refusal of a typed or pasted character sounds through the window's beep.
    const auto windowBeep = [this] {
        if (desktop.beep) {
            desktop.beep();
        }
    };
    for (TSpinEdit* box : {seWidth, seHeight}) {
        box->OnBeep = windowBeep;
    }
    mText2Convert->OnBeep = windowBeep;
    if (auto* filter = edChars->findChild<TCodePageLineFilter*>()) {
        filter->OnBeep = windowBeep;
    }
}

void TfrmMain::WireHandlers() {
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
        Guard([this, &AllowChange] { pcMainChanging(AllowChange); });
    };
    connect(sbTextLeft, &QToolButton::clicked, this, guarded(&TfrmMain::sbTextLeftClick));
    connect(sbTextCenter, &QToolButton::clicked, this, guarded(&TfrmMain::sbTextCenterClick));
    connect(sbTextRight, &QToolButton::clicked, this, guarded(&TfrmMain::sbTextRightClick));
    connect(bbtnRetry, &QPushButton::clicked, this, guarded(&TfrmMain::bbtnRetryClick));
    connect(bbtnSaveResult, &QPushButton::clicked, this, guarded(&TfrmMain::bbtnSaveResultClick));
    connect(bbtnResultCopy, &QPushButton::clicked, this, guarded(&TfrmMain::bbtnResultCopyClick));
    connect(imgInput, &TImage::clicked, this, guarded(&TfrmMain::imgInputClick));
    // A file dropped is taken as if chosen in the dialog of its control.
    mText2Convert->OnFileDropped = [this](const QString& path) {
        Guard([this, &path] { LoadTextFile(path); });
    };
    imgInput->OnFileDropped = [this](const QString& path) {
        Guard([this, &path] { LoadMaskFile(path); });
    };
    imgInput->setAcceptDrops(true);
    tsOutput->OnShow = guarded(&TfrmMain::tsOutputShow);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!mCentred && !testAttribute(Qt::WA_DontShowOnScreen)) {
        mCentred = true;
        CentreOnScreen();
        // A window manager adds its frame only once it has mapped the window: the window's own
        // events tell when it is there.
        if (QWindow* window = windowHandle()) {
            mFrameCounted = KnownFrame();
            mCentredWithoutFrame = mFrameCounted.isNull();
            window->installEventFilter(this);
        }
    }
    SetClientMinimum();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == windowHandle() &&
        (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize)) {
        FollowFrame();
        // The window manager may answer an older size request after a newer one.
        if (type == QEvent::Resize && !mFrameCounted.isNull()) {
            KeepFrameInWorkArea();
        }
        if (type == QEvent::Expose && !mTakenIn && windowHandle()->isExposed() &&
            !mFrameCounted.isNull()) {
            mTakenIn = true;
            PlaceAgain();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::FollowFrame() {
    const QWindow* window = windowHandle();
    if (window == nullptr || KnownFrame() == mFrameCounted) {
        return;
    }
    mFrameCounted = KnownFrame();
    SetClientMinimum();
    if (mCentredWithoutFrame && !mFrameCounted.isNull()) {
        mCentredWithoutFrame = false;
        CentreOnScreen();
    } else if (!mFrameCounted.isNull()) {
        KeepFrameInWorkArea();
    }
}

void TfrmMain::KeepFrameInWorkArea() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect framed = FramedGeometry();
    const QSize frame = framed.size() - size();
    const QSize fitting = size().boundedTo(area.size() - frame).expandedTo(minimumSize());
    if (fitting == size()) {
        return;
    }
    const QRect outer(framed.topLeft(), fitting + frame);
    QPoint place = outer.topLeft();
    if (!area.contains(outer)) {
        place = {
            std::clamp(outer.x(), area.x(), std::max(area.x(), area.right() + 1 - outer.width())),
            std::clamp(outer.y(), area.y(),
                       std::max(area.y(), area.bottom() + 1 - outer.height()))};
    }
    setGeometry(ClientGeometryFramedAt(place, fitting));
}

QMargins TfrmMain::KnownFrame() const {
    const QWindow* window = windowHandle();
    if (window == nullptr) {
        return {};
    }
    // Before the window manager has framed the window, Qt may measure its margins against the
    // window not yet sized (1 x 1): negative margins are no frame.
    const QMargins margins = window->frameMargins();
    const bool framed =
        margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0;
    return framed ? margins : QMargins();
}

QRect TfrmMain::FramedGeometry() const {
    return geometry().marginsAdded(KnownFrame());
}

QRect TfrmMain::ClientGeometryFramedAt(QPoint frameTopLeft, QSize clientSize) const {
    const QMargins frame = KnownFrame();
    return {frameTopLeft + QPoint(frame.left(), frame.top()), clientSize};
}

void TfrmMain::PlaceAgain() {
    CentreOnScreen();
    // A request that the window manager dropped while taking the window in got no answer: the
    // widget keeps the geometry it asked for, and its own setGeometry sends nothing for a
    // geometry it believes already given. The native window's geometry is sent instead: its
    // resize always sends, with the place it holds.
    QWindow* window = windowHandle();
    if (window == nullptr) {
        return;
    }
    if (window->geometry() != geometry()) {
        window->setGeometry(geometry());
    } else {
        window->resize(size());
    }
}

void TfrmMain::CentreOnScreen() {
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // A window larger than the work area (a high scale factor on a small screen) shrinks
        // to fit it, never below its smallest size, and keeps its top left on the screen.
        const QSize frame = FramedGeometry().size() - size();
        const QSize fitting = size().boundedTo(area.size() - frame).expandedTo(minimumSize());
        const QSize outer = fitting + frame;
        const QPoint place(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                           area.y() + std::max(0, (area.height() - outer.height()) / 2));
        setGeometry(ClientGeometryFramedAt(place, fitting));
    }
}

void TfrmMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FollowFrame();
    SetClientMinimum();
    // Placed by someone else (the user, the window manager) before any frame came: the first
    // position is theirs from now on.
    if (event->spontaneous() && event->pos() != event->oldPos()) {
        mCentredWithoutFrame = false;
    }
    // Screen snapping, while the user drags the window (the window manager moves it) without
    // resizing it. Where the desktop does not let a program move its own window, nothing
    // happens.
    const bool resizing = size() != mSizeAtLastMove;
    mSizeAtLastMove = size();
    if (!event->spontaneous() || resizing || !isVisible() || screen() == nullptr) {
        return;
    }
    const QRect frame = FramedGeometry();
    const QPoint snapped =
        snappedFramePosition(frame, screen()->availableGeometry(), kSnapDistance);
    if (snapped != frame.topLeft()) {
        setGeometry(ClientGeometryFramedAt(snapped, size()));
    }
}

void TfrmMain::SetClientMinimum() {
    // The smallest size counts the frame, which the window manager adds after mapping the
    // window and may change later.
    const QSize frame = FramedGeometry().size() - size();
    setMinimumSize((kSmallestWithFrame - frame).expandedTo({0, 0}));
}

// ---- Page flow ----

void TfrmMain::UpdateConvertState() {
    const bool textReady = pcInput->activePage() == tsText && !isBlank(mText2Convert->text()) &&
                           !isBlank(edChars->text()) && seWidth->value() > 0 &&
                           seHeight->value() > 0;
    bbtnConvertText->setEnabled(textReady || MaskSourceReady());
    tsOutput->setEnabled(bbtnConvertText->isEnabled());
}

bool TfrmMain::MaskSourceReady() const {
    return pcInput->activePage() == tsImage && scrivolt::isOneBit(imgInput->picture());
}

void TfrmMain::mText2ConvertChange() {
    UpdateConvertState();
}

void TfrmMain::pcMainChanging(bool& AllowChange) {
    AllowChange =
        (pcInput->activePage() == tsText && bbtnConvertText->isEnabled()) || MaskSourceReady();
}

void TfrmMain::tsOutputShow() {
    if (pcInput->activePage() == tsText) {
        ConvertText();
    } else {
        ConvertMask();
    }
    // Only after a conversion that returned normally.
    desktop.beep();
}

void TfrmMain::bbtnConvertTextClick() {
    // The page control moves the focus to the result box when it was on the input page.
    pcMain->setActivePage(tsOutput);
}

void TfrmMain::bbtnRetryClick() {
    pcMain->setActivePage(tsInput);
    if (pcInput->activePage() == tsText) {
        mText2Convert->setFocus(Qt::OtherFocusReason);
    }
}

// ---- The conversions ----

scrivolt::ConversionSettings TfrmMain::ReadSettings() const {
    scrivolt::ConversionSettings settings;
    settings.usableChars = scrivolt::encodeCodePage(edChars->text());
    settings.pickMode =
        rbShuffle->isChecked() ? scrivolt::PickMode::Random : scrivolt::PickMode::InOrder;
    settings.inverse = cbRender->isChecked();
    settings.width = seWidth->value();
    settings.height = seHeight->value();
    return settings;
}

void TfrmMain::ConvertText() {
    TBusyBracket busy(*mOutput);
    const scrivolt::ConversionSettings settings = ReadSettings();
    busy.reserve(settings.width, settings.height);
    // The box's font described as the command line describes its own, so that both draw alike.
    scrivolt::TextToArt(mText2Convert->presentedLines(), mText2Convert->textFont(),
                        mText2Convert->alignment(), settings, scrivolt::processPickGenerator(),
                        [&busy](const QByteArray& line) { busy.appendLine(line); });
}

void TfrmMain::ConvertMask() {
    TBusyBracket busy(*mOutput);
    const scrivolt::ConversionSettings settings = ReadSettings();
    busy.reserve(settings.width, settings.height);
    scrivolt::BitmapToText(imgInput->picture(), settings, scrivolt::processPickGenerator(),
                           [&busy](const QByteArray& line) { busy.appendLine(line); });
}

// ---- Errors ----

void TfrmMain::ReportError(const std::exception& error) noexcept {
    try {
        if (desktop.reportError) {
            desktop.reportError(this, QString::fromUtf8(error.what()));
        }
    } catch (...) {
        // Nothing more can be reported; the program carries on.
    }
}
