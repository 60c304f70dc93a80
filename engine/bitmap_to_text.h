// SPDX-License-Identifier: MIT
// Raster-to-text conversion: the source stretched onto the character grid, one line per row.
#pragma once

#include <QImage>

#include "engine/picker.h"
#include "engine/settings.h"

namespace scrivolt {

// The most cells (height x width) a grid may have. A grid without cells has no limit.
inline constexpr std::int64_t kMaxGridCells = std::int64_t{1} << 26;

// Appends settings.height lines of settings.width characters to the sink. A cell is inked
// when "its colour is exactly 0xFFFFFF" differs from "settings.inverse is off"; an inked cell
// gets the next character picked from settings.usableChars (CharPicker's NextChar,
// engine/internal/char_picker.h), any other cell a space. A width of 0 or less gives height
// empty lines; a height of 0 or less gives no line. A source without pixels leaves the grid
// white.
//
// One-bit source (QImage::Format_Mono or Format_MonoLSB): a cell's colour is the bitwise AND
// of the colours of all the source pixels of its block. Any other source: a cell takes the
// colour of the middle pixel of its block. The source is read in place, never copied.
//
// settings.dither: each cell takes instead the mean grey of all the source pixels of its block
// (a pixel's grey is qGray of its colour drawn over white, 0 to 255), and Floyd–Steinberg error
// diffusion over the grid, rows serpentine (internal::ErrorDiffusion, engine/internal/dither.h),
// decides which cells are white: a grey of g reads as about g / 255 of the cells white. The same
// source and grid give the same cells. Memory: a few bytes a cell of one row.
//
// settings.outline: once the cells are decided, a shape cell (one that is not white) stays one
// only when one of its four neighbours is white, outside the grid counting as white; the others
// become white. The inverse flag then applies as usual. Three rows of cells are held.
//
// The internal variants (one-bit rows, engine/internal/one_bit_rows.h, and rows read one by one,
// engine/internal/raster_source.h) do the same, except that rows read one by one (drawn text)
// are never dithered: their cells take their middle pixels' colours whatever settings.dither.
//
// Throws EOutOfResources, before any line is written, for a grid of more than kMaxGridCells.
void BitmapToText(const QImage& source, const ConversionSettings& settings,
                  PickGenerator& generator, const LineSink& sink);

}  // namespace scrivolt
