// SPDX-License-Identifier: MIT
// The mask page's panel and the picture shown over it.
#pragma once

#include <QFrame>
#include <QImage>
#include <QWidget>

#include "ui/widgets/file_drop.h"

// A panel with a raised bevel of one pixel and a caption centred on it.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);

    QString caption() const { return mCaption; }
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString mCaption;
};

// A transparent picture control: shows its picture at its own size, centred, cut off at the
// control's edges; what it does not cover shows its parent. A left click emits clicked().
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture as held, unchanged (a null image when none was ever set).
    const QImage& picture() const { return mPicture; }
    void setPicture(const QImage& picture);

    // When set, the control takes a single local file dropped on it and hands it over;
    // anything else dropped is refused.
    FileDropHandler OnFileDropped;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage mPicture;
    bool mPressed = false;
};
