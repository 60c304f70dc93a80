// SPDX-License-Identifier: MIT
#include "engine/internal/streamed_rows.h"

#include <algorithm>
#include <cstring>

namespace scrivolt::internal {

namespace {

// The size a band aims for, 262144 bytes. At 1000 pixels a row this makes 2048 rows of bits (128
// bytes each) or 262 rows of greys.
constexpr std::int64_t kBandBytes = std::int64_t{256} << 10;

}  // namespace

// Serves rows from the band and refills it from y itself, so rows between the old band and y are
// dropped. May give fewer than count rows, as it stops at the band's end; first points into mBand,
// which the next refill overwrites.
std::int64_t StreamedRows::readRows(std::int64_t y, std::int64_t count, const uchar*& first,
                                    std::int64_t& step) {
    throwIfFailed();
    if (y < mBandFirst || y >= mHeight) {
        // The rows go in increasing order; a row already dropped cannot come back.
        throw EPictureLoadError(PictureCause::Invalid);
    }
    if (y >= mBandFirst + mBandCount) {
        whileDecoding([this, y] { fillBand(y); });
    }
    first = mBand.data() + (y - mBandFirst) * mRowBytes;
    step = mRowBytes;
    return std::min(count, mBandFirst + mBandCount - y);
}

void StreamedRows::finish() {
    // Rows never asked for are still decoded here, so damage in them is reported too.
    whileDecoding([this] {
        skipRowsBefore(mHeight);
        finishOnce();
    });
}

void StreamedRows::setLayout(std::int64_t width, std::int64_t height, QRgb colour0, QRgb colour1,
                             RowOrder order) {
    mWidth = width;
    mHeight = height;
    mColours = {colour0, colour1};
    mOrder = order;
    // Rows of bits are padded to four bytes: 33 pixels take 8 bytes, though wholeRowBytes gives 5.
    mRowBytes = givesGreys() ? width : (width + 31) / 32 * 4;
    // Needs a width and height of at least 1, for the division and the clamp.
    mBandRows = std::clamp<std::int64_t>(kBandBytes / mRowBytes, 1, height);
}

void StreamedRows::decodeAllRows(uchar* picture, std::int64_t stride) {
    for (std::int64_t y = 0; y < mHeight; ++y) {
        decodeRow(picture + y * stride);
    }
}

void StreamedRows::throwIfFailed() const {
    if (mFailure) {
        throw *mFailure;
    }
}

template <typename Work>
void StreamedRows::whileDecoding(const Work& work) {
    throwIfFailed();
    try {
        work();
    } catch (const EPictureLoadError& error) {
        mFailure = error;
        throw;
    }
}

void StreamedRows::takeRow(uchar* out) {
    if (mOrder == RowOrder::InPasses) {
        decodeAllRowsOnce();
        if (out != nullptr) {
            // Copies the shorter unpadded row; the padding keeps the zeros fillBand wrote.
            std::memcpy(out, mWhole.data() + mNextRow * mWholeStride,
                        static_cast<std::size_t>(mWholeStride));
        }
    } else if (out != nullptr) {
        decodeRow(out);
    } else {
        skipRow();
    }
    ++mNextRow;
    if (mNextRow == mHeight) {
        // Swapping with an empty vector releases the memory, which clear() need not do.
        std::vector<uchar>().swap(mWhole);  // every row given
    }
}

void StreamedRows::skipRowsBefore(std::int64_t y) {
    while (mNextRow < y) {
        takeRow(nullptr);
    }
}

void StreamedRows::fillBand(std::int64_t y) {
    skipRowsBefore(y);
    mBandFirst = y;
    mBandCount = std::min(mBandRows, mHeight - y);
    mBand.assign(static_cast<std::size_t>(mBandCount * mRowBytes), 0);
    for (std::int64_t i = 0; i < mBandCount; ++i) {
        takeRow(mBand.data() + i * mRowBytes);
    }
    // Reading the end now makes a failure there surface before the last band is handed out.
    if (mNextRow == mHeight) {
        finishOnce();
    }
}

// Every row is decoded at once, so the end of the data is read at once too.
void StreamedRows::decodeAllRowsOnce() {
    if (mAllRowsDecoded) {
        return;
    }
    mAllRowsDecoded = true;
    mWholeStride = wholeRowBytes(mWidth);
    mWhole.assign(static_cast<std::size_t>(mWholeStride * mHeight), 0);
    decodeAllRows(mWhole.data(), mWholeStride);
    finishOnce();
}

void StreamedRows::finishOnce() {
    if (!mFinished) {
        // Set first, so that finishDecoding runs once even if it throws.
        mFinished = true;
        finishDecoding();
    }
}

}  // namespace scrivolt::internal
