// SPDX-License-Identifier: MIT
// The application object: Scrivolt's names, Qt's French texts and the safety net for errors.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTranslator>
#include <functional>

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

    bool notify(QObject* receiver, QEvent* event) override;

    // The report of an error that reached notify; the default report box unless replaced.
    std::function<void(const QString& message)> reportError;

private:
    QTemporaryDir mRunSettings;  // where Qt's dialogs keep their state during this run
    QTranslator mQtTexts;
};
