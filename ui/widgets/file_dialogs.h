// SPDX-License-Identifier: MIT
// The window's standard dialogs: Qt's own file and font dialogs (the same on every desktop and
// in French through Qt's translations, sizes in French units under any locale), set up once
// and kept by the window so that each file dialog remembers the file and the file type last
// confirmed in it while the program runs. A dialog takes its completion list away with it when
// it closes.
#pragma once

#include <QString>

#include "engine/art_formats.h"

class QColor;
class QFileDialog;
class QFontDialog;
class QWidget;

namespace scrivolt {

// "Charger un texte": an existing text file.
QFileDialog* createTextOpenDialog(QWidget* parent);

// "Sauvegarder un texte": any name in an existing folder; an existing file is replaced
// without a question. A name typed with the extension of an offered type (a format's extensions
// in engine/art_formats.h: .txt, .html or .htm, .svg, .png, in any case) selects that type, so
// the type shown is the kind of file written.
QFileDialog* createTextSaveDialog(QWidget* parent);

// "Choisissez une image avec une profondeur de 1 pixel": an existing picture file, of the types
// "Bitmaps (*.bmp)" (chosen), "Toutes les images" (every kind the loader reads) and all files.
QFileDialog* createPictureOpenDialog(QWidget* parent);

// The save dialog's types, each format's dialog type as engine/art_formats.h lists them: the
// text's, "Fichier texte (*.txt)" (the default), then, when offered (the result), the others'
// in the table's order ("Page HTML (*.html)"...), then all files.
void offerArtFormats(QFileDialog& dialog, bool offer);

// The format of the type confirmed in the dialog (text for all files). A confirmed name with
// the extension of an offered type has selected that type.
ArtFormat chosenArtFormat(const QFileDialog& dialog);

// The font dialog: a face name typed in its name field is taken only when it is installed
// (another is refused with a message, and the dialog stays open); its effects offer
// strikeout, underline and a colour.
QFontDialog* createTextFontDialog(QWidget* parent);

// The colour the font dialog's effects show when it opens.
void setFontDialogColour(QFontDialog& dialog, const QColor& colour);

// Shows the dialog modally, opening on the file and the file type last confirmed in it; a
// save dialog whose type is now another kind than that file's offers its name with the
// extension of the type shown. Returns the full path of the confirmed file, or an empty string
// when the user cancelled (a cancelled dialog forgets where the user browsed and keeps the
// last confirmed choice).
QString chooseFile(QFileDialog& dialog);

}  // namespace scrivolt
