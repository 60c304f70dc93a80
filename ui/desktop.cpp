// SPDX-License-Identifier: MIT
#include "ui/desktop.h"

#include <QApplication>
#include <QMessageBox>

// Supplies the application's beep and a modal error box that returns once the user closes it.
TDesktop TDesktop::system() {
    return {[] { QApplication::beep(); }, &showDefaultErrorReport};
}

QString errorReportText(const QString& message) {
    // back() needs a character, so emptiness is tested first. A final letter gains the stop; '.'
    // or ')' does not.
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + u'.';
    }
    return message;
}

void showDefaultErrorReport(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    errorReportText(message), QMessageBox::Ok, parent);
    box.exec();
}
