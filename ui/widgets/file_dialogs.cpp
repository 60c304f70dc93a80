// SPDX-License-Identifier: MIT
#include "ui/widgets/file_dialogs.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeView>
#include <QVariant>
#include <algorithm>
#include <array>
#include <optional>

namespace scrivolt {

namespace {

// The formats' types are the engine's (engine/art_formats.h); this one is the dialogs' own.
const QString kAllFilesFilter = QStringLiteral("Tous les fichiers (*.*)");

// Where a file dialog keeps its last confirmed choice.
constexpr const char* kConfirmedFileProperty = "scrivoltConfirmedFile";
constexpr const char* kConfirmedFilterProperty = "scrivoltConfirmedFilter";

// The columns of the file list's detail view.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// The text files' format, whose type the text dialogs offer first.
const ArtFormatRow& textFormat() {
    return artFormatRow(ArtFormat::Text);
}

// "*.*" is the familiar name of the every-file type, but as a pattern it hides files without
// a dot: while that type is selected the dialog's file list matches every name.
// A bare name gets the extension of the chosen type ("*.html" gives ".html"); all files keep
// the dialog's first type's.
void takeTheTypesSuffix(QFileDialog& dialog) {
    static const QRegularExpression single(QStringLiteral("\\(\\*\\.(\\w+)\\)$"));
    const QRegularExpressionMatch chosen = single.match(dialog.selectedNameFilter());
    const QRegularExpressionMatch first = single.match(dialog.nameFilters().value(0));
    if (chosen.hasMatch() && dialog.selectedNameFilter() != kAllFilesFilter) {
        dialog.setDefaultSuffix(chosen.captured(1));
    } else if (first.hasMatch()) {
        dialog.setDefaultSuffix(first.captured(1));
    }
}

void showEveryFileForAllFilesType(QFileDialog& dialog) {
    if (dialog.selectedNameFilter() != kAllFilesFilter) {
        return;
    }
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        model->setNameFilters({QStringLiteral("*")});
    }
}

// A save dialog shows the type of the kind of file a name asks for by its extension, when it
// offers that type, so that what is written is what the name says (as on the command line).
// The name stays as it is: Qt gives the name the first extension of a type selected in a save
// dialog (".htm" would become ".html").
void showTheTypeOfName(QFileDialog& dialog, const QString& name) {
    if (dialog.acceptMode() != QFileDialog::AcceptSave) {
        return;
    }
    const std::optional<ArtFormat> format = artFormatOfPath(name);
    if (!format) {
        return;
    }
    const QString& filter = artFormatRow(*format).dialogType;
    if (dialog.selectedNameFilter() == filter || !dialog.nameFilters().contains(filter)) {
        return;
    }
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit != nullptr ? edit->text() : QString();
    const int cursor = edit != nullptr ? edit->cursorPosition() : 0;
    dialog.selectNameFilter(filter);
    if (edit != nullptr && edit->text() != typed) {
        edit->setText(typed);
        edit->setCursorPosition(cursor);
    }
    takeTheTypesSuffix(dialog);
}

// The file last confirmed in a save dialog, offered again: when its extension asks for
// another kind than the type the dialog shows now (the other box's save offers other types),
// it takes the extension of the type shown, so that one Enter never replaces a file of
// another kind.
QString nameForTheTypeShown(const QFileDialog& dialog, const QString& file) {
    if (dialog.acceptMode() != QFileDialog::AcceptSave) {
        return file;
    }
    const std::optional<ArtFormat> named = artFormatOfPath(file);
    const std::optional<ArtFormat> shown = artFormatOfDialogType(dialog.selectedNameFilter());
    if (!named || !shown || *named == *shown) {
        return file;
    }
    const QFileInfo info(file);
    return info.dir().filePath(info.completeBaseName() + artFormatExtension(*shown));
}

// The file list's sizes in French units ("968 octets", "1,10 Kio", "3,00 Mio"). Qt writes them
// in the units of the system locale, whose language follows the user's LANGUAGE list even when
// the program chose French.
class TFrenchSizesModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == kSizeColumn) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QModelIndex entry = mapToSource(index);
                if (!files->isDir(entry)) {
                    return mFrench.formattedDataSize(files->size(entry));
                }
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    QLocale mFrench{QLocale::French, QLocale::France};
};

// The kind of each entry, in French: Qt's French texts lack the names of folders and drives.
// A file's kind is its MIME type's comment, which follows the default (French) locale.
class TFrenchFileIconProvider : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) {
            return QStringLiteral("Lecteur");
        }
        if (info.isDir()) {
            return QStringLiteral("Dossier");
        }
        if (!info.exists()) {
            return QStringLiteral("Inconnu");
        }
        return QFileIconProvider::type(info);
    }
};

// Holds the dialog's icon provider. As a base listed before QFileDialog it is made before the
// dialog and destroyed after it, so the dialog's file model never outlives its provider.
struct TIconProviderHolder {
    TFrenchFileIconProvider frenchIconProvider;
};

// Qt's file dialog, whose save mode also refuses a name in a folder that does not exist (as
// its open mode refuses a missing file): it says so and stays open. Its columns are as wide as
// what they show, and its completion list closes with it.
class TFileDialog : private TIconProviderHolder, public QFileDialog {
public:
    TFileDialog(QWidget* parent, const QString& title) : QFileDialog(parent, title) {
        setOption(QFileDialog::DontUseNativeDialog);
        setIconProvider(&frenchIconProvider);
        setProxyModel(new TFrenchSizesModel(this));
        if (auto* view = findChild<QTreeView*>(QStringLiteral("treeView"))) {
            // The names take the room the other columns leave, so that the list fits the view.
            view->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
        }
        if (auto* files = findChild<QFileSystemModel*>()) {
            // Once the folder shown is listed (queued: after its rows are in the list).
            connect(
                files, &QFileSystemModel::directoryLoaded, this,
                [this](const QString& folder) {
                    if (QDir(folder) == directory()) {
                        fitColumnsToTheirContent();
                    }
                },
                Qt::QueuedConnection);
        }
    }

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        fitColumnsToTheirContent();
    }

    // Closed by Enter in the name field while its completion list is shown, the dialog would
    // leave the list on the screen, over the window, taking the next click or key.
    void hideEvent(QHideEvent* event) override {
        for (QCompleter* completer : findChildren<QCompleter*>()) {
            QAbstractItemView* list = completer->popup();
            if (list != nullptr && list->isVisible()) {
                list->hide();
            }
        }
        QFileDialog::hideEvent(event);
    }

public:
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (acceptMode() == AcceptSave && !chosen.isEmpty()) {
            const QFileInfo file(chosen.constFirst());
            if (!file.isDir() && !QFileInfo(file.absolutePath()).isDir()) {
                QMessageBox::warning(this, windowTitle(),
                                     tr("%1\nDirectory not found.\nPlease verify the "
                                        "correct directory name was given.")
                                         .arg(QDir::toNativeSeparators(file.absolutePath())));
                return;
            }
            // However the name came into the field (typed, pasted, completed).
            showTheTypeOfName(*this, chosen.constFirst());
        }
        QFileDialog::accept();
    }

private:
    // Qt sizes the columns for English texts ("128.88 GB", "mp3Folder", a two-digit year):
    // French sizes and kinds, a French date with its four-digit year and "Dernière
    // modification" would be cut. Each column is widened to what it shows (its title too; any
    // date for the dates), never narrowed, so that a width the user chose stays.
    void fitColumnsToTheirContent() {
        auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (view == nullptr || view->header()->count() <= kDateColumn) {
            return;
        }
        QHeaderView* header = view->header();
        const QString longestDate = QLocale::system().toString(
            QDateTime(QDate(2026, 12, 22), QTime(22, 22)), QLocale::ShortFormat);
        const QString title = view->model()->headerData(kDateColumn, Qt::Horizontal).toString();
        const int margin = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
        const int dateWidth =
            std::max(
                QFontMetrics(view->font()).horizontalAdvance(longestDate) + view->indentation(),
                QFontMetrics(header->font()).horizontalAdvance(title) + 2 * margin) +
            margin;
        auto widen = [header](int column, int wanted) {
            if (header->sectionSize(column) < wanted) {
                header->resizeSection(column, wanted);
            }
        };
        // The widest of the entries listed (QTreeView makes its own measure protected).
        const QAbstractItemView* entries = view;
        for (const int column : {kSizeColumn, kTypeColumn}) {
            widen(column,
                  std::max(entries->sizeHintForColumn(column), header->sectionSizeHint(column)));
        }
        widen(kDateColumn, dateWidth);
    }
};

QFileDialog* createFileDialog(QWidget* parent, const QString& title, const QString& fileType,
                              const QString& suffix, QFileDialog::AcceptMode mode) {
    auto* dialog = new TFileDialog(parent, title);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    if (mode == QFileDialog::AcceptSave) {
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    }
    dialog->setNameFilters({fileType, kAllFilesFilter});
    dialog->selectNameFilter(fileType);
    dialog->setDefaultSuffix(suffix);
    dialog->setSizeGripEnabled(true);
    dialog->setWindowModality(Qt::ApplicationModal);
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog] {
        showEveryFileForAllFilesType(*dialog);
        takeTheTypesSuffix(*dialog);
    });
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // The type shown follows the extension as the user types it.
        QObject::connect(name, &QLineEdit::textEdited, dialog,
                         [dialog](const QString& typed) { showTheTypeOfName(*dialog, typed); });
    }
    return dialog;
}

}  // namespace

QFileDialog* createTextOpenDialog(QWidget* parent) {
    return createFileDialog(parent, QStringLiteral("Charger un texte"), textFormat().dialogType,
                            textFormat().extensions.front(), QFileDialog::AcceptOpen);
}

QFileDialog* createTextSaveDialog(QWidget* parent) {
    return createFileDialog(parent, QStringLiteral("Sauvegarder un texte"), textFormat().dialogType,
                            textFormat().extensions.front(), QFileDialog::AcceptSave);
}

namespace {

// "Toutes les images": every kind the picture loader reads, by its extensions.
QString allPicturesFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    }
    return QStringLiteral("Toutes les images (%1)").arg(patterns.join(u' '));
}

}  // namespace

QFileDialog* createPictureOpenDialog(QWidget* parent) {
    QFileDialog* dialog = createFileDialog(
        parent, QStringLiteral("Choisissez une image avec une profondeur de 1 pixel"),
        QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("bmp"), QFileDialog::AcceptOpen);
    // Every kind the loader reads, between the bitmaps (still the first, and chosen) and all
    // files.
    QStringList filters = dialog->nameFilters();
    filters.insert(1, allPicturesFilter());
    const QString chosen = dialog->selectedNameFilter();
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(chosen);
    return dialog;
}

void offerArtFormats(QFileDialog& dialog, bool offer) {
    const QString& text = textFormat().dialogType;
    QStringList filters;
    for (const ArtFormatRow& row : artFormats()) {
        if (offer || row.format == ArtFormat::Text) {
            filters << row.dialogType;
        }
    }
    filters << kAllFilesFilter;
    if (dialog.nameFilters() == filters) {
        return;
    }
    const QString chosen = dialog.selectedNameFilter();
    dialog.setNameFilters(filters);
    // A type the other box's save chose is kept when this save offers it too.
    dialog.selectNameFilter(filters.contains(chosen) ? chosen : text);
}

ArtFormat chosenArtFormat(const QFileDialog& dialog) {
    return artFormatOfDialogType(dialog.selectedNameFilter()).value_or(ArtFormat::Text);
}

namespace {

// The colours the font dialog offers, as the usual sixteen.
struct TNamedColour {
    const char* name;
    QRgb rgb;
};
constexpr std::array<TNamedColour, 16> kFontColours{{
    {"Noir", 0x000000},
    {"Bordeaux", 0x800000},
    {"Vert", 0x008000},
    {"Olive", 0x808000},
    {"Bleu marine", 0x000080},
    {"Pourpre", 0x800080},
    {"Sarcelle", 0x008080},
    {"Gris", 0x808080},
    {"Argent", 0xC0C0C0},
    {"Rouge", 0xFF0000},
    {"Citron vert", 0x00FF00},
    {"Jaune", 0xFFFF00},
    {"Bleu", 0x0000FF},
    {"Fuchsia", 0xFF00FF},
    {"Turquoise", 0x00FFFF},
    {"Blanc", 0xFFFFFF},
}};

const QString kFontColourComboName = QStringLiteral("fontColourCombo");

QIcon colourSwatch(const QColor& colour) {
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    return QIcon(swatch);
}

// A face of the list ("Nimbus Sans [UKWN]" when several foundries make the family) without its
// foundry.
QString withoutFoundry(const QString& face) {
    const qsizetype bracket = face.lastIndexOf(QStringLiteral(" ["));
    return bracket > 0 && face.endsWith(u']') ? face.left(bracket) : face;
}

bool faceIsNamed(const QString& face, const QString& name) {
    return face.compare(name, Qt::CaseInsensitive) == 0 ||
           withoutFoundry(face).compare(name, Qt::CaseInsensitive) == 0;
}

// Qt's font dialog, whose face name can be typed as well as picked in the list: the list shows
// the first face whose name starts as typed, and OK takes only the name of an installed face
// (a name that is none is refused with a message, and the dialog stays open). Its effects also
// offer a colour.
class TFontDialog : public QFontDialog {
public:
    explicit TFontDialog(QWidget* parent) : QFontDialog(parent) {
        setOption(QFontDialog::DontUseNativeDialog);
        setWindowModality(Qt::ApplicationModal);
        findTheFaceFields();
        if (mFaceName != nullptr) {
            letTheFaceNameBeTyped();
        }
        addTheColourChoice();
    }

    void accept() override {
        if (mFaceName != nullptr && !selectTheFaceTyped()) {
            QMessageBox::warning(this, windowTitle(), refusalOf(mFaceName->text().trimmed()));
            mFaceName->setFocus();
            mFaceName->selectAll();
            return;
        }
        QFontDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QFontDialog::showEvent(event);
        if (mFaceName != nullptr) {
            mFaceName->setFocus();
            mFaceName->selectAll();
        }
    }

    // The arrow and page keys in the name field move in the list, as in the size field.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == mFaceName && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                key == Qt::Key_PageDown) {
                QCoreApplication::sendEvent(mFaceList, event);
                mFaceName->selectAll();
                return true;
            }
        }
        return QFontDialog::eventFilter(watched, event);
    }

private:
    QLineEdit* mFaceName = nullptr;  // Qt's field above the list of faces, made typable
    QListView* mFaceList = nullptr;

    // Why the name was refused, quoting it as typed (cut when long: a whole text pasted).
    static QString refusalOf(const QString& name) {
        constexpr qsizetype kQuotedLength = 64;
        if (name.isEmpty()) {
            return QStringLiteral("Choisissez une police dans la liste.");
        }
        const QString quoted = name.size() > kQuotedLength ? name.left(kQuotedLength) + u'…' : name;
        return QStringLiteral(
                   "Aucune police installée ne s'appelle « %1 ».\n"
                   "Choisissez une police dans la liste.")
            .arg(quoted);
    }

    // Qt makes the face's field first, a read-only field that hands its focus to the list.
    void findTheFaceFields() {
        for (auto* field : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
            auto* list = qobject_cast<QListView*>(field->focusProxy());
            if (list != nullptr && field->isReadOnly()) {
                mFaceName = field;
                mFaceList = list;
                return;
            }
        }
    }

    void letTheFaceNameBeTyped() {
        mFaceName->setReadOnly(false);
        mFaceName->setFocusProxy(nullptr);
        setTabOrder(mFaceName, mFaceList);
        for (QLabel* label : findChildren<QLabel*>()) {
            if (label->buddy() == mFaceList) {
                label->setBuddy(mFaceName);
            }
        }
        mFaceName->installEventFilter(this);
        connect(mFaceName, &QLineEdit::textEdited, this,
                [this](const QString& typed) { showTheFaceStartingAs(typed); });
    }

    void showTheFaceStartingAs(const QString& typed) {
        const QString name = typed.trimmed();
        if (name.isEmpty()) {
            return;
        }
        const QAbstractItemModel* faces = mFaceList->model();
        for (int row = 0; row < faces->rowCount(); ++row) {
            const QModelIndex face = faces->index(row, 0);
            const QString shown = face.data().toString();
            if (shown.startsWith(name, Qt::CaseInsensitive)) {
                const int cursor = mFaceName->cursorPosition();
                // Qt writes the face's whole name into the field: the typed text stays.
                mFaceList->setCurrentIndex(face);
                mFaceName->setText(typed);
                mFaceName->setCursorPosition(cursor);
                return;
            }
        }
    }

    // Selects in the list the installed face the field names (in any case, with or without
    // its foundry); false when none has that name.
    bool selectTheFaceTyped() {
        const QString name = mFaceName->text().trimmed();
        if (name.isEmpty()) {
            return false;
        }
        if (faceIsNamed(mFaceList->currentIndex().data().toString(), name)) {
            return true;
        }
        const QAbstractItemModel* faces = mFaceList->model();
        for (int row = 0; row < faces->rowCount(); ++row) {
            const QModelIndex face = faces->index(row, 0);
            if (faceIsNamed(face.data().toString(), name)) {
                mFaceList->setCurrentIndex(face);
                return true;
            }
        }
        return false;
    }

    // "Couleur :" under the strikeout and underline boxes; the sample shows the colour.
    void addTheColourChoice() {
        auto* strikeOut = findChild<QCheckBox*>();
        auto* effects =
            strikeOut != nullptr ? qobject_cast<QGroupBox*>(strikeOut->parentWidget()) : nullptr;
        auto* column = effects != nullptr ? qobject_cast<QBoxLayout*>(effects->layout()) : nullptr;
        if (column == nullptr) {
            return;
        }
        auto* label = new QLabel(QStringLiteral("&Couleur :"), effects);
        auto* colours = new QComboBox(effects);
        colours->setObjectName(kFontColourComboName);
        for (const TNamedColour& named : kFontColours) {
            const QColor colour(named.rgb);
            colours->addItem(colourSwatch(colour), QString::fromUtf8(named.name), colour);
        }
        label->setBuddy(colours);
        column->addWidget(label);
        column->addWidget(colours);
        connect(colours, &QComboBox::currentIndexChanged, this, [this, colours] {
            if (auto* sample = findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"))) {
                QPalette palette = sample->palette();
                palette.setColor(QPalette::Text, colours->currentData().value<QColor>());
                sample->setPalette(palette);
            }
        });
    }
};

}  // namespace

QFontDialog* createTextFontDialog(QWidget* parent) {
    return new TFontDialog(parent);
}

void setFontDialogColour(QFontDialog& dialog, const QColor& colour) {
    auto* colours = dialog.findChild<QComboBox*>(kFontColourComboName);
    if (colours == nullptr) {
        return;
    }
    // A colour of none of the named ones comes as the last entry, in place of the previous such.
    while (colours->count() > static_cast<int>(kFontColours.size())) {
        colours->removeItem(colours->count() - 1);
    }
    int index = -1;
    for (int entry = 0; entry < colours->count(); ++entry) {
        if (colours->itemData(entry).value<QColor>().rgb() == colour.rgb()) {
            index = entry;
            break;
        }
    }
    if (index < 0) {
        colours->addItem(colourSwatch(colour), QStringLiteral("Personnalisée"), colour);
        index = colours->count() - 1;
    }
    colours->setCurrentIndex(index);
}

QString chooseFile(QFileDialog& dialog) {
    const QString confirmedFile = dialog.property(kConfirmedFileProperty).toString();
    const QString confirmedFilter = dialog.property(kConfirmedFilterProperty).toString();
    if (!confirmedFilter.isEmpty()) {
        dialog.selectNameFilter(confirmedFilter);
    }
    if (!confirmedFile.isEmpty()) {
        dialog.selectFile(nameForTheTypeShown(dialog, confirmedFile));
    }
    showEveryFileForAllFilesType(dialog);
    takeTheTypesSuffix(dialog);
    const QString startFolder = dialog.directory().absolutePath();
    const QString startFilter = dialog.selectedNameFilter();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        // Where the user browsed before cancelling is forgotten.
        dialog.setDirectory(startFolder);
        dialog.selectNameFilter(startFilter);
        return {};
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    dialog.setProperty(kConfirmedFileProperty, chosen);
    dialog.setProperty(kConfirmedFilterProperty, dialog.selectedNameFilter());
    return chosen;
}

}  // namespace scrivolt
