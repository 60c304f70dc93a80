// SPDX-License-Identifier: MIT
#include "engine/grid_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scrivolt {

namespace {

// An automatic side: the nearest whole number of cells, at least one (however thin the source,
// its art shows), at most the largest 32-bit integer.
std::int32_t roundedSide(double side) {
    const double rounded = std::round(side);
    if (!(rounded >= 1)) {
        return 1;
    }
    constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
    return rounded >= kLargest ? std::numeric_limits<std::int32_t>::max()
                               : static_cast<std::int32_t>(rounded);
}

}  // namespace

void fitGrid(const GridFit& fit, std::int64_t sourceWidth, std::int64_t sourceHeight,
             ConversionSettings& settings) {
    if (!fit.autoWidth && !fit.autoHeight) {
        return;
    }
    const bool hasPixels = sourceWidth > 0 && sourceHeight > 0 && fit.cellRatio > 0;
    const double aspect = hasPixels ? static_cast<double>(sourceWidth) /
                                          static_cast<double>(sourceHeight) * fit.cellRatio
                                    : 0;  // columns for each row
    if (fit.autoWidth && fit.autoHeight) {
        settings.width = fit.widthWhenBothAuto;
    } else if (fit.autoWidth) {
        settings.width =
            hasPixels && settings.height > 0 ? roundedSide(settings.height * aspect) : 0;
        return;
    }
    settings.height = hasPixels && settings.width > 0 ? roundedSide(settings.width / aspect) : 0;
    if (fit.autoWidth && fit.heightWhenBothAuto > 0 && settings.height > fit.heightWhenBothAuto) {
        settings.height = fit.heightWhenBothAuto;
        settings.width = std::min(fit.widthWhenBothAuto, roundedSide(settings.height * aspect));
    }
}

}  // namespace scrivolt
