// SPDX-License-Identifier: MIT
// The grid size box: an edit box with up and down arrows that keeps any text.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>
#include <functional>

// - value(): the text as a signed 32-bit decimal integer, else 0. No bounds.
// - The arrows, Up and Down set the value plus or minus 10 (saturating at the 32-bit range)
//   and write it back as decimal text. PageUp and PageDown do nothing; a wheel notch steps 10.
// - Typed characters: digits, '+', '-', the locale's decimal separator and control keys are
//   taken; any other character, Enter, and Alt with a character (an underlined letter that
//   pressed no button), is refused with OnBeep. Pasted text is kept as is; a paste with nothing
//   on the clipboard leaves the text as it was.
// - A change runs no handler: the box has no change signal of its own.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    static constexpr std::int32_t kIncrement = 10;

    std::int32_t value() const;
    void setValue(std::int32_t value);
    QString text() const;
    void setText(const QString& text);

    // The refusal sound; the window points it at its own beep.
    std::function<void()> OnBeep;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void beep();
};
