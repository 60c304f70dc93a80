// SPDX-License-Identifier: MIT
#include "ui/widgets/spin_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

namespace {

// Keeps the line edit's text as the only state: the number is parsed from it on each read and
// written back as decimal text on each step. Key presses are filtered before the base class sees
// them, while validation accepts everything, so pasted or program-set text stays even when it is
// no number.
bool isTakenCharacter(QChar c) {
    return c.isDigit() || c == u'+' || c == u'-' || QLocale().decimalPoint() == QString(c) ||
           c.category() == QChar::Other_Control;
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setAccelerated(false);
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    OnBeep = [] { QApplication::beep(); };
}

std::int32_t TSpinEdit::value() const {
    bool ok = false;
    // The parse fails on overflow too: "2147483648" reads as 0, as "12a" does.
    const int value = text().toInt(&ok, 10);
    return ok ? value : 0;
}

void TSpinEdit::setValue(std::int32_t value) {
    setText(QString::number(value));
}

QString TSpinEdit::text() const {
    return lineEdit()->text();
}

void TSpinEdit::setText(const QString& text) {
    lineEdit()->setText(text);
}

void TSpinEdit::stepBy(int steps) {
    // Widened to 64 bits so that the sum cannot overflow before the clamp: 2147483640 plus one
    // step gives 2147483650, stored as 2147483647. Text that is no number counts as 0, so one step
    // up writes "10".
    const std::int64_t next = std::int64_t{value()} + std::int64_t{steps} * kIncrement;
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    setValue(static_cast<std::int32_t>(std::clamp(next, lowest, highest)));
    selectAll();
}

QValidator::State TSpinEdit::validate(QString& /*input*/, int& /*pos*/) const {
    return QValidator::Acceptable;
}

void TSpinEdit::fixup(QString& /*input*/) const {}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    // Both arrows stay enabled even at the 32-bit limits, where stepBy clamps.
    return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
            beep();
            event->accept();
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Accepted here because the base class would step ten times, changing the value by
            // 100.
            event->accept();
            return;
        default:
            break;
    }
    // With nothing on the clipboard a paste would only delete the selected text.
    if (event->matches(QKeySequence::Paste) &&
        QGuiApplication::clipboard()->text(QClipboard::Clipboard).isEmpty()) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Keys without text, such as the arrows, and Ctrl combinations pass on to the base class.
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && !typed.isEmpty() && !std::all_of(typed.begin(), typed.end(), isTakenCharacter)) {
        beep();
        event->accept();
        return;
    }
    // Alt with a character that no underlined letter took: a shortcut that presses nothing.
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !typed.isEmpty() &&
        typed.at(0).isPrint()) {
        beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::beep() {
    if (OnBeep) {
        OnBeep();
    }
}
