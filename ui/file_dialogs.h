// SPDX-License-Identifier: MIT
// The window's standard dialogs: Qt's own file and font dialogs (the same on every desktop and
// in French through Qt's translations), set up once and kept by the window so that each file
// dialog remembers the file and the file type last confirmed in it while the program runs.
#pragma once

#include <QString>

#include "engine/art_export.h"

class QFileDialog;
class QFontDialog;
class QWidget;

namespace scrivolt {

// "Charger un texte": an existing text file.
QFileDialog* createTextOpenDialog(QWidget* parent);

// "Sauvegarder un texte": any name in an existing folder; an existing file is replaced
// without a question.
QFileDialog* createTextSaveDialog(QWidget* parent);

// "Choisissez une image avec une profondeur de 1 pixel": an existing picture file, of the types
// "Bitmaps (*.bmp)" (chosen), "Toutes les images" (every kind the loader reads) and all files.
QFileDialog* createPictureOpenDialog(QWidget* parent);

// The save dialog's types for the result: "Fichier texte (*.txt)" (the default), then, when
// offered, "Page HTML (*.html)", "Image SVG (*.svg)" and "Image PNG (*.png)", then all files.
void offerArtFormats(QFileDialog& dialog, bool offer);

// The format of the type confirmed in the dialog (text for all files).
ArtFormat chosenArtFormat(const QFileDialog& dialog);

// The font dialog, offering strikeout and underline.
QFontDialog* createTextFontDialog(QWidget* parent);

// Shows the dialog modally, opening on the file and the file type last confirmed in it.
// Returns the full path of the confirmed file, or an empty string when the user cancelled
// (a cancelled dialog forgets where the user browsed and keeps the last confirmed choice).
QString chooseFile(QFileDialog& dialog);

}  // namespace scrivolt
