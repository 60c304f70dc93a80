// SPDX-License-Identifier: MIT
#include "ui/widgets/application.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <exception>

#include "ui/widgets/desktop.h"

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe of the application that quits on termination signals, or -1: the
// one thing a signal handler can reach, so it lives outside the application object.
std::atomic<int> terminationPipeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs a lock-free fd");

void onTerminationSignal(int signalNumber);

// Gives back their default action to the termination signals that this program's handler
// takes. Async-signal-safe (sigaction only), for the handler itself.
void restoreDefaultTerminationActions() {
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    for (const int signalNumber : kTerminationSignals) {
        struct sigaction current = {};
        if (sigaction(signalNumber, nullptr, &current) == 0 &&
            current.sa_handler == onTerminationSignal) {
            sigaction(signalNumber, &defaultAction, nullptr);
        }
    }
}

// Tells the event loop which signal came, through the pipe; the next one takes its default
// action. Only async-signal-safe calls.
void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    restoreDefaultTerminationActions();
    const int writeEnd = terminationPipeWriteEnd.load();
    if (writeEnd >= 0) {
        const auto number = static_cast<unsigned char>(signalNumber);
        if (write(writeEnd, &number, 1) < 0) {
            // The pipe is full of earlier signals: the loop quits already.
        }
    }
    errno = savedErrno;
}

// What Qt is given of the command line: the program's name alone. The window takes no command
// line, so none of Qt's own options (-reverse, -style, -stylesheet, -platform...) applies.
struct TProgramNameOnly {
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
};

TProgramNameOnly& programNameOnly(char** argv) {
    static char fallbackName[] = "scrivolt";
    static TProgramNameOnly arguments;
    arguments.argv[0] = argv != nullptr && argv[0] != nullptr ? argv[0] : fallbackName;
    return arguments;
}

// Qt's dialogs write sizes and dates in the system's locale (QLocale::system()), which Qt
// reads from the environment once, the first time it is asked. It is asked here, under a
// French environment, before anything else; the environment is then put back as it was, so
// that the C library and child processes see the user's own.
void takeFrenchAsTheSystemLocale() {
    const QByteArray name = QByteArrayLiteral("LC_ALL");
    const bool wasSet = qEnvironmentVariableIsSet(name.constData());
    const QByteArray previous = qgetenv(name.constData());
    qputenv(name.constData(), QByteArrayLiteral("fr_FR.UTF-8"));
    (void)QLocale::system();
    if (wasSet) {
        qputenv(name.constData(), previous);
    } else {
        qunsetenv(name.constData());
    }
}

TProgramNameOnly& prepareStart(char** argv) {
    takeFrenchAsTheSystemLocale();
    return programNameOnly(argv);
}

}  // namespace

TApplication::TApplication(int& /*argc*/, char** argv)
    : QApplication(prepareStart(argv).argc, programNameOnly(argv).argv) {
    // No display name: Qt would add " — Scrivolt" to the caption of every other window.
    setApplicationName(QStringLiteral("Scrivolt"));
    // Qt's file dialogs keep their folders, sizes and columns in the user's settings and read
    // them back in the next run; the program keeps nothing from one run to the next, so they
    // write them to a folder of this run only.
    if (mRunSettings.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mRunSettings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mRunSettings.path());
    }
    setDesktopFileName(QStringLiteral(SCRIVOLT_APP_ID));
    const QLocale french(QLocale::French, QLocale::France);
    QLocale::setDefault(french);
    if (mQtTexts.load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&mQtTexts);
    }
    reportError = [](const QString& message) {
        showDefaultErrorReport(QApplication::activeWindow(), message);
    };
}

TApplication::~TApplication() {
    if (mSignalPipe[1] < 0) {
        return;
    }
    restoreDefaultTerminationActions();
    terminationPipeWriteEnd.store(-1);
    mSignalNotifier.reset();
    close(mSignalPipe[0]);
    close(mSignalPipe[1]);
}

void TApplication::quitOnTerminationSignals() {
    if (mSignalPipe[1] >= 0 || terminationPipeWriteEnd.load() >= 0 ||
        pipe2(mSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    terminationPipeWriteEnd.store(mSignalPipe[1]);
    mSignalNotifier = std::make_unique<QSocketNotifier>(mSignalPipe[0], QSocketNotifier::Read);
    connect(mSignalNotifier.get(), &QSocketNotifier::activated, this,
            [this] { takeTerminationSignal(); });
    struct sigaction handler = {};
    handler.sa_handler = onTerminationSignal;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (const int signalNumber : kTerminationSignals) {
        sigaddset(&handler.sa_mask, signalNumber);
    }
    for (const int signalNumber : kTerminationSignals) {
        struct sigaction previous = {};
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            sigaction(signalNumber, &handler, nullptr);
        }
    }
}

void TApplication::takeTerminationSignal() {
    unsigned char number = 0;
    while (read(mSignalPipe[0], &number, 1) == 1) {
        if (mQuitSignal == 0) {
            mQuitSignal = number;
        }
    }
    if (mQuitSignal != 0) {
        mSignalNotifier->setEnabled(false);
        // exit(), not quit(): quit() first asks every window to close, and a window that
        // refuses (a message box without a close button) would keep the run going. exit()
        // ends the main loop and every dialog's at once, and a dialog opened after it returns
        // at once too.
        QCoreApplication::exit(0);
    }
}

void endBySignal(int signalNumber) {
    if (signalNumber == 0) {
        return;
    }
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        if (reportError) {
            reportError(QString::fromUtf8(error.what()));
        }
    } catch (...) {
        if (reportError) {
            reportError(QStringLiteral("Erreur inattendue"));
        }
    }
    return false;
}
