// SPDX-License-Identifier: MIT
// Anchors: how a control follows its parent's size, as the form description gives it.
#pragma once

#include <QFlags>
#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

enum class TAnchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAnchors)

// Places controls in their parent as their anchors say, each time the parent is resized:
//  - anchored to both sides of an axis: both distances kept, the control stretches;
//  - anchored to one side: that distance and the size kept;
//  - anchored to neither: the size kept and the centre (edge + half the size, rounded down)
//    kept at the same fraction of the parent's size, rounded to the nearest pixel.
// Geometries are the design's, relative to the parent's client area at its design size.
class TAnchorLayout : public QObject {
    Q_OBJECT
public:
    explicit TAnchorLayout(QObject* parent = nullptr) : QObject(parent) {}

    void add(QWidget* control, QRect design, TAnchors anchors, QSize designParent);

    // The geometry for a parent of the given size.
    static QRect place(QRect design, TAnchors anchors, QSize designParent, QSize parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QWidget* control;
        QRect design;
        TAnchors anchors;
        QSize designParent;
    };
    void placeChildrenOf(QWidget* parent);

    std::vector<Item> mItems;
};
