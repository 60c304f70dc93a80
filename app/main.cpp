// Scrivolt's start-up: the application, Qt's French texts, the window, the message loop.
#include "ui/main.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

#include "ui/desktop.h"

namespace {

// Every handler of the window catches its own errors. This is only the safety net, so that
// no exception ever unwinds through Qt's own code (Qt is built without exception support).
class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            showDefaultErrorReport(activeWindow(), QString::fromUtf8(error.what()));
        } catch (...) {
            showDefaultErrorReport(activeWindow(), QStringLiteral("Erreur inattendue"));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivolt"));
    QApplication::setApplicationDisplayName(QStringLiteral("Scrivolt"));

    // Qt's own texts (dialogs, message box buttons) in French, before any window is made;
    // French (France) numbers, so that the decimal separator is ','.
    const QLocale french(QLocale::French, QLocale::France);
    QLocale::setDefault(french);
    QTranslator qtTexts;
    if (qtTexts.load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    TfrmMain frmMain;
    frmMain.show();
    return QApplication::exec();
}
