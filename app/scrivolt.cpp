// SPDX-License-Identifier: MIT
// Scrivolt's start-up: the application, the window, the message loop until it closes or a
// termination signal (SIGTERM, SIGHUP, SIGINT) ends the run.
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>

#include "ui/frm_main.h"
#include "ui/widgets/application.h"

namespace {

// While the application starts, a fatal message of Qt's means it found no screen to show the
// window on (no display, or one it cannot reach): said in French, and the program ends with
// status 1 rather than aborting with Qt's advice to reinstall it.
void reportNoScreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n",
                     qFormatLogMessage(type, context, message).toLocal8Bit().constData());
        return;
    }
    const QByteArray said = QStringLiteral(
                                "scrivolt : aucun écran graphique n'est disponible pour la "
                                "fenêtre (sans affichage, lancez-la sous xvfb-run)\n")
                                .toUtf8();
    const ssize_t written = ::write(STDERR_FILENO, said.constData(), said.size());
    static_cast<void>(written);
    ::_exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    int status = 0;
    int quitSignal = 0;
    {
        const QtMessageHandler qtsOwn = qInstallMessageHandler(reportNoScreen);
        TApplication application(argc, argv);
        qInstallMessageHandler(qtsOwn);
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
