#include "ui/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <exception>

#include "ui/desktop.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Scrivolt"));
    setApplicationDisplayName(QStringLiteral("Scrivolt"));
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
