// SPDX-License-Identifier: MIT
// Ends the process as soon as a window has painted itself for the first time, so that timing the
// whole process times its start-up to the first paint, without the teardown.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

class TEndAtFirstPaint : public QObject {
public:
    explicit TEndAtFirstPaint(QWidget& window) : QObject(&window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The paint is done and flushed to the screen when the event loop next runs.
            QTimer::singleShot(0, [] {
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }
};
