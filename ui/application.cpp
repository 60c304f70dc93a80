// SPDX-License-Identifier: MIT
#include "ui/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <exception>

#include "ui/desktop.h"

namespace {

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
