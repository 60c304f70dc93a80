// SPDX-License-Identifier: MIT
// The application object: names, French locale and texts, and the safety net of notify.
#include "ui/application.h"

#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <stdexcept>

namespace {

// Throws from its event handler, as a handler that forgot its guard would.
class TThrowingObject : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw std::runtime_error("Ressources système insuffisantes");
        }
        return QObject::event(event);
    }
};

}  // namespace

class TestApplication : public QObject {
    Q_OBJECT

private slots:
    void namesAndLocale() {
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Scrivolt"));
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Scrivolt"));
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
        // Qt's own texts are French.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("Annuler"));
    }

    void qtOptionsOnTheCommandLineAreIgnored() {
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QVERIFY(QApplication::style()->name().compare(QStringLiteral("windows"),
                                                      Qt::CaseInsensitive) != 0);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    }

    // ctest runs this test under an English environment (LC_ALL=en_US.UTF-8).
    void dialogsSpeakFrenchWhateverTheSystemLocale() {
        const QLocale system = QLocale::system();
        QCOMPARE(system.language(), QLocale::French);
        QCOMPARE(system.formattedDataSize(15), QStringLiteral("15 octets"));
        QCOMPARE(system.formattedDataSize(150000), QStringLiteral("146,48 Kio"));
        // The environment itself is the user's, for the C library and child processes.
        if (qEnvironmentVariableIsSet("SCRIVOLT_TEST_LC_ALL")) {
            QCOMPARE(qgetenv("LC_ALL"), qgetenv("SCRIVOLT_TEST_LC_ALL"));
        }
    }

    // The file dialogs' memory lasts for the run only: nothing goes to the user's settings.
    void qtSettingsStayWithinTheRun() {
        const QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        const QString home = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
        QVERIFY2(!settings.fileName().startsWith(home + u'/'), qPrintable(settings.fileName()));
        QVERIFY2(settings.fileName().startsWith(QDir::tempPath()), qPrintable(settings.fileName()));
    }

    void notifyCatchesAnEscapedError() {
        auto* application = static_cast<TApplication*>(QCoreApplication::instance());
        QStringList reports;
        application->reportError = [&reports](const QString& message) { reports << message; };
        TThrowingObject object;
        QEvent event(QEvent::User);
        QCOMPARE(QCoreApplication::sendEvent(&object, &event), false);
        QCOMPARE(reports, QStringList{QStringLiteral("Ressources système insuffisantes")});
    }
};

int main(int argc, char* argv[]) {
    // Qt's own options on the command line, which the window must not take.
    static char reverse[] = "-reverse";
    static char style[] = "-style";
    static char windows[] = "windows";
    static char platform[] = "-platform";
    static char minimal[] = "minimal";
    char* withQtOptions[] = {argv[0], reverse, style, windows, platform, minimal, nullptr};
    int withQtOptionsCount = 6;
    TApplication application(withQtOptionsCount, withQtOptions);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
