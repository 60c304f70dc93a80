// SPDX-License-Identifier: MIT
// The rows of a picture decoded as the conversion reads them: each decoded row is thresholded
// into a band of one-bit rows (or, for the dithered conversion, turned into a band of rows of
// greys, a byte a pixel), rows the conversion skips are decoded and dropped, and a picture whose
// rows come in passes is decoded whole at its first row. The decoders of photos (photo_rows.h)
// and GIFs (gif_rows.h) give the rows; this holds them.
#pragma once

#include <QRgb>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/errors.h"
#include "engine/internal/photo_rows.h"

namespace scrivolt::internal {

// What a decoded row holds: a bit a pixel, thresholded, or the grey of each pixel
// (greyOverWhite, light_over_white.h).
enum class RowPixels { Bits, Greys };

// Either kind of rows, as its decoder was made: one-bit rows (PhotoRows) for RowPixels::Bits,
// greys (PhotoGreys) for RowPixels::Greys; the other interface is not used.
class StreamedRows : public PhotoRows, public PhotoGreys {
public:
    explicit StreamedRows(RowPixels pixels) : mPixels(pixels) {}

    std::int64_t width() const final { return mWidth; }
    std::int64_t height() const final { return mHeight; }
    bool msbFirst() const final { return true; }
    QRgb colour(int bit) const final { return mColours[bit == 0 ? 0 : 1]; }

    std::int64_t readRows(std::int64_t y, std::int64_t count, const uchar*& first,
                          std::int64_t& step) final;
    void finish() final;

protected:
    enum class RowOrder { InOrder, InPasses };

    // The picture's size and the colours of the bits 0 and 1. In passes, decodeAllRows gives
    // every row at the first row the conversion reads, and decodeRow and skipRow are not called.
    void setLayout(std::int64_t width, std::int64_t height, QRgb colour0, QRgb colour1,
                   RowOrder order = RowOrder::InOrder);

    RowPixels rowPixels() const { return mPixels; }
    bool givesGreys() const { return mPixels == RowPixels::Greys; }
    // The bytes of a row of the whole picture held for rows in passes.
    std::int64_t wholeRowBytes(std::int64_t width) const {
        return givesGreys() ? width : (width + 7) / 8;
    }

    // Decodes the next row into out: bits ((width + 7) / 8 bytes or more, all zero on entry),
    // or width greys.
    virtual void decodeRow(uchar* out) = 0;
    virtual void skipRow() = 0;
    // Decodes every row into the whole picture, stride bytes from one row to the next (each
    // wholeRowBytes(width) bytes, all zero on entry).
    virtual void decodeAllRows(uchar* picture, std::int64_t stride);
    // Reads the end of the data once every row has been decoded.
    virtual void finishDecoding() = 0;

private:
    void throwIfFailed() const;
    // Once the decoder has failed, it is left as it stopped (its band half made) and every
    // later call gives the same cause.
    template <typename Work>
    void whileDecoding(const Work& work);
    // The next row into out, or dropped when out is null.
    void takeRow(uchar* out);
    void skipRowsBefore(std::int64_t y);
    void fillBand(std::int64_t y);
    void decodeAllRowsOnce();
    void finishOnce();

    const RowPixels mPixels;
    std::int64_t mWidth = 0;
    std::int64_t mHeight = 0;
    std::array<QRgb, 2> mColours{};
    RowOrder mOrder = RowOrder::InOrder;
    std::int64_t mRowBytes = 0;
    std::int64_t mBandRows = 1;
    std::vector<uchar> mBand;
    std::int64_t mBandFirst = 0;
    std::int64_t mBandCount = 0;
    std::int64_t mNextRow = 0;
    // A picture in passes, held whole until its last row is given.
    bool mAllRowsDecoded = false;
    std::vector<uchar> mWhole;
    std::int64_t mWholeStride = 0;
    bool mFinished = false;
    std::optional<EPictureLoadError> mFailure;  // why decoding stopped, if it did
};

}  // namespace scrivolt::internal
