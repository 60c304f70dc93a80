// The application object: names, French locale and texts, and the safety net of notify.
#include "ui/application.h"

#include <QLocale>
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
    TApplication application(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
