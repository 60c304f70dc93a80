// SPDX-License-Identifier: MIT
#include "ui/widgets/message_dlg.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace scrivolt {

namespace {

// A message box that shows itself without the accessibility alert QMessageBox raises on
// showing (which some platforms turn into a sound), and centres itself on the screen.
class TSilentMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        wrapWideMessage();
        adjustSize();
        centreOnScreen();
        // Deliberately skips QMessageBox::showEvent: beyond the sizing done above it raises
        // the alert and takes up the escape button, which keyPressEvent handles instead.
        QDialog::showEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel) && escapeButton() != nullptr) {
            escapeButton()->click();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    // The title bar's close button answers as the escape button does; QMessageBox would
    // ignore it, having not taken up that button on showing.
    void closeEvent(QCloseEvent* event) override {
        if (escapeButton() != nullptr) {
            event->ignore();
            escapeButton()->click();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    // A message wider than half the screen wraps onto further lines.
    void wrapWideMessage() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const QScreen* shown = screen();
        if (label == nullptr || shown == nullptr) {
            return;
        }
        const int halfScreen = shown->availableGeometry().width() / 2;
        if (label->sizeHint().width() > halfScreen) {
            label->setWordWrap(true);
            label->setFixedWidth(halfScreen);
        }
    }

    void centreOnScreen() {
        const QScreen* shown = screen();
        if (shown == nullptr) {
            return;
        }
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
};

}  // namespace

void MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons) {
    Q_UNUSED(type);     // mtWarning is the only kind
    Q_UNUSED(buttons);  // mbOK is the only choice
    // No parent: the box is centred on the screen rather than over a window; exec() makes it
    // modal for the whole application.
    TSilentMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QStringLiteral("Avertissement"));
    box.setIcon(QMessageBox::Warning);
    box.setText(message);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace scrivolt
