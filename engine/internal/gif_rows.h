// SPDX-License-Identifier: MIT
// GIF pictures read as one-bit rows a row at a time: the first image's codes are decoded as the
// conversion reads its rows, each palette index thresholded through a table of the colours Qt's
// reader gives it, and only the code table, a row and a band of one-bit rows are held. Every bit
// is the one Qt's reader and reduceToOneBit give for the same file and threshold.
#pragma once

#include <QFile>
#include <memory>

#include "engine/internal/photo_rows.h"

namespace scrivolt::internal {

// A GIF whose first image covers its whole logical screen, read as one-bit rows: white where
// qGray of the index's colour drawn over white is at least whiteFrom, as reduceToOneBit makes of
// Qt's picture (opaque colours without a transparent index, an alpha with one). An interlaced
// image's rows come in four passes: at its first row, every pass is decoded into the whole
// picture at one bit a pixel (at most kMaxInterlacedPhotoBytes). The file is read from its
// start; the size is known on return, and no code is decoded before the first readRows.
//
// Returns null, with the file back at its start, for any file it does not reproduce exactly:
// not a GIF, a first image smaller than the screen or placed off its corner (Qt draws the
// codes past such an image's end outside it), an interlaced image of fewer than five rows
// (Qt's passes differ there), an extension whose first block is too short for what Qt reads
// into it, a code size out of range, or a file cut or broken before the first image's data:
// Qt's path gives those their cause. A code size of 1 is read as Qt reads it: its codes widen
// to 3 bits at the first code defined, the second after a clear (some decoders widen a code
// sooner, and Qt reads what they write as cut).
//
// Throws EPictureLoadError with the causes the engine's structure walk gives the same file
// (walkGif): "fichier tronqué" for a file that stops early or image data that ends before the
// last pixel, "image illisible ou invalide" for a code past the table or a block that is none
// of a GIF's; and, as Qt's reader refuses it, for codes after the last pixel that Qt's decoder
// stops on where the file goes on past the chunk it read. "image trop grande" past
// kMaxPhotoPixels (a GIF's sides are 16 bits). The file must stay open while the rows are read.
std::unique_ptr<PhotoRows> openGifRows(QFile& file, int whiteFrom);

// The same image's greys: greyOverWhite (light_over_white.h) of each index's colour in Qt's
// picture. An interlaced image is held whole at a byte a pixel, at most
// kMaxInterlacedPhotoBytes. Returns null and throws as openGifRows does.
std::unique_ptr<PhotoGreys> openGifGreys(QFile& file);

}  // namespace scrivolt::internal
