// SPDX-License-Identifier: MIT
// Pictures of several images: an animated GIF's frames, an icon's sizes, a multi-page TIFF's
// pages when Qt reads TIFF. The first is the picture every loader gives; the others are read
// by Qt's readers, one at a time, with the loaders' checks.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QString>
#include <cstdint>
#include <memory>

#include "engine/grid_fit.h"
#include "engine/picker.h"
#include "engine/settings.h"

namespace scrivolt {

// How many images the picture file holds, counted without decoding them: a GIF's image blocks,
// as its structure's walk meets them; one for a BMP or an SVG picture; Qt's reader's count for
// any other kind (an icon's directory, a TIFF's pages), and one when it gives none. Throws
// EPictureLoadError when the file cannot be opened or a GIF stops before its trailer.
std::int64_t countPictureFrames(const QString& path);

// Converts one image of picture files, frames asked for in order: frame 1 is exactly what
// PictureFileToArt gives; a later one is the picture Qt's reader gives for it (a GIF's frames
// composited over the ones before, as Qt draws them), within the decoded cost, reduced to one
// bit as reduceToOneBit does (or dithered). The reader is kept between calls for one file, so
// that converting every frame of a picture decodes each once, and only the frame being
// converted is held.
class PictureFrames {
public:
    PictureFrames();
    ~PictureFrames();
    PictureFrames(const PictureFrames&) = delete;
    PictureFrames& operator=(const PictureFrames&) = delete;

    // frame from 1 to countPictureFrames(path). A GIF whose image data, in any frame, stops
    // before the frame is full or holds a code outside the table is refused as the loaders
    // refuse its first frame ("fichier tronqué", "image illisible ou invalide"): Qt's reader
    // would draw the frame half over the one before. Throws EPictureLoadError, or as
    // BitmapToText.
    void frameToArt(const QString& path, std::int64_t frame, int whiteFrom,
                    const ConversionSettings& settings, PickGenerator& generator,
                    const LineSink& sink, const GridFitter& fitGrid = {});

private:
    void open(const QString& path);
    QImage readFrame(std::int64_t frame);

    QString mPath;
    std::unique_ptr<QFile> mFile;
    std::unique_ptr<QImageReader> mReader;
    QByteArray mKind;
    std::int64_t mNextFrame = 1;  // the frame the reader reads next
};

}  // namespace scrivolt
