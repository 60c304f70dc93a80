// SPDX-License-Identifier: MIT
// JPEG and PNG photos read as one-bit rows a scanline at a time, so that a photo of any size
// converts in a few megabytes: each decoded scanline is thresholded at once, and only a band of
// one-bit rows is held. Every bit is the one Qt's reader and reduceToOneBit give for the same
// file and threshold. For the dithered conversion, the same rows are given as greys instead.
#pragma once

#include <QFile>
#include <cstdint>
#include <memory>

#include "engine/internal/dither.h"
#include "engine/internal/one_bit_rows.h"

namespace scrivolt::internal {

// The most pixels a streamed photo may have, and the longest row (the scanlines held while
// decoding grow with it).
inline constexpr std::int64_t kMaxPhotoPixels = std::int64_t{1} << 31;
inline constexpr std::int64_t kMaxPhotoWidth = std::int64_t{1} << 18;
// A progressive (or otherwise multi-scan) JPEG is decoded from a buffer of all its coefficients;
// it is bounded as the engine bounds a decoded picture, and so is the count of its scans. Each
// scan walks the whole buffer, so the scans times the buffer's blocks are bounded too, to about
// a second of decoding: 32 scans at the largest buffer (real files have about 10, libjpeg's own
// progression for colours), 500 up to 134217 blocks (a grey picture of about 2900²).
inline constexpr std::int64_t kMaxPhotoCoefficientBytes = std::int64_t{256} << 20;
inline constexpr int kMaxJpegScans = 500;
inline constexpr std::int64_t kMaxJpegScanBlocks = std::int64_t{1} << 26;
// An interlaced PNG held whole at one bit a pixel (or a byte a pixel, its greys), bounded as the
// engine bounds a decoded picture.
inline constexpr std::int64_t kMaxInterlacedPhotoBytes = std::int64_t{256} << 20;

class PhotoRows : public OneBitRows {
public:
    // Decodes the rows the conversion has not read and the end of the file, so that a file cut
    // or broken after them is refused as Qt's path would refuse it. readRows does the same when
    // it reaches the last row. Throws EPictureLoadError.
    virtual void finish() = 0;
};

// A photo's greys, for the dithered conversion.
class PhotoGreys : public GreyRows {
public:
    // As PhotoRows::finish.
    virtual void finish() = 0;
};

// A photo's rows, thresholded as reduceToOneBit does: white where qGray of the colour drawn over
// white is at least whiteFrom. A picture Qt reads as one bit a pixel (a one-bit grey or palette
// PNG) keeps its bits and Qt's two colours. The file is read from its start; the size is known
// on return, before any row is decoded, and no row is decoded before the first readRows.
//
// Returns null, with the file back at its start, for a file that is neither a JPEG nor a PNG.
// An interlaced PNG is read too, but its passes fill rows all over the picture in turn, so it is
// not read a band at a time: at its first row, every pass is read and thresholded into the whole
// picture at one bit a pixel (at most kMaxInterlacedPhotoBytes), with the transformations of the
// plain picture. Labels are skipped there as elsewhere, so that a small file of large
// compressed texts costs nothing; and a 16-bit colour picture with a transparent colour reads
// as the same picture at 8 bits (its transparent colour transparent, the others opaque), where
// Qt's reader lays its 6-byte pixels out as 8-byte ones and leaves the end of each row unset.
//
// Throws EPictureLoadError: "fichier tronqué" for a file that stops early, "image illisible ou
// invalide" for broken data in a whole file (every decoder warning about the pixels included,
// and pixel data that ends before the last row), "image trop grande" past the limits above, and
// the scans' bound with the count of scans the picture's size allows. The file must stay open
// while the rows are read.
std::unique_ptr<PhotoRows> openPhotoRows(QFile& file, int whiteFrom);

// The same photo's greys: greyOverWhite (light_over_white.h) of the colours openPhotoRows
// thresholds, which are those of Qt's picture wherever Qt's reader reads the file right (a
// 16-bit colour picture with a transparent colour reads as above). An interlaced picture is
// held whole at a byte a pixel, at most kMaxInterlacedPhotoBytes. Returns null and throws as
// openPhotoRows does.
std::unique_ptr<PhotoGreys> openPhotoGreys(QFile& file);

}  // namespace scrivolt::internal
