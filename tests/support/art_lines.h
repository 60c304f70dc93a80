// SPDX-License-Identifier: MIT
// The engine tests' conversions of a picture: settings that pick in order, and the art's lines
// gathered.
#pragma once

#include <QByteArrayList>
#include <QImage>
#include <cstdint>
#include <utility>

#include "engine/bitmap_to_text.h"
#include "engine/picker.h"
#include "engine/settings.h"

namespace scrivolt::test_art {

inline constexpr QRgb kWhite = 0xFFFFFFFFu;
inline constexpr QRgb kBlack = 0xFF000000u;

// A grid of width x height cells, its characters picked in order.
inline ConversionSettings settingsFor(std::int32_t width, std::int32_t height,
                                      QByteArray chars = "#", bool inverse = true,
                                      PickMode mode = PickMode::InOrder) {
    ConversionSettings settings;
    settings.usableChars = std::move(chars);
    settings.pickMode = mode;
    settings.inverse = inverse;
    settings.width = width;
    settings.height = height;
    return settings;
}

inline QByteArrayList convert(const QImage& source, const ConversionSettings& settings,
                              PickGenerator& generator) {
    QByteArrayList lines;
    BitmapToText(source, settings, generator, [&](const QByteArray& line) { lines << line; });
    return lines;
}

inline QByteArrayList convert(const QImage& source, const ConversionSettings& settings) {
    PickGenerator generator;
    return convert(source, settings, generator);
}

}  // namespace scrivolt::test_art
