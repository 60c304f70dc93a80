// SPDX-License-Identifier: MIT
#include "ui/widgets/keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcutEvent>
#include <algorithm>

#include "ui/widgets/page_control.h"

namespace {

bool canBePressed(const QAbstractButton* button) {
    return button != nullptr && button->isVisible() && button->isEnabled();
}

// The letter that the caption underlines ("&Convertir": 'c'), lower case, or a null QChar.
QChar underlinedLetter(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            if (caption.at(i + 1) != u'&') {
                return caption.at(i + 1).toLower();
            }
            ++i;
        }
    }
    return {};
}

}  // namespace

TKeyboard::TKeyboard(QWidget* window, TPageControl* outer)
    : QObject(window), mWindow(window), mOuter(outer) {
    qApp->installEventFilter(this);
}

void TKeyboard::setDefaultButton(TTabSheet* page, QPushButton* button) {
    mDefaults.push_back({page, button});
}

void TKeyboard::setCancelButton(TTabSheet* page, QPushButton* button) {
    mCancels.push_back({page, button});
}

void TKeyboard::addMnemonicButton(QPushButton* button) {
    mMnemonics.push_back(button);
}

bool TKeyboard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        return handleMnemonic(watched, *static_cast<QShortcutEvent*>(event));
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != mWindow) {
        return false;
    }
    // Key events climb from the focused control to its parents: look at each one once.
    QWidget* focus = QApplication::focusWidget();
    if (target != focus && !(focus == nullptr && target == mWindow)) {
        return false;
    }
    return handleKey(target, *static_cast<QKeyEvent*>(event));
}

bool TKeyboard::handleMnemonic(QObject* watched, const QShortcutEvent& shortcut) {
    const auto found = std::find(mMnemonics.begin(), mMnemonics.end(), watched);
    // An ambiguous letter moves the focus between its buttons, and a button that cannot be
    // pressed ignores its letter, as Qt does.
    if (found == mMnemonics.end() || shortcut.isAmbiguous() || !canBePressed(*found)) {
        return false;
    }
    // Qt presses the button through its animated click, about 100 ms later, so the keys typed
    // meanwhile would act first, on the page as it was: press it now.
    (*found)->click();
    return true;
}

bool TKeyboard::handleKey(QWidget* target, const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if ((key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
        (modifiers & Qt::ControlModifier)) {
        const bool backwards = key.key() == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        mOuter->requestUserStep(!backwards);
        return true;
    }
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        return (modifiers & (Qt::ControlModifier | Qt::AltModifier)) ? false : handleEnter(target);
    }
    if (key.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        for (const PageButton& cancel : mCancels) {
            if (cancel.page == mOuter->activePage() && canBePressed(cancel.button)) {
                cancel.button->click();
                return true;
            }
        }
        return false;
    }
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
        return handleLetter(target, key);
    }
    if ((modifiers & Qt::AltModifier) && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier)) &&
        !key.text().isEmpty() && key.text().at(0).isPrint()) {
        // An Alt+letter reaches the control only when it pressed no button (a disabled one, or
        // a letter no caption underlines): it must not type the letter. A spin box refuses it
        // with its beep.
        return qobject_cast<QAbstractSpinBox*>(target) == nullptr;
    }
    return false;
}

bool TKeyboard::handleEnter(QWidget* focus) {
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
        if (canBePressed(button)) {
            button->click();
        }
        return true;
    }
    if (auto* box = qobject_cast<QPlainTextEdit*>(focus); box != nullptr && !box->isReadOnly()) {
        return false;  // a new line
    }
    if (qobject_cast<QAbstractSpinBox*>(focus) != nullptr) {
        return false;  // the box refuses it with a beep
    }
    for (const PageButton& fallback : mDefaults) {
        if (fallback.page == mOuter->activePage() && canBePressed(fallback.button)) {
            fallback.button->click();
            return true;
        }
    }
    return true;
}

bool TKeyboard::handleLetter(QWidget* focus, const QKeyEvent& key) {
    if (qobject_cast<QAbstractButton*>(focus) == nullptr || key.text().size() != 1 ||
        !key.text().at(0).isLetter()) {
        return false;
    }
    const QChar letter = key.text().at(0).toLower();
    for (QPushButton* button : mMnemonics) {
        if (underlinedLetter(button->text()) == letter && canBePressed(button)) {
            button->click();
            return true;
        }
    }
    return false;
}
