// SPDX-License-Identifier: MIT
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

#include "engine/grid_fit.h"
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

// A font that a widget shows, described as the command line describes its --font and --size:
// the family and styles asked, and the pixel size asked; a font sized in points takes the
// pixel size Qt resolves for it or, with no face installed at all (Qt resolves none), its
// points at the screen's density. Needs a QGuiApplication.
TextFont textFontOf(const QFont& font);

// Only this many characters of a line are measured and drawn.
inline constexpr int kMaxDrawnLineLength = 4096;

// The lines of a text, read front to back as many times as a conversion needs (twice: once
// to measure the raster, once to draw the rows it samples), so that no line need be held.
class TextLineSource {
public:
    virtual ~TextLineSource() = default;
    // Goes back before the first line.
    virtual void rewind() = 0;
    // The next line, 8-bit code page text without its break, valid until the source goes;
    // false after the last.
    virtual bool nextLine(QByteArrayView& line) = 0;
};

// Lines held one by one.
class HeldTextLines final : public TextLineSource {
public:
    explicit HeldTextLines(const std::vector<QByteArray>& lines) : mLines(lines) {}
    void rewind() override { mNext = 0; }
    bool nextLine(QByteArrayView& line) override;

private:
    const std::vector<QByteArray>& mLines;
    std::size_t mNext = 0;
};

// The lines of CR LF separated text (as a loaded file's text is once its breaks are
// normalised), read in place: a final CR LF adds no empty line, an empty text has no line.
class CrLfTextLines final : public TextLineSource {
public:
    explicit CrLfTextLines(QByteArrayView text) : mText(text) {}
    void rewind() override { mNext = 0; }
    bool nextLine(QByteArrayView& line) override;

private:
    QByteArrayView mText;
    qsizetype mNext = 0;
};

// Converts the lines (8-bit code page text, one source line each) drawn in the font and
// alignment on white: exactly what BitmapToText gives for the whole raster, W the widest
// line's advance, H the sum of the line heights, without ever holding that raster.
// Throws EOutOfResources like BitmapToText, or when one row of the raster cannot be held.
// Needs a QGuiApplication (fonts). Memory is bounded by the grid and a few lines, whatever the
// number of lines.
// fitGrid, when given, may change the grid's size once the raster's size is known.
void TextToArt(TextLineSource& lines, const TextFont& font, TextAlignment alignment,
               const ConversionSettings& settings, PickGenerator& generator, const LineSink& sink,
               const GridFitter& fitGrid = {});

// The same for lines held one by one.
void TextToArt(const std::vector<QByteArray>& lines, const TextFont& font, TextAlignment alignment,
               const ConversionSettings& settings, PickGenerator& generator, const LineSink& sink,
               const GridFitter& fitGrid = {});

}  // namespace scrivolt
