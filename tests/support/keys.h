// SPDX-License-Identifier: MIT
// Keys typed as the keyboard types them: sent to a window, which hands them to its focus, or to
// its completion list or menu while one is open.
#pragma once

#include <QGuiApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace scrivolt::testing {

// Gives the widget's window the keyboard and waits until the platform has moved it there.
// QTest::qWaitForWindowActive may answer at once for a dialog shown over the active window,
// before its keys go to it.
inline bool takeTheKeyboard(QWidget* widget) {
    widget->activateWindow();
    return QTest::qWaitFor(
        [widget] { return QGuiApplication::focusWindow() == widget->window()->windowHandle(); });
}

// Types the text, an ASCII character at a time, into the window's focus.
inline void typeIntoWindow(QWindow* window, const QString& text) {
    for (const QChar typed : text) {
        QTest::keyClick(window, typed.toLatin1());
    }
}

}  // namespace scrivolt::testing
