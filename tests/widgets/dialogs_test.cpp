// SPDX-License-Identifier: MIT
// The warning box and the file and font dialogs, as the user meets them.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <QWindow>
#include <memory>
#include <vector>

#include "tests/support/keys.h"
#include "tests/support/modal.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/message_dlg.h"

using scrivolt::testing::takeTheKeyboard;
using scrivolt::testing::typeFileAndConfirm;
using scrivolt::testing::typeIntoWindow;
using scrivolt::testing::whenModalShown;

namespace {

// The folder must already exist, since opening a file creates it but not its path. A failed
// QVERIFY here records the failure and returns from this helper only, so the calling test goes on.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

}  // namespace

// Each test that opens a dialog follows one pattern. The modal call blocks, so whenModalShown gets
// the handler beforehand; the handler acts on the open dialog, copies what it sees into locals and
// closes it. The checks on those locals wait until the modal call is back, because a QVERIFY that
// failed inside a lambda would leave the lambda alone and the dialog open. The flag it returns is
// checked too: without it, a test whose handler did not run would compare mere initial values.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void warningBoxLooksAsTheUserExpects();
    // Qt Test runs a slot ending in _data first and then the test of the same name once for each
    // row it added, so the two must agree on column names and types.
    void warningBoxClosesWith_data();
    void warningBoxClosesWith();
    void fileDialogsAreSetUp_data();
    void fileDialogsAreSetUp();
    void fontDialogIsQtsOwn();
    void cancelledDialogGivesNoFile();
    void longWarningWrapsAtHalfTheScreen();
    void dialogRemembersTheConfirmedFileAndType();
    void typedNameWithoutExtensionGetsTxt();
    void openDialogRefusesAMissingFile();
    void saveDialogRefusesANameInAMissingFolder();
    void fileListShowsFrenchKindsAndWholeDates();
    void everyFileTypeListsNamesWithoutADot();
    void completionListClosesWithItsDialog_data();
    void completionListClosesWithItsDialog();
    void fileListShowsFrenchSizesInWideEnoughColumns();
    void fontDialogTakesOnlyAnInstalledFace();
};

void DialogsTest::warningBoxLooksAsTheUserExpects() {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool okIsDefaultAndEscape = false;
    bool centred = false;
    bool modal = false;
    auto ran = whenModalShown<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            buttons << button->text();
        }
        // The count comes first so that an empty button list ends the expression before constFirst
        // is reached. With a single button, Enter and Escape must both lead to it.
        okIsDefaultAndEscape = box->buttons().size() == 1 &&
                               box->defaultButton() == box->buttons().constFirst() &&
                               box->escapeButton() == box->buttons().constFirst();
        const QPoint screenCentre = box->screen()->availableGeometry().center();
        // Integer centres round, so one pixel of difference is allowed on each axis: an offset of
        // (1, 1) gives 2 and passes, while (2, 1) gives 3 and fails.
        centred = (box->frameGeometry().center() - screenCentre).manhattanLength() <= 2;
        modal = box->isModal();
        // This must stay the last step of the handler: the click closes the box, and everything
        // about it has to be read before then.
        box->buttons().constFirst()->click();
    });
    scrivolt::MessageDlg(QStringLiteral("Erreur pendant le chargement"), scrivolt::mtWarning,
                         scrivolt::mbOK);
    QVERIFY(*ran);
    QCOMPARE(title, QStringLiteral("Avertissement"));
    QCOMPARE(text, QStringLiteral("Erreur pendant le chargement"));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(okIsDefaultAndEscape);
    QVERIFY(centred);
    QVERIFY(modal);
}

void DialogsTest::warningBoxClosesWith_data() {
    // The key is kept as a plain int so that 0, which none of the listed keys has, can mark the
    // row without a key. The test casts the others back to Qt::Key.
    QTest::addColumn<int>("key");
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("keypad_enter") << int(Qt::Key_Enter);
    QTest::newRow("escape") << int(Qt::Key_Escape);
    QTest::newRow("space") << int(Qt::Key_Space);
    // No key: the title bar's close button, as the window manager asks.
    QTest::newRow("close_button") << 0;
}

void DialogsTest::warningBoxClosesWith() {
    QFETCH(int, key);
    auto ran = whenModalShown<QMessageBox>([key](QMessageBox* box) {
        if (key == 0) {
            // Closing the QWindow rather than calling a slot of the box makes the request arrive
            // as a close event, which QMessageBox answers through its escape button. The return
            // keeps key 0 from being sent as a key press.
            box->windowHandle()->close();
            return;
        }
        // The key goes where the user's would: to the widget that has the focus.
        QWidget* target = box->focusWidget() != nullptr ? box->focusWidget() : box;
        QTest::keyClick(target, Qt::Key(key));
    });
    // Returns only once the box is closed; a key that did not close it would hang here until
    // the test's time runs out.
    scrivolt::MessageDlg(QStringLiteral("Erreur pendant la sauvegarde"), scrivolt::mtWarning,
                         scrivolt::mbOK);
    QVERIFY(*ran);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void DialogsTest::fileDialogsAreSetUp_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("saving");
    const QString all = QStringLiteral("Tous les fichiers (*.*)");
    QTest::newRow("otfdtext") << "open_text"
                              << "Charger un texte"
                              << QStringList{QStringLiteral("Fichier texte (*.txt)"), all} << "txt"
                              << false;
    QTest::newRow("stfdText") << "save_text"
                              << "Sauvegarder un texte"
                              << QStringList{QStringLiteral("Fichier texte (*.txt)"), all} << "txt"
                              << true;
    // Between the bitmaps and all files: every kind the picture loader reads.
    QStringList pictures;
    // The expected pattern list is built from the image plugins of the Qt that runs the test, in
    // the order Qt reports them. The dialog's filter is compared as one string, so its order
    // counts as well.
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        pictures.append(QStringLiteral("*.") + QString::fromLatin1(format));
    }
    for (const char* pattern : {"*.bmp", "*.png", "*.jpg", "*.jpeg", "*.gif"}) {
        // As the expected list follows the installed plugins, a missing plugin would shorten it
        // unnoticed. This makes sure the five usual formats are there before the row is added.
        QVERIFY(pictures.contains(QString::fromLatin1(pattern)));
    }
    QTest::newRow("opdInput")
        << "open_picture"
        << "Choisissez une image avec une profondeur de 1 pixel"
        << QStringList{QStringLiteral("Bitmaps (*.bmp)"),
                       QStringLiteral("Toutes les images (%1)").arg(pictures.join(u' ')), all}
        << "bmp" << false;
}

void DialogsTest::fileDialogsAreSetUp() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QStringList, filters);
    QFETCH(QString, suffix);
    QFETCH(bool, saving);
    QWidget window;
    QFileDialog* dialog =
        kind == QLatin1String("open_text")   ? scrivolt::createTextOpenDialog(&window)
        : kind == QLatin1String("save_text") ? scrivolt::createTextSaveDialog(&window)
                                             : scrivolt::createPictureOpenDialog(&window);
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->nameFilters(), filters);
    // The first filter of the list must be the one selected at the start, and the default suffix
    // belongs to it: *.txt with txt, *.bmp with bmp.
    QCOMPARE(dialog->selectedNameFilter(), filters.constFirst());
    QCOMPARE(dialog->defaultSuffix(), suffix);
    // The other tests depend on this option: only Qt's own dialog has child widgets such as
    // fileNameEdit, treeView and fileTypeCombo, which they look up by name.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(dialog->isSizeGripEnabled());
    // Saving or opening decides the next three checks together. AnyFile lets the user name a file
    // that does not exist yet, where ExistingFile refuses it.
    QCOMPARE(dialog->acceptMode(), saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(dialog->fileMode(), saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // With this option Qt asks nothing when an existing file is chosen for saving. The test that
    // confirms the existing premier.log relies on it, as it has no handler for such a question.
    QCOMPARE(dialog->testOption(QFileDialog::DontConfirmOverwrite), saving);
}

void DialogsTest::fontDialogIsQtsOwn() {
    QWidget window;
    QFontDialog* dialog = scrivolt::createTextFontDialog(&window);
    QVERIFY(dialog->testOption(QFontDialog::DontUseNativeDialog));
    // The effects the user may choose.
    QVERIFY(dialog->findChild<QCheckBox*>() != nullptr);
    QStringList effects;
    for (const QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
        effects << box->text();
    }
    // Only the number of check boxes is compared, so their texts may be in any language. Qt's own
    // font dialog has two, for strikeout and underline.
    QCOMPARE(effects.size(), 2);
}

void DialogsTest::cancelledDialogGivesNoFile() {
    QTemporaryDir folder;
    QWidget window;
    QFileDialog* dialog = scrivolt::createTextOpenDialog(&window);
    dialog->setDirectory(folder.path());
    auto ran = whenModalShown<QFileDialog>([](QFileDialog* shown) {
        // Both the folder and the type are changed before the dialog is rejected, so that the
        // checks below can tell a restored state from one that never moved.
        shown->setDirectory(QDir::rootPath());
        shown->selectNameFilter(QStringLiteral("Tous les fichiers (*.*)"));
        shown->reject();
    });
    // A cancelled dialog yields an empty string. QString's comparison treats null and empty alike,
    // so either would pass.
    QCOMPARE(scrivolt::chooseFile(*dialog), QString());
    QVERIFY(*ran);
    // Where the user browsed before cancelling is forgotten.
    QCOMPARE(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Fichier texte (*.txt)"));
}

void DialogsTest::longWarningWrapsAtHalfTheScreen() {
    int width = 0;
    int halfScreen = 0;
    auto ran = whenModalShown<QMessageBox>([&](QMessageBox* box) {
        width = box->width();
        halfScreen = box->screen()->availableGeometry().width() / 2;
        box->buttons().constFirst()->click();
    });
    // The repeated text is 580 characters long, on one line unless the box wraps it.
    scrivolt::MessageDlg(QStringLiteral("Erreur pendant le chargement ").repeated(20),
                         scrivolt::mtWarning, scrivolt::mbOK);
    QVERIFY(*ran);
    // The 150 pixels leave room beyond the wrapped text. On a screen with 1920 usable pixels the
    // box must stay under 960 + 150 = 1110. Had the handler not run, 0 < 150 would pass, which is
    // why the flag is checked first.
    QVERIFY2(width < halfScreen + 150, qPrintable(QString::number(width)));
}

void DialogsTest::dialogRemembersTheConfirmedFileAndType() {
    QTemporaryDir folder;
    // The name has an extension, so the default suffix is not added to it, and that extension is
    // not .txt, so it fits only the type for all files. The remembered file and the remembered
    // type therefore go together.
    const QString chosen = folder.filePath(QStringLiteral("premier.log"));
    touch(chosen);
    QWidget window;
    QFileDialog* dialog = scrivolt::createTextSaveDialog(&window);
    const QString all = QStringLiteral("Tous les fichiers (*.*)");

    // The same dialog object is run three times: confirmed, cancelled, then accepted untouched.
    // The order matters, since the last run shows whether the cancelled one left the first one's
    // choice in place.
    auto confirm = whenModalShown<QFileDialog>([&](QFileDialog* shown) {
        shown->selectNameFilter(all);
        typeFileAndConfirm(shown, chosen);
    });
    QCOMPARE(scrivolt::chooseFile(*dialog), chosen);
    QVERIFY(*confirm);

    // The user browses elsewhere and picks the other type, then cancels.
    auto wander = whenModalShown<QFileDialog>([&](QFileDialog* shown) {
        shown->selectNameFilter(QStringLiteral("Fichier texte (*.txt)"));
        shown->setDirectory(QDir::rootPath());
        shown->reject();
    });
    QCOMPARE(scrivolt::chooseFile(*dialog), QString());
    QVERIFY(*wander);

    // Opened again, the dialog offers the last confirmed file and type.
    QString offeredFilter;
    QStringList offeredFiles;
    auto look = whenModalShown<QFileDialog>([&](QFileDialog* shown) {
        offeredFilter = shown->selectedNameFilter();
        offeredFiles = shown->selectedFiles();
        // QFileDialog declares accept() protected, while it is public in QDialog. The call is
        // virtual, so the cast changes only the access and QFileDialog's own version, with its
        // checks on the name, still runs.
        static_cast<QDialog*>(shown)->accept();
    });
    // Nothing was typed in this run, so the path returned can come only from what the dialog
    // itself offered.
    QCOMPARE(scrivolt::chooseFile(*dialog), chosen);
    QVERIFY(*look);
    QCOMPARE(offeredFilter, all);
    QCOMPARE(offeredFiles, QStringList{chosen});
}

void DialogsTest::typedNameWithoutExtensionGetsTxt() {
    QTemporaryDir folder;
    QWidget window;
    QFileDialog* dialog = scrivolt::createTextSaveDialog(&window);
    dialog->setDirectory(folder.path());
    auto ran = whenModalShown<QFileDialog>([](QFileDialog* shown) {
        auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The text is set without an extension and Enter is sent to the field itself. The dialog
        // appends its default suffix when it accepts, so "art" comes back as "art.txt"; the file
        // need not exist, as this is a save dialog.
        edit->setText(QStringLiteral("art"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QCOMPARE(scrivolt::chooseFile(*dialog), folder.filePath(QStringLiteral("art.txt")));
    QVERIFY(*ran);
}

void DialogsTest::openDialogRefusesAMissingFile() {
    QTemporaryDir folder;
    QWidget window;
    QFileDialog* dialog = scrivolt::createTextOpenDialog(&window);
    dialog->setDirectory(folder.path());
    bool stayedOpen = false;
    auto ran = whenModalShown<QFileDialog>([&](QFileDialog* shown) {
        // Qt says the file does not exist in a box of its own: close that first.
        auto closeNotice = whenModalShown<QMessageBox>([](QMessageBox* box) { box->accept(); });
        typeFileAndConfirm(shown, folder.filePath(QStringLiteral("absent.txt")));
        (void)QTest::qWaitFor([&] { return *closeNotice; });
        // Visibility is read after the notice has gone and before reject(), which would hide the
        // dialog in either case. Still being open is what shows that the name was refused.
        stayedOpen = shown->isVisible();
        shown->reject();
    });
    QCOMPARE(scrivolt::chooseFile(*dialog), QString());
    QVERIFY(*ran);
    QVERIFY(stayedOpen);
}

void DialogsTest::saveDialogRefusesANameInAMissingFolder() {
    // Qt's own French texts, as the program installs them.
    QTranslator qtTexts;
    // French is asked for by name, not taken from the locale the test runs under, so the notice is
    // in French on an English system too. If the catalogue cannot be loaded, the test stops here.
    QVERIFY(qtTexts.load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // The application keeps only a pointer to the translator, so it must be removed before the
    // local object ends, or other tests would see French texts. If a check returns early,
    // QTranslator's destructor removes it.
    QCoreApplication::installTranslator(&qtTexts);
    QTemporaryDir folder;
    QWidget window;
    QFileDialog* dialog = scrivolt::createTextSaveDialog(&window);
    dialog->setDirectory(folder.path());
    bool stayedOpen = false;
    QString notice;
    auto ran = whenModalShown<QFileDialog>([&](QFileDialog* shown) {
        auto closeNotice = whenModalShown<QMessageBox>([&notice](QMessageBox* box) {
            notice = box->text();
            box->accept();
        });
        typeFileAndConfirm(shown, folder.filePath(QStringLiteral("absent/art.txt")));
        (void)QTest::qWaitFor([&] { return *closeNotice; });
        stayedOpen = shown->isVisible();
        shown->reject();
    });
    QCOMPARE(scrivolt::chooseFile(*dialog), QString());
    QVERIFY(*ran);
    QVERIFY(stayedOpen);
    // The notice must name the missing folder and not the file: the path ending in "absent" has to
    // be followed at once by a line break, so one ending in "absent/art.txt" would fail.
    QVERIFY2(notice.startsWith(folder.filePath(QStringLiteral("absent")) + u'\n'),
             qPrintable(notice));
    QVERIFY2(!notice.contains(QStringLiteral("Directory")), qPrintable(notice));  // in French
    // Refusing must leave the disk as it was: the missing folder is not created on the way.
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("absent"))));
    QCoreApplication::removeTranslator(&qtTexts);
}

void DialogsTest::fileListShowsFrenchKindsAndWholeDates() {
    QTemporaryDir folder;
    // This subfolder is the only entry, so row 0 of the list is known to be a folder, and its kind
    // can be compared without searching.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("dossier")));
    QWidget window;
    QFileDialog* dialog = scrivolt::createTextOpenDialog(&window);
    dialog->setDirectory(folder.path());
    QString kind;
    QString date;
    int dateWidth = 0;
    int columnWidth = 0;
    auto ran = whenModalShown<QFileDialog>([&](QFileDialog* shown) {
        auto* view = shown->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The model is taken from the view, because rootIndex() belongs to that model and an index
        // is valid only with the model that made it.
        QAbstractItemModel* model = view->model();
        (void)QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) > 0; });
        const QModelIndex row = model->index(0, 0, view->rootIndex());
        // In Qt's file list the columns are name, size, kind and date, numbered from 0; so 2 is
        // the kind and 3 the date.
        kind = model->index(row.row(), 2, row.parent()).data().toString();
        date = model->index(row.row(), 3, row.parent()).data().toString();
        dateWidth = QFontMetrics(view->font()).horizontalAdvance(date);
        columnWidth = view->header()->sectionSize(3);
        shown->reject();
    });
    QCOMPARE(scrivolt::chooseFile(*dialog), QString());
    QVERIFY(*ran);
    QCOMPARE(kind, QStringLiteral("Dossier"));
    // The comparison is strict because a cell needs some margin around its text: a column exactly
    // as wide as the date would still cut it.
    QVERIFY2(columnWidth > dateWidth, qPrintable(date));
}

void DialogsTest::everyFileTypeListsNamesWithoutADot() {
    QTemporaryDir folder;
    // The names cover three cases: an extension in capitals that *.bmp must still match, a name
    // without a dot that a literal *.* would miss, and a picture of another type.
    touch(folder.filePath(QStringLiteral("image.BMP")));
    touch(folder.filePath(QStringLiteral("LISEZMOI")));
    touch(folder.filePath(QStringLiteral("photo.png")));
    QWidget window;
    QFileDialog* dialog = scrivolt::createPictureOpenDialog(&window);
    dialog->setDirectory(folder.path());
    QStringList bitmaps;
    QStringList everything;
    auto listOf = [&](QFileDialog* shown) {
        auto* model = shown->findChild<QFileSystemModel*>();
        const QModelIndex root = model->index(folder.path());
        // The model fills the folder's rows on its own thread.
        (void)QTest::qWaitFor([&] { return model->rowCount(root) > 0; });
        // After a change of type the folder already has rows, so the wait above can end at once.
        // This pause gives the model time to apply the new filter before the names are read.
        QTest::qWait(200);
        QStringList names;
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex entry = model->index(row, 0, root);
            // A name the type does not match is hidden, or shown disabled.
            if (model->flags(entry).testFlag(Qt::ItemIsEnabled)) {
                names << entry.data().toString();
            }
        }
        // Sorting makes the result independent of the view's order. It compares character codes,
        // so capitals come first: LISEZMOI, then image.BMP, then photo.png.
        names.sort();
        return names;
    };
    auto ran = whenModalShown<QFileDialog>([&](QFileDialog* shown) {
        bitmaps = listOf(shown);
        auto* types = shown->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // "Tous les fichiers", the last type.
        const int allFiles = types->count() - 1;
        types->setCurrentIndex(allFiles);
        // Setting the index from code does not emit the activated signals, which Qt keeps for a
        // choice made by the user. They are sent by hand so that whatever the dialog ties to such
        // a choice runs.
        emit types->activated(allFiles);
        emit types->textActivated(types->currentText());
        everything = listOf(shown);
        shown->reject();
    });
    scrivolt::chooseFile(*dialog);
    QVERIFY(*ran);
    QCOMPARE(bitmaps, QStringList{QStringLiteral("image.BMP")});
    QCOMPARE(everything, (QStringList{QStringLiteral("LISEZMOI"), QStringLiteral("image.BMP"),
                                      QStringLiteral("photo.png")}));
}

void DialogsTest::completionListClosesWithItsDialog_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("click") << false;
    QTest::newRow("key") << true;
}

void DialogsTest::completionListClosesWithItsDialog() {
    QFETCH(bool, byKey);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("texte.txt"));
    touch(file);
    QWidget window;
    auto* next = new QPushButton(QStringLiteral("Suivant"), &window);
    window.resize(300, 200);
    window.show();
    // The window must be active before the dialog opens, since the end of the test sends it input
    // and expects the button to react.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QFileDialog* dialog = scrivolt::createTextOpenDialog(&window);
    dialog->setDirectory(folder.path());
    bool listShown = false;
    auto ran = whenModalShown<QFileDialog>([&](QFileDialog* shown) {
        // Once the folder is listed, as the user sees it, the name typed into the field, which
        // has the focus: the completion list opens under it and takes the keys, Enter
        // included.
        if (!takeTheKeyboard(shown)) {
            shown->reject();  // the checks below fail
            return;
        }
        auto* view = shown->findChild<QTreeView*>(QStringLiteral("treeView"));
        (void)QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) > 0; });
        // The keys go to the window, not to a chosen widget, so Qt routes them as it would the
        // user's: to the field, or to the completion list once that is open.
        typeIntoWindow(shown->windowHandle(), file);
        listShown = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
        // One Enter has to do both jobs, closing the completion list and confirming the file. If
        // the dialog is still visible afterwards, it is rejected and the comparison with the
        // file's path fails.
        QTest::keyClick(shown->windowHandle(), Qt::Key_Return);
        if (shown->isVisible()) {
            shown->reject();  // rather than wait for ever
        }
    });
    QCOMPARE(scrivolt::chooseFile(*dialog), file);
    QVERIFY(*ran);
    QVERIFY(listShown);
    // The first click or key after the dialog acts on the window.
    next->setFocus();
    QSignalSpy clicked(next, &QPushButton::clicked);
    if (byKey) {
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    } else {
        // The button is a direct child of the window, so its geometry is already in the window's
        // coordinates and needs no mapping.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, next->geometry().center());
    }
    // A completion list left open would take this first click or key for itself, and the count
    // would stay at 0.
    QCOMPARE(clicked.count(), 1);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
}

// ctest runs this program under an English locale, LANGUAGE included, where Qt's own sizes
// say "bytes" and "KiB".
void DialogsTest::fileListShowsFrenchSizesInWideEnoughColumns() {
    // One file to create and the size text expected for it, so that the same table serves both to
    // make the files and to check the list.
    struct Row {
        QString name;
        qint64 size;
        QString shown;
    };
    // The sizes fall on each side of the unit limits: 968 is below 1024 and stays in octets, 1126
    // / 1024 is about 1.0996 and rounds to 1,10 Kio, and 3 × 1024 × 1024 gives 3,00 Mio.
    const std::vector<Row> rows{
        {QStringLiteral("court.txt"), 968, QStringLiteral("968 octets")},
        {QStringLiteral("moyen.txt"), 1126, QStringLiteral("1,10 Kio")},
        {QStringLiteral("long.txt"), 3 * 1024 * 1024, QStringLiteral("3,00 Mio")},
    };
    QTemporaryDir folder;
    for (const Row& row : rows) {
        QFile file(folder.filePath(row.name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Resizing gives the file its length without any data being written, which is all the list
        // needs.
        QVERIFY(file.resize(row.size));
    }
    QWidget window;
    QFileDialog* dialog = scrivolt::createTextOpenDialog(&window);
    dialog->setDirectory(folder.path());
    QMap<QString, QString> sizes;
    QStringList cut;
    auto ran = whenModalShown<QFileDialog>([&](QFileDialog* shown) {
        auto* view = shown->findChild<QTreeView*>(QStringLiteral("treeView"));
        const QAbstractItemModel* model = view->model();
        // What a cell shows is cut when the cell is narrower than the text needs.
        auto cutCells = [&] {
            QStringList found;
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                // Only the size and kind columns are measured; the date column has its check in
                // another test.
                for (const int column : {1, 2}) {
                    const QModelIndex cell = model->index(row, column, view->rootIndex());
                    const QAbstractItemView* cells = view;
                    if (cells->sizeHintForIndex(cell).width() >
                        view->header()->sectionSize(column)) {
                        found << cell.data().toString();
                    }
                }
            }
            return found;
        };
        (void)QTest::qWaitFor([&] {
            // Both conditions are needed: with no rows yet, no cell is cut, so the second alone
            // would pass too early. If the time runs out, the code below still reads what is there
            // and the checks report it.
            return model->rowCount(view->rootIndex()) == int(rows.size()) && cutCells().isEmpty();
        });
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            // Sizes are stored by name, so the order of the rows does not matter. A file missing
            // from the list gives an empty string, which matches none of the expected texts.
            sizes.insert(model->index(row, 0, view->rootIndex()).data().toString(),
                         model->index(row, 1, view->rootIndex()).data().toString());
        }
        // The cells are measured again after the wait, so that a failure can list the texts that
        // were cut.
        cut = cutCells();
        shown->reject();
    });
    QCOMPARE(scrivolt::chooseFile(*dialog), QString());
    QVERIFY(*ran);
    for (const Row& row : rows) {
        QCOMPARE(sizes.value(row.name), row.shown);
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

void DialogsTest::fontDialogTakesOnlyAnInstalledFace() {
    const QString installed = QStringLiteral("DejaVu Serif");
    // The test needs a real family to type, so it is skipped where this one is absent rather than
    // reported as a failure.
    if (!QFontDatabase::families().contains(installed)) {
        QSKIP("DejaVu Serif is not installed");
    }
    QWidget window;
    QFontDialog* dialog = scrivolt::createTextFontDialog(&window);
    QStringList refusals;
    bool stayedOpen = false;
    auto ran = whenModalShown<QFontDialog>([&](QFontDialog* shown) {
        if (!takeTheKeyboard(shown)) {
            shown->reject();  // the checks below fail
            return;
        }
        // This handler must be in place before the first Enter, as the refusal opens a modal box
        // from within that key press. It answers with the keyboard, by way of the focused widget.
        auto refused = whenModalShown<QMessageBox>([&refusals](QMessageBox* box) {
            refusals << box->text();
            QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box,
                            Qt::Key_Return);
        });
        // The name typed at once into the face's field, then Enter.
        typeIntoWindow(shown->windowHandle(), QStringLiteral("Zzzfontxyz"));
        QTest::keyClick(shown->windowHandle(), Qt::Key_Return);
        (void)QTest::qWaitFor([&refused] { return *refused; }, 2000);
        stayedOpen = shown->isVisible();
        // The refused name is selected: an installed face typed over it, in another case.
        typeIntoWindow(shown->windowHandle(), installed.toLower());
        // This second Enter must be accepted. If it is not, the reject() below makes exec() return
        // Rejected and the first check after it fails.
        QTest::keyClick(shown->windowHandle(), Qt::Key_Return);
        if (shown->isVisible()) {
            shown->reject();  // rather than wait for ever
        }
    });
    QCOMPARE(dialog->exec(), int(QDialog::Accepted));
    QVERIFY(*ran);
    QVERIFY(stayedOpen);
    // Exactly one refusal is expected: the unknown name gives it, and the installed one must not
    // add another. The check also comes before constFirst(), which needs a list that is not empty.
    QCOMPARE(refusals.size(), 1);
    QVERIFY2(refusals.constFirst().contains(QStringLiteral("« Zzzfontxyz »")),
             qPrintable(refusals.constFirst()));
    // The name was typed as "dejavu serif", yet the font must carry the family as it is installed,
    // "DejaVu Serif".
    QCOMPARE(dialog->selectedFont().family(), installed);
}

// The macro supplies main(), with the QApplication these widgets need, and runs the private slots.
// As the class with Q_OBJECT is defined in a .cpp, the .moc included after it must stay, or its
// meta-object code would be missing at link time.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
