// SPDX-License-Identifier: MIT
// The mask picture: loading a picture file (or standard input) and reducing it to one bit per
// pixel, or converting it as it is read.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QString>
#include <QTemporaryFile>
#include <QtGlobal>
#include <memory>

#include "engine/grid_fit.h"
#include "engine/picker.h"
#include "engine/settings.h"

namespace scrivolt {

// Loads any picture kind Qt reads, chosen by its content whatever the file's name: the
// window's mask pictures. A file that is not whole, of any kind, fails; so does a picture of
// more than 16384 x 16384 pixels or 256 MiB once decoded. A BMP file is read by the engine's
// own bitmap reader, at any depth; a one-bit picture comes back exactly as stored: its bits and
// its colour table in the file's order (a table of one colour gets black as its second, one of
// more than two keeps its first two). An SVG picture (engine/internal/svg_picture.h says which
// are refused) is drawn over white at the size it declares. Throws EPictureLoadError.
QImage loadAnyPictureFile(const QString& path);

// The largest picture read from a stream (the command line's standard input).
inline constexpr qint64 kMaxStreamedPicture = qint64{256} << 20;

// A picture read from a stream, held in a temporary file of its own as long as this lives: the
// loaders look at a picture's structure again and again, which a pipe cannot give.
class StreamedPicture {
public:
    // Copies the stream to its end, at most kMaxStreamedPicture bytes, into a new file of the
    // temporary folder. Throws EPictureLoadError: "erreur de lecture", "image trop grande (plus
    // de 256 Mio)", or the copy's failure with the folder's name and the system's reason
    // ("impossible d'écrire sa copie temporaire dans « /tmp » : plus de place sur le disque").
    explicit StreamedPicture(QIODevice& input);

    // The copy, to read as any picture file (PictureFileToArt, pictureMayDrawText...).
    QString filePath() const { return mCopy->fileName(); }

private:
    std::unique_ptr<QTemporaryFile> mCopy;
};

// The picture on the process's standard input, read to its end. Throws EPictureLoadError.
StreamedPicture readStandardInputPicture();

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

// The mask of a picture file as the window loads it: reduceToOneBit(loadAnyPictureFile(path),
// whiteFrom), but a JPEG or PNG photo, or a GIF whose first image fills its screen, is decoded
// a row at a time straight to one bit, with the checks and refusals of PictureFileToArt. Throws
// EPictureLoadError, EOutOfResources.
QImage loadMaskFile(const QString& path, int whiteFrom = kDefaultWhiteFrom);

// Converts a picture file as BitmapToText(reduceToOneBit(loadAnyPictureFile(path), whiteFrom))
// does, with the same checks and messages: the command line's masks. A one-bit BMP is read row
// by row as the conversion goes, each byte once, and is never held whole; so is a JPEG or PNG
// photo, decoded a row at a time (engine/internal/photo_rows.h: its decoders' warnings about
// the pixels are refusals), and a GIF whose first image fills its screen, its codes decoded as
// the rows are read, at one bit a pixel (engine/internal/gif_rows.h). An SVG picture's
// declared size is the size fitGrid sees; it is then drawn at that size scaled down, aspect
// kept, never enlarged, so that each axis holds at most internal::kSvgPixelsPerCell (8) pixels
// per grid cell, and the art is made from that drawing. fitGrid, when given, may change the
// grid's size once the picture's size is known. Throws EPictureLoadError, or as BitmapToText.
void PictureFileToArt(const QString& path, int whiteFrom, const ConversionSettings& settings,
                      PickGenerator& generator, const LineSink& sink,
                      const GridFitter& fitGrid = {});

// Whether a picture is a loaded mask, of one bit per pixel.
bool isOneBit(const QImage& picture);

}  // namespace scrivolt
