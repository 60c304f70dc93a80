// SPDX-License-Identifier: MIT
// The checks of the engine's picture loaders (engine/mask_picture.h), for the readers of a
// picture's other frames (engine/picture_frames.h).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include "engine/internal/picture_structure.h"

namespace scrivolt::internal {

// Opens a regular file for reading, or says why it cannot be: missing, a folder, not a regular
// file (a pipe or a device may never end), or refused. Throws EPictureLoadError.
void openPictureFile(QFile& file);

// Fails as the loaders do on a structure's walk that stopped short: "fichier tronqué" for a cut
// file, "image illisible ou invalide" for a broken one. Throws EPictureLoadError.
void failUnlessWhole(Structure structure);

// Fails as the loaders do when the file of this kind (Qt's name for it: "gif", "ico"...) is not
// whole by its structure's walk; the file is back at its start on return. Throws
// EPictureLoadError.
void checkPictureStructure(QFile& file, const QByteArray& kind);

// The reader's next picture, held to the loaders' decoded cost (the size and depth it
// announces, then what it gave) and to Qt's allocation limit for exactly that picture. Throws
// EPictureLoadError.
QImage readPictureWithinCost(QImageReader& reader, const QByteArray& kind);

}  // namespace scrivolt::internal
