// SPDX-License-Identifier: MIT
// Malformed pictures, oversized texts and extreme grid sizes given to the real window (offscreen)
// through its own commands: the mask and text load commands driven through Qt's file dialogs, the
// grid width typed into seWidth. Each case ends with its result (the mask shown, the text in the
// box, the art) or the program's clear message, the window still converts afterwards, and a
// failed load loses nothing: the previous mask and the typed text stay.
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "engine/codepage.h"
#include "engine/mask_picture.h"
#include "engine/picker.h"
#include "tests/hostile/hostile_files.h"
#include "tests/support/modal.h"
#include "tests/window/window_fixture.h"
#include "ui/frm_main.h"
#include "ui/widgets/desktop.h"

using namespace scrivolt::testing;

// Runs a helper that verifies, and ends the test function when it failed.
#define VERIFIED(call)                    \
    do {                                  \
        call;                             \
        if (QTest::currentTestFailed()) { \
            return;                       \
        }                                 \
    } while (false)

namespace {

const QString kLoadFailed = QStringLiteral("Erreur pendant le chargement");
const QString kOutOfResources = QStringLiteral("Ressources système insuffisantes");

enum class Picture {
    Empty,
    RandomBytes,
    Claims60000Squared,
    Truncated,
    NoColourTable,
    ColourTableOf300,
    Side16384,
};

enum class Text { Empty, Lines50MiB, Lines100MiB, OneLineOf10MiB, EveryByteValue };

enum class Grid { Art, Report };

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray sha1(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// The bytes 1 to 255, then a NUL and more text: the box takes what comes before the NUL.
QByteArray everyByteThenNul() {
    return everyByteValue().mid(1) + QByteArray("\0apres", 6);
}

// What the box shows of it: the lone LF (0x0A) and the lone CR (0x0D) each become CR LF.
QByteArray everyByteAsShown() {
    QByteArray shown = everyByteValue().mid(1);
    shown.replace(QByteArray("\x0A"), QByteArray("\r\n"));
    shown.replace(QByteArray("\x0D\x0E"), QByteArray("\r\n\x0E"));
    return shown;
}

}  // namespace

Q_DECLARE_METATYPE(Picture)
Q_DECLARE_METATYPE(Text)
Q_DECLARE_METATYPE(Grid)

class HostileWindowTest : public QObject, public WindowUnderTest {
    Q_OBJECT

private:
    QString pathOf(const char* name) const { return folder->filePath(QString::fromUtf8(name)); }

    // Clicks where the command starts and confirms the file dialog it opens with path, in the
    // every-file type (a text file may have any name). Returns whether the dialog was shown.
    bool runWithFile(QWidget* clicked, const QString& path) {
        auto shown = whenModalShown<QFileDialog>([path](QFileDialog* dialog) {
            dialog->selectNameFilter(QStringLiteral("Tous les fichiers (*.*)"));
            typeFileAndConfirm(dialog, path);
        });
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(2, 2));
        return *shown;
    }

    bool loadMask(const QString& path) { return runWithFile(form->imgInput, path); }
    bool loadText(const QString& path) { return runWithFile(form->bbtnTextLoad, path); }

    void showInputPage(TTabSheet* inner) {
        if (form->pcMain->activePage() == form->tsOutput) {
            QTest::mouseClick(form->bbtnRetry, Qt::LeftButton);
        }
        QCOMPARE(form->pcMain->activePage(), form->tsInput);
        form->pcInput->setActivePage(inner);
    }

    // Replaces the width box's text as the user would: select all, then type or paste.
    void enterWidth(const QString& text, bool pasted) {
        form->seWidth->setFocus();
        QTest::keyClick(form->seWidth, Qt::Key_A, Qt::ControlModifier);
        if (pasted) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(form->seWidth, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(form->seWidth, text);
        }
    }

    void convert() {
        QVERIFY(form->bbtnConvertText->isEnabled());
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QCOMPARE(form->pcMain->activePage(), form->tsOutput);
    }

    // The result page shows rows lines of columns characters, each ending in CR LF.
    void verifyArt(qsizetype columns, qsizetype rows) {
        QCOMPARE(form->pcMain->activePage(), form->tsOutput);
        const QByteArray art = form->mOutput->textBytes();
        QCOMPARE(art.count("\r\n"), rows);
        QCOMPARE(art.size(), rows * (columns + 2));
        QVERIFY(reports.isEmpty());
    }

    // The window still does a normal conversion of the 80 x 25 default grid from inner.
    void verifyStillConverts(TTabSheet* inner) {
        VERIFIED(showInputPage(inner));
        VERIFIED(convert());
        verifyArt(80, 25);
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

    void init() { openWindow(); }

    // No error reached the default report unless the case expected it, and the hourglass of
    // every load and conversion is gone.
    void cleanup() { closeWindow(); }

    // ---- Pictures, through imgInputClick ----

    void hostilePicture_data() {
        QTest::addColumn<Picture>("picture");
        QTest::addColumn<bool>("loads");
        QTest::newRow("empty_file") << Picture::Empty << false;
        QTest::newRow("random_bytes_named_bmp") << Picture::RandomBytes << false;
        QTest::newRow("header_claims_60000_squared") << Picture::Claims60000Squared << false;
        QTest::newRow("truncated") << Picture::Truncated << false;
        QTest::newRow("colour_table_of_0_at_8_bits") << Picture::NoColourTable << false;
        QTest::newRow("colour_table_of_300") << Picture::ColourTableOf300 << false;
        QTest::newRow("one_bit_16384_squared") << Picture::Side16384 << true;
    }

    void hostilePicture() {
        QFETCH(Picture, picture);
        QFETCH(bool, loads);
        const QString previous = pathOf("masque.bmp");
        QVERIFY(!writeOneBitBitmap(previous, 64).isEmpty());
        form->pcInput->setActivePage(form->tsImage);
        QVERIFY(loadMask(previous));
        QVERIFY(warnings.isEmpty());
        const QImage before = form->imgInput->picture();
        QCOMPARE(before.size(), QSize(64, 64));

        const QString hostile = pathOf("hostile.bmp");
        switch (picture) {
            case Picture::Empty:
                QVERIFY(writeBytes(hostile, {}));
                break;
            case Picture::RandomBytes:
                QVERIFY(writeBytes(hostile, randomBytes(4096)));
                break;
            case Picture::Claims60000Squared:
                QVERIFY(writeBytes(hostile,
                                   bmpHeaders(60000, 60000, 24, 0, 0, 0) + QByteArray(100, '\0')));
                break;
            case Picture::Truncated:
                QVERIFY(writeBytes(hostile, truncatedBitmap()));
                break;
            case Picture::NoColourTable:
                QVERIFY(writeBytes(hostile, bmpHeaders(16, 16, 8, 0, 256, 0) + everyByteValue()));
                break;
            case Picture::ColourTableOf300:
                QVERIFY(
                    writeBytes(hostile, bmpHeaders(16, 16, 8, 300, 256, 300) + everyByteValue()));
                break;
            case Picture::Side16384:
                QVERIFY(!writeOneBitBitmap(hostile, 16384).isEmpty());
                break;
        }
        QVERIFY(loadMask(hostile));
        if (loads) {
            QVERIFY(warnings.isEmpty());
            QCOMPARE(form->imgInput->picture().size(), QSize(16384, 16384));
            QVERIFY(scrivolt::isOneBit(form->imgInput->picture()));
        } else {
            QCOMPARE(warnings, QStringList{kLoadFailed});
            QCOMPARE(form->imgInput->picture(), before);
        }
        QVERIFY(reports.isEmpty());
        // The mask shown, the new one or the one kept, converts.
        VERIFIED(verifyStillConverts(form->tsImage));
    }

    // ---- Texts, through bbtnTextLoadClick ----

    void hostileText_data() {
        QTest::addColumn<Text>("text");
        QTest::addColumn<bool>("loads");
        // Whether the loaded text itself is converted: 50 MiB of text is only loaded, since
        // laying out a million lines takes the box many seconds.
        QTest::addColumn<bool>("convertsLoaded");
        QTest::newRow("empty_file") << Text::Empty << true << false;
        QTest::newRow("text_of_50_mib") << Text::Lines50MiB << true << false;
        QTest::newRow("text_of_100_mib") << Text::Lines100MiB << false << false;
        QTest::newRow("one_line_of_10_mib") << Text::OneLineOf10MiB << true << true;
        QTest::newRow("every_byte_value") << Text::EveryByteValue << true << true;
    }

    void hostileText() {
        QFETCH(Text, text);
        QFETCH(bool, loads);
        QFETCH(bool, convertsLoaded);
#ifdef SCRIVOLT_SANITIZED
        if (text == Text::Lines50MiB) {
            QSKIP(
                "Under the sanitizers the box takes about 50 s over 50 MiB of text; the plain "
                "build runs this row");
        }
#endif
        const QString typed = QStringLiteral("Tapé à la main");
        typeText(typed);
        QVERIFY(form->bbtnConvertText->isEnabled());

        const QString hostile = pathOf("hostile.txt");
        QByteArray shownHash;
        switch (text) {
            case Text::Empty:
                QVERIFY(writeBytes(hostile, {}));
                shownHash = sha1({});
                break;
            case Text::Lines50MiB:
                shownHash = writeLinesOfText(hostile, qint64{50} << 20);
                break;
            case Text::Lines100MiB:
                QVERIFY(!writeLinesOfText(hostile, qint64{100} << 20).isEmpty());
                break;
            case Text::OneLineOf10MiB:
                shownHash = writeRepeated(hostile, {}, QByteArray(1024, 'x'), qint64{10} << 20);
                break;
            case Text::EveryByteValue:
                QVERIFY(writeBytes(hostile, everyByteThenNul()));
                shownHash = sha1(everyByteAsShown());
                break;
        }
        QVERIFY(loadText(hostile));
        QVERIFY(reports.isEmpty());
        if (!loads) {
            QCOMPARE(warnings, QStringList{kLoadFailed});
            // The typed text stays, and converts.
            QCOMPARE(form->mText2Convert->text(), typed);
            VERIFIED(verifyStillConverts(form->tsText));
            return;
        }
        QVERIFY(warnings.isEmpty());
        const QByteArray shown = form->mText2Convert->textBytes();
        if (text == Text::EveryByteValue) {
            QCOMPARE(shown, everyByteAsShown());
        }
        QCOMPARE(sha1(shown), shownHash);
        // The Convert state followed the new text.
        QCOMPARE(form->bbtnConvertText->isEnabled(), !shown.isEmpty());
        if (convertsLoaded) {
            VERIFIED(convert());
            VERIFIED(verifyArt(80, 25));
        }
        // A normal text loaded afterwards converts.
        const QString normal = pathOf("normal.txt");
        QVERIFY(writeBytes(normal, QByteArrayLiteral("Bonjour\r\n")));
        VERIFIED(showInputPage(form->tsText));
        QVERIFY(loadText(normal));
        QVERIFY(warnings.isEmpty());
        QCOMPARE(form->mText2Convert->textBytes(), QByteArrayLiteral("Bonjour\r\n"));
        VERIFIED(verifyStillConverts(form->tsText));
    }

    // ---- Grid sizes, typed into seWidth before a conversion ----

    void hostileGridWidth_data() {
        QTest::addColumn<bool>("maskPage");
        QTest::addColumn<QString>("width");
        QTest::addColumn<bool>("pasted");
        // The text the box keeps, and the columns of the art when there is art.
        QTest::addColumn<QString>("kept");
        QTest::addColumn<Grid>("outcome");
        QTest::addColumn<int>("columns");
        for (const bool mask : {false, true}) {
            const QByteArray page = mask ? "mask_" : "text_";
            // A width of 0 or less gives 25 empty lines.
            QTest::newRow((page + "smallest").constData())
                << mask << QStringLiteral("-2147483648") << false << QStringLiteral("-2147483648")
                << Grid::Art << 0;
            QTest::newRow((page + "zero").constData())
                << mask << QStringLiteral("0") << false << QStringLiteral("0") << Grid::Art << 0;
            // More cells than a grid may have: refused before any line, in the default report.
            QTest::newRow((page + "largest").constData())
                << mask << QStringLiteral("2147483647") << false << QStringLiteral("2147483647")
                << Grid::Report << 0;
            // The longest line the result box lays out, and one more character.
            QTest::newRow((page + "longest_line").constData())
                << mask << QStringLiteral("65536") << false << QStringLiteral("65536") << Grid::Art
                << 65536;
            QTest::newRow((page + "too_long_a_line").constData())
                << mask << QStringLiteral("65537") << false << QStringLiteral("65537")
                << Grid::Report << 0;
            // Letters are refused as they are typed, so the box keeps its 80.
            QTest::newRow((page + "abc_typed").constData())
                << mask << QStringLiteral("abc") << false << QStringLiteral("80") << Grid::Art
                << 80;
            // Pasted, they stay, and read as 0.
            QTest::newRow((page + "abc_pasted").constData())
                << mask << QStringLiteral("abc") << true << QStringLiteral("abc") << Grid::Art << 0;
        }
    }

    void hostileGridWidth() {
        QFETCH(bool, maskPage);
        QFETCH(QString, width);
        QFETCH(bool, pasted);
        QFETCH(QString, kept);
        QFETCH(Grid, outcome);
        QFETCH(int, columns);
        TTabSheet* inner = maskPage ? form->tsImage : form->tsText;
        if (maskPage) {
            const QString mask = pathOf("masque.bmp");
            QVERIFY(!writeOneBitBitmap(mask, 64).isEmpty());
            form->pcInput->setActivePage(form->tsImage);
            QVERIFY(loadMask(mask));
        } else {
            typeText(QStringLiteral("Bonjour"));
        }
        enterWidth(width, pasted);
        QCOMPARE(form->seWidth->text(), kept);
        VERIFIED(convert());
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        if (outcome == Grid::Report) {
            QCOMPARE(reports, QStringList{kOutOfResources});
            QCOMPARE(errorReportText(reports.constFirst()),
                     QStringLiteral("Ressources système insuffisantes."));
            QVERIFY(form->mOutput->textBytes().isEmpty());
            reports.clear();
        } else {
            VERIFIED(verifyArt(columns, 25));
            // The conversion's own sound, after the refused keys' beeps (one per letter).
            QCOMPARE(beeps, (kept != width ? int(width.size()) : 0) + 1);
        }
        QVERIFY(warnings.isEmpty());
        // Back to a normal width, the window converts the same source again.
        VERIFIED(showInputPage(inner));
        enterWidth(QStringLiteral("80"), false);
        VERIFIED(verifyStillConverts(inner));
    }
};

QTEST_MAIN(HostileWindowTest)
#include "hostile_window_test.moc"
