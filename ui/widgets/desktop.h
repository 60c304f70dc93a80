// SPDX-License-Identifier: MIT
// What the window asks of the desktop: the default sound, the default error report and the
// clipboard.
// Each window holds one TDesktop; tests replace its functions to count or capture.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct TDesktop {
    // The desktop's default sound (QApplication::beep).
    std::function<void()> beep;
    // The default report of an error that left a handler: a modal box over parent titled with
    // the application's name, an error icon, the message (see errorReportText), one "OK".
    std::function<void(QWidget* parent, const QString& message)> reportError;
    // Puts text alone on the clipboard, in place of every format it held, and gives back the
    // text the clipboard holds then: none, or another program's, when it could not be taken.
    std::function<std::optional<QString>(const QString& text)> copyText;

    // The real desktop.
    static TDesktop system();
};

// The report's text: the message, with a full stop added when its last character's code is
// above that of '.'.
QString errorReportText(const QString& message);

void showDefaultErrorReport(QWidget* parent, const QString& message);

std::optional<QString> copyTextToClipboard(const QString& text);
