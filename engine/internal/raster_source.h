// SPDX-License-Identifier: MIT
// A source raster read row by row, for sources that are never held whole (drawn text).
#pragma once

#include <QRgb>
#include <cstdint>

#include "engine/picker.h"
#include "engine/settings.h"

namespace scrivolt::internal {

class RasterSource {
public:
    virtual ~RasterSource() = default;

    virtual std::int64_t width() const = 0;
    virtual std::int64_t height() const = 0;

    // The width() colours of row y (0 <= y < height()), valid until the next call. The
    // conversion reads at most one row per grid row, in increasing order of y.
    virtual const QRgb* readRow(std::int64_t y) = 0;
};

// BitmapToText for a source read row by row (never one-bit): each cell takes the colour of the
// middle pixel of its block. Throws like BitmapToText.
void BitmapToText(RasterSource& source, const ConversionSettings& settings,
                  PickGenerator& generator, const LineSink& sink);

}  // namespace scrivolt::internal
