// SPDX-License-Identifier: MIT
// The main window, frmMain of class TfrmMain: every input of a conversion, the result and the
// buttons of every command.
//
// How it is put together:
//  - The form is one table (frm_main_form.cpp): a row per control with its member, parent,
//    design geometry at 96 dpi, anchors, caption or page text, hint, picture, name for
//    assistive tools, checked state, and a push button's default or cancel role and
//    accelerator; the row order is the creation and the tab order. Every control's objectName
//    is its member's name, and TAnchorLayout keeps the controls in place as the window is
//    resized. Adding a control takes a member here and a row there.
//  - This class keeps behaviour only: the page flow, the enabled state of Convert and the
//    result page, the conversions and the keyboard (frm_main.cpp); the file, font, alignment,
//    clipboard and mask picture commands (frm_main_commands.cpp).
//  - The controls are the only store of state: every handler reads what it needs from them.
//  - Handlers run through Guard: an error (std::exception) that leaves a handler goes to the
//    default report (desktop.reportError) and the program carries on; none crosses Qt.
//  - The engine (engine/) does the conversions; the window hands it the settings read from the
//    controls and the process's one pick generator.
#pragma once

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWidget>
#include <exception>
#include <stdexcept>
#include <vector>

#include "engine/settings.h"
#include "ui/widgets/anchors.h"
#include "ui/widgets/desktop.h"
#include "ui/widgets/image.h"
#include "ui/widgets/memo.h"
#include "ui/widgets/page_control.h"
#include "ui/widgets/spin_edit.h"

class TKeyboard;
struct TKeyedButton;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The controls, made by the form's table (frm_main_form.cpp) in its rows' order, which is
    // their creation and tab order. Each objectName is the member's name.
    //
    // Text boxes (TMemo, see ui/widgets/memo.h): textBytes() / setTextBytes(bytes) give and set
    // the whole text as code page bytes with CR LF breaks (setting redraws once and emits the
    // change event textChanged once, only when the text differs); font() / setFont() the box's
    // font; alignment() / setAlignment() its alignment (no change event). mOutput's textBytes()
    // is every line of art followed by CR LF. imgInput->picture() / setPicture(QImage) hold the
    // mask.
    TPageControl* pcMain;
    TTabSheet* tsInput;
    TTabSheet* tsOutput;
    TMemo* mOutput;
    QPushButton* bbtnConvertText;
    QPushButton* bbtnSaveResult;
    QPushButton* bbtnRetry;
    QLabel* Label1;
    QLineEdit* edChars;
    QLabel* lblWidth;
    QLabel* lblHeight;
    TSpinEdit* seWidth;
    TSpinEdit* seHeight;
    QRadioButton* rbShuffle;
    QRadioButton* rbContinue;
    QPushButton* bbtnResultCopy;
    QCheckBox* cbRender;
    TPageControl* pcInput;
    TTabSheet* tsText;
    TMemo* mText2Convert;
    QPushButton* bbtnFont;
    QPushButton* bbtnSaveText;
    QPushButton* bbtnTextLoad;
    QToolButton* sbTextRight;
    QToolButton* sbTextCenter;
    QToolButton* sbTextLeft;
    QLabel* lblText2Convert;
    TTabSheet* tsImage;
    TPanel* pnlImage;
    TImage* imgInput;

    // The default sound and the default error report; tests replace them.
    TDesktop desktop = TDesktop::system();

    // Event handlers, wired by the constructor; each runs inside Guard.
    void bbtnTextLoadClick();
    void bbtnFontClick();
    void bbtnSaveTextClick();
    void bbtnConvertTextClick();
    void mText2ConvertChange();
    void pcMainChanging(bool& AllowChange);
    void sbTextLeftClick();
    void sbTextCenterClick();
    void sbTextRightClick();
    void bbtnRetryClick();
    void bbtnSaveResultClick();
    void bbtnResultCopyClick();
    void imgInputClick();
    void tsOutputShow();

    // Runs work; an error that leaves it goes to the default report and is swallowed.
    // Returns whether work returned normally.
    template <class Work>
    bool Guard(Work&& work) noexcept;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Watches the window's own expose, move and resize events for the frame that the window
    // manager adds once it has mapped the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct FrmMainTestAccess;  // defined by the window's tests

    // The four dialogs of the commands (frm_main_commands.cpp), each made when first opened, so
    // that none of them delays the window's first paint, and kept from then on: each file
    // dialog remembers the file and the type last confirmed in it. Each objectName is its
    // member's name.
    QFontDialog& TextFontDialog();
    QFileDialog& TextOpenDialog();
    QFileDialog& TextSaveDialog();
    QFileDialog& PictureOpenDialog();
    // The keyboard presses the buttons as the form's table gives them; the boxes' refusals of
    // input sound through the window's beep.
    void SetUpKeyboard(const std::vector<TKeyedButton>& buttons);
    void WireHandlers();

    // Writes memo to the file the save dialog confirms (frm_main_commands.cpp): its whole text,
    // or the result's art in the format of the type chosen there.
    void SaveMemoToFile(TMemo* memo);
    // What the open button and the mask click do once a file is chosen, and what a file
    // dropped on the text box or the mask does.
    void LoadTextFile(const QString& path);
    void LoadMaskFile(const QString& path);
    // Enables Convert and the result page when the shown inner page's source is ready.
    void UpdateConvertState();
    // Whether the mask page is shown and holds a one-bit picture.
    bool MaskSourceReady() const;
    // The conversions of the mask and of the text, each inside the busy bracket.
    void ConvertMask();
    void ConvertText();
    // The five settings, read from the controls.
    scrivolt::ConversionSettings ReadSettings() const;
    void ReportError(const std::exception& error) noexcept;
    void SetClientMinimum();
    // The frame's margins once the window manager has framed the window, null before.
    QMargins KnownFrame() const;
    // The window's place and size with the known frame around it.
    QRect FramedGeometry() const;
    // Where the window itself goes for its frame's top left to be there, with the frame known
    // so far. The window is placed by its own geometry, never by QWidget::move: that one adds
    // the frame Qt last cached, which lags behind the window manager's.
    QRect ClientGeometryFramedAt(QPoint frameTopLeft, QSize clientSize) const;
    // Puts the whole window, with the frame known so far, in the middle of the work area,
    // shrunk to fit it when it is larger.
    void CentreOnScreen();
    // Once the frame is known: a window larger than the work area, frame included, shrinks to
    // fit it (never below its smallest size) and is moved back inside it.
    void KeepFrameInWorkArea();
    // Applies the smallest size again when the frame differs from the one it last counted, and
    // centres the window again when its frame first becomes known.
    void FollowFrame();
    // Once the window manager has taken the window in (its first expose with the frame known):
    // centres the window, shrunk to fit, again, and sends its geometry again even where Qt
    // believes it already given, since the manager may have dropped, unanswered, the requests
    // made while it was taking the window in.
    void PlaceAgain();

    // Null until first opened.
    QFontDialog* fdText = nullptr;
    QFileDialog* otfdtext = nullptr;
    QFileDialog* stfdText = nullptr;
    QFileDialog* opdInput = nullptr;
    TAnchorLayout* mAnchors;
    TKeyboard* mKeyboard;
    bool mCentred = false;
    // Centred at the first show before the window manager gave the window its frame, and not
    // placed by anyone since.
    bool mCentredWithoutFrame = false;
    // Exposed with its frame known: the window manager has finished taking the window in.
    bool mTakenIn = false;
    QMargins mFrameCounted;
    QSize mSizeAtLastMove;
};

template <class Work>
bool TfrmMain::Guard(Work&& work) noexcept {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        ReportError(error);
    } catch (...) {
        ReportError(std::runtime_error("Erreur inattendue"));
    }
    return false;
}
