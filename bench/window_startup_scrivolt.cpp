// SPDX-License-Identifier: MIT
// The window program's start-up as app/scrivolt.cpp makes it, ended at the window's first paint.
#include "bench/window_startup_first_paint.h"
#include "ui/frm_main.h"
#include "ui/widgets/application.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    application.quitOnTerminationSignals();
    TfrmMain frmMain;
    new TEndAtFirstPaint(frmMain);
    frmMain.show();
    return TApplication::exec();
}
