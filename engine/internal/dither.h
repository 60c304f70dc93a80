// SPDX-License-Identifier: MIT
// Grey levels as densities of inked cells: each cell takes the mean grey of the source pixels
// of its block, then error diffusion over the grid decides which cells are white.
#pragma once

#include <QImage>
#include <QRgb>
#include <cstdint>
#include <vector>

#include "engine/internal/grid_mapping.h"
#include "engine/internal/light_over_white.h"
#include "engine/picker.h"
#include "engine/settings.h"

namespace scrivolt::internal {

// Greys in sixteenths of a level: white is 16 x 255, and a cell is white when its grey and the
// error it received reach the midpoint, 16 x 128 (the default threshold's grey).
inline constexpr int kWhiteSixteenths = 16 * 255;
inline constexpr int kMidpointSixteenths = 16 * 128;
// The error a cell passes on is held within this many sixteenths either way. Floyd–Steinberg's
// errors stay within about half the range (2048); the bound only keeps the rounding of the
// shares from ever piling up, and lets the row of errors be 16-bit.
inline constexpr int kMostErrorSixteenths = 4096;

// The mean of count greys summing to sum, in sixteenths, rounded half up. count > 0.
inline std::uint16_t meanGreySixteenths(std::uint64_t sum, std::uint64_t count) {
    return static_cast<std::uint16_t>((16 * sum + count / 2) / count);
}

// Floyd–Steinberg error diffusion over the rows of a grid, in sixteenths. A cell's value is
// its grey plus the error it received; the cell is white when the value is kMidpointSixteenths
// or more. Its error, the value less kWhiteSixteenths (white) or 0 (black), held within
// kMostErrorSixteenths, is shared: floor(7e/16) to the next cell of the row, floor(3e/16) to
// the cell below behind it, floor(5e/16) to the cell below it, and what is left (about e/16) to
// the cell below ahead of it, so that the shares add up to the error; a share that would leave
// the grid is dropped. Rows run serpentine: the first left to right, the second right to left,
// and so on, so that the errors do not drift to one side. Integers only: the same greys give
// the same cells on every machine. Holds one row of errors.
class ErrorDiffusion {
public:
    explicit ErrorDiffusion(std::size_t width) : mBelow(width + 2, 0) {}

    // Decides the next row: greys[x] in sixteenths (0 to kWhiteSixteenths); sets white[x] to 1
    // for a white cell, 0 for a black one.
    void diffuseRow(const std::uint16_t* greys, std::uint8_t* white);

private:
    // The error each cell of the next row receives from the row above, cell x at x + 1 (one
    // cell beyond each end takes the shares that leave the grid); the row being decided reads
    // its own in place as it writes the next row's.
    std::vector<std::int16_t> mBelow;
    bool mLeftToRight = true;
};

// The sums of the greys of the source pixels in each cell of one grid row, a source row at a
// time: the cells' blocks across the row are those of AxisWalker. Sum must hold 255 times the
// pixels of the largest block.
template <typename Sum>
class CellGreySums {
public:
    CellGreySums(std::int64_t sourceWidth, std::int64_t cells)
        : mSourceWidth(sourceWidth), mSums(static_cast<std::size_t>(cells), 0) {}

    void clear() { std::fill(mSums.begin(), mSums.end(), Sum{0}); }

    // A row of greys, a byte a pixel.
    void addGreyRow(const uchar* greys);

    // A row of one-bit pixels (engine/internal/one_bit_rows.h: bit order msbFirst) whose bits 0
    // and 1 have the greys grey0 and grey1.
    void addOneBitRow(const uchar* bits, bool msbFirst, int grey0, int grey1);

    // The mean greys of the cells, in sixteenths, once rows source rows have been added.
    void writeMeans(std::int64_t rows, std::uint16_t* means) const;

private:
    std::int64_t mSourceWidth;
    std::vector<Sum> mSums;
};

extern template class CellGreySums<std::uint32_t>;
extern template class CellGreySums<std::uint64_t>;

// The greys of a picture's rows (greyOverWhite of each pixel, a byte a pixel), as the dithered
// conversion reads them: from a decoder that gives them as it goes (engine/internal/photo_rows.h).
class GreyRows {
public:
    virtual ~GreyRows() = default;

    virtual std::int64_t width() const = 0;
    virtual std::int64_t height() const = 0;

    // Rows y, y + 1, ... (top row 0), at most count of them: sets first to row y's greys and
    // step to the bytes from one row to the next, and returns how many rows that covers, at
    // least one. Valid until the next call. The conversion reads rows in increasing order.
    // Throws EPictureLoadError when a file stops or its data is broken.
    virtual std::int64_t readRows(std::int64_t y, std::int64_t count, const uchar*& first,
                                  std::int64_t& step) = 0;
};

// BitmapToText (engine/bitmap_to_text.h) for rows of greys: always dithered, every pixel of a
// cell's block counting, as for a picture held whole.
void BitmapToText(GreyRows& source, const ConversionSettings& settings, PickGenerator& generator,
                  const LineSink& sink);

// The greys of the rows of a picture held whole (any format but one bit a pixel), a row at a
// time in increasing order; pictures of uncommon formats are converted a band of rows at a
// time, so memory stays small whatever the picture's size. An index beyond the colour table
// reads as black, as in reduceToOneBit. Throws EOutOfResources when a band cannot be held.
class PictureGreyRows {
public:
    explicit PictureGreyRows(const QImage& picture);
    const uchar* row(int y);

private:
    const QImage& mPicture;
    std::vector<uchar> mRow;
    std::vector<uchar> mIndexGreys;  // Format_Indexed8: the grey of each index
    QImage mBand;                    // uncommon formats: rows as ARGB32
    int mBandFirst = -1;
};

}  // namespace scrivolt::internal
