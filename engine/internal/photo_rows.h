// SPDX-License-Identifier: MIT
// JPEG and PNG photos read as one-bit rows a scanline at a time, so that a photo of any size
// converts in a few megabytes: each decoded scanline is thresholded at once, and only a band of
// one-bit rows is held. Every bit is the one Qt's reader and reduceToOneBit give for the same
// file and threshold.
#pragma once

#include <QFile>
#include <cstdint>
#include <memory>

#include "engine/internal/one_bit_rows.h"

namespace scrivolt::internal {

// The most pixels a streamed photo may have, and the longest row (the scanlines held while
// decoding grow with it).
inline constexpr std::int64_t kMaxPhotoPixels = std::int64_t{1} << 31;
inline constexpr std::int64_t kMaxPhotoWidth = std::int64_t{1} << 18;
// A progressive (or otherwise multi-scan) JPEG is decoded from a buffer of all its coefficients;
// it is bounded as the engine bounds a decoded picture, and so is the count of its scans.
inline constexpr std::int64_t kMaxPhotoCoefficientBytes = std::int64_t{256} << 20;
inline constexpr int kMaxJpegScans = 500;

class PhotoRows : public OneBitRows {
public:
    // Decodes the rows the conversion has not read and the end of the file, so that a file cut
    // or broken after them is refused as Qt's path would refuse it. readRows does the same when
    // it reaches the last row. Throws EPictureLoadError.
    virtual void finish() = 0;
};

// A photo's rows, thresholded as reduceToOneBit does: white where qGray of the colour drawn over
// white is at least whiteFrom. A picture Qt reads as one bit a pixel (a one-bit grey or palette
// PNG) keeps its bits and Qt's two colours. The file is read from its start; the size is known
// on return, before any row is decoded, and no row is decoded before the first readRows.
//
// Returns null, with the file back at its start, for a file that is neither a JPEG nor a PNG,
// and for an interlaced PNG (its passes fill every row of the picture in turn, so it cannot be
// read a band at a time: Qt's reader takes it whole) or a 16-bit colour PNG with a transparent
// colour (Qt's reader lays its 6-byte pixels out as 8-byte ones and leaves the end of each row
// unset: there is nothing there to reproduce).
//
// Throws EPictureLoadError: "fichier tronqué" for data that stops early, "image illisible ou
// invalide" for broken data (every decoder warning about the pixels included), "image trop
// grande" past the limits above. The file must stay open while the rows are read.
std::unique_ptr<PhotoRows> openPhotoRows(QFile& file, int whiteFrom);

}  // namespace scrivolt::internal
