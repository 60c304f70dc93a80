// SPDX-License-Identifier: MIT
// The text rasteriser's parts: the measure and drawing of a line, the raster's size and where
// a line starts in it.
#pragma once

#include <QByteArrayView>
#include <QFont>
#include <QImage>
#include <cstdint>
#include <memory>

#include "engine/text_raster.h"

namespace scrivolt::internal {

// The QFont that measures and draws the text: whole-pixel advances (full hinting).
QFont makeRasterFont(const TextFont& font);

// A line's measure: its horizontal advance and the font's full cell height; a line of no
// characters measures 0 by 0.
struct LineExtent {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Measures and draws lines of 8-bit code page text in one font, the one measure of every pass.
// Each byte is its Windows-1252 character; only the first kMaxDrawnLineLength are taken.
// Control characters (tab included) and the soft hyphen are never expanded or hidden: each is
// the primary font's glyph for its code, one glyph cell.
//
// Glyphs are composited from their rendered coverage images, so a row drawn alone is exactly
// that row of the whole raster. A line's ink is cut one line height above and below its cell.
//
// Glyphs larger than Qt's glyph images are filled from their outlines, either whole or one row
// at a time: a row costs a fill of the outline, the whole glyph a fill of its area, so rows are
// the cheaper when few of a line's rows are drawn. The two fills may shade a few edge pixels a
// few levels apart; either is the raster for a whole conversion.
enum class GlyphFill { Whole, RowByRow };

class TextLineRenderer {
public:
    explicit TextLineRenderer(const TextFont& font, GlyphFill fill = GlyphFill::Whole);
    ~TextLineRenderer();
    TextLineRenderer(const TextLineRenderer&) = delete;
    TextLineRenderer& operator=(const TextLineRenderer&) = delete;

    // The fill of the larger glyphs from here on; the measures, the glyph boxes and the
    // coverages kept for either fill stay valid.
    void setGlyphFill(GlyphFill fill);

    LineExtent measureLine(QByteArrayView line) const;
    std::int64_t lineHeight() const;

    // Draws the line with its cell's top-left corner at raster point (x, y) into rows, an
    // RGB32 image holding raster rows firstRow .. firstRow + rows.height() - 1 and raster
    // columns 0 .. rows.width() - 1: the cell (advance x height) painted white, then the text
    // in black. Whatever falls outside rows is cut.
    void drawLine(QByteArrayView line, std::int64_t x, std::int64_t y, QImage& rows,
                  std::int64_t firstRow);

    // How far above and below its cell a line's drawing may reach (its ink is cut there).
    std::int64_t inkReach() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The raster's size: W the widest line, H the sum of the heights. Reads the source once.
struct TextRasterExtent {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
TextRasterExtent measureTextRaster(TextLineSource& lines, const TextLineRenderer& renderer);

// Where a line of the given width starts in a raster of rasterWidth: 0, W - w or
// floor((W - w) / 2).
std::int64_t alignedLineX(TextAlignment alignment, std::int64_t rasterWidth,
                          std::int64_t lineWidth);

}  // namespace scrivolt::internal
