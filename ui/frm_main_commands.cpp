// SPDX-License-Identifier: MIT
// The window's commands: text files, font, alignment, clipboard and the mask picture.
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <new>
#include <stdexcept>
#include <vector>

#include "engine/art_formats.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "engine/mask_picture.h"
#include "engine/text_files.h"
#include "ui/frm_main.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/load_progress.h"
#include "ui/widgets/message_dlg.h"

namespace {

const QString kLoadFailed = QStringLiteral("Erreur pendant le chargement");
const QString kSaveFailed = QStringLiteral("Erreur pendant la sauvegarde");

// The clipboard refused the text (another program holds it).
class EClipboardUnavailable : public std::runtime_error {
public:
    EClipboardUnavailable() : std::runtime_error("Impossible d'ouvrir le Presse-papiers") {}
};

// Shows the hourglass while a large file is read, taken into a box or written; restores the
// cursor on every way out.
class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The art the result box holds (each line ended by CR LF) in the format, through the format's
// exporter, as the command line writes it; text, which has none, is the box's bytes.
QByteArray exportedArt(scrivolt::ArtFormat format, const QByteArray& box) {
    const scrivolt::ArtExporter exportArt = scrivolt::artFormatRow(format).exportArt;
    if (exportArt == nullptr) {
        return box;
    }
    std::vector<QByteArray> lines;
    for (qsizetype start = 0; start < box.size();) {
        qsizetype end = box.indexOf("\r\n", start);
        if (end < 0) {
            end = box.size();
        }
        lines.push_back(box.sliced(start, end - start));
        start = end + 2;
    }
    return exportArt(lines, scrivolt::PngStyle{});
}

}  // namespace

QFontDialog& TfrmMain::TextFontDialog() {
    if (fdText == nullptr) {
        fdText = scrivolt::createTextFontDialog(this);
        fdText->setObjectName(QStringLiteral("fdText"));
    }
    return *fdText;
}

QFileDialog& TfrmMain::TextOpenDialog() {
    if (otfdtext == nullptr) {
        otfdtext = scrivolt::createTextOpenDialog(this);
        otfdtext->setObjectName(QStringLiteral("otfdtext"));
    }
    return *otfdtext;
}

QFileDialog& TfrmMain::TextSaveDialog() {
    if (stfdText == nullptr) {
        stfdText = scrivolt::createTextSaveDialog(this);
        stfdText->setObjectName(QStringLiteral("stfdText"));
    }
    return *stfdText;
}

QFileDialog& TfrmMain::PictureOpenDialog() {
    if (opdInput == nullptr) {
        opdInput = scrivolt::createPictureOpenDialog(this);
        opdInput->setObjectName(QStringLiteral("opdInput"));
    }
    return *opdInput;
}

void TfrmMain::bbtnTextLoadClick() {
    const QString path = scrivolt::chooseFile(TextOpenDialog());
    if (!path.isEmpty()) {
        LoadTextFile(path);
    }
}

void TfrmMain::LoadTextFile(const QString& path) {
    bool loaded = false;
    {
        TWaitCursor busy;
        try {
            const QByteArray bytes = scrivolt::loadTextFile(path);
            TLoadProgress progress(this, QStringLiteral("Chargement du texte…"));
            // Emits the change event once, and only when the text differs; that runs the
            // Convert state check. A load the user stops keeps the text as it was.
            mText2Convert->setTextBytes(bytes, [&progress](qsizetype done, qsizetype total) {
                return progress.advance(done, total);
            });
            loaded = true;
        } catch (const scrivolt::ETextFileError&) {
            // Every cause gets the same warning.
        } catch (const std::bad_alloc&) {
            // The box could not take the text.
        }
    }
    if (!loaded) {
        // The box keeps what the user typed: a file that could not be read replaces nothing.
        scrivolt::MessageDlg(kLoadFailed, scrivolt::mtWarning, scrivolt::mbOK);
    }
}

void TfrmMain::bbtnFontClick() {
    // The dialog lists installed faces and their style names only: it is given the face and
    // style the box really shows (a family that is not installed resolves to another one, and
    // without a style name the dialog keeps the style last chosen in it, even if cancelled).
    QFont shown = mText2Convert->font();
    const QFontInfo resolved(shown);
    shown.setFamilies({resolved.family()});
    shown.setStyleName(resolved.styleName());
    QFontDialog& dialog = TextFontDialog();
    dialog.setCurrentFont(shown);
    // Its colour too; a colour chosen there never reaches the box (below).
    scrivolt::setFontDialogColour(dialog, mText2Convert->palette().color(QPalette::Text));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    mText2Convert->setFont(dialog.selectedFont());
    // The text is always shown, and drawn, in the window-text colour.
    QPalette palette = mText2Convert->palette();
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    mText2Convert->setPalette(palette);
}

void TfrmMain::bbtnSaveTextClick() {
    SaveMemoToFile(mText2Convert);
}

void TfrmMain::sbTextLeftClick() {
    mText2Convert->setAlignment(scrivolt::TextAlignment::Left);
}

void TfrmMain::sbTextCenterClick() {
    mText2Convert->setAlignment(scrivolt::TextAlignment::Center);
}

void TfrmMain::sbTextRightClick() {
    mText2Convert->setAlignment(scrivolt::TextAlignment::Right);
}

void TfrmMain::bbtnSaveResultClick() {
    SaveMemoToFile(mOutput);
}

void TfrmMain::bbtnResultCopyClick() {
    // The characters that saving the result writes, as text: other programs read the
    // clipboard's text as Unicode.
    const QString text = scrivolt::decodeCodePage(mOutput->textBytes());
    if (desktop.copyText(text) != text) {
        throw EClipboardUnavailable();
    }
}

void TfrmMain::imgInputClick() {
    const QString path = scrivolt::chooseFile(PictureOpenDialog());
    if (!path.isEmpty()) {
        LoadMaskFile(path);
    }
}

void TfrmMain::LoadMaskFile(const QString& path) {
    QImage mask;
    bool loaded = false;
    {
        TWaitCursor busy;
        try {
            // Any kind Qt reads, by its content; a bitmap is read as the bitmap loader reads
            // it, a photo a row at a time straight to one bit.
            mask = scrivolt::loadMaskFile(path);
            loaded = true;
        } catch (const std::exception&) {
            // Any failure of reading or reducing.
        }
    }
    if (!loaded) {
        // The previous mask stays, shown as it was, and the Convert state is not checked.
        scrivolt::MessageDlg(kLoadFailed, scrivolt::mtWarning, scrivolt::mbOK);
        return;
    }
    imgInput->setPicture(mask);
    UpdateConvertState();
}

void TfrmMain::SaveMemoToFile(TMemo* memo) {
    // The result may also be saved as a page or a picture of its art.
    QFileDialog& dialog = TextSaveDialog();
    scrivolt::offerArtFormats(dialog, memo == mOutput);
    const QString path = scrivolt::chooseFile(dialog);
    if (path.isEmpty()) {
        return;
    }
    const scrivolt::ArtFormat format =
        memo == mOutput ? scrivolt::chosenArtFormat(dialog) : scrivolt::ArtFormat::Text;
    bool saved = false;
    {
        TWaitCursor busy;
        try {
            if (format == scrivolt::ArtFormat::Text) {
                // The document's own text: the encoder takes its separators as line breaks.
                saved = scrivolt::saveCodePageText(path, memo->document()->toRawText()).saved;
            } else {
                saved = scrivolt::saveTextFile(path, exportedArt(format, memo->textBytes())).saved;
            }
        } catch (const std::bad_alloc&) {
            // No memory for the box's bytes: nothing was written.
        } catch (const scrivolt::EOutOfResources&) {
            // A picture too large to draw: nothing was written.
        }
    }
    if (!saved) {
        scrivolt::MessageDlg(kSaveFailed, scrivolt::mtWarning, scrivolt::mbOK);
    }
}
