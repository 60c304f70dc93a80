#include "ui/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QMessageBox>
#include <QVariant>

namespace scrivolt {

namespace {

const QString kAllFilesFilter = QStringLiteral("Tous les fichiers (*.*)");

// Where a file dialog keeps its last confirmed choice.
constexpr const char* kConfirmedFileProperty = "scrivoltConfirmedFile";
constexpr const char* kConfirmedFilterProperty = "scrivoltConfirmedFilter";

// "*.*" is the familiar name of the every-file type, but as a pattern it hides files without
// a dot: while that type is selected the dialog's file list matches every name.
void showEveryFileForAllFilesType(QFileDialog& dialog) {
    if (dialog.selectedNameFilter() != kAllFilesFilter) {
        return;
    }
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        model->setNameFilters({QStringLiteral("*")});
    }
}

// Qt's file dialog, whose save mode also refuses a name in a folder that does not exist (as
// its open mode refuses a missing file): it says so and stays open.
class TFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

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
};

QFileDialog* createFileDialog(QWidget* parent, const QString& title, const QString& fileType,
                              const QString& suffix, QFileDialog::AcceptMode mode) {
    auto* dialog = new TFileDialog(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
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
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog] { showEveryFileForAllFilesType(*dialog); });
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

QFileDialog* createPictureOpenDialog(QWidget* parent) {
    return createFileDialog(
        parent, QStringLiteral("Choisissez une image avec une profondeur de 1 pixel"),
        QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("bmp"), QFileDialog::AcceptOpen);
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
