// SPDX-License-Identifier: MIT
// The application object: Scrivolt's names, Qt's French texts, the safety net for errors and
// the end of the run on the system's termination signals.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTranslator>
#include <functional>
#include <memory>

class QSocketNotifier;

// Every handler of the window catches its own errors; notify is only the safety net, so that no
// exception ever unwinds through the rest of Qt's code (Qt is built without exception support).
class TApplication : public QApplication {
    Q_OBJECT
public:
    // Sets the name ("Scrivolt"), French (France) as the default and the system locale (','
    // as the decimal separator, French sizes and dates in the dialogs) and installs Qt's own
    // French texts, before any window is made. Qt sees none of the arguments but the
    // program's name: the window takes no command line.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // From now on SIGTERM, SIGHUP and SIGINT end the run as closing the window does: the event
    // loop and those of any open dialogs end, exec() returns, and this object removes the run's
    // folder as it goes. Nothing is saved, as on a close, and no window can refuse. From the first
    // of them on, all three take their default action again, so that a second one while quitting
    // ends the process at once. A signal that was ignored (nohup's SIGHUP) stays ignored. Without a
    // pipe for the signals (no file descriptor left) the signals keep their default action.
    void quitOnTerminationSignals();

    // The termination signal that made the event loop quit, or 0.
    int quitSignal() const { return mQuitSignal; }

    // The report of an error that reached notify; the default report box unless replaced.
    std::function<void(const QString& message)> reportError;

private:
    void takeTerminationSignal();

    QTemporaryDir mRunSettings;  // where Qt's dialogs keep their state during this run
    QTranslator mQtTexts;
    int mSignalPipe[2] = {-1, -1};  // the handler writes each signal's number, the loop reads
    std::unique_ptr<QSocketNotifier> mSignalNotifier;
    int mQuitSignal = 0;
};

// Ends the process by SIGNALNUMBER, with the signal's default action, once the run has been cleaned
// up after it, so that whoever sent it sees the program ended by it. Returns at once for 0.
void endBySignal(int signalNumber);
