// SPDX-License-Identifier: MIT
// The window's file, font, alignment, clipboard and mask picture commands, on the real window
// (offscreen), driven through the controls' object names and Qt's own dialogs.
#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <memory>
#include <optional>

#include "engine/art_export.h"
#include "engine/codepage.h"
#include "engine/mask_picture.h"
#include "engine/picker.h"
#include "engine/text_files.h"
#include "engine/text_raster.h"
#include "tests/support/full_disk.h"
#include "tests/support/keys.h"
#include "tests/support/modal.h"
#include "tests/support/unwritable.h"
#include "tests/window/window_fixture.h"
#include "ui/frm_main.h"
#include "ui/widgets/desktop.h"

using scrivolt::testing::takeTheKeyboard;
using scrivolt::testing::typeFileAndConfirm;
using scrivolt::testing::typeIntoWindow;
using scrivolt::testing::whenModalShown;

namespace {

// The wordings the window's warnings must carry. The tests compare the whole list of warnings with
// one of these, so a second warning or another wording fails just as a missing warning does.
const QString kLoadFailed = QStringLiteral("Erreur pendant le chargement");
const QString kSaveFailed = QStringLiteral("Erreur pendant la sauvegarde");
// The text must be the dialog's own entry letter for letter, because it is looked up by
// selectNameFilter and compared with nothing else first.
const QString kAllFiles = QStringLiteral("Tous les fichiers (*.*)");

// SCRIVOLT_TEST_DATA has to expand to a string literal: the compiler joins it with the "/" that
// follows. The name is read as Latin-1, which is enough for the fixtures' plain names.
QString fixture(const char* name) {
    return QStringLiteral(SCRIVOLT_TEST_DATA "/") + QString::fromLatin1(name);
}

// A file that cannot be opened gives a marker text, not an empty array, so that a missing file
// can't be taken for an empty one when the bytes are compared.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<unreadable>");
}

// WriteOnly empties a file that already exists. The QFile is closed, and so flushed, when the
// function returns, which lets the window read the whole content straight after the call.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// What a clipboard holds after a copy to it that did not take.
enum class ClipboardHolds { OtherText, NoText, TextCutShort };

// Each test drives one window through its controls. The usual course is to arm a handler with
// whenModalShown, click the control that opens a dialog, then check the boxes, the files in the
// folder and the collected warnings or reports. Data rows give the inputs, and init and cleanup
// run around each row, so no row sees the text, mask or dialog state left by another. What the
// window writes is compared with fixed bytes, with the engine's own functions or with the output
// of the command line program.
class CommandsTest : public QObject, public scrivolt::testing::WindowUnderTest {
    Q_OBJECT

private:
    // Builds the path only and creates nothing, so a test may use it for a file that has to be
    // missing.
    QString pathOf(const QString& name) const { return folder->filePath(name); }

    // Clicks the button, confirms the file dialog it opens with path (in the file type given,
    // if any) and returns whether the dialog was shown.
    bool runWithFile(QAbstractButton* button, const QString& path, const QString& type = {}) {
        // The handler is armed before the click, because the click comes back only once the dialog
        // is closed. The type is picked before the name is typed: the type shown can decide the
        // extension a bare name receives. Path and type are captured by value, so the handler
        // doesn't depend on the caller's variables.
        auto shown = whenModalShown<QFileDialog>([path, type](QFileDialog* dialog) {
            if (!type.isEmpty()) {
                dialog->selectNameFilter(type);
            }
            typeFileAndConfirm(dialog, path);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        return *shown;
    }

    bool loadText(const QString& path) { return runWithFile(form->bbtnTextLoad, path); }

    // The same steps as runWithFile, but the click goes to the picture area itself, at the point
    // (2, 2) near its top left corner. An empty type leaves the dialog on the type it shows.
    bool loadMask(const QString& path, const QString& type = {}) {
        auto shown = whenModalShown<QFileDialog>([path, type](QFileDialog* dialog) {
            if (!type.isEmpty()) {
                dialog->selectNameFilter(type);
            }
            typeFileAndConfirm(dialog, path);
        });
        QTest::mouseClick(form->imgInput, Qt::LeftButton, {}, QPoint(2, 2));
        return *shown;
    }

    // The page controls are nested: the text and mask pages belong to pcInput, which sits on the
    // tsInput page of pcMain. showPage(tsImage) therefore switches pcMain to tsInput and then
    // pcInput to tsImage, while showPage(tsOutput) touches pcMain alone.
    void showPage(TTabSheet* page) {
        if (page == form->tsText || page == form->tsImage) {
            form->pcMain->setActivePage(form->tsInput);
            form->pcInput->setActivePage(page);
        } else {
            form->pcMain->setActivePage(page);
        }
    }

    // Types the text and converts it (Convert on the text page).
    void convert(const QString& text) {
        // A check that fails here leaves this helper only; the calling test goes on, though it is
        // already marked as failed. On success the window is left on the result page, so a test
        // that needs an input page again has to call showPage.
        typeText(text);
        QVERIFY(form->bbtnConvertText->isEnabled());
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QCOMPARE(form->pcMain->currentWidget(), form->tsOutput);
    }

    // Picks the type in the dialog's list, as the user does.
    static void pickType(QFileDialog* dialog, const QString& type) {
        // setCurrentIndex doesn't emit activated or textActivated, which Qt keeps for a choice
        // made by the user, so both are emitted by hand for the dialog to react. The combo is
        // found by the name Qt gives it in its own dialog, which means this works with that dialog
        // and not with a native one.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        const int index = types->findText(type);
        types->setCurrentIndex(index);
        emit types->activated(index);
        emit types->textActivated(type);
    }

    // The result box's art as the exporter of the format writes it.
    QByteArray resultIn(scrivolt::ArtFormat format) const {
        // The box holds lines ended by CR LF, and the exporters take lines without breaks.
        // Splitting 25 such lines at LF gives 26 pieces: each of the first 25 loses its CR, and
        // the empty one after the last break is dropped. The last piece is dropped whatever it
        // holds, so the box has to end with a break. A format without an exporter is the box's
        // bytes as they are.
        const QByteArray box = form->mOutput->textBytes();
        std::vector<QByteArray> lines;
        for (const QByteArray& line : box.split('\n')) {
            lines.push_back(QByteArray(line).replace("\r", ""));
        }
        lines.pop_back();  // after the last line's break
        const scrivolt::ArtExporter exportArt = scrivolt::artFormatRow(format).exportArt;
        return exportArt != nullptr ? exportArt(lines, scrivolt::PngStyle{}) : box;
    }

private slots:
    // Runs once, before init opens the first window, so all the windows of the run are built under
    // the French locale.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        qRegisterMetaType<QImage>();
    }

    // Qt Test calls this before each test function and again before each data row. Tests that list
    // the folder, or expect Convert to be disabled at the start, count on this fresh state.
    void init() { openWindow(); }

    void cleanup() {
        closeWindow();
        // The hourglass of a long load or save was gone before any warning.
        QVERIFY(!hourglassOverWarning);
    }

    // ---- Loading a text ----

    void loadText_data() {
        // "stored" is what the file holds and "shown" is what the box must give back. A lone LF, a
        // lone CR and a CR LF pair each count as one break and come back as CR LF.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("lf") << QByteArray("un\ndeux\n") << QByteArray("un\r\ndeux\r\n");
        QTest::newRow("cr") << QByteArray("un\rdeux") << QByteArray("un\r\ndeux");
        // The order matters: LF then CR isn't a pair, so it makes two breaks, and the box shows an
        // empty line between the words. In the next row the first CR stands alone and the second
        // pairs with the LF, which again gives two breaks.
        QTest::newRow("lf_cr") << QByteArray("un\n\rdeux") << QByteArray("un\r\n\r\ndeux");
        QTest::newRow("cr_cr_lf") << QByteArray("un\r\r\ndeux") << QByteArray("un\r\n\r\ndeux");
        // The text ends at the first zero byte. The length 11 is given because a QByteArray built
        // from the literal alone would itself stop at that zero, and the file would never hold
        // "apres".
        QTest::newRow("nul") << QByteArray("avant\0apres", 11) << QByteArray("avant");
        // UTF-16 isn't decoded: its two mark bytes and the "u" are kept as single characters, and
        // the zero that follows the "u" ends the text.
        QTest::newRow("utf16") << QByteArray("\xFF\xFEu\0n\0", 6) << QByteArray("\xFF\xFEu");
        // The UTF-8 mark and the two-byte letters also pass through byte for byte, with no
        // conversion.
        QTest::newRow("utf8_bom") << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9")
                                  << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9");
        QTest::newRow("code_page")
            << QByteArray("\x80 \xE9\xE0\x9C") << QByteArray("\x80 \xE9\xE0\x9C");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void loadText() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, shown);
        // Text is typed first so that Convert starts out enabled. The row with an empty file then
        // shows the load turning it off again, and the other rows show the typed word being
        // replaced, not added to.
        typeText(QStringLiteral("tapé"));
        QVERIFY(form->bbtnConvertText->isEnabled());
        const QString path = pathOf(QStringLiteral("texte.txt"));
        QVERIFY(writeBytes(path, stored));
        // The spy is created after the typing, so it counts the load alone. One signal means that
        // the old text is replaced in one step, with no moment in between when listeners see an
        // empty box.
        QSignalSpy changes(form->mText2Convert, &QPlainTextEdit::textChanged);
        QVERIFY(loadText(path));
        QCOMPARE(form->mText2Convert->textBytes(), shown);
        QCOMPARE(changes.count(), 1);
        QVERIFY(warnings.isEmpty());
        // The Convert state follows the new text: an empty one disables Convert and the page.
        QCOMPARE(form->bbtnConvertText->isEnabled(), !shown.isEmpty());
        QCOMPARE(form->tsOutput->isEnabled(), !shown.isEmpty());
    }

    void loadingTheSameTextChangesNothing() {
        const QString path = pathOf(QStringLiteral("texte.txt"));
        QVERIFY(writeBytes(path, QByteArrayLiteral("un\ndeux")));
        QVERIFY(loadText(path));
        QCOMPARE(form->mText2Convert->textBytes(), QByteArrayLiteral("un\r\ndeux"));
        // The same text with other breaks, then the same file again.
        const QString crlf = pathOf(QStringLiteral("crlf.txt"));
        QVERIFY(writeBytes(crlf, QByteArrayLiteral("un\r\ndeux")));
        // The spy starts once the box holds the text. Both files differ on disk, LF against CR LF,
        // but give the same lines, so neither load may emit textChanged: what counts is the text
        // after its breaks are made alike, not the file's bytes.
        QSignalSpy changes(form->mText2Convert, &QPlainTextEdit::textChanged);
        QVERIFY(loadText(crlf));
        QVERIFY(loadText(path));
        QCOMPARE(changes.count(), 0);
        QVERIFY(warnings.isEmpty());
    }

    void failedLoadKeepsTheTypedText_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("over_64_MiB") << "over_limit";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("removed_after_choice") << "removed";
    }

    void failedLoadKeepsTheTypedText() {
        QFETCH(QString, kind);
        const QString path = pathOf(QStringLiteral("fichier.txt"));
        if (kind == QLatin1String("over_limit")) {
            QVERIFY(writeBytes(path, QByteArrayLiteral("abc")));
            // The three-byte file is stretched to one byte past the limit, the smallest size that
            // has to be refused.
            QVERIFY(QFile::resize(path, scrivolt::kMaxTextFileSize + 1));
        } else if (kind == QLatin1String("pipe")) {
            // Opening a pipe for reading normally waits until something opens it for writing, and
            // nothing does so here. A load that simply opened the path would hang the test instead
            // of giving the warning.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else {
            QVERIFY(writeBytes(path, QByteArrayLiteral("abc")));
        }
        typeText(QStringLiteral("mon texte"));
        QVERIFY(form->bbtnConvertText->isEnabled());
        QSignalSpy changes(form->mText2Convert, &QPlainTextEdit::textChanged);
        auto shown = whenModalShown<QFileDialog>([&](QFileDialog* dialog) {
            if (kind == QLatin1String("removed")) {
                QFile::remove(path);  // gone between the choice and the reading
                // In ExistingFile mode Qt's dialog refuses a name that no longer exists and stays
                // open, so the window would never get to read it. The mode is loosened for the
                // confirmation alone and put back after it.
                dialog->setFileMode(QFileDialog::AnyFile);
            }
            typeFileAndConfirm(dialog, path);
            dialog->setFileMode(QFileDialog::ExistingFile);
        });
        QTest::mouseClick(form->bbtnTextLoad, Qt::LeftButton);
        QVERIFY(*shown);
        // The three kinds of failure share one outcome: a single warning, the typed text
        // untouched, no textChanged and Convert still enabled.
        QCOMPARE(warnings, QStringList{kLoadFailed});
        QCOMPARE(form->mText2Convert->textBytes(), QByteArrayLiteral("mon texte"));
        QCOMPARE(changes.count(), 0);
        QVERIFY(form->bbtnConvertText->isEnabled());
    }

    void cancelledLoadChangesNothing() {
        typeText(QStringLiteral("mon texte"));
        QSignalSpy changes(form->mText2Convert, &QPlainTextEdit::textChanged);
        // Rejecting the dialog is not a failure, so in contrast to the failed loads no warning is
        // expected.
        auto shown = whenModalShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QTest::mouseClick(form->bbtnTextLoad, Qt::LeftButton);
        QVERIFY(*shown);
        QCOMPARE(form->mText2Convert->textBytes(), QByteArrayLiteral("mon texte"));
        QCOMPARE(changes.count(), 0);
        QVERIFY(warnings.isEmpty());
    }

    // ---- Saving ----

    void saveTextAsTyped_data() {
        QTest::addColumn<bool>("finalBreak");
        QTest::newRow("without_final_break") << false;
        QTest::newRow("with_final_break") << true;
    }

    void saveTextAsTyped() {
        QFETCH(bool, finalBreak);
        typeText(QStringLiteral("un"));
        QTest::keyClick(form->mText2Convert, Qt::Key_Return);
        typeText(QStringLiteral("été €"));
        if (finalBreak) {
            QTest::keyClick(form->mText2Convert, Qt::Key_Return);
        }
        const QString path = pathOf(QStringLiteral("texte.txt"));
        QVERIFY(runWithFile(form->bbtnSaveText, path));
        // The file holds one byte for each character: é is E9 and € is 80. Enter is written as CR
        // LF. Without the last Enter the file has 9 bytes and ends at the euro sign, so saving
        // adds no break of its own; with it, the file has 11.
        QCOMPARE(readBytes(path), QByteArray("un\r\n\xE9t\xE9 \x80") +
                                      (finalBreak ? QByteArray("\r\n") : QByteArray()));
        QVERIFY(warnings.isEmpty());
    }

    void savedTextLoadsBackTheSame() {
        const QString source = pathOf(QStringLiteral("lf.txt"));
        QVERIFY(writeBytes(source, QByteArrayLiteral("a\nb\n")));
        QVERIFY(loadText(source));
        const QString saved = pathOf(QStringLiteral("crlf.txt"));
        QVERIFY(runWithFile(form->bbtnSaveText, saved));
        // The breaks don't keep the form they had in the source: the 4 bytes with LF come back as
        // 6 with CR LF. The lines are the same, the final break included.
        QCOMPARE(readBytes(saved), QByteArrayLiteral("a\r\nb\r\n"));
    }

    void saveEmptyBoxesGiveEmptyFiles() {
        const QString text = pathOf(QStringLiteral("texte.txt"));
        QVERIFY(runWithFile(form->bbtnSaveText, text));
        QCOMPARE(QFileInfo(text).size(), 0);
        // The result box before any conversion; its button is on the page not yet reachable.
        const QString result = pathOf(QStringLiteral("resultat.txt"));
        auto shown = whenModalShown<QFileDialog>(
            [result](QFileDialog* dialog) { typeFileAndConfirm(dialog, result); });
        form->bbtnSaveResultClick();
        QVERIFY(*shown);
        // QFileInfo also gives the size 0 for a missing file, so the existence is checked
        // separately from the size.
        QVERIFY(QFileInfo::exists(result));
        QCOMPARE(QFileInfo(result).size(), 0);
        QVERIFY(warnings.isEmpty());
    }

    void saveResultWritesEveryLineWithCrLf() {
        convert(QStringLiteral("Art"));
        const QString path = pathOf(QStringLiteral("art.txt"));
        QVERIFY(runWithFile(form->bbtnSaveResult, path));
        const QByteArray saved = readBytes(path);
        // 25 lines of 80 characters, each followed by CR LF, make 25 × 82 = 2050 bytes.
        QCOMPARE(saved.size(), 2050);
        QCOMPARE(saved, form->mOutput->textBytes());
        const QList<QByteArray> lines = saved.split('\n');
        QCOMPARE(lines.size(), 26);  // 25 lines, each ending in CR LF
        for (int row = 0; row < 25; ++row) {
            // The split takes the LF away, which leaves 80 characters and the CR: 81 bytes.
            QCOMPARE(lines[row].size(), 81);
            QVERIFY(lines[row].endsWith('\r'));
        }
        QVERIFY(lines.last().isEmpty());
    }

    void saveReplacesAnExistingFileWithoutAQuestion() {
        const QString path = pathOf(QStringLiteral("ancien.txt"));
        // The old file is far longer than the 7 bytes that replace it, so a save that wrote over
        // its start without shortening it would leave a tail of "x" and fail the comparison.
        QVERIFY(writeBytes(path, QByteArray(10000, 'x')));
        typeText(QStringLiteral("nouveau"));
        QVERIFY(runWithFile(form->bbtnSaveText, path));
        QCOMPARE(readBytes(path), QByteArrayLiteral("nouveau"));
        QVERIFY(warnings.isEmpty());  // no overwrite question either: it would be a box too
    }

    void failedSaveKeepsTheOldFileAndBothBoxes() {
        convert(QStringLiteral("Art"));
        const QByteArray art = form->mOutput->textBytes();
        const QString path = pathOf(QStringLiteral("protege.txt"));
        QVERIFY(writeBytes(path, QByteArrayLiteral("le fichier d'avant")));
        scrivolt::testing::UnwritableGuard guard(path);
        // Without a file that really resists writing, the save would succeed and the test would
        // say nothing, so it is skipped.
        if (!guard.active()) {
            QSKIP("this file system cannot make a file immutable (chattr +i)");
        }
        QVERIFY(runWithFile(form->bbtnSaveResult, path));
        QCOMPARE(warnings, QStringList{kSaveFailed});
        QCOMPARE(readBytes(path), QByteArrayLiteral("le fichier d'avant"));
        // Hidden files are listed too, so a temporary file left behind by the failed save would
        // show up here.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("protege.txt")});
        QCOMPARE(form->mOutput->textBytes(), art);
        QCOMPARE(form->mText2Convert->textBytes(), QByteArrayLiteral("Art"));
    }

    void saveToAFullDeviceWarns() {
        if (!QFile::exists(QStringLiteral("/dev/full"))) {
            QSKIP("no /dev/full on this system");
        }
        // A name with an extension: the dialog would add ".txt" to "/dev/full" itself.
        const QString path = pathOf(QStringLiteral("plein.txt"));
        // The link gives the device a name with an extension in the test's folder. Writing through
        // it reaches /dev/full, which answers each write with the error of a full disk.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
        typeText(QStringLiteral("texte"));
        QVERIFY(runWithFile(form->bbtnSaveText, path));
        QCOMPARE(warnings, QStringList{kSaveFailed});
        QCOMPARE(form->mText2Convert->textBytes(), QByteArrayLiteral("texte"));
    }

    void saveOnAFullDiskWarnsAndKeepsTheOldFile() {
        const QString disk = pathOf(QStringLiteral("disque"));
        scrivolt::testing::TinyFileSystem fileSystem(disk);
        if (!fileSystem.mounted()) {
            QSKIP("cannot mount a small tmpfs here (needs the right to mount)");
        }
        const QString path = disk + QStringLiteral("/ancien.txt");
        // The old file goes in before the disk is filled, as there would be no room for it
        // afterwards.
        QVERIFY(writeBytes(path, QByteArray(20000, 'a')));
        QVERIFY(fileSystem.fill());
        // Listed after the filling, so that whatever fill() adds is part of the expected state. An
        // equal list after the save means that no half-written file was left on the disk.
        const QStringList before = QDir(disk).entryList(QDir::Files | QDir::Hidden);
        convert(QStringLiteral("Art"));  // 25 lines of 82 bytes: they sit in a buffer
        QVERIFY(runWithFile(form->bbtnSaveResult, path));
        QCOMPARE(warnings, QStringList{kSaveFailed});
        QCOMPARE(readBytes(path), QByteArray(20000, 'a'));
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), before);
    }

    void saveDialogOffersTheLastSavedName() {
        convert(QStringLiteral("Art"));
        // convert() ends on the result page, so the text page is brought back before its Save
        // button is clicked.
        showPage(form->tsText);
        const QString path = pathOf(QStringLiteral("commun.txt"));
        QVERIFY(runWithFile(form->bbtnSaveText, path));
        showPage(form->tsOutput);
        QStringList offered;
        auto shown = whenModalShown<QFileDialog>([&offered](QFileDialog* dialog) {
            offered = dialog->selectedFiles();
            // QFileDialog::accept is protected, while QDialog::accept is public. The call through
            // the base class is allowed and, being virtual, still runs the file dialog's own
            // version. Nothing is typed, so what gets confirmed is the name the dialog offered.
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(form->bbtnSaveResult, Qt::LeftButton);
        QVERIFY(*shown);
        QCOMPARE(offered, QStringList{path});
        // The text was saved under this name first, so finding the art there proves that the
        // offered name was used as it stood.
        QCOMPARE(readBytes(path), form->mOutput->textBytes());  // the result replaced the text
    }

    // The result is saved in the type chosen in the dialog, a bare name taking its extension,
    // through the engine's exporters; the text box's save offers text only.
    void saveResultInEachFormat_data() {
        // "type" is the entry picked in the dialog, "written" the name the file must end up with,
        // and "format" the number of the ArtFormat, which the test turns back into the
        // enumeration.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("format");
        QTest::newRow("text") << "Fichier texte (*.txt)"
                              << "art.txt" << static_cast<int>(scrivolt::ArtFormat::Text);
        QTest::newRow("html") << "Page HTML (*.html)"
                              << "art.html" << static_cast<int>(scrivolt::ArtFormat::Html);
        QTest::newRow("svg") << "Image SVG (*.svg)"
                             << "art.svg" << static_cast<int>(scrivolt::ArtFormat::Svg);
        QTest::newRow("png") << "Image PNG (*.png)"
                             << "art.png" << static_cast<int>(scrivolt::ArtFormat::Png);
    }

    void saveResultInEachFormat() {
        QFETCH(QString, type);
        QFETCH(QString, written);
        QFETCH(int, format);
        convert(QStringLiteral("Art"));
        showPage(form->tsOutput);
        QStringList offered;
        auto shown = whenModalShown<QFileDialog>([&](QFileDialog* dialog) {
            offered = dialog->nameFilters();
            // As the user picks a type in the list.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            // The type is picked by hand, as in pickType, since a plain change of index doesn't
            // count as the user's choice.
            const int index = types->findText(type);
            types->setCurrentIndex(index);
            emit types->activated(index);
            emit types->textActivated(type);
            // The name is typed without an extension. For the html row, "art" must therefore
            // become "art.html" through the type picked just before; the order of the two steps
            // matters.
            typeFileAndConfirm(dialog, pathOf(QStringLiteral("art")));
        });
        QTest::mouseClick(form->bbtnSaveResult, Qt::LeftButton);
        QVERIFY(*shown);
        // The whole list is compared, so the entries' order is fixed as well as their wording.
        QCOMPARE(offered,
                 (QStringList{
                     QStringLiteral("Fichier texte (*.txt)"), QStringLiteral("Page HTML (*.html)"),
                     QStringLiteral("Image SVG (*.svg)"), QStringLiteral("Image PNG (*.png)"),
                     QStringLiteral("Tous les fichiers (*.*)")}));
        QVERIFY(warnings.isEmpty());
        // The bytes must equal what the engine's exporter makes from the lines in the result box,
        // so the window adds nothing of its own to the file.
        QCOMPARE(readBytes(pathOf(written)), resultIn(static_cast<scrivolt::ArtFormat>(format)));

        // The text box's save offers the text type alone, and keeps the result's last name.
        showPage(form->tsText);
        auto textShown = whenModalShown<QFileDialog>([&](QFileDialog* dialog) {
            offered = dialog->nameFilters();
            // Rejected, because only the list of types matters here; no text file is written
            // beside the saved result.
            dialog->reject();
        });
        QTest::mouseClick(form->bbtnSaveText, Qt::LeftButton);
        QVERIFY(*textShown);
        QCOMPARE(offered, (QStringList{QStringLiteral("Fichier texte (*.txt)"),
                                       QStringLiteral("Tous les fichiers (*.*)")}));
    }

    // A name typed with a known extension, in any case, decides the result's format whatever
    // type was shown, as the command line's output name does; the type shown follows it as it
    // is typed, and the name stays as typed.
    void typedExtensionDecidesTheResultsFormat_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("format");
        // The rows pair a type with a name that contradicts it, in small, capital and mixed
        // letters. In the "htm_over_png" row, "page.HTM" has to give an HTML page although the PNG
        // type was picked.
        QTest::newRow("png_over_text") << "Fichier texte (*.txt)"
                                       << "typed.png" << int(scrivolt::ArtFormat::Png);
        QTest::newRow("htm_over_png") << "Image PNG (*.png)"
                                      << "page.HTM" << int(scrivolt::ArtFormat::Html);
        QTest::newRow("svg_over_all_files") << "Tous les fichiers (*.*)"
                                            << "dessin.Svg" << int(scrivolt::ArtFormat::Svg);
        QTest::newRow("txt_over_html") << "Page HTML (*.html)"
                                       << "notes.txt" << int(scrivolt::ArtFormat::Text);
    }

    void typedExtensionDecidesTheResultsFormat() {
        QFETCH(QString, type);
        QFETCH(QString, typed);
        QFETCH(int, format);
        convert(QStringLiteral("Art"));
        showPage(form->tsOutput);
        QString typeShown;
        auto shown = whenModalShown<QFileDialog>([&](QFileDialog* dialog) {
            // The type is picked before the typing. The other way round, the choice in the list
            // could change the name, and the test would no longer show the typed extension
            // winning.
            pickType(dialog, type);
            if (!takeTheKeyboard(dialog)) {
                dialog->reject();  // the checks below fail
                return;
            }
            // The name goes in as key presses sent to the dialog's window, so that the dialog can
            // follow it letter by letter. Setting it in one call wouldn't test the type changing
            // while the user types.
            typeIntoWindow(dialog->windowHandle(), pathOf(typed));
            // Read before Enter, while the dialog is still open: it shows that the type followed
            // the typing and not the confirmation.
            typeShown = dialog->selectedNameFilter();
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            if (dialog->isVisible()) {
                dialog->reject();  // rather than wait for ever
            }
        });
        QTest::mouseClick(form->bbtnSaveResult, Qt::LeftButton);
        QVERIFY(*shown);
        QVERIFY(warnings.isEmpty());
        const auto written = static_cast<scrivolt::ArtFormat>(format);
        // One file, under exactly the typed name. This excludes an added extension, such as
        // "page.HTM.png", as well as a change of case to "page.htm".
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{typed});
        QCOMPARE(readBytes(pathOf(typed)), resultIn(written));
        // The list is indexed by the number of the format, so its order has to follow that of
        // ArtFormat: text, HTML, SVG, PNG. A number outside the list gives an empty string, and
        // the comparison fails.
        const QStringList typeOfFormat{
            QStringLiteral("Fichier texte (*.txt)"), QStringLiteral("Page HTML (*.html)"),
            QStringLiteral("Image SVG (*.svg)"), QStringLiteral("Image PNG (*.png)")};
        QCOMPARE(typeShown, typeOfFormat.value(format));
    }

    // The save dialog both boxes share offers the last name with the extension of the type it
    // shows: after the result was saved as a picture, one Enter in the text box's save writes
    // a text beside it, never over it.
    void sharedNameTakesTheExtensionOfTheTypeShown() {
        convert(QStringLiteral("Art"));
        const QString picture = pathOf(QStringLiteral("m1.png"));
        QVERIFY(runWithFile(form->bbtnSaveResult, picture, QStringLiteral("Image PNG (*.png)")));
        // The picture's bytes are kept from here so that the later save can be shown not to have
        // touched them.
        const QByteArray png = readBytes(picture);
        QCOMPARE(png, resultIn(scrivolt::ArtFormat::Png));
        showPage(form->tsText);
        QStringList offered;
        QString typeShown;
        auto shown = whenModalShown<QFileDialog>([&](QFileDialog* dialog) {
            // The name and the type are read before any key is pressed, so they are the dialog's
            // own proposal. From "m1.png" it has to make "m1.txt", and the single Enter confirms
            // that.
            offered = dialog->selectedFiles();
            typeShown = dialog->selectedNameFilter();
            if (!takeTheKeyboard(dialog)) {
                dialog->reject();  // the checks below fail
                return;
            }
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            if (dialog->isVisible()) {
                dialog->reject();  // rather than wait for ever
            }
        });
        QTest::mouseClick(form->bbtnSaveText, Qt::LeftButton);
        QVERIFY(*shown);
        QCOMPARE(offered, QStringList{pathOf(QStringLiteral("m1.txt"))});
        QCOMPARE(typeShown, QStringLiteral("Fichier texte (*.txt)"));
        QCOMPARE(readBytes(picture), png);
        QCOMPARE(readBytes(pathOf(QStringLiteral("m1.txt"))), QByteArrayLiteral("Art"));
        QVERIFY(warnings.isEmpty());
    }

    // ---- Drag and drop ----

    // A drag entering the control then dropped on it, as the desktop sends them; whether the
    // drop was taken. A text box takes its drags on its viewport.
    static bool dropOn(QWidget* target, const QMimeData& data) {
        // A refused enter event ends the drag, and the drop is then not sent, as on a real
        // desktop. sendEvent handles each event before it returns, so the data needs to live only
        // as long as this call.
        const QPointF at = QRectF(target->rect()).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

    // The caller owns the data. In dropOn(target, *filesData(...)) it is a temporary that lives
    // until the end of the whole expression, which covers both events of the drop.
    static std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.append(QUrl::fromLocalFile(path));
        }
        data->setUrls(urls);
        return data;
    }

    void droppedPictureLoadsAsChosen() {
        showPage(form->tsImage);
        const QString png = pathOf(QStringLiteral("image.png"));
        QVERIFY(QImage(fixture("mask_24bit.bmp")).save(png, "PNG"));
        QVERIFY(dropOn(form->imgInput, *filesData({png})));
        QVERIFY(warnings.isEmpty());
        // The expected picture goes through the engine's own loading and reduction to one bit, so
        // a dropped file has to give the same mask as those functions do.
        QCOMPARE(form->imgInput->picture(),
                 scrivolt::reduceToOneBit(scrivolt::loadAnyPictureFile(png)));
        QVERIFY(form->bbtnConvertText->isEnabled());
        // A picture that is not whole: the warning, and the mask stays.
        const QImage before = form->imgInput->picture();
        const QString cut = pathOf(QStringLiteral("cut.png"));
        {
            QFile source(png);
            QVERIFY(source.open(QIODevice::ReadOnly));
            QFile target(cut);
            QVERIFY(target.open(QIODevice::WriteOnly));
            // A PNG ends with a chunk of 12 bytes that marks its end. Removing 20 takes that chunk
            // and 8 bytes of the one before, while the start of the file still looks like a good
            // picture.
            target.write(source.readAll().chopped(20));
        }
        // The drop itself is taken, since one file was dropped; the failure shows in the warning,
        // when the file is read.
        QVERIFY(dropOn(form->imgInput, *filesData({cut})));
        QCOMPARE(warnings, QStringList{kLoadFailed});
        QCOMPARE(form->imgInput->picture(), before);
        // Two files, a folder or a picture's data alone are refused.
        QVERIFY(!dropOn(form->imgInput, *filesData({png, png})));
        QVERIFY(!dropOn(form->imgInput, *filesData({folder->path()})));
        QMimeData pictureData;
        pictureData.setImageData(before);
        QVERIFY(!dropOn(form->imgInput, pictureData));
        // The list still holds the one warning from the cut picture: a refused drop is silent.
        QCOMPARE(warnings, QStringList{kLoadFailed});
    }

    void droppedTextFileLoadsAsChosenAndTextIsTyped() {
        showPage(form->tsText);
        const QString file = pathOf(QStringLiteral("texte.txt"));
        QVERIFY(writeBytes(file, QByteArrayLiteral("Bonjour\r\n\xE9t\xE9")));
        // The events go to the viewport, the inner widget that receives a text box's drags, and
        // not to the box around it.
        QWidget* box = form->mText2Convert->viewport();
        QVERIFY(dropOn(box, *filesData({file})));
        QVERIFY(warnings.isEmpty());
        QCOMPARE(form->mText2Convert->textBytes(), QByteArrayLiteral("Bonjour\r\n\xE9t\xE9"));
        // A file that cannot be read keeps the text, with the warning.
        QVERIFY(dropOn(box, *filesData({pathOf(QStringLiteral("absent.txt"))})));
        QCOMPARE(warnings, QStringList{kLoadFailed});
        QCOMPARE(form->mText2Convert->textBytes(), QByteArrayLiteral("Bonjour\r\n\xE9t\xE9"));
        // Dropped text is inserted where it is dropped, as typed text would be.
        QMimeData text;
        text.setText(QStringLiteral("++"));
        QVERIFY(dropOn(box, text));
        // Only the presence of the text is checked, because its place depends on which character
        // lies under the middle of the box.
        QVERIFY(form->mText2Convert->text().contains(QStringLiteral("++")));
        // The result box takes nothing.
        showPage(form->tsOutput);
        QVERIFY(!dropOn(form->mOutput->viewport(), *filesData({file})));
    }

    // End to end: a PNG dropped on the mask and converted gives the command line's art of it,
    // and the result saved in each type equals the command line's file of the same settings.
    void droppedMaskArtAndSavedFilesEqualTheCommandLines() {
        showPage(form->tsImage);
        const QString png = pathOf(QStringLiteral("motif.png"));
        QVERIFY(QImage(fixture("mask_24bit.bmp")).save(png, "PNG"));
        QVERIFY(dropOn(form->imgInput, *filesData({png})));
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QVERIFY(form->pcMain->activePage() == form->tsOutput);
        // Runs the command line program on the same picture with the extra options and returns
        // what it prints. QT_QPA_PLATFORM is taken out of its environment, so the platform chosen
        // for this test isn't passed on. If the program doesn't finish within 60 seconds, its
        // output is incomplete and the comparison fails.
        const auto cli = [&](const QStringList& more) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(SCRIVOLT_CLI),
                          QStringList{QStringLiteral("--mask"), png} + more);
            process.waitForFinished(60000);
            return process.readAllStandardOutput();
        };
        // The box gives code page bytes with CR LF breaks, so the program is asked for the same
        // with --ansi and --crlf before the two are compared.
        QCOMPARE(form->mOutput->textBytes(),
                 cli({QStringLiteral("--crlf"), QStringLiteral("--ansi")}));
        const std::pair<const char*, const char*> types[] = {{"Page HTML (*.html)", "html"},
                                                             {"Image SVG (*.svg)", "svg"},
                                                             {"Image PNG (*.png)", "png"}};
        // The art is converted once and saved three times, so the files show the same characters
        // in three formats.
        for (const auto& [type, format] : types) {
            const QString saved = pathOf(QStringLiteral("resultat.") + QLatin1String(format));
            QVERIFY(runWithFile(form->bbtnSaveResult, saved, QString::fromLatin1(type)));
            QCOMPARE(readBytes(saved), cli({QStringLiteral("--format"), QLatin1String(format)}));
        }
        QVERIFY(warnings.isEmpty());
    }

    // ---- The mask picture ----

    void loadMask_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("one_bit") << fixture("mask_1bit.bmp") << QSize(16, 8);
        QTest::newRow("24_bit") << fixture("mask_24bit.bmp") << QSize(12, 6);
        QTest::newRow("capital_extension") << fixture("MASK_CAPITALS.BMP") << QSize(12, 6);
        // "png" and "jpeg named bmp" aren't paths but marks, which loadMask replaces with files it
        // makes itself. They can't be made here: Qt Test calls the data function before init, so
        // the row's window isn't open yet.
        QTest::newRow("png") << QStringLiteral("png") << QSize(12, 6);
        QTest::newRow("jpeg_named_bmp") << QStringLiteral("jpeg named bmp") << QSize(12, 6);
    }

    void loadMask() {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        // Other kinds than bitmaps, by their content whatever their name.
        if (file == QLatin1String("png") || file == QLatin1String("jpeg named bmp")) {
            const bool png = file == QLatin1String("png");
            file = pathOf(png ? QStringLiteral("image.png") : QStringLiteral("photo.bmp"));
            // The JPEG is stored under a .bmp name, so a loader that trusted the extension would
            // refuse it.
            QVERIFY(QImage(fixture("mask_24bit.bmp")).save(file, png ? "PNG" : "JPEG", 100));
        }
        showPage(form->tsImage);
        // Without a picture there is nothing to convert. This start state is what gives the check
        // after the load its meaning.
        QVERIFY(!form->bbtnConvertText->isEnabled());
        QVERIFY(loadMask(file));
        QVERIFY(warnings.isEmpty());
        const QImage& shown = form->imgInput->picture();
        QVERIFY(scrivolt::isOneBit(shown));
        QCOMPARE(shown.size(), size);
        // The expected mask is made from the same file and not from the source bitmap, so the
        // small losses of JPEG can't make the row fail.
        QCOMPARE(shown, scrivolt::reduceToOneBit(scrivolt::loadAnyPictureFile(file)));
        QVERIFY(form->bbtnConvertText->isEnabled());
        QVERIFY(form->tsOutput->isEnabled());
    }

    void oneBitMaskKeepsItsColours() {
        showPage(form->tsImage);
        QVERIFY(loadMask(fixture("mask_1bit.bmp")));
        const QImage& shown = form->imgInput->picture();
        // The picture is 16 × 8, so (0, 7) is the bottom left pixel and (15, 0) the top right one.
        // The two colours are a dark blue and an off-white: a reduction that turned each one-bit
        // picture into pure black and white would fail here.
        QCOMPARE(shown.pixel(0, 7), qRgb(0x00, 0x00, 0x80));
        QCOMPARE(shown.pixel(15, 0), qRgb(0xFF, 0xFF, 0xF0));
        QCOMPARE(shown.pixel(3, 3), qRgb(0xFF, 0xFF, 0xF0));  // the diagonal
    }

    void refusedMaskKeepsThePreviousOne_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        QTest::newRow("png_cut_short") << QStringLiteral("cut png") << kAllFiles;
        QTest::newRow("text_named_bmp") << fixture("bad_text_named_bmp.bmp") << QString();
        QTest::newRow("header_cut_short") << fixture("bad_header_cut_short.bmp") << QString();
    }

    void refusedMaskKeepsThePreviousOne() {
        QFETCH(QString, file);
        QFETCH(QString, type);
        if (file == QLatin1String("cut png")) {
            // A picture that is not whole, whatever its kind.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(QImage(fixture("mask_24bit.bmp")).save(&buffer, "PNG"));
            file = pathOf(QStringLiteral("image.png"));
            QFile cut(file);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            // Half of the bytes keeps the PNG signature but loses the end, so the kind is
            // recognised and the picture still has to be refused.
            cut.write(bytes.left(bytes.size() / 2));
        }
        showPage(form->tsImage);
        QVERIFY(loadMask(fixture("mask_1bit.bmp")));
        // A copy, not a reference: it keeps the earlier pixels even if the control's picture is
        // replaced, so the comparison after the refused load means something.
        const QImage before = form->imgInput->picture();
        // Disable Convert by other means to see that the refused load does not check again.
        form->bbtnConvertText->setEnabled(false);
        QVERIFY(loadMask(file, type));
        QCOMPARE(warnings, QStringList{kLoadFailed});
        QCOMPARE(form->imgInput->picture(), before);
        QVERIFY(!form->bbtnConvertText->isEnabled());
    }

    void cancelledMaskDialogChangesNothing() {
        showPage(form->tsImage);
        auto shown = whenModalShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QTest::mouseClick(form->imgInput, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(*shown);
        QVERIFY(form->imgInput->picture().isNull());
        QVERIFY(!form->bbtnConvertText->isEnabled());
        QVERIFY(warnings.isEmpty());
    }

    void clickBesideASmallPictureOpensTheDialog() {
        showPage(form->tsImage);
        QVERIFY(loadMask(fixture("mask_1bit.bmp")));
        // Far from the 16 x 8 picture centred in the area.
        const QPoint corner(form->imgInput->width() - 3, form->imgInput->height() - 3);
        auto shown = whenModalShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QTest::mouseClick(form->imgInput, Qt::LeftButton, {}, corner);
        QVERIFY(*shown);
    }

    // ---- Font ----

    void fontDialogStartsFromTheBoxAndGivesItsChoice() {
        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPixelSize(20);
        chosen.setBold(true);
        chosen.setUnderline(true);
        chosen.setStrikeOut(true);
        // Some colour other than the window text's, as if the box had been given one.
        QPalette odd = form->mText2Convert->palette();
        // White makes the last check of this test count: after the dialog is accepted, the text
        // colour has to be that of the window text again, so the odd colour mustn't survive.
        odd.setColor(QPalette::Text, Qt::white);
        form->mText2Convert->setPalette(odd);
        const QFont start = form->mText2Convert->font();
        QFont offered;
        auto shown = whenModalShown<QFontDialog>([&](QFontDialog* dialog) {
            // Read before the choice is set, since setCurrentFont replaces the font the dialog
            // opened with.
            offered = dialog->currentFont();
            dialog->setCurrentFont(chosen);
            dialog->accept();
        });
        QTest::mouseClick(form->bbtnFont, Qt::LeftButton);
        QVERIFY(*shown);
        // The face the box shows, which the dialog lists.
        QCOMPARE(offered.family(), QFontInfo(start).family());
        QCOMPARE(QFontInfo(offered).pixelSize(), QFontInfo(start).pixelSize());
        const QFont now = form->mText2Convert->font();
        QCOMPARE(now.family(), QStringLiteral("DejaVu Serif"));
        QVERIFY(now.bold());
        QVERIFY(now.underline());
        QVERIFY(now.strikeOut());
        // The effects are checked twice: on the box's QFont above, and here on the TextFont that
        // the conversion draws with.
        const scrivolt::TextFont drawn = form->mText2Convert->textFont();
        QVERIFY(drawn.bold && drawn.underline && drawn.strikeout);
        QCOMPARE(form->mText2Convert->palette().color(QPalette::Text),
                 form->mText2Convert->palette().color(QPalette::WindowText));
    }

    void cancelledFontDialogLeavesTheFont() {
        const QFont start = form->mText2Convert->font();
        auto changed = whenModalShown<QFontDialog>([](QFontDialog* dialog) {
            // The font is changed before the rejection, so the test shows a choice being thrown
            // away and not merely a dialog closed untouched.
            QFont other(QStringLiteral("DejaVu Serif"));
            other.setItalic(true);
            dialog->setCurrentFont(other);
            dialog->reject();
        });
        QTest::mouseClick(form->bbtnFont, Qt::LeftButton);
        QVERIFY(*changed);
        QCOMPARE(form->mText2Convert->font(), start);
        // The next time the dialog again starts from the box's font.
        QFont offered;
        // A second opening shows that the rejected italic font isn't remembered by the dialog,
        // which has to take its start from the box again.
        auto again = whenModalShown<QFontDialog>([&offered](QFontDialog* dialog) {
            offered = dialog->currentFont();
            dialog->reject();
        });
        QTest::mouseClick(form->bbtnFont, Qt::LeftButton);
        QVERIFY(*again);
        QCOMPARE(offered.family(), QFontInfo(start).family());
        QVERIFY2(!offered.italic(), qPrintable(offered.toString()));
    }

    // The effects offer a colour, starting from the box's; the colour chosen never reaches the
    // box, nor the conversion, which draws in the window-text colour.
    void fontDialogColourNeverReachesTheBox() {
        const QColor boxColour = form->mText2Convert->palette().color(QPalette::Text);
        bool reached = false;  // Alt+C gave the keyboard to a list of colours
        QColor offered;
        QString chosen;
        auto shown = whenModalShown<QFontDialog>([&](QFontDialog* dialog) {
            if (!takeTheKeyboard(dialog)) {
                dialog->reject();  // the checks below fail
                return;
            }
            // The colours are reached as a keyboard user would reach them, by the shortcut. If the
            // focus lands on something other than a list, the cast gives null, "reached" stays
            // false and the test fails further on.
            QTest::keyClick(dialog->windowHandle(), Qt::Key_C, Qt::AltModifier);
            if (auto* colours = qobject_cast<QComboBox*>(dialog->focusWidget())) {
                reached = true;
                // The colour offered is read before End moves the list to its last entry, which
                // would replace it.
                offered = colours->currentData().value<QColor>();
                QTest::keyClick(dialog->windowHandle(), Qt::Key_End);  // the last colour
                chosen = colours->currentText();
            }
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            if (dialog->isVisible()) {
                dialog->reject();  // rather than wait for ever
            }
        });
        QTest::mouseClick(form->bbtnFont, Qt::LeftButton);
        QVERIFY(*shown);
        QVERIFY(reached);
        QCOMPARE(offered, boxColour);
        QCOMPARE(chosen, QStringLiteral("Blanc"));
        // A colour really was chosen and confirmed by now, so equality with the window-text colour
        // shows that the choice was dropped.
        QCOMPARE(form->mText2Convert->palette().color(QPalette::Text),
                 form->mText2Convert->palette().color(QPalette::WindowText));
    }

    // ---- Alignment ----

    void alignmentKeepsTextCaretAndSelection_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("alignment");
        QTest::newRow("centre") << "sbTextCenter" << int(scrivolt::TextAlignment::Center);
        QTest::newRow("right") << "sbTextRight" << int(scrivolt::TextAlignment::Right);
        // This row clicks the button that is already down at the start, so even its first click
        // must change nothing.
        QTest::newRow("left_already_down") << "sbTextLeft" << int(scrivolt::TextAlignment::Left);
    }

    void alignmentKeepsTextCaretAndSelection() {
        QFETCH(QString, button);
        QFETCH(int, alignment);
        typeText(QStringLiteral("une ligne"));
        QTextCursor cursor = form->mText2Convert->textCursor();
        // The anchor at 2 and the caret at 6 select the four characters "e li". Both ends are
        // checked later, so a selection that came back reversed would be noticed.
        cursor.setPosition(2);
        cursor.setPosition(6, QTextCursor::KeepAnchor);
        form->mText2Convert->setTextCursor(cursor);
        const QFont font = form->mText2Convert->font();
        // textChanged can also be emitted for a change of formatting, so a count of 0 is a
        // stronger check than comparing the text alone.
        QSignalSpy changes(form->mText2Convert, &QPlainTextEdit::textChanged);
        auto* pressed = form->findChild<QToolButton*>(button);
        QTest::mouseClick(pressed, Qt::LeftButton);
        QTest::mouseClick(pressed, Qt::LeftButton);  // the button that is down does nothing
        QCOMPARE(int(form->mText2Convert->alignment()), alignment);
        QVERIFY(pressed->isChecked());
        QCOMPARE(form->mText2Convert->textBytes(), QByteArrayLiteral("une ligne"));
        QCOMPARE(form->mText2Convert->font(), font);
        QCOMPARE(form->mText2Convert->textCursor().anchor(), 2);
        QCOMPARE(form->mText2Convert->textCursor().position(), 6);
        QCOMPARE(changes.count(), 0);
    }

    void alignmentChangesTheConvertedLines() {
        form->rbContinue->setChecked(true);  // in order: the same characters each time
        // The lines have to differ in width, eight letters against one. The alignment shifts the
        // short line against the long one; with equal lines, left and right would draw the same.
        typeText(QStringLiteral("IIIIIIII"));
        QTest::keyClick(form->mText2Convert, Qt::Key_Return);
        typeText(QStringLiteral("I"));
        QTest::mouseClick(form->sbTextRight, Qt::LeftButton);
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        const QByteArray right = form->mOutput->textBytes();

        // The expected art comes straight from the engine, with default settings apart from the
        // pick mode that matches the button checked above, and with a new generator. The callback
        // receives each line without a break, so CR LF is added to match the box.
        scrivolt::ConversionSettings settings;
        settings.pickMode = scrivolt::PickMode::InOrder;
        QByteArray expected;
        scrivolt::PickGenerator generator;
        scrivolt::TextToArt({QByteArrayLiteral("IIIIIIII"), QByteArrayLiteral("I")},
                            form->mText2Convert->textFont(), scrivolt::TextAlignment::Right,
                            settings, generator,
                            [&expected](const QByteArray& line) { expected += line + "\r\n"; });
        QCOMPARE(right, expected);

        QTest::mouseClick(form->bbtnRetry, Qt::LeftButton);
        QTest::mouseClick(form->sbTextLeft, Qt::LeftButton);
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        // The characters are picked in order both times, so the difference can come only from the
        // alignment and not from the picks.
        QVERIFY(form->mOutput->textBytes() != right);
    }

    // A right-aligned word at 150 points, which the box wraps at the window's first size: the
    // command line draws the box's lines with --box-width at the box's width, and the word on
    // one line without it.
    void boxWidthGivesTheWindowsArtOfWrappedLines() {
        const int boxWidth = form->mText2Convert->width();
        // The width is fixed here because the wrapping depends on it: another first size of the
        // window could leave the word on one line, and the test would lose its subject.
        QCOMPARE(boxWidth, 570);
        form->mText2Convert->setFont(QFont(QStringLiteral("Tahoma"), 150));
        QTest::mouseClick(form->sbTextRight, Qt::LeftButton);
        typeText(QStringLiteral("Scrivolt"));
        // One word without a space shown as two lines: the box breaks inside the word where its
        // width runs out.
        QCOMPARE(form->mText2Convert->presentedLines().size(), std::size_t{2});
        QTest::mouseClick(form->bbtnConvertText, Qt::LeftButton);
        QVERIFY(form->pcMain->activePage() == form->tsOutput);
        const QByteArray art = form->mOutput->textBytes();

        const auto cli = [](const QStringList& arguments) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(SCRIVOLT_CLI), arguments);
            process.waitForFinished(60000);
            return process.readAllStandardOutput();
        };
        // Both runs share these options and differ in --box-width alone. The size is taken in
        // pixels from the font the box draws with, not as the 150 points set above.
        const QStringList options{
            QStringLiteral("--align"), QStringLiteral("right"),
            QStringLiteral("--font"),  QStringLiteral("Tahoma"),
            QStringLiteral("--size"),  QString::number(form->mText2Convert->textFont().pixelSize),
            QStringLiteral("--crlf"),  QStringLiteral("--ansi")};
        QCOMPARE(cli(options + QStringList{QStringLiteral("--box-width"), QString::number(boxWidth),
                                           QStringLiteral("Scrivolt")}),
                 art);
        const QByteArray unwrapped = cli(options + QStringList{QStringLiteral("Scrivolt")});
        // A run that failed would print nothing, which also differs from the art, so the empty
        // output is excluded first.
        QVERIFY(!unwrapped.isEmpty());
        QVERIFY(unwrapped != art);
    }

    // ---- Clipboard ----

    void copyPutsTheSavedCharactersAloneOnTheClipboard() {
        // An image is put on the clipboard beforehand, so the checks below show that the copy
        // replaces the old content and doesn't leave the image beside the text.
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(picture);
        convert(QStringLiteral("Écrit"));
        QTest::mouseClick(form->bbtnResultCopy, Qt::LeftButton);
        const QMimeData* held = QGuiApplication::clipboard()->mimeData();
        QVERIFY(held != nullptr);
        QVERIFY(!held->hasImage());
        QCOMPARE(held->formats(), QStringList{QStringLiteral("text/plain")});
        const QString copied = held->text();
        // The same 2050 as in the saved file: 25 lines of 80 characters with CR LF, one character
        // for each byte.
        QCOMPARE(copied.size(), 2050);

        const QString path = pathOf(QStringLiteral("art.txt"));
        QVERIFY(runWithFile(form->bbtnSaveResult, path));
        // Compared in both directions: encoding the copied text gives the file's bytes, and
        // decoding those gives the text, so no character is lost either way.
        QCOMPARE(scrivolt::encodeCodePage(copied), readBytes(path));
        QCOMPARE(copied, scrivolt::decodeCodePage(readBytes(path)));
    }

    // A clipboard that another program holds still, or that comes back without the text or
    // with part of it, is reported as not opened.
    void copyThatDoesNotHoldIsReported_data() {
        QTest::addColumn<ClipboardHolds>("holds");
        QTest::newRow("another program's text") << ClipboardHolds::OtherText;
        QTest::newRow("no text") << ClipboardHolds::NoText;
        QTest::newRow("text cut short") << ClipboardHolds::TextCutShort;
    }

    void copyThatDoesNotHoldIsReported() {
        QFETCH(ClipboardHolds, holds);
        convert(QStringLiteral("Écrit"));
        QString offered;
        // Takes the place of the window's real copy. The value returned stands for what the
        // clipboard holds afterwards, and nullopt for a clipboard without text; the window has to
        // compare it with what it offered. The offered text is kept, to show that the whole art
        // was handed over.
        form->desktop.copyText = [&](const QString& text) -> std::optional<QString> {
            offered = text;
            switch (holds) {
                case ClipboardHolds::OtherText:
                    return QStringLiteral("autre chose");
                case ClipboardHolds::NoText:
                    return std::nullopt;
                case ClipboardHolds::TextCutShort:
                    // One character short, 2049 of 2050, so a check that only asked whether some
                    // text had arrived would not be enough.
                    return text.chopped(1);
            }
            return text;
        };
        QTest::mouseClick(form->bbtnResultCopy, Qt::LeftButton);
        QCOMPARE(offered.size(), 2050);
        QCOMPARE(reports, QStringList{QStringLiteral("Impossible d'ouvrir le Presse-papiers")});
        reports.clear();
    }

    // On a real X display (window_clipboard_takeover_e2e runs this case under Xvfb): a program
    // that claimed the clipboard after the last event the window handled keeps it, since the
    // window's own claim carries that event's older time; the copy that did not take is
    // reported, and the clipboard still gives that program's text.
    void copyTakenOverByAnotherProgramIsReported() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QSKIP("needs a real X display: window_clipboard_takeover_e2e runs it under Xvfb");
        }
        const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (xclip.isEmpty()) {
            QSKIP("xclip is missing");
        }
        convert(QStringLiteral("Écrit"));
        QProcess holder;
        // With -quiet, xclip stays in the foreground, so this process itself owns the clipboard
        // and can be ended at the close of the test. It takes its text from standard input and
        // claims the clipboard once that input is closed, hence the closeWriteChannel below.
        holder.start(xclip, {QStringLiteral("-quiet"), QStringLiteral("-i"),
                             QStringLiteral("-selection"), QStringLiteral("clipboard")});
        QVERIFY(holder.waitForStarted());
        holder.write("autre chose");
        QVERIFY(holder.waitForBytesWritten());
        holder.closeWriteChannel();
        // Waits, handling no event of the window, until the other program holds the clipboard.
        const auto clipboardAsAThirdProgramReadsIt = [&xclip] {
            QProcess reader;
            reader.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"),
                                 QStringLiteral("clipboard")});
            reader.waitForFinished(5000);
            return QString::fromUtf8(reader.readAllStandardOutput());
        };
        QString held;
        for (int attempt = 0; attempt < 100 && held != u"autre chose"; ++attempt) {
            // The first try comes at once and each later one after 50 ms, which adds up to at most
            // 99 × 50 ms, about 5 seconds, besides the time the reader takes. msleep is used
            // because a wait that ran the event loop would give the window a newer event time and
            // undo the situation under test.
            QThread::msleep(attempt == 0 ? 0 : 50);
            held = clipboardAsAThirdProgramReadsIt();
        }
        QCOMPARE(held, QStringLiteral("autre chose"));
        QTest::mouseClick(form->bbtnResultCopy, Qt::LeftButton);
        QCOMPARE(reports, QStringList{QStringLiteral("Impossible d'ouvrir le Presse-papiers")});
        reports.clear();
        // Read through a separate process once more, because the window's own view of the
        // clipboard wouldn't prove what other programs receive.
        QCOMPARE(clipboardAsAThirdProgramReadsIt(), QStringLiteral("autre chose"));
        // The process would go on serving its text after the test, so it is ended here and waited
        // for.
        holder.kill();
        holder.waitForFinished();
    }

    void copyOfAnEmptyResultIsAnEmptyText() {
        QGuiApplication::clipboard()->setText(QStringLiteral("ancien"));
        form->bbtnResultCopyClick();
        // text() is empty both for an empty text and for no text at all. hasText tells the two
        // apart: the old text has to be replaced by an empty one, not merely cleared away.
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasText());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
