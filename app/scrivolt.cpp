// SPDX-License-Identifier: MIT
// Scrivolt's start-up: the application, the window, the message loop until it closes or a
// termination signal (SIGTERM, SIGHUP, SIGINT) ends the run.
#include "ui/frm_main.h"
#include "ui/widgets/application.h"

int main(int argc, char* argv[]) {
    int status = 0;
    int quitSignal = 0;
    {
        TApplication application(argc, argv);
        application.quitOnTerminationSignals();
        TfrmMain frmMain;
        frmMain.show();
        status = TApplication::exec();
        quitSignal = application.quitSignal();
    }
    // The window and the run's folder are gone: a signal that ended the run now ends the
    // process, as its sender expects.
    endBySignal(quitSignal);
    return status;
}
