// SPDX-License-Identifier: MIT
// Saves a picture of the whole screen of the running X display (for the end-to-end test).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: grab_screen OUTPUT.png\n", stderr);
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fputs("grab_screen: the screen could not be saved\n", stderr);
        return 1;
    }
    return 0;
}
