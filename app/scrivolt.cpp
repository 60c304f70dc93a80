// SPDX-License-Identifier: MIT
// Scrivolt's start-up: the application, the window, the message loop until it closes.
#include "ui/application.h"
#include "ui/frm_main.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    TfrmMain frmMain;
    frmMain.show();
    return TApplication::exec();
}
