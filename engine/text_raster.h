// The text rasteriser: lines of text drawn in a font, one under the other, as a raster.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/picker.h"
#include "engine/settings.h"

namespace scrivolt {

enum class TextAlignment { Left, Center, Right };

// A plain font description that the window and the command line both fill.
struct TextFont {
    QString family = QStringLiteral("Tahoma");
    int pixelSize = 11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

// Pixel sizes outside 1..kMaxFontPixelSize are brought to the nearest end of that range.
inline constexpr int kMaxFontPixelSize = 4000;

// Only this many characters of a line are measured and drawn.
inline constexpr int kMaxDrawnLineLength = 4096;

// Converts the lines (8-bit code page text, one source line each) drawn in the font and
// alignment on white: exactly what BitmapToText gives for the whole raster, W the widest
// line's advance, H the sum of the line heights, without ever holding that raster.
// Throws EOutOfResources like BitmapToText, or when one row of the raster cannot be held.
// Needs a QGuiApplication (fonts).
void TextToArt(const std::vector<QByteArray>& lines, const TextFont& font, TextAlignment alignment,
               const ConversionSettings& settings, PickGenerator& generator, const LineSink& sink);

}  // namespace scrivolt
