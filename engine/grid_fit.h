// SPDX-License-Identifier: MIT
// Grid sides left to the source's aspect: a side is chosen once the source's size is known,
// so that the art keeps the source's proportions.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/settings.h"

namespace scrivolt {

struct GridFit {
    bool autoWidth = false;
    bool autoHeight = false;
    // A character cell's height over its width: a square of the source takes this many
    // columns for each row.
    double cellRatio = 2.0;
    // The width both sides left to the aspect take (a terminal's).
    std::int32_t widthWhenBothAuto = 80;
    // The most rows both sides left to the aspect take (a terminal's); 0 or less: no bound.
    std::int32_t heightWhenBothAuto = 0;
};

// Sets the automatic sides of settings for a source of sourceWidth x sourceHeight pixels:
// width = round(height x cellRatio x W / H), height = round(width x H / (W x cellRatio)),
// the width first when both are automatic, then, when that is more rows than
// heightWhenBothAuto, the height first from it (the art fits both). A source without pixels,
// or another side of 0 or less, gives an automatic side of 0; otherwise an automatic side is
// at least 1, so that a thin source still gives a line or a column. Sides stay within a 32-bit
// integer.
void fitGrid(const GridFit& fit, std::int64_t sourceWidth, std::int64_t sourceHeight,
             ConversionSettings& settings);

// Called once the source's size is known, before any line: may change the grid's size.
using GridFitter = std::function<void(std::int64_t sourceWidth, std::int64_t sourceHeight,
                                      ConversionSettings& settings)>;

}  // namespace scrivolt
