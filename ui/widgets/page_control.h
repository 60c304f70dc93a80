// SPDX-License-Identifier: MIT
// A page control whose page change asked by the user can be refused, and pages told when shown.
#pragma once

#include <QMargins>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

// One page of a TPageControl. OnShow runs each time the page becomes the current page, whoever
// changes it (the user or the program), after the page is shown.
class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(QWidget* parent = nullptr) : QWidget(parent) {}

    std::function<void()> OnShow;
};

// A QTabWidget of TTabSheets.
//  - A change asked by the user (a click on a tab, Left/Right on the focused tab
//    strip, requestUserChange) first asks OnChanging; a refusal is silent and the other page
//    never becomes current. setActivePage (the program's change) does not ask.
//  - A disabled page keeps a normal tab; its controls take no input.
//  - Ctrl+Tab and Ctrl+Shift+Tab do nothing here: the window routes them (see TKeyboard).
//  - When the focus was inside the page left, it moves to the first control in tab order of
//    the new page.
//  - The page area is the control less pageMargins (the form's page size at design).
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Runs before every change asked by the user; AllowChange arrives true.
    std::function<void(bool& AllowChange)> OnChanging;

    void addPage(TTabSheet* page, const QString& caption, const QIcon& icon = {});
    TTabSheet* activePage() const;
    // The program's change: OnChanging is not asked; the page's OnShow runs.
    void setActivePage(TTabSheet* page);
    // A change as the user asks it: OnChanging first; returns whether the page changed.
    bool requestUserChange(int index);
    // The next (or previous) page, wrapping, as Ctrl+Tab (Ctrl+Shift+Tab) asks it.
    bool requestUserStep(bool forward);

    void setPageMargins(QMargins margins);
    QMargins pageMargins() const { return mPageMargins; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPage(int index);
    void runOnShow(int index);

    QMargins mPageMargins;
    bool mChanging = false;
};

// The tab strip of a TPageControl: lets QTabBar react to user input with its signals blocked,
// then puts its index back and hands the change to the page control to ask first.
class TTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TTabBar(TPageControl* owner);

protected:
    bool event(QEvent* event) override;

private:
    TPageControl* mOwner;
};
