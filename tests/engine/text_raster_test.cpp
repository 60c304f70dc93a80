// SPDX-License-Identifier: MIT
// The text rasteriser. Its art is compared byte for byte with the art of the whole raster drawn
// at once (the reference below), and its measures and placements are checked on the cases
// that decide where lines go.
#include "engine/text_raster.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/bitmap_to_text.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "engine/internal/raster_source.h"
#include "engine/internal/text_line_renderer.h"
#include "tests/support/art_lines.h"

namespace scrivolt {
namespace {

using internal::LineExtent;
using internal::makeRasterFont;
using internal::TextLineRenderer;

using Lines = std::vector<QByteArray>;
using Art = std::vector<QByteArray>;

// The style flags default to off, so a call lists them only up to the last one it sets: fontOf(11,
// true, false, true) is bold and underlined. Callers also pass masked bits such as style & 2,
// which the bool parameters turn into true for a non-zero value.
TextFont fontOf(int pixelSize, bool bold = false, bool italic = false, bool underline = false,
                bool strikeout = false, const char* family = "Tahoma") {
    TextFont font;
    font.family = QString::fromUtf8(family);
    font.pixelSize = pixelSize;
    font.bold = bold;
    font.italic = italic;
    font.underline = underline;
    font.strikeout = strikeout;
    return font;
}

// The grids of these tests share one text. It shows in inverse art: a white grid 6 wide must give
// rows reading NADROK, one character a cell, which RasterWithoutPixelsLeavesTheGridWhite relies
// on.
ConversionSettings gridOf(int width, int height, bool inverse) {
    return test_art::settingsFor(width, height, QByteArrayLiteral("NADROK"), inverse);
}

// Worked out here rather than through internal::alignedLineX, so that a mistake in the engine's
// placement can't appear on both sides of a comparison. The raster is as wide as its widest line,
// so the spare is never negative. Centring rounds down: a spare of 5 puts 2 pixels on the left and
// 3 on the right.
std::int64_t alignedX(TextAlignment alignment, std::int64_t rasterWidth, std::int64_t lineWidth) {
    const std::int64_t spare = rasterWidth - lineWidth;
    switch (alignment) {
        case TextAlignment::Left:
            return 0;
        case TextAlignment::Right:
            return spare;
        case TextAlignment::Center:
            return spare / 2;
    }
    // Reached only when the value is none of the three alignments above; such a line goes to the
    // left edge.
    return 0;
}

// The reference: the width pass, the height pass, then every line drawn in order onto the
// whole raster, filled white first. A null image when the raster has no pixels.
QImage drawWholeRaster(const Lines& lines, const TextFont& font, TextAlignment alignment) {
    TextLineRenderer renderer(font);
    std::int64_t width = 0;
    for (const QByteArray& line : lines) {
        // The widest line has to be known before the first one is drawn, since a centred or
        // right-aligned x depends on it. That is why the lines are measured in passes of their
        // own.
        width = std::max(width, renderer.measureLine(line).width);
    }
    std::int64_t height = 0;
    for (const QByteArray& line : lines) {
        height += renderer.measureLine(line).height;
    }
    // No lines, or only empty ones, leave both sums at 0. The null image reports a width and
    // height of 0, which the callers take as the size of an empty raster.
    if (width == 0 || height == 0) {
        return {};
    }
    // The extent is counted in 64 bits but an image takes int sizes, so this function is for texts
    // whose whole raster fits in memory. The test with a million lines draws just three of them
    // through here.
    QImage raster(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    // Lines narrower than the raster leave pixels beside their cells that no cell covers. Those
    // must read as white, not as uninitialised memory.
    raster.fill(0xFFFFFFFFu);
    std::int64_t y = 0;
    for (const QByteArray& line : lines) {
        const LineExtent extent = renderer.measureLine(line);
        // The last argument is the raster row that the image's first row stands for: 0 here
        // because the image holds the whole raster. Drawing order matters, since a line whitens
        // its own cell before its ink and so can cover ink hanging down from the line above.
        renderer.drawLine(line, alignedX(alignment, width, extent.width), y, raster, 0);
        y += extent.height;
    }
    return raster;
}

// A non-empty line placed in the raster: its cell is [x, x + width) x [y, y + height).
struct PlacedLine {
    // Index into the input lines with the empty ones counted, so it can run ahead of the position
    // in TextRasterLayout::lines. For "AB", "", "CD" the second placed line has sourceIndex 2.
    std::size_t sourceIndex = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The raster's size and where each non-empty line goes, in drawing order.
struct TextRasterLayout {
    // 64 bits wide because the raster is never allocated at this size: a million lines of the
    // largest font are higher than an int can hold.
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<PlacedLine> lines;
};

// The layout of held lines from the engine's own measure of the raster and its alignment of a
// line: each line aligned under the previous ones.
TextRasterLayout layOutTextRaster(const Lines& lines, const TextLineRenderer& renderer,
                                  TextAlignment alignment) {
    HeldTextLines source(lines);
    // Width and height come from the engine, while the y positions are summed separately below.
    // Tests can therefore compare the engine's totals with the individual measures.
    const internal::TextRasterExtent extent = internal::measureTextRaster(source, renderer);
    TextRasterLayout layout{extent.width, extent.height, {}};
    std::int64_t y = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineExtent measured = renderer.measureLine(lines[i]);
        // An empty line measures 0 high, so it gets no entry and does not move y. A line of spaces
        // has the full height and is placed like one with ink.
        if (measured.height > 0) {
            layout.lines.push_back({i,
                                    internal::alignedLineX(alignment, extent.width, measured.width),
                                    y, measured.width, measured.height});
            y += measured.height;
        }
    }
    return layout;
}

// Returns the rows in the order the conversion hands them out. A generator is made afresh for each
// call: the characters chosen depend on it, so two arts can match byte for byte only if both
// conversions start from the same state.
Art artOfRaster(const QImage& raster, const ConversionSettings& settings) {
    PickGenerator generator;
    Art art;
    BitmapToText(raster, settings, generator, [&](const QByteArray& line) { art.push_back(line); });
    return art;
}

// The counterpart of artOfRaster that goes from the lines straight to the art. It also starts with
// a new generator, so its result can be held against artOfRaster's for the same settings.
Art artOfText(const Lines& lines, const TextFont& font, TextAlignment alignment,
              const ConversionSettings& settings) {
    PickGenerator generator;
    Art art;
    TextToArt(lines, font, alignment, settings, generator,
              [&](const QByteArray& line) { art.push_back(line); });
    return art;
}

// Names the first row that differs, so a failure prints one pair of rows rather than two whole
// grids. Tests stream it into an assertion, where it is evaluated only if the assertion fails.
std::string firstDifference(const Art& actual, const Art& expected) {
    // Must come before the loop, which indexes both arts by the size of the first.
    if (actual.size() != expected.size()) {
        return "line counts " + std::to_string(actual.size()) + " and " +
               std::to_string(expected.size());
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            return "line " + std::to_string(i) + ": \"" + actual[i].toStdString() + "\" vs \"" +
                   expected[i].toStdString() + "\"";
        }
    }
    return "none";
}

// The art with every inked cell as '#', whatever character the picker chose.
QByteArray inkPattern(QByteArray row) {
    // The row was taken by value, so overwriting it here leaves the caller's art unchanged.
    for (char& c : row) {
        c = c == ' ' ? ' ' : '#';
    }
    return row;
}

std::int64_t inkedPixels(const QImage& image) {
    std::int64_t count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, so opaque white counts as 0. Any other shade adds 1,
            // including the pale greys at the smoothed edge of a glyph.
            count += (image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
        }
    }
    return count;
}

// ---- Rows drawn one at a time against the whole raster ----

struct TextCase {
    const char* name;
    Lines lines;
};

struct FontCase {
    const char* name;
    TextFont font;
};

struct RasterCase {
    TextCase text;
    FontCase font;
    TextAlignment alignment;
};

Lines manyLines() {
    Lines lines;
    for (int i = 0; i < 37; ++i) {
        if (i % 9 == 4) {
            lines.emplace_back();
            continue;
        }
        QByteArray line(i % 7 + 1, static_cast<char>('A' + i % 26));
        line += ' ';
        line += QByteArray::number(i * 37);
        if (i % 5 == 0) {
            line += "_gj\xC9";
        }
        lines.push_back(line);
    }
    return lines;
}

// Kept short because these texts are also drawn at 200 pixels, where the whole reference raster
// has to be held in memory.
std::vector<TextCase> smallTexts() {
    // The second line of Controls gives its length of 6 explicitly, otherwise the text would end
    // at its zero byte and lose the z. The third line contains a CR LF of its own, which a reader
    // of CR LF text would take for a line end. OnlyEmpty and None both lead to a raster without
    // pixels, once with lines and once without.
    return {
        {"Single", {"Hello, World!"}},
        // Ink beyond the cells: tildes above the top, '_' and '|' below the bottom, 'J' and
        // 'j' left of the start, italics right of the end.
        {"Overhangs", {"\xC9\xC2 jgpqy|__", "\xC3\xD1\xD5 ffjj", "_|", "J\xC7\xD1", "\xD5|"}},
        {"Controls", {"a\tb\x01", QByteArray("\x7F\x81\xAD-\0z", 6), "\t\t", "\r\n\f"}},
        {"OnlyEmpty", {"", ""}},
        {"None", {}},
    };
}

// Adds the longer texts, which rasterCases uses with the small fonts alone.
std::vector<TextCase> allTexts() {
    std::vector<TextCase> texts = smallTexts();
    texts.push_back({"Ragged", {"AB", "", "A wider line of text", " x ", "j_f", "CD"}});
    texts.push_back({"Spaces", {"          ", "x"}});
    texts.push_back({"Many", manyLines()});
    return texts;
}

// Crosses 8 texts with 5 small fonts and 3 alignments, then the 5 small texts with the large font
// and 3 alignments: 120 + 15 = 135 cases. Each case is run on all the grids of the test below.
std::vector<RasterCase> rasterCases() {
    // The names become parts of test names, so they have to differ from one another and use only
    // letters, digits and underscores.
    const std::vector<FontCase> smallFonts = {
        {"Tahoma11", fontOf(11)},
        {"Tahoma11BoldUnderline", fontOf(11, true, false, true)},
        {"Tahoma30Italic", fontOf(30, false, true)},
        {"Tahoma30BoldItalicUnderlineStrikeout", fontOf(30, true, true, true, true)},
        {"CourierNew13", fontOf(13, false, false, false, false, "Courier New")},
    };
    const FontCase largeFont{"Tahoma200Italic", fontOf(200, false, true)};
    const TextAlignment alignments[] = {TextAlignment::Left, TextAlignment::Center,
                                        TextAlignment::Right};
    std::vector<RasterCase> cases;
    for (const TextCase& text : allTexts()) {
        for (const FontCase& font : smallFonts) {
            for (TextAlignment alignment : alignments) {
                cases.push_back({text, font, alignment});
            }
        }
    }
    for (const TextCase& text : smallTexts()) {
        for (TextAlignment alignment : alignments) {
            cases.push_back({text, largeFont, alignment});
        }
    }
    return cases;
}

// Gives names such as Ragged_Tahoma11_Left. GoogleTest requires them to be unique within the
// suite, which holds because each combination of text, font and alignment occurs once.
std::string rasterCaseName(const testing::TestParamInfo<RasterCase>& info) {
    const char* alignment = info.param.alignment == TextAlignment::Left     ? "Left"
                            : info.param.alignment == TextAlignment::Center ? "Center"
                                                                            : "Right";
    return std::string(info.param.text.name) + "_" + info.param.font.name + "_" + alignment;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RasterCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RasterCase& c, std::ostream* out) {
    *out << c.text.name << " in " << c.font.name;
}

class TextRowsTest : public testing::TestWithParam<RasterCase> {};

TEST_P(TextRowsTest, ArtEqualsTheArtOfTheWholeRaster) {
    const RasterCase& c = GetParam();
    // Drawn once for the case and reused for all grids, as the raster depends on the text, font
    // and alignment but not on the settings.
    const QImage raster = drawWholeRaster(c.text.lines, c.font.font, c.alignment);
    // A null raster has size 0, and the limit of 1 keeps the grids derived from it meaningful.
    // With w and h at 1, w - 1 and h - 1 become 0 and add two more grids without cells.
    const int w = std::max(1, raster.width());
    const int h = std::max(1, raster.height());
    // Grids smaller, equal and larger than the raster on each axis, odd sizes, and no cells.
    const std::pair<int, int> grids[] = {
        {1, 1},         {80, 25},       {7, 3},         {w, h},         {w + 7, h + 5},
        {w / 2 + 1, 3}, {5, h * 2 + 1}, {w * 3 + 1, 2}, {3, h / 3 + 1}, {w - 1, h + 1},
        {w + 1, h - 1}, {0, 4},         {4, 0},         {-3, 2},
    };
    for (const auto& [gridWidth, gridHeight] : grids) {
        for (bool inverse : {true, false}) {
            SCOPED_TRACE(testing::Message() << "grid " << gridWidth << "x" << gridHeight
                                            << (inverse ? " inverse" : ""));
            const ConversionSettings settings = gridOf(gridWidth, gridHeight, inverse);
            // The expected side converts the finished image, the actual side never sees it and
            // works from the lines. Equality therefore covers measuring, placing, drawing and
            // sampling together.
            const Art expected = artOfRaster(raster, settings);
            const Art actual = artOfText(c.text.lines, c.font.font, c.alignment, settings);
            EXPECT_TRUE(actual == expected) << firstDifference(actual, expected);
            // The same lines read in place from CR LF text, when no line holds a CR LF.
            QByteArray text;
            // The last line is terminated too, so n lines give n CR LF pairs, and no lines give an
            // empty text that is still tested.
            for (const QByteArray& line : c.text.lines) {
                text += line + "\r\n";
            }
            // A surplus pair means that a line contains CR LF itself and would be split when read
            // back. Controls has 3 lines but 4 pairs, so it skips the streamed comparison.
            if (text.count("\r\n") != static_cast<qsizetype>(c.text.lines.size())) {
                continue;
            }
            // The source reads from this buffer, so the text has to stay alive and unchanged until
            // TextToArt has returned.
            CrLfTextLines inPlace(text);
            // A third generator, again new: reusing one that has already made picks could give
            // other characters for the same raster.
            PickGenerator generator;
            Art streamed;
            TextToArt(inPlace, c.font.font, c.alignment, settings, generator,
                      [&](const QByteArray& line) { streamed.push_back(line); });
            EXPECT_TRUE(streamed == expected) << firstDifference(streamed, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, TextRowsTest, testing::ValuesIn(rasterCases()), rasterCaseName);

// ---- The drawing primitive ----

// Up to 64 pixels Qt draws text from the same glyph images, so the two drawings must agree
// exactly; beyond, both fill the glyphs' outlines.
TEST(TextLineRendererTest, DrawsAsQtDraws) {
    // The line mixes descenders, pairs that fonts commonly kern such as AV and AT, and bytes above
    // 0x7F that must go through the code page.
    const QByteArray line = "Hello, W\xF6rld! \xC9jf_gy AVAT 0123 \x80\x97";
    // 64 and 65 lie on either side of the size at which the comparison changes from exact to
    // approximate.
    for (int pixelSize : {11, 30, 64, 65, 200}) {
        // The four bits of the counter stand for bold, italic, underline and strikeout, so 16
        // values cover all combinations. Style 5 (1 + 4) is bold and underlined.
        for (int style = 0; style < 16; ++style) {
            const TextFont font = fontOf(pixelSize, style & 1, style & 2, style & 4, style & 8);
            SCOPED_TRACE(testing::Message() << pixelSize << " px, style " << style);
            TextLineRenderer renderer(font);
            const LineExtent extent = renderer.measureLine(line);
            const QFont qtFont = makeRasterFont(font);
            const QFontMetrics metrics(qtFont);
            EXPECT_EQ(extent.width, metrics.horizontalAdvance(decodeCodePage(line)));
            EXPECT_EQ(extent.height, metrics.height());

            // The cell starts at (4, 3), so the extra 8 columns and 6 rows leave a border of 4
            // pixels at the sides and 3 above and below. The border is grey, which shows whether
            // the white fill stops at the cell's edge and whether overhanging ink is drawn beyond
            // it.
            const QSize size(static_cast<int>(extent.width) + 8, metrics.height() + 6);
            QImage ours(size, QImage::Format_RGB32);
            ours.fill(0xFF808080u);
            renderer.drawLine(line, 4, 3, ours, 0);
            QImage qt(size, QImage::Format_RGB32);
            qt.fill(0xFF808080u);
            {
                // The inner scope ends the painter before the image is read; painting has to be
                // finished by the time the pixels are compared.
                QPainter painter(&qt);
                // The renderer whitens the line's cell as part of drawing it, so Qt's side needs
                // the same fill before its text.
                painter.fillRect(QRect(4, 3, static_cast<int>(extent.width), metrics.height()),
                                 Qt::white);
                painter.setFont(qtFont);
                painter.setPen(Qt::black);
                // Qt places text by its baseline while drawLine takes the top of the cell, hence
                // the ascent added to the top row 3.
                painter.drawText(QPoint(4, 3 + metrics.ascent()), decodeCodePage(line));
            }
            if (pixelSize <= 64) {
                EXPECT_TRUE(ours == qt);
                continue;
            }
            // Larger text is filled from outlines, glyph by glyph here and the whole line at
            // once in Qt: shades may differ by a few levels, whiteness nowhere.
            int largestDifference = 0;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb a = ours.pixel(x, y);
                    const QRgb b = qt.pixel(x, y);
                    // Compares only whether each pixel is pure white in both drawings, with alpha
                    // masked off. 255 against 254 fails here although the shades are one level
                    // apart.
                    ASSERT_EQ((a & 0xFFFFFFu) == 0xFFFFFFu, (b & 0xFFFFFFu) == 0xFFFFFFu)
                        << "at " << x << ", " << y;
                    // Red stands for the shade, as only black, white and grey are drawn.
                    largestDifference = std::max(largestDifference, std::abs(qRed(a) - qRed(b)));
                }
            }
            EXPECT_LE(largestDifference, 4);
        }
    }
}

// Larger glyphs filled a row at a time shade as the whole glyphs do within a few levels: a pixel
// white in one drawing is at most that near white in the other.
TEST(TextLineRendererTest, RowByRowFillShadesAsTheWholeFill) {
    const QByteArray line = "Hello, W\xF6rld! \xC9jf_gy AVAT 0123 \x80\x97";
    constexpr int kLevels = 4;
    for (int pixelSize : {65, 200, 1500}) {
        // Two bits only, bold and italic: four styles for each size.
        for (int style = 0; style < 4; ++style) {
            const TextFont font = fontOf(pixelSize, style & 1, style & 2);
            SCOPED_TRACE(testing::Message() << pixelSize << " px, style " << style);
            TextLineRenderer whole(font, internal::GlyphFill::Whole);
            TextLineRenderer rows(font, internal::GlyphFill::RowByRow);
            const LineExtent extent = whole.measureLine(line);
            ASSERT_EQ(rows.measureLine(line).width, extent.width);
            // Every row at the smaller sizes, about fifty spread over the glyphs' height above.
            const int width = static_cast<int>(extent.width) + 8;
            // Up to a height of 99 the step is 1 and no row is skipped. A height of 1800 gives a
            // step of 36, and so 51 rows between -3 and 1802.
            const std::int64_t step = std::max<std::int64_t>(1, extent.height / 50);
            int largestDifference = 0;
            // Starts above the cell and runs past its bottom, so that overhanging ink is compared
            // as well.
            for (std::int64_t y = -3; y < extent.height + 3; y += step) {
                QImage a(width, 1, QImage::Format_RGB32);
                a.fill(0xFF808080u);
                // Both rows start from the same grey. The copy shares its pixels with the first
                // image until one of them is written to, when Qt separates them.
                QImage b = a;
                // The one-row image stands for row y of the drawing, so each renderer is asked for
                // just that row and not for the whole line.
                whole.drawLine(line, 4, 0, a, y);
                rows.drawLine(line, 4, 0, b, y);
                const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(0));
                const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(0));
                for (int x = 0; x < width; ++x) {
                    // Entered only if exactly one of the two pixels is white. 255 against 251 is
                    // accepted, 255 against 250 fails.
                    if (((pa[x] & 0xFFFFFFu) == 0xFFFFFFu) != ((pb[x] & 0xFFFFFFu) == 0xFFFFFFu)) {
                        ASSERT_GE(std::min(qRed(pa[x]), qRed(pb[x])), 255 - kLevels)
                            << "at " << x << ", " << y;
                    }
                    largestDifference =
                        std::max(largestDifference, std::abs(qRed(pa[x]) - qRed(pb[x])));
                }
            }
            EXPECT_LE(largestDifference, kLevels);
        }
    }
}

class RowsDrawnAloneTest : public testing::TestWithParam<internal::GlyphFill> {};

TEST_P(RowsDrawnAloneTest, EqualTheRowsOfOneDrawing) {
    // Large glyphs: the renderer that drew earlier rows (its glyph and line caches filled)
    // and a fresh renderer per row must give the same rows, inside and outside the cell.
    const QByteArray line = "\xC9gjWQ@%&#";
    const TextFont font = fontOf(2000, false, true, true);
    // Lives through the whole loop, so each row after the first meets whatever the earlier ones
    // left in its caches.
    TextLineRenderer shared(font, GetParam());
    const LineExtent extent = shared.measureLine(line);
    // Two rows lie outside the cell, 300 above it and 100 below its bottom; the others are near
    // its top, in the middle and near its end. The explicit 64-bit literals give the list a single
    // element type, without which the loop would not compile.
    for (std::int64_t row : {std::int64_t{-300}, std::int64_t{1}, extent.height / 2,
                             extent.height - 2, extent.height + 100}) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        QImage once(static_cast<int>(extent.width), 1, QImage::Format_RGB32);
        once.fill(0xFFFFFFFFu);
        shared.drawLine(line, 0, 0, once, row);
        QImage fresh(static_cast<int>(extent.width), 1, QImage::Format_RGB32);
        fresh.fill(0xFFFFFFFFu);
        // A temporary that lasts for this one statement. It draws without measuring the line
        // first, so drawLine must not depend on an earlier measureLine call.
        TextLineRenderer(font, GetParam()).drawLine(line, 0, 0, fresh, row);
        EXPECT_TRUE(once == fresh);
    }
}

INSTANTIATE_TEST_SUITE_P(Fills, RowsDrawnAloneTest,
                         testing::Values(internal::GlyphFill::Whole, internal::GlyphFill::RowByRow),
                         [](const auto& row) {
                             return row.param == internal::GlyphFill::Whole ? "whole"
                                                                            : "row_by_row";
                         });

// ---- Measures and placements ----

TEST(TextLineRendererTest, DefaultFontLinesAreThirteenPixelsHigh) {
    // The height of 13 for the default font is also written as a literal in the layout tests
    // further down, so a change to the defaults of TextFont affects those too.
    const TextLineRenderer renderer{TextFont{}};
    EXPECT_EQ(renderer.lineHeight(), 13);
    EXPECT_EQ(renderer.measureLine(" ").height, 13);
    EXPECT_GT(renderer.measureLine(" ").width, 0);
    // An empty line has no extent at all although lineHeight stays 13. This is what lets empty
    // lines vanish from the raster without a gap.
    EXPECT_EQ(renderer.measureLine("").width, 0);
    EXPECT_EQ(renderer.measureLine("").height, 0);
}

TEST(TextLineRendererTest, TabIsOneGlyphCellNotATabStop) {
    const TextLineRenderer renderer{TextFont{}};
    const std::int64_t tab = renderer.measureLine("\t").width;
    // The primary font maps the tab to its space glyph.
    EXPECT_EQ(tab, renderer.measureLine(" ").width);
    // The tab must add the same width wherever it stands, which rules out an advance that depends
    // on the position in the line.
    EXPECT_EQ(renderer.measureLine("a\tb").width,
              renderer.measureLine("a").width + tab + renderer.measureLine("b").width);
    EXPECT_EQ(renderer.measureLine("\t\t\t").width, 3 * tab);
    // A fixed bound, as the checks above only compare measures with one another and would also
    // hold if all of them were too large.
    EXPECT_LT(renderer.measureLine("a\tb").width, 40);
}

TEST(TextLineRendererTest, OtherControlCharactersAreTheFontsGlyphs) {
    const TextLineRenderer renderer{TextFont{}};
    // The zero byte needs its explicit length of 1; built from the literal alone, the array would
    // be empty and measure 0.
    for (const QByteArray& control :
         {QByteArray("\x01"), QByteArray("\x7F"), QByteArray("\x81"), QByteArray("\r"),
          QByteArray("\n"), QByteArray("\f"), QByteArray("\0", 1)}) {
        // Shown in hex because these bytes do not print readably in a failure message.
        SCOPED_TRACE(control.toHex().toStdString());
        EXPECT_GT(renderer.measureLine(control).width, 0);
        const QImage raster = drawWholeRaster({control}, TextFont{}, TextAlignment::Left);
        EXPECT_GT(inkedPixels(raster), 0);  // the font's box for a missing glyph
    }
    // The soft hyphen is drawn, not hidden.
    EXPECT_GT(renderer.measureLine("\xAD").width, 0);
    EXPECT_GT(inkedPixels(drawWholeRaster({"\xAD"}, TextFont{}, TextAlignment::Left)), 0);
}

TEST(TextLineRendererTest, BytesAreWindows1252Characters) {
    const TextFont font;
    const TextLineRenderer renderer(font);
    const QFontMetrics metrics(makeRasterFont(font));
    EXPECT_EQ(renderer.measureLine("\x97").width,
              metrics.horizontalAdvance(QString(QChar(0x2014))));  // em dash
    EXPECT_EQ(renderer.measureLine("\x80").width,
              metrics.horizontalAdvance(QString(QChar(0x20AC))));  // euro sign
    // Equal widths alone would not prove that the right glyph is drawn. 0x81 gives the box for a
    // missing glyph, so a different picture shows that the dash is not that box.
    EXPECT_TRUE(drawWholeRaster({"\x97"}, font, TextAlignment::Left) !=
                drawWholeRaster({"\x81"}, font, TextAlignment::Left));
}

// Lines are measured word by word where words and spaces shape apart, so every measure must
// still be Qt's measure of the whole line: in fonts that kern nothing with the space (DejaVu)
// and in fonts that kern "A", "T", "Y"... with it (Liberation), at sizes where Qt keeps its
// glyph metrics and beyond. The lines share words, so later ones are measured from the cache.
class MeasureTest : public testing::TestWithParam<const char*> {};

TEST_P(MeasureTest, EqualsQtsMeasureOfTheWholeLine) {
    // Later lines repeat words of earlier ones in another order and beside other neighbours, so a
    // cached width has to be right apart from its first context. The literal after the no-break
    // space is split because "\xA0b" would be read as a single, longer hex escape.
    const Lines lines = {
        "The A Team  vs  AT&T",
        " Tout \xE0 l'heure, Yves  ",
        "L P T V W Y  A",
        "  double  espace   triple  ",
        "1 000 000 \x80 \xAB oui \xBB",
        "a \xA0"
        "b \xA0 A\xA0T",
        "Team A, AT&T vs The",
        "Yves, L'heure P, T V",
        "nospacesatall",
        " ",
        "   ",
    };
    for (int pixelSize : {11, 200, 4000}) {
        for (bool italic : {false, true}) {
            const TextFont font = fontOf(pixelSize, false, italic, false, false, GetParam());
            SCOPED_TRACE(testing::Message() << pixelSize << " px, italic " << italic);
            // One renderer measures all the lines of a font, since a new one per line would never
            // reach its cached words.
            const TextLineRenderer renderer(font);
            const QFontMetrics metrics(makeRasterFont(font));
            for (const QByteArray& line : lines) {
                EXPECT_EQ(renderer.measureLine(line).width,
                          metrics.horizontalAdvance(decodeCodePage(line)))
                    << line.toStdString();
            }
        }
    }
}

// Past a long run of distinct lines the caches stop filling and lines are measured whole; when
// lines repeat again they fill again. Every measure stays Qt's, in every state.
TEST_P(MeasureTest, StaysQtsMeasureWhenTheCachesSkip) {
    // Each size goes through three rounds of 2000 distinct lines and 500 repeated ones with the
    // same renderer, so the change between the two states happens several times.
    for (int pixelSize : {11, 200}) {
        const TextFont font = fontOf(pixelSize, false, false, false, false, GetParam());
        SCOPED_TRACE(testing::Message() << pixelSize << " px");
        const TextLineRenderer renderer(font);
        const QFontMetrics metrics(makeRasterFont(font));
        for (int round = 0; round < 3; ++round) {
            // Distinct lines, long enough for the caches to give up, then the same few again.
            for (int i = 0; i < 2000; ++i) {
                // The offset of 100000 keeps the rounds apart, as i stays below 2000. Round 1 with
                // i = 5 gives n = 100005 and the line "T100005 A700038 Y100005". The letters after
                // the spaces are ones that some fonts kern with a space.
                const int n = round * 100000 + i;
                const QByteArray line = "T" + QByteArray::number(n) + " A" +
                                        QByteArray::number(n * 7 + 3) + " Y" +
                                        QByteArray::number(n);
                // Stops at the first wrong measure, where a non-fatal check could report thousands
                // of them.
                ASSERT_EQ(renderer.measureLine(line).width,
                          metrics.horizontalAdvance(decodeCodePage(line)))
                    << line.toStdString();
            }
            // Two alternating lines make up the repeating stretch; after their first turns, each
            // of them has been measured before.
            for (int i = 0; i < 500; ++i) {
                const QByteArray line = i % 2 == 0 ? "The A Team  vs  AT&T" : "L P T V W Y  A";
                ASSERT_EQ(renderer.measureLine(line).width,
                          metrics.horizontalAdvance(decodeCodePage(line)));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, MeasureTest,
                         testing::Values("DejaVu Sans", "DejaVu Serif", "Liberation Sans",
                                         "Liberation Serif", "Liberation Sans Narrow"),
                         [](const testing::TestParamInfo<const char*>& font) {
                             // Font names contain spaces, which GoogleTest does not accept in a
                             // test name.
                             std::string name = font.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(TextLineRendererTest, PixelSizesOutOfRangeAreBroughtIntoIt) {
    // Sizes are clamped to the range from 1 to kMaxFontPixelSize: 0 and -5 become 1, and 17 passes
    // through unchanged. QFont itself does not accept a pixel size of 0 or less.
    EXPECT_EQ(makeRasterFont(fontOf(0)).pixelSize(), 1);
    EXPECT_EQ(makeRasterFont(fontOf(-5)).pixelSize(), 1);
    EXPECT_EQ(makeRasterFont(fontOf(1000000)).pixelSize(), kMaxFontPixelSize);
    EXPECT_EQ(makeRasterFont(fontOf(17)).pixelSize(), 17);
    EXPECT_EQ(makeRasterFont(fontOf(17)).hintingPreference(), QFont::PreferFullHinting);
}

// Pairs of texts that must give the same raster, and so the same art.
struct SameRasterCase {
    const char* name;
    Lines lines;
    Lines sameAs;
};

void PrintTo(const SameRasterCase& c, std::ostream* out) {
    *out << c.name;
}

class SameRasterTest : public testing::TestWithParam<SameRasterCase> {};

TEST_P(SameRasterTest, GivesTheSameRasterAndArt) {
    const SameRasterCase& c = GetParam();
    for (TextAlignment alignment :
         {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right}) {
        // Checks the equivalence on the reference drawing, then below on the engine's art. For a
        // text of empty lines both images are null, and null images compare equal with a size of 0
        // by 0.
        const QImage raster = drawWholeRaster(c.lines, TextFont{}, alignment);
        const QImage expected = drawWholeRaster(c.sameAs, TextFont{}, alignment);
        EXPECT_EQ(raster.size(), expected.size());
        EXPECT_TRUE(raster == expected);
        const ConversionSettings settings = gridOf(80, 25, false);
        EXPECT_TRUE(artOfText(c.lines, TextFont{}, alignment, settings) ==
                    artOfText(c.sameAs, TextFont{}, alignment, settings));
    }
}

// In the long case the Q's past kMaxDrawnLineLength must add neither ink nor width; if they were
// measured, the raster would be wider than the one of W's alone. The tab case relies on the font
// mapping the tab to its space glyph.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameRasterTest,
    testing::Values(SameRasterCase{"EmptyLineLeavesNoGap", {"AB", "", "CD"}, {"AB", "CD"}},
                    SameRasterCase{"FinalEmptyLineAddsNothing", {"AB", "CD", ""}, {"AB", "CD"}},
                    SameRasterCase{"OnlyEmptyLinesAreNoRaster", {"", "", ""}, {}},
                    SameRasterCase{"OnlyTheFirst4096CharactersCount",
                                   {QByteArray(kMaxDrawnLineLength, 'W') + "QQQQ"},
                                   {QByteArray(kMaxDrawnLineLength, 'W')}},
                    SameRasterCase{"TabDrawnAsItsGlyph", {"a\tb", "\t"}, {"a b", " "}}),
    [](const testing::TestParamInfo<SameRasterCase>& param) {
        return std::string(param.param.name);
    });

TEST(TextRasterLayoutTest, SizesComeFromTheWidestLineAndTheSumOfHeights) {
    const TextLineRenderer renderer{TextFont{}};
    const Lines lines = {"AB", "", "A wider line", " "};
    const TextRasterLayout layout = layOutTextRaster(lines, renderer, TextAlignment::Left);
    EXPECT_EQ(layout.width, renderer.measureLine("A wider line").width);
    // Three of the four lines count, the line with a single space among them, so the height is 39
    // and the placed lines start at 0, 13 and 26.
    EXPECT_EQ(layout.height, 3 * 13);
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[0].sourceIndex, 0u);
    EXPECT_EQ(layout.lines[1].sourceIndex, 2u);
    EXPECT_EQ(layout.lines[1].y, 13);
    EXPECT_EQ(layout.lines[2].y, 26);
    for (const PlacedLine& line : layout.lines) {
        EXPECT_EQ(line.x, 0);
    }
}

TEST(TextRasterLayoutTest, LineOfSpacesSetsTheWidth) {
    const TextLineRenderer renderer{TextFont{}};
    const Lines lines = {"          ", "ab"};
    const TextRasterLayout layout = layOutTextRaster(lines, renderer, TextAlignment::Right);
    EXPECT_EQ(layout.width, renderer.measureLine("          ").width);
    EXPECT_GT(layout.width, renderer.measureLine("ab").width);
    // Index 1 is valid because the line of spaces is placed too and takes index 0.
    EXPECT_EQ(layout.lines[1].x, layout.width - renderer.measureLine("ab").width);
    // The spaces are white; the raster's ink is only "ab", at the right.
    const QImage raster = drawWholeRaster(lines, TextFont{}, TextAlignment::Right);
    EXPECT_EQ(inkedPixels(raster.copy(0, 0, raster.width(), 13)), 0);
    // The checked area ends one pixel before the cell of "ab", which leaves room for ink that
    // overhangs its left side.
    EXPECT_EQ(inkedPixels(raster.copy(0, 13, static_cast<int>(layout.lines[1].x) - 1, 13)), 0);
}

TEST(TextRasterLayoutTest, RightAlignmentEndsEveryLineAtTheRasterWidth) {
    const TextLineRenderer renderer{TextFont{}};
    const Lines lines = {"AB", "", "A wider line of text", " x ", "j_f"};
    const TextRasterLayout layout = layOutTextRaster(lines, renderer, TextAlignment::Right);
    for (const PlacedLine& line : layout.lines) {
        // Widths include trailing spaces, so " x " ends at the edge with its space and not with
        // the ink of the x.
        EXPECT_EQ(line.x + line.width, layout.width);
    }
}

TEST(TextRasterLayoutTest, CentreAlignmentPutsTheSparePixelOnTheRight) {
    const TextLineRenderer renderer{TextFont{}};
    const std::int64_t wide = renderer.measureLine("WWWW").width;
    QByteArray narrow;
    // Glyph widths depend on the installed font, so the test searches for a line that leaves an
    // odd spare instead of assuming one.
    for (const char* candidate : {"i", "l", "ij", "r", "t", "il", "x"}) {
        if ((wide - renderer.measureLine(candidate).width) % 2 != 0) {
            narrow = candidate;
            break;
        }
    }
    ASSERT_FALSE(narrow.isEmpty()) << "no narrow line with an odd spare width";
    const TextRasterLayout layout =
        layOutTextRaster({"WWWW", narrow}, renderer, TextAlignment::Center);
    const PlacedLine& line = layout.lines[1];
    EXPECT_EQ(line.x, (layout.width - line.width) / 2);
    // With a spare of 27 the line starts at 13 and leaves 14 pixels on the right, one more than on
    // the left.
    EXPECT_EQ(layout.width - (line.x + line.width), line.x + 1);
    EXPECT_EQ(layout.lines[0].x, 0);
}

TEST(TextRasterLayoutTest, LargerFontGivesALargerRasterAndTheSameGrid) {
    const Lines lines = {"Hello,", "World!"};
    const TextFont small = fontOf(11);
    const TextFont large = fontOf(30);
    const TextRasterLayout smallLayout =
        layOutTextRaster(lines, TextLineRenderer(small), TextAlignment::Left);
    const TextRasterLayout largeLayout =
        layOutTextRaster(lines, TextLineRenderer(large), TextAlignment::Left);
    EXPECT_GT(largeLayout.width, smallLayout.width);
    EXPECT_GT(largeLayout.height, smallLayout.height);
    for (const TextFont& font : {small, large}) {
        const Art art = artOfText(lines, font, TextAlignment::Left, gridOf(80, 25, true));
        // Rows and columns come from the settings alone; the font changes how many raster pixels
        // fall into a cell, not the number of cells.
        ASSERT_EQ(art.size(), 25u);
        for (const QByteArray& row : art) {
            EXPECT_EQ(row.size(), 80);
        }
    }
}

// ---- Rasters without pixels, huge rasters, refused grids ----

TEST(TextToArtTest, RasterWithoutPixelsLeavesTheGridWhite) {
    // No lines and only empty lines reach the same state by different ways. White cells come out
    // as spaces, or in inverse as the text of the settings.
    for (const Lines& lines : {Lines{}, Lines{"", ""}}) {
        for (bool inverse : {true, false}) {
            const ConversionSettings settings = gridOf(6, 2, inverse);
            const Art art = artOfText(lines, TextFont{}, TextAlignment::Center, settings);
            const Art white = inverse ? Art{"NADROK", "NADROK"} : Art{"      ", "      "};
            EXPECT_TRUE(art == white) << firstDifference(art, white);
        }
    }
    // A grid without rows yields no art, even in inverse where white cells would show text.
    EXPECT_TRUE(artOfText({}, TextFont{}, TextAlignment::Left, gridOf(6, 0, true)).empty());
}

TEST(TextToArtTest, MillionLinesOfTheLargestTextConvert) {
    // H exceeds 2^31. The raster repeats one line's rows, so a row away from the top and the
    // bottom is that row of the middle line of three.
    const TextFont font = fontOf(kMaxFontPixelSize, false, false, true);
    // The copies share one buffer through Qt's implicit sharing, so the million lines cost little
    // more than their handles.
    const Lines lines(1000000, QByteArray("I"));
    const TextLineRenderer renderer(font);
    const std::int64_t lineHeight = renderer.lineHeight();
    const TextRasterLayout layout = layOutTextRaster(lines, renderer, TextAlignment::Left);
    EXPECT_EQ(layout.height, 1000000 * lineHeight);
    EXPECT_GT(layout.height, std::int64_t{INT_MAX});

    // The middle line has a neighbour above and one below, so it carries the same overhanging ink
    // as a line deep inside the full text.
    const QImage three = drawWholeRaster({"I", "I", "I"}, font, TextAlignment::Left);
    const int gridHeight = 9;
    const ConversionSettings settings = gridOf(40, gridHeight, false);
    const Art art = artOfText(lines, font, TextAlignment::Left, settings);
    ASSERT_EQ(art.size(), static_cast<std::size_t>(gridHeight));
    // Grid rows 0 and 8 are left out, leaving 1 to 7.
    for (std::int64_t row = 1; row + 1 < gridHeight; ++row) {
        // The middle source row of the grid row's block, as the conversion samples it.
        const std::int64_t first = row * layout.height / gridHeight;
        const std::int64_t end = (row + 1) * layout.height / gridHeight;
        // With a line height of 9, for example, the raster is 9,000,000 high and grid row 1 spans
        // 1,000,000 to 2,000,000. Its middle, 1,500,000, is row 6 of its line, and so row 9 + 6 =
        // 15 of the three-line image.
        const std::int64_t sourceRow = (first + end) / 2;
        const QImage single =
            three.copy(0, static_cast<int>(lineHeight + sourceRow % lineHeight), three.width(), 1);
        ConversionSettings oneRow = settings;
        oneRow.height = 1;
        // Compared as ink patterns because the single row is converted with a new generator, while
        // the full art had already made picks for the rows above. The characters may differ, the
        // inked cells may not.
        EXPECT_EQ(inkPattern(art[row]), inkPattern(artOfRaster(single, oneRow).front()))
            << "row " << row;
    }
    const QByteArray allInk = inkPattern(QByteArray(40, 'x'));
    // At least one row must have both ink and blanks; rows that are all blank or all inked would
    // match above without proving much.
    EXPECT_TRUE(std::any_of(art.begin(), art.end(), [&](const QByteArray& row) {
        return inkPattern(row) != QByteArray(40, ' ') && inkPattern(row) != allInk;
    }));
}

TEST(TextToArtTest, LongLineOfLargeTextConverts) {
    // Ten characters longer than the part that is drawn, so the cut and the large width are
    // exercised together.
    const Lines lines = {QByteArray(kMaxDrawnLineLength + 10, 'W')};
    const TextFont font = fontOf(500);
    const TextRasterLayout layout =
        layOutTextRaster(lines, TextLineRenderer(font), TextAlignment::Left);
    EXPECT_GT(layout.width, std::int64_t{1} << 20);
    const Art art = artOfText(lines, font, TextAlignment::Left, gridOf(200, 4, false));
    ASSERT_EQ(art.size(), 4u);
    EXPECT_NE(art[1].count(' '), 200);  // the W's strokes show
}

TEST(TextToArtTest, RefusedGridWritesNothing) {
    Art art;
    PickGenerator generator;
    EXPECT_THROW(
        TextToArt({"Hello"}, TextFont{}, TextAlignment::Left, gridOf(1 << 14, 1 << 13, true),
                  generator, [&](const QByteArray& line) { art.push_back(line); }),
        EOutOfResources);
    EXPECT_TRUE(art.empty());
}

}  // namespace
}  // namespace scrivolt
