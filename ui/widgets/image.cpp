// SPDX-License-Identifier: MIT
#include "ui/widgets/image.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

// Paints a bevelled panel with a caption, and a picture control that reports left clicks and
// dropped files. The setters store their value and call update(), so drawing waits for paintEvent.
// A click spans two events joined by mPressed, and a drag is checked on entry and again on the
// drop.
TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

void TPanel::setCaption(const QString& caption) {
    mCaption = caption;
    update();
}

void TPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter, mCaption);
}

TImage::TImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void TImage::setPicture(const QImage& picture) {
    mPicture = picture;
    update();
}

void TImage::paintEvent(QPaintEvent* /*event*/) {
    if (mPicture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setClipRect(rect());
    // Centred on the control; halves rounded down, so an odd surplus falls right and below.
    const int x = (width() - mPicture.width()) / 2;
    // An oversized picture gives a negative offset: 101 rows in a height of 50 give -51 / 2 = -25,
    // cutting 25 rows above and 26 below.
    const int y = (height() - mPicture.height()) / 2;
    painter.drawImage(QPoint(x, y), mPicture);
}

void TImage::mousePressEvent(QMouseEvent* event) {
    // Pressing another button while the left one is held clears the flag, which cancels the click.
    mPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = mPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared before clicked() is emitted, so a slot that handles events finds no press pending.
    mPressed = false;
    event->accept();
    if (click) {
        emit clicked();
    }
}

void TImage::dragEnterEvent(QDragEnterEvent* event) {
    if (OnFileDropped && !droppedLocalFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TImage::dropEvent(QDropEvent* event) {
    // Without a handler the path stays empty, so the one check below also keeps an empty
    // OnFileDropped from being called.
    const QString path = OnFileDropped ? droppedLocalFile(event->mimeData()) : QString();
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    OnFileDropped(path);
}
