// SPDX-License-Identifier: MIT
// The rule that makes a colour white or black in a one-bit mask, for every reader of pictures.
#pragma once

#include <QColor>
#include <QRgb>

namespace scrivolt::internal {

// Whether qGray of the colour drawn over white (what the picture shows on a white page) is
// whiteFrom or more.
inline bool isLightOverWhite(QRgb colour, int whiteFrom) {
    const unsigned alpha = qAlpha(colour);
    const auto overWhite = [alpha](unsigned channel) {
        return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
    };
    const unsigned red = overWhite(qRed(colour));
    const unsigned green = overWhite(qGreen(colour));
    const unsigned blue = overWhite(qBlue(colour));
    return qGray(static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue)) >=
           whiteFrom;
}

}  // namespace scrivolt::internal
