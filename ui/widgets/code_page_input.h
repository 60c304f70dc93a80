// SPDX-License-Identifier: MIT
// Input that the code page can hold: what a text box shows is what its save and the conversion
// take. Characters without a Windows-1252 byte are refused as they come in, with a beep; the
// rest of the same input is kept.
#pragma once

#include <QClipboard>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringView>
#include <functional>

class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;

// What a line or paragraph separator (U+2028, U+2029) is to a box: a line break, which a
// multi-line box saves as CR LF, or a character, which a single-line box has no byte for.
enum class Separators { LineBreaks, Characters };

// The text without its characters that have no Windows-1252 byte, as engine/codepage.h
// decides: the five bytes Windows-1252 leaves undefined stay, as the save keeps them. A
// character beyond U+FFFF is left out whole.
QString keepCodePageCharacters(QStringView text, Separators separators);

// Keeps a line edit to the code page: typed keys, input method commits, pastes (the shortcuts,
// the context menu and the middle button's selection) and dropped text lose the characters
// Windows-1252 lacks, with one beep when some were left out; input with nothing left is
// refused whole, and a paste of nothing leaves the text as it was. Drags that carry files or
// links are refused: the box takes text only.
// A child of the line edit, it watches that edit's events for the edit's lifetime.
class TCodePageLineFilter : public QObject {
    Q_OBJECT
public:
    explicit TCodePageLineFilter(QLineEdit* edit);

    // The refusal sound; QApplication::beep unless replaced.
    std::function<void()> OnBeep;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filterKey(QKeyEvent* event);
    bool filterInputMethod(QInputMethodEvent* event);
    bool filterMiddleButtonPaste(QMouseEvent* event);
    bool filterDrop(QDropEvent* event);
    void showContextMenu(const QPoint& globalPosition);
    // Pastes the clipboard's text of mode as the edit's own paste does, less the characters
    // the code page lacks; with no text to paste, does nothing. False, with nothing done,
    // when the text has no character to leave out: the edit's own paste then runs.
    bool pasteKept(QClipboard::Mode mode);
    void beep();

    QLineEdit* mEdit;
};

// Keeps edit to the code page with a TCodePageLineFilter, which it returns.
TCodePageLineFilter* restrictToCodePage(QLineEdit* edit);
