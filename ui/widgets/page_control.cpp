// SPDX-License-Identifier: MIT
#include "ui/widgets/page_control.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleOptionTabWidgetFrame>

namespace {

// Gives a TPageControl's pages the area its pageMargins leave, whatever the style's tabs
// measure, so that the pages have the form's sizes.
class TPageAreaStyle : public QProxyStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        if (element == SE_TabWidgetTabContents) {
            if (const auto* control = qobject_cast<const TPageControl*>(widget)) {
                return option->rect.marginsRemoved(control->pageMargins());
            }
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
            return true;
        default:
            return false;
    }
}

// The first control of page in tab order that can take the focus now.
QWidget* firstFocusableIn(QWidget* page) {
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(page)) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TTabBar(this));
    auto* pageStyle = new TPageAreaStyle;
    pageStyle->setParent(this);
    setStyle(pageStyle);
    connect(this, &QTabWidget::currentChanged, this, &TPageControl::runOnShow);
}

void TPageControl::addPage(TTabSheet* page, const QString& caption, const QIcon& icon) {
    addTab(page, icon, caption);
}

TTabSheet* TPageControl::activePage() const {
    return qobject_cast<TTabSheet*>(currentWidget());
}

void TPageControl::setActivePage(TTabSheet* page) {
    showPage(indexOf(page));
}

bool TPageControl::requestUserChange(int index) {
    if (index < 0 || index >= count() || index == currentIndex()) {
        return false;
    }
    bool allowChange = true;
    if (OnChanging) {
        OnChanging(allowChange);
    }
    if (!allowChange) {
        return false;
    }
    showPage(index);
    return true;
}

bool TPageControl::requestUserStep(bool forward) {
    if (count() < 2) {
        return false;
    }
    const int step = forward ? 1 : count() - 1;
    return requestUserChange((currentIndex() + step) % count());
}

void TPageControl::setPageMargins(QMargins margins) {
    mPageMargins = margins;
    // Makes QTabWidget lay its page area out again.
    QEvent styleChange(QEvent::StyleChange);
    QApplication::sendEvent(this, &styleChange);
}

void TPageControl::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab belongs to the window (it switches only the outer page control).
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

void TPageControl::showPage(int index) {
    if (index < 0 || index == currentIndex()) {
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    QWidget* leaving = currentWidget();
    const bool focusWasInLeavingPage = focus != nullptr && leaving != nullptr &&
                                       (leaving == focus || leaving->isAncestorOf(focus));
    setCurrentIndex(index);
    if (focusWasInLeavingPage) {
        if (QWidget* first = firstFocusableIn(widget(index))) {
            first->setFocus(Qt::TabFocusReason);
        }
    }
}

void TPageControl::runOnShow(int index) {
    if (auto* page = qobject_cast<TTabSheet*>(widget(index)); page != nullptr && page->OnShow) {
        page->OnShow();
    }
}

TTabBar::TTabBar(TPageControl* owner) : QTabBar(owner), mOwner(owner) {
    // A click on a tab gives the tab strip the focus, as Tab does.
    setFocusPolicy(Qt::StrongFocus);
}

bool TTabBar::event(QEvent* event) {
    // Pages change on a click, the arrow keys and Ctrl+Tab only: the wheel changes nothing.
    if (event->type() == QEvent::Wheel) {
        event->accept();
        return true;
    }
    if (!isUserInput(event->type())) {
        return QTabBar::event(event);
    }
    const int before = currentIndex();
    const bool wereBlocked = blockSignals(true);
    const bool handled = QTabBar::event(event);
    const int asked = currentIndex();
    if (asked != before) {
        setCurrentIndex(before);
    }
    blockSignals(wereBlocked);
    if (asked != before) {
        mOwner->requestUserChange(asked);
    }
    return handled;
}
