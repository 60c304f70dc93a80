// SPDX-License-Identifier: MIT
#include "engine/internal/dither.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/errors.h"

namespace scrivolt::internal {

// Reduces picture rows to black and white cells in three stages. PictureGreyRows turns pixels into
// a byte of grey each, CellGreySums gathers grey or one-bit rows into a sum for each cell and
// divides them into means, and ErrorDiffusion thresholds the means while passing the rounding
// error on. Sums build up until clear(), so they must be cleared between grid rows. diffuseRow
// must be called once for each grid row, top to bottom, because the errors and the direction it
// leaves behind belong to the next row.
void ErrorDiffusion::diffuseRow(const std::uint16_t* greys, std::uint8_t* white) {
    const auto width = static_cast<std::ptrdiff_t>(mBelow.size()) - 2;
    const std::ptrdiff_t step = mLeftToRight ? 1 : -1;
    // Offset by one so that below[-1] and below[width] are valid places for the shares that fall
    // off either end.
    std::int16_t* below = mBelow.data() + 1;
    int carry = 0;   // the share of the cell before, in the row
    int behind = 0;  // what the next row's cell behind this one has received so far
    int under = 0;   // what the next row's cell under this one has received so far
    std::ptrdiff_t x = mLeftToRight ? 0 : width - 1;
    for (std::ptrdiff_t left = width; left > 0; --left, x += step) {
        const int value = greys[x] + carry + below[x];
        const bool isWhite = value >= kMidpointSixteenths;
        white[x] = isWhite ? 1 : 0;
        const int error = std::clamp(value - (isWhite ? kWhiteSixteenths : 0),
                                     -kMostErrorSixteenths, kMostErrorSixteenths);
        const int ahead = (7 * error) >> 4;
        const int belowBehind = (3 * error) >> 4;
        const int belowUnder = (5 * error) >> 4;
        // Taking the remainder keeps the total exact although the shifts round down, also for
        // negative errors: 1000 splits into 437, 187, 312 and 64, and -100 into -44, -19, -32 and
        // -5.
        const int belowAhead = error - ahead - belowBehind - belowUnder;
        // The cell below behind has all its shares now; below[x] itself was read above.
        below[x - step] = static_cast<std::int16_t>(behind + belowBehind);
        // Moving one cell on, the cell that was under becomes the one behind, and the one ahead
        // becomes the one under.
        behind = under + belowUnder;
        under = belowAhead;
        carry = ahead;
    }
    // The loop writes a cell only from the step after it, so the row's last cell is stored here;
    // the shares still in carry and under lie outside the grid and are dropped.
    below[x - step] = static_cast<std::int16_t>(behind);
    mLeftToRight = !mLeftToRight;
}

namespace {

// The bits of the pixels [from, to) of one byte (0 <= from < to <= 8).
unsigned byteMask(bool msbFirst, unsigned from, unsigned to) {
    // Pixels 2 to 4 (from 2, to 5) give three ones, shifted to 0x38 when the first pixel is the
    // top bit and to 0x1C when it is the lowest.
    const unsigned ones = (1u << (to - from)) - 1u;
    return msbFirst ? ones << (8 - to) : ones << from;
}

// How many of the pixels [first, end) of a one-bit row are 1.
std::uint64_t countOnes(const uchar* bits, bool msbFirst, std::int64_t first, std::int64_t end) {
    // Needs first < end. Working from end - 1 keeps an end on a byte boundary from touching the
    // next byte: pixels 5 to 29 (end 30) take bytes 0 to 3, with 3 pixels of the first and 6 of
    // the last.
    const std::int64_t firstByte = first >> 3;
    const std::int64_t lastByte = (end - 1) >> 3;
    const auto firstBit = static_cast<unsigned>(first & 7);
    const auto lastEnd = static_cast<unsigned>(((end - 1) & 7) + 1);
    if (firstByte == lastByte) {
        return static_cast<unsigned>(
            std::popcount(bits[firstByte] & byteMask(msbFirst, firstBit, lastEnd)));
    }
    std::uint64_t ones =
        static_cast<unsigned>(std::popcount(bits[firstByte] & byteMask(msbFirst, firstBit, 8))) +
        static_cast<unsigned>(std::popcount(bits[lastByte] & byteMask(msbFirst, 0, lastEnd)));
    std::int64_t k = firstByte + 1;
    // The last byte is already counted through its mask, so whole words must stop before it. The
    // byte order of the word does not matter to a count of ones, and memcpy allows any alignment.
    for (; k + 8 <= lastByte; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, bits + k, sizeof word);
        ones += static_cast<unsigned>(std::popcount(word));
    }
    for (; k < lastByte; ++k) {
        ones += static_cast<unsigned>(std::popcount(bits[k]));
    }
    return ones;
}

}  // namespace

template <typename Sum>
void CellGreySums<Sum>::addGreyRow(const uchar* greys) {
    AxisWalker columns(mSourceWidth, static_cast<std::int64_t>(mSums.size()));
    for (Sum& sum : mSums) {
        const CellSpan span = columns.span();
        columns.advance();
        Sum cell = 0;
        for (std::int64_t x = span.first; x < span.end; ++x) {
            cell += greys[x];
        }
        sum += cell;
    }
}

// Counts the ones of each block instead of visiting its pixels: 8 pixels with 3 ones, grey0 255
// and grey1 0, add 5 * 255 = 1275.
template <typename Sum>
void CellGreySums<Sum>::addOneBitRow(const uchar* bits, bool msbFirst, int grey0, int grey1) {
    AxisWalker columns(mSourceWidth, static_cast<std::int64_t>(mSums.size()));
    const auto zero = static_cast<Sum>(grey0);
    const auto one = static_cast<Sum>(grey1);
    for (Sum& sum : mSums) {
        const CellSpan span = columns.span();
        columns.advance();
        const auto ones = static_cast<Sum>(countOnes(bits, msbFirst, span.first, span.end));
        sum += ones * one + (static_cast<Sum>(span.end - span.first) - ones) * zero;
    }
}

// rows must be the number of rows added since the last clear, and not 0, as it scales the divisor.
// Two rows of a 3-pixel block summing to 765 give (16 * 765 + 3) / 6 = 2040, just under the
// midpoint.
template <typename Sum>
void CellGreySums<Sum>::writeMeans(std::int64_t rows, std::uint16_t* means) const {
    AxisWalker columns(mSourceWidth, static_cast<std::int64_t>(mSums.size()));
    for (const Sum sum : mSums) {
        const CellSpan span = columns.span();
        columns.advance();
        *means++ =
            meanGreySixteenths(sum, static_cast<std::uint64_t>(rows * (span.end - span.first)));
    }
}

// The member templates are defined only in this file and the header declares these two extern, so
// another Sum type needs its own line here.
template class CellGreySums<std::uint32_t>;
template class CellGreySums<std::uint64_t>;

namespace {

constexpr int kBandRows = 64;

}  // namespace

// Keeps a reference to the picture, not a copy, so the picture must outlive this object.
PictureGreyRows::PictureGreyRows(const QImage& picture)
    : mPicture(picture), mRow(static_cast<std::size_t>(std::max(picture.width(), 0))) {
    if (picture.format() == QImage::Format_Indexed8) {
        // An index beyond the colour table reads as black.
        mIndexGreys.assign(256, 0);
        const QList<QRgb> table = picture.colorTable();
        for (qsizetype i = 0; i < std::min<qsizetype>(table.size(), 256); ++i) {
            mIndexGreys[static_cast<std::size_t>(i)] = static_cast<uchar>(greyOverWhite(table[i]));
        }
    }
}

// The pointer leads into the picture itself for Grayscale8, otherwise into mRow, which the next
// call overwrites. y must be a row of the picture.
const uchar* PictureGreyRows::row(int y) {
    const int width = mPicture.width();
    uchar* out = mRow.data();
    switch (mPicture.format()) {
        case QImage::Format_Grayscale8:
            // qGray of a grey is that grey.
            return mPicture.constScanLine(y);
        case QImage::Format_Indexed8: {
            const uchar* indexes = mPicture.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                out[x] = mIndexGreys[indexes[x]];
            }
            return out;
        }
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32: {
            // The top byte of an RGB32 pixel is not an alpha, so it is forced to opaque before
            // blending over white; ARGB32 keeps its own.
            const QRgb opaque = mPicture.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
            const auto* colours = reinterpret_cast<const QRgb*>(mPicture.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                out[x] = static_cast<uchar>(greyOverWhite(colours[x] | opaque));
            }
            return out;
        }
        default:
            break;
    }
    // In increasing order each band is converted once: a 150-row picture read from row 0 loads
    // bands at 0, 64 and 128, the last of 22 rows. Going back above the band converts again.
    if (mBandFirst < 0 || y < mBandFirst || y >= mBandFirst + mBand.height()) {
        mBandFirst = y;
        mBand = mPicture.copy(0, y, width, std::min(kBandRows, mPicture.height() - y));
        mBand.convertTo(QImage::Format_ARGB32);
        // A null band has height 0, so a later call after this throw tries the conversion again
        // rather than reading from it.
        if (mBand.isNull()) {
            throw EOutOfResources();
        }
    }
    const auto* colours = reinterpret_cast<const QRgb*>(mBand.constScanLine(y - mBandFirst));
    for (int x = 0; x < width; ++x) {
        out[x] = static_cast<uchar>(greyOverWhite(colours[x]));
    }
    return out;
}

}  // namespace scrivolt::internal
