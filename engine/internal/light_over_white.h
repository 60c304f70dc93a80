// SPDX-License-Identifier: MIT
// The rule that makes a colour white or black in a one-bit mask, and the grey it has in a
// dithered picture, for every reader of pictures.
#pragma once

#include <QColor>
#include <QRgb>

namespace scrivolt::internal {

constexpr QRgb kOpaqueBlack = 0xFF000000;
constexpr QRgb kOpaqueWhite = 0xFFFFFFFF;

// The grey (qGray, 0 to 255) of the colour drawn over white: what the picture shows on a white
// page.
inline int greyOverWhite(QRgb colour) {
    const unsigned alpha = qAlpha(colour);
    const auto overWhite = [alpha](unsigned channel) {
        return static_cast<int>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
    };
    return qGray(overWhite(qRed(colour)), overWhite(qGreen(colour)), overWhite(qBlue(colour)));
}

// Whether the colour's grey over white is whiteFrom or more.
inline bool isLightOverWhite(QRgb colour, int whiteFrom) {
    return greyOverWhite(colour) >= whiteFrom;
}

}  // namespace scrivolt::internal
