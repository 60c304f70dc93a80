// SPDX-License-Identifier: MIT
// One-bit rows as the conversion reads them: from a picture held whole, or from a file read
// as the conversion goes, so that a large mask need never be held.
#pragma once

#include <QRgb>
#include <QtGlobal>
#include <cstdint>

#include "engine/picker.h"
#include "engine/settings.h"

namespace scrivolt::internal {

class OneBitRows {
public:
    virtual ~OneBitRows() = default;

    virtual std::int64_t width() const = 0;
    virtual std::int64_t height() const = 0;
    // Whether pixel x is bit 7 - x % 8 of byte x / 8 (else bit x % 8).
    virtual bool msbFirst() const = 0;
    // The colours of the bit values 0 and 1.
    virtual QRgb colour(int bit) const = 0;

    // Rows y, y + 1, ... (top row 0), at most count of them: sets first to row y's bits and
    // step to the bytes from one row to the next (negative for rows stored bottom up), and
    // returns how many rows that covers, at least one. Valid until the next call. The
    // conversion reads rows in increasing order. Throws EPictureLoadError when a file stops.
    virtual std::int64_t readRows(std::int64_t y, std::int64_t count, const uchar*& first,
                                  std::int64_t& step) = 0;
};

// BitmapToText for one-bit rows: every pixel of a cell's block counts, as for a one-bit
// picture held whole.
void BitmapToText(OneBitRows& source, const ConversionSettings& settings, PickGenerator& generator,
                  const LineSink& sink);

}  // namespace scrivolt::internal
