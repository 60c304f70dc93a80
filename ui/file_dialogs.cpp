// SPDX-License-Identifier: MIT
#include "ui/file_dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImageReader>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeView>
#include <QVariant>
#include <algorithm>

namespace scrivolt {

namespace {

const QString kAllFilesFilter = QStringLiteral("Tous les fichiers (*.*)");
const QString kHtmlPageFilter = QStringLiteral("Page HTML (*.html)");
const QString kSvgPictureFilter = QStringLiteral("Image SVG (*.svg)");
const QString kPngPictureFilter = QStringLiteral("Image PNG (*.png)");

// Where a file dialog keeps its last confirmed choice.
constexpr const char* kConfirmedFileProperty = "scrivoltConfirmedFile";
constexpr const char* kConfirmedFilterProperty = "scrivoltConfirmedFilter";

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
// its open mode refuses a missing file): it says so and stays open.
class TFileDialog : private TIconProviderHolder, public QFileDialog {
public:
    TFileDialog(QWidget* parent, const QString& title) : QFileDialog(parent, title) {
        setOption(QFileDialog::DontUseNativeDialog);
        setIconProvider(&frenchIconProvider);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        widenDateColumn();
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
        }
        QFileDialog::accept();
    }

private:
    // The column of modification dates is sized for English dates and headers: a French date,
    // with its four-digit year, and "Dernière modification" would be cut. The names' column
    // gives up what the dates take, so that the list still fits the view.
    void widenDateColumn() {
        auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (view == nullptr || view->header()->count() < 4) {
            return;
        }
        QHeaderView* header = view->header();
        constexpr int kNameColumn = 0;
        constexpr int kDateColumn = 3;
        const QString longestDate = QLocale::system().toString(
            QDateTime(QDate(2026, 12, 22), QTime(22, 22)), QLocale::ShortFormat);
        const QString title = view->model()->headerData(kDateColumn, Qt::Horizontal).toString();
        const int margin = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
        const int wanted =
            std::max(
                QFontMetrics(view->font()).horizontalAdvance(longestDate) + view->indentation(),
                QFontMetrics(header->font()).horizontalAdvance(title) + 2 * margin) +
            margin;
        if (header->sectionSize(kDateColumn) >= wanted) {
            return;
        }
        header->resizeSection(kDateColumn, wanted);
        int others = 0;
        for (int column = 1; column < header->count(); ++column) {
            others += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
        }
        const int room = view->viewport()->width() - others;
        if (room < header->sectionSize(kNameColumn)) {
            header->resizeSection(kNameColumn,
                                  std::max(room, header->sectionSizeHint(kNameColumn)));
        }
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
    return dialog;
}

}  // namespace

QFileDialog* createTextOpenDialog(QWidget* parent) {
    return createFileDialog(parent, QStringLiteral("Charger un texte"),
                            QStringLiteral("Fichier texte (*.txt)"), QStringLiteral("txt"),
                            QFileDialog::AcceptOpen);
}

QFileDialog* createTextSaveDialog(QWidget* parent) {
    return createFileDialog(parent, QStringLiteral("Sauvegarder un texte"),
                            QStringLiteral("Fichier texte (*.txt)"), QStringLiteral("txt"),
                            QFileDialog::AcceptSave);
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
    const QString text = QStringLiteral("Fichier texte (*.txt)");
    QStringList filters{text};
    if (offer) {
        filters << kHtmlPageFilter << kSvgPictureFilter << kPngPictureFilter;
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
    const QString chosen = dialog.selectedNameFilter();
    if (chosen == kHtmlPageFilter) {
        return ArtFormat::Html;
    }
    if (chosen == kSvgPictureFilter) {
        return ArtFormat::Svg;
    }
    if (chosen == kPngPictureFilter) {
        return ArtFormat::Png;
    }
    return ArtFormat::Text;
}

QFontDialog* createTextFontDialog(QWidget* parent) {
    // Qt's font dialog always offers strikeout and underline, lists only installed faces and
    // has no colour choice.
    auto* dialog = new QFontDialog(parent);
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

QString chooseFile(QFileDialog& dialog) {
    const QString confirmedFile = dialog.property(kConfirmedFileProperty).toString();
    const QString confirmedFilter = dialog.property(kConfirmedFilterProperty).toString();
    if (!confirmedFilter.isEmpty()) {
        dialog.selectNameFilter(confirmedFilter);
    }
    if (!confirmedFile.isEmpty()) {
        dialog.selectFile(confirmedFile);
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
