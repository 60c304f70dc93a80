// SPDX-License-Identifier: MIT
// With no font installed at all (run under a fontconfig setup without fonts), the window draws
// the same art as scrivolt-cli for the same text and settings.
#include <QFontInfo>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "tests/window/window_fixture.h"
#include "ui/frm_main.h"

class NoFontTest : public QObject, public scrivolt::testing::WindowUnderTest {
    Q_OBJECT

    // Replaces a spin box's text as the keyboard would.
    static void typeInto(QWidget* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }

    // scrivolt-cli's art of the words, as the window saves it.
    static QByteArray commandLineArt(const QString& words, const QStringList& options) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(SCRIVOLT_CLI),
                      options + QStringList{QStringLiteral("--crlf"), QStringLiteral("--ansi"),
                                            QStringLiteral("--"), words});
        if (!process.waitForFinished(20000) || process.exitCode() != 0) {
            qWarning("scrivolt-cli: %s", process.readAllStandardError().constData());
            return {};
        }
        return process.readAllStandardOutput();
    }

private slots:
    void initTestCase() {
        // The fontconfig setup of this test holds no face: the window's own font resolves none.
        QVERIFY(qEnvironmentVariableIsSet("FONTCONFIG_FILE"));
        QVERIFY(QFontInfo(QFont(QStringLiteral("Tahoma"))).family().isEmpty());
    }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void artEqualsTheCommandLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("points");  // a font sized in points, as the font dialog gives it
        QTest::newRow("default grid") << QStringLiteral("Bonjour") << 80 << 25 << 0;
        QTest::newRow("small grid") << QStringLiteral("Az 09") << 24 << 6 << 0;
        QTest::newRow("points") << QStringLiteral("Bonjour") << 40 << 10 << 12;
    }

    void artEqualsTheCommandLines() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, points);
        QStringList options{QStringLiteral("--width"), QString::number(width),
                            QStringLiteral("--height"), QString::number(height)};
        if (points > 0) {
            // No face resolves a size: the points are taken at the screen's density.
            form->mText2Convert->setFont(QFont(QStringLiteral("Serif"), points));
            const qreal dotsPerInch = form->screen()->logicalDotsPerInchY();
            options << QStringLiteral("--font") << QStringLiteral("Serif")
                    << QStringLiteral("--size")
                    << QString::number(qRound(points * dotsPerInch / 72));
        }
        typeInto(form->seWidth, QString::number(width));
        typeInto(form->seHeight, QString::number(height));
        typeText(text);
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QVERIFY(form->pcMain->activePage() == form->tsOutput);
        const QByteArray art = form->mOutput->textBytes();
        // Something is drawn: the art has inked and blank cells.
        QVERIFY(art.contains(' '));
        QVERIFY(art.contains('N'));
        QCOMPARE(art, commandLineArt(text, options));
    }
};

QTEST_MAIN(NoFontTest)
#include "no_font_test.moc"
