// SPDX-License-Identifier: MIT
#include "ui/widgets/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <memory>

TDesktop TDesktop::system() {
    return {[] { QApplication::beep(); }, &showDefaultErrorReport, &copyTextToClipboard};
}

QString errorReportText(const QString& message) {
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

std::optional<QString> copyTextToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto item = std::make_unique<QMimeData>();
    item->setText(text);
    clipboard->setMimeData(item.release(), QClipboard::Clipboard);
    // Read back: on X11 another program may hold the clipboard still (a later claim than
    // this one), and the text is then that program's.
    const QMimeData* held = clipboard->mimeData(QClipboard::Clipboard);
    if (held == nullptr || !held->hasText()) {
        return std::nullopt;
    }
    return held->text();
}
