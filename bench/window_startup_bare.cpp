// SPDX-License-Identifier: MIT
// The floor of the window's start-up: a bare Qt window of the same size, ended at its first
// paint.
#include <QApplication>
#include <QWidget>

#include "bench/window_startup_first_paint.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(592, 373);
    new TEndAtFirstPaint(window);
    window.show();
    return QApplication::exec();
}
