// The conversions every picture fuzzer runs on a loaded mask: a few grid sizes, odd ones too.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

#include "engine/bitmap_to_text.h"

namespace scrivolt::fuzzing {

inline void convertAtFewSizes(const QImage& mask) {
    static constexpr std::int32_t kSizes[][2] = {{1, 1}, {7, 3}, {80, 25}, {0, 4}, {-3, 2}};
    for (const auto& size : kSizes) {
        ConversionSettings settings;
        settings.width = size[0];
        settings.height = size[1];
        PickGenerator generator;
        std::size_t cells = 0;
        BitmapToText(mask, settings, generator, [&](const QByteArray& line) {
            cells += static_cast<std::size_t>(line.size());
        });
    }
}

}  // namespace scrivolt::fuzzing
