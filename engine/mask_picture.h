// The mask picture: loading a picture file and reducing it to one bit per pixel.
#pragma once

#include <QImage>
#include <QString>

namespace scrivolt {

// Loads a bitmap file as the window does: the extension must be "bmp" in any case, the file is
// read by the BMP reader alone, and a truncated or invalid file fails. Pictures up to
// 16384 x 16384 pixels of any depth load. Throws EPictureLoadError.
QImage loadBitmapFile(const QString& path);

// Loads any picture kind Qt reads, chosen by content (for the command line), with the same
// checks for BMP files. Throws EPictureLoadError.
QImage loadAnyPictureFile(const QString& path);

// One bit per pixel. A one-bit picture keeps every pixel's colour exactly (colour table
// included); any other becomes white where its grey value is 128 or more, else black.
QImage reduceToOneBit(const QImage& picture);

// Whether a picture is a loaded mask, of one bit per pixel.
bool isOneBit(const QImage& picture);

}  // namespace scrivolt
