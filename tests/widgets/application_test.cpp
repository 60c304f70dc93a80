// SPDX-License-Identifier: MIT
// The application object: names, French locale and texts, the safety net of notify and the
// end of the run on termination signals.
#include "ui/widgets/application.h"

#include <QCloseEvent>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <csignal>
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

// A window that refuses to be closed, as a message box without a close button does.
class TUnclosableWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// What the process does on SIGNALNUMBER now: SIG_DFL, SIG_IGN or a handler.
void (*actionOf(int signalNumber))(int) {
    struct sigaction current = {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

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

    // SIGTERM ends the event loop, even with a window that refuses to close, and from then on
    // the termination signals take their default action (a second one ends the process at
    // once); SIGHUP ignored, as under nohup, stays ignored.
    void aTerminationSignalQuitsTheEventLoop() {
        auto* application = static_cast<TApplication*>(QCoreApplication::instance());
        TUnclosableWindow unclosable;
        unclosable.show();
        std::signal(SIGHUP, SIG_IGN);
        application->quitOnTerminationSignals();
        QVERIFY(actionOf(SIGTERM) != SIG_DFL);
        QVERIFY(actionOf(SIGINT) != SIG_DFL);
        QVERIFY(actionOf(SIGHUP) == SIG_IGN);
        QTimer::singleShot(0, application, [] { std::raise(SIGTERM); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, application, [] { QCoreApplication::exit(1); });
        watchdog.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(application->quitSignal(), SIGTERM);
        QVERIFY(actionOf(SIGTERM) == SIG_DFL);
        QVERIFY(actionOf(SIGINT) == SIG_DFL);
        QVERIFY(actionOf(SIGHUP) == SIG_IGN);
        std::signal(SIGHUP, SIG_DFL);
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
