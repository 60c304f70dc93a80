// SPDX-License-Identifier: MIT
// The window's keyboard: default and cancel buttons on pages, the underlined letters, and
// Ctrl+Tab for the outer page control only.
#pragma once

#include <QObject>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QPushButton;
class QShortcutEvent;
class QWidget;
class TPageControl;
class TTabSheet;

// Watches the key events of one window (an application event filter that looks only at that
// window's widgets), before the focused control sees them:
//  - Enter presses the shown page's default button when it is enabled, except on a push button
//    (which Enter presses), in an editable multi-line box (a new line) and in a spin box (which
//    refuses it with a beep).
//  - Escape presses the cancel button while it is shown and enabled.
//  - A letter alone, while the focus is on a button, a radio button or a check box, presses the
//    button whose caption underlines that letter, while it is shown and enabled. Alt+letter is
//    Qt's own mnemonic shortcut, which presses the button at once here (not through Qt's
//    animated click), so that the keys typed after it act on what it brought; an Alt+letter
//    that pressed nothing never types its letter.
//  - Every press happens while its key is handled, so keys typed ahead act in the order typed.
//  - Ctrl+Tab and Ctrl+Shift+Tab, wherever the focus is, ask the outer page control to switch
//    to its next or previous page, as a user's change (so its OnChanging decides).
class TKeyboard : public QObject {
    Q_OBJECT
public:
    TKeyboard(QWidget* window, TPageControl* outer);

    void setDefaultButton(TTabSheet* page, QPushButton* button);
    void setCancelButton(TTabSheet* page, QPushButton* button);
    void addMnemonicButton(QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleMnemonic(QObject* watched, const QShortcutEvent& shortcut);
    bool handleKey(QWidget* target, const QKeyEvent& key);
    bool handleEnter(QWidget* focus);
    bool handleLetter(QWidget* focus, const QKeyEvent& key);

    struct PageButton {
        TTabSheet* page;
        QPushButton* button;
    };
    QWidget* mWindow;
    TPageControl* mOuter;
    std::vector<PageButton> mDefaults;
    std::vector<PageButton> mCancels;
    std::vector<QPushButton*> mMnemonics;
};
