// SPDX-License-Identifier: MIT
// The conversions every picture fuzzer runs on a loaded mask: a few grid sizes, odd ones too.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

#include "engine/bitmap_to_text.h"

namespace scrivolt::fuzzing {

// Calls convert(settings) for each of a few grid sizes.
template <typename Convert>
void forFewSizes(Convert convert) {
    static constexpr std::int32_t kSizes[][2] = {{1, 1}, {7, 3}, {80, 25}, {0, 4}, {-3, 2}};
    for (const auto& size : kSizes) {
        ConversionSettings settings;
        settings.width = size[0];
        settings.height = size[1];
        convert(settings);
    }
}

inline void convertAtFewSizes(const QImage& mask) {
    forFewSizes([&mask](const ConversionSettings& settings) {
        PickGenerator generator;
        std::size_t cells = 0;
        BitmapToText(mask, settings, generator, [&](const QByteArray& line) {
            cells += static_cast<std::size_t>(line.size());
        });
    });
}

}  // namespace scrivolt::fuzzing
