// SPDX-License-Identifier: MIT
// The mask picture: loading a picture file and reducing it to one bit per pixel.
#pragma once

#include <QImage>
#include <QString>

#include "engine/grid_fit.h"
#include "engine/picker.h"
#include "engine/settings.h"

namespace scrivolt {

// Loads a bitmap file as the window does: the extension must be "bmp" in any case, the file is
// read by the BMP reader alone, and a truncated or invalid file fails. Pictures up to
// 16384 x 16384 pixels of any depth load. A one-bit picture comes back exactly as stored: its
// bits and its colour table in the file's order (a table of one colour gets black as its
// second, one of more than two keeps its first two). Throws EPictureLoadError.
QImage loadBitmapFile(const QString& path);

// Loads any picture kind Qt reads, chosen by content (for the command line), with the same
// checks for BMP files. An SVG picture (engine/internal/svg_picture.h says which are refused)
// is drawn over white at the size it declares, within the decoded cost. Throws
// EPictureLoadError.
QImage loadAnyPictureFile(const QString& path);

// Whether the file's content is an SVG picture (plain or gzip), which may draw text and then
// needs a QGuiApplication for its fonts. Cheap: looks at the first bytes only; false for what
// is not a regular file.
bool pictureMayDrawText(const QString& path);

// The grey level (qGray, 0 to 255) from which a pixel of a picture that is not one-bit counts
// as white.
inline constexpr int kDefaultWhiteFrom = 128;

// One bit per pixel. A one-bit picture keeps every pixel's colour exactly (colour table
// included, made exactly two entries long); any other becomes white (0xFFFFFF) where its grey
// value (qGray) is whiteFrom or more, else black, with the colour table [white, black]. A
// translucent pixel is first drawn over white, as the picture shows on a white page.
// Throws EOutOfResources when the one-bit picture cannot be allocated.
QImage reduceToOneBit(const QImage& picture, int whiteFrom = kDefaultWhiteFrom);

// Converts a picture file as BitmapToText(reduceToOneBit(loadAnyPictureFile(path), whiteFrom))
// does, with
// the same checks and messages; a one-bit BMP is read row by row as the conversion goes, each
// byte once, and is never held whole. An SVG picture's declared size is the size fitGrid sees;
// it is then drawn at that size scaled down, aspect kept, never enlarged, so that each axis
// holds at most internal::kSvgPixelsPerCell (8) pixels per grid cell, and the art is made from
// that drawing. Throws EPictureLoadError, or as BitmapToText.
// fitGrid, when given, may change the grid's size once the picture's size is known.
void PictureFileToArt(const QString& path, int whiteFrom, const ConversionSettings& settings,
                      PickGenerator& generator, const LineSink& sink,
                      const GridFitter& fitGrid = {});

// Whether a picture is a loaded mask, of one bit per pixel.
bool isOneBit(const QImage& picture);

}  // namespace scrivolt
