// SPDX-License-Identifier: MIT
// The values one conversion reads: what the window's controls or the command line hold.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace scrivolt {

enum class PickMode { Random, InOrder };

struct ConversionSettings {
    QByteArray usableChars = QByteArrayLiteral("NADROK");  // 8-bit codes, as typed
    PickMode pickMode = PickMode::Random;
    bool inverse = true;       // "1 / x": the white cells are inked
    std::int32_t width = 80;   // grid width in characters, may be 0 or negative
    std::int32_t height = 25;  // grid height in characters, may be 0 or negative
    // Pictures: the cells' mean greys dithered, instead of the cells' colours (bitmap_to_text.h).
    bool dither = false;
    // Only the edges of the shapes (the cells that are not white) stay shape cells.
    bool outline = false;
};

// Receives each line of art, top row first, as 8-bit codes without a line break.
using LineSink = std::function<void(const QByteArray& line)>;

}  // namespace scrivolt
