// SPDX-License-Identifier: MIT
// The bitmap loader of the loader's tests and the BMP fuzzer: a file that must be a BMP, read
// by the engine's bitmap reader alone, so that a fault of that reader cannot hide behind the
// other kinds loadAnyPictureFile falls back on.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include "engine/errors.h"
#include "engine/mask_picture.h"

namespace scrivolt::testing {

// Loads a file named .bmp (in any case) whose content is a BMP, as loadAnyPictureFile loads
// it; any other name or content fails. Throws EPictureLoadError.
inline QImage loadBitmapFile(const QString& path) {
    const QFileInfo info(path);
    if (info.suffix().compare(QStringLiteral("bmp"), Qt::CaseInsensitive) != 0) {
        throw EPictureLoadError("extension non reconnue (seuls les fichiers .bmp sont lus)");
    }
    // What is not a file that opens is left to the loader, which says why it cannot be read.
    QFile file(path);
    if (info.isFile() && file.open(QIODevice::ReadOnly) && file.peek(2) != "BM") {
        throw EPictureLoadError(kPictureInvalid);
    }
    return loadAnyPictureFile(path);
}

}  // namespace scrivolt::testing
