// SPDX-License-Identifier: MIT
#include "ui/widgets/anchors.h"

#include <QEvent>
#include <QWidget>
#include <cmath>

namespace {

struct Span {
    int start;
    int size;
};

// One axis: the design span [start, start + size) in a parent of designParent pixels.
Span placeOnAxis(Span design, bool nearSide, bool farSide, int designParent, int parent) {
    if (nearSide && farSide) {
        const int farDistance = designParent - (design.start + design.size);
        return {design.start, parent - farDistance - design.start};
    }
    if (farSide) {
        const int farDistance = designParent - (design.start + design.size);
        return {parent - farDistance - design.size, design.size};
    }
    if (nearSide || designParent <= 0) {
        return design;
    }
    const int centre = design.start + design.size / 2;
    const auto moved =
        static_cast<int>(std::lround(static_cast<double>(centre) * parent / designParent));
    return {moved - design.size / 2, design.size};
}

}  // namespace

void TAnchorLayout::add(QWidget* control, QRect design, TAnchors anchors, QSize designParent) {
    mItems.push_back({control, design, anchors, designParent});
    QWidget* parent = control->parentWidget();
    parent->removeEventFilter(this);
    parent->installEventFilter(this);
    control->setGeometry(place(design, anchors, designParent, parent->size()));
}

QRect TAnchorLayout::place(QRect design, TAnchors anchors, QSize designParent, QSize parent) {
    const Span x =
        placeOnAxis({design.x(), design.width()}, anchors.testFlag(TAnchor::Left),
                    anchors.testFlag(TAnchor::Right), designParent.width(), parent.width());
    const Span y =
        placeOnAxis({design.y(), design.height()}, anchors.testFlag(TAnchor::Top),
                    anchors.testFlag(TAnchor::Bottom), designParent.height(), parent.height());
    return {x.start, y.start, std::max(x.size, 0), std::max(y.size, 0)};
}

bool TAnchorLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched->isWidgetType()) {
        placeChildrenOf(static_cast<QWidget*>(watched));
    }
    return QObject::eventFilter(watched, event);
}

void TAnchorLayout::placeChildrenOf(QWidget* parent) {
    for (const Item& item : mItems) {
        if (item.control->parentWidget() == parent) {
            item.control->setGeometry(
                place(item.design, item.anchors, item.designParent, parent->size()));
        }
    }
}
