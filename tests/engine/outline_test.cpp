// SPDX-License-Identifier: MIT
// The outline of the shapes: small shapes drawn cell for cell, and conversions of every kind of
// source held to the outline worked out on their plain cells.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/bitmap_to_text.h"
#include "engine/internal/char_picker.h"
#include "engine/internal/raster_source.h"
#include "tests/support/art_lines.h"

namespace scrivolt {
namespace {

using test_art::convert;
using test_art::kBlack;
using test_art::kWhite;

// Holds the converter's outline mode to two references. A table of small shapes spells out the
// expected cells, and generated pictures are converted twice, outlined and plain, with the outline
// then worked out again from the plain cells. String tables become pictures and expected lines
// through shapePicture and linesOf, while outlinePlainly applies the four-neighbour rule to a
// complete grid and draws characters from a generator of its own. Grids without cells and a source
// without pixels are checked apart.
ConversionSettings outlineSettings(std::int32_t width, std::int32_t height, bool inverse,
                                   QByteArray chars = "#") {
    ConversionSettings settings = test_art::settingsFor(width, height, std::move(chars), inverse);
    settings.outline = true;
    return settings;
}

// A one-bit picture of rows of '#' (black: shape) and '.' (white: ground).
QImage shapePicture(const std::vector<std::string>& rows) {
    // The first row sets the width for all, so no later row may be shorter: rows[y][x] is read up
    // to that width.
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_Mono);
    // In a one-bit image setPixel takes an index into this table, not a colour: 0 gives white, 1
    // black.
    image.setColorTable({kWhite, kBlack});
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, rows[y][x] == '#' ? 1 : 0);
        }
    }
    return image;
}

QByteArrayList linesOf(const std::vector<std::string>& rows) {
    QByteArrayList lines;
    for (const std::string& row : rows) {
        lines << QByteArray::fromStdString(row);
    }
    return lines;
}

struct Shape {
    std::string name;
    std::vector<std::string> picture;
    // Compared exactly, so each row is as wide as the picture's, spaces included.
    std::vector<std::string> outline;  // the kept shape cells as '#', with --no-invert
};

class OutlineShapes : public testing::TestWithParam<Shape> {};

TEST_P(OutlineShapes, KeepTheCellsBesideTheGround) {
    const Shape& shape = GetParam();
    const QImage picture = shapePicture(shape.picture);
    // One cell per pixel, so a cell's neighbours in the grid are the pixel's neighbours in the
    // picture.
    const auto width = static_cast<std::int32_t>(shape.picture.front().size());
    const auto height = static_cast<std::int32_t>(shape.picture.size());
    EXPECT_EQ(convert(picture, outlineSettings(width, height, false)), linesOf(shape.outline));
    // "1 / x" ticked draws the rest: the ground and the shapes' insides.
    QByteArrayList inverse = linesOf(shape.outline);
    // Swapping the two marks is enough because '#' is also the only usable character: " #   # "
    // becomes "# ### #".
    for (QByteArray& line : inverse) {
        for (char& cell : line) {
            cell = cell == '#' ? ' ' : '#';
        }
    }
    EXPECT_EQ(convert(picture, outlineSettings(width, height, true)), inverse);
}

// Only the four side neighbours count, and the outside of the grid is ground. In ThickRing, row 1,
// column 1 meets the hole only at a corner and is dropped, while column 2 has the hole just below
// and is kept. WholeGrid keeps its whole border for the second reason.
INSTANTIATE_TEST_SUITE_P(
    Table, OutlineShapes,
    testing::Values(
        Shape{"FilledSquare",
              {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."},
              {"       ", " ##### ", " #   # ", " #   # ", " #   # ", " ##### ", "       "}},
        Shape{"Ring",
              {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"},
              {"      ", " #### ", " #  # ", " #  # ", " #### ", "      "}},
        Shape{"ThickRing",
              {"########", "########", "##....##", "##....##", "########", "########"},
              {"########", "# #### #", "##    ##", "##    ##", "# #### #", "########"}},
        Shape{"OneCellLine", {".....", ".###.", "....."}, {"     ", " ### ", "     "}},
        Shape{"OneCellColumn", {"#", "#", "#", "#"}, {"#", "#", "#", "#"}},
        Shape{"WholeGrid", {"####", "####", "####"}, {"####", "#  #", "####"}},
        Shape{"TouchingTheBorder",
              {"###..", "###..", "###..", "....#"},
              {"###  ", "# #  ", "###  ", "    #"}},
        Shape{"Plus",
              {"..#..", ".###.", "#####", ".###.", "..#.."},
              {"  #  ", " # # ", "#   #", " # # ", "  #  "}},
        Shape{"OneCellShape", {"#"}, {"#"}}, Shape{"OneCellGround", {"."}, {" "}}),
    [](const auto& row) { return row.param.name; });

TEST(Outline, GridWithoutCellsGivesEmptyLines) {
    const QImage picture = shapePicture({"##", "##"});
    // A width of zero or less still gives one line per row, each empty; only a height of 0 gives
    // no lines.
    EXPECT_EQ(convert(picture, outlineSettings(0, 3, false)), (QByteArrayList{"", "", ""}));
    EXPECT_EQ(convert(picture, outlineSettings(-2, 2, true)), (QByteArrayList{"", ""}));
    EXPECT_TRUE(convert(picture, outlineSettings(4, 0, true)).isEmpty());
}

TEST(Outline, SourceWithoutPixelsHasNoShape) {
    EXPECT_EQ(convert(QImage(), outlineSettings(3, 2, false)), (QByteArrayList{"   ", "   "}));
    // Without shape, the inverse draws every cell. The picks run on from line to line: three cells
    // end on 'a', so the second line starts with 'b'.
    EXPECT_EQ(convert(QImage(), outlineSettings(3, 2, true, "ab")), (QByteArrayList{"aba", "bab"}));
}

// The outline worked out on the whole grid of a plain conversion's cells ('#' for the cells
// that are not white, drawn with --no-invert), then drawn with the picks in cell order.
QByteArrayList outlinePlainly(const QByteArrayList& shapes, const ConversionSettings& settings) {
    // The bounds are tested before the cell is read, so callers may ask one step past any edge and
    // get ground.
    const auto shapeAt = [&](qsizetype y, qsizetype x) {
        return y >= 0 && y < shapes.size() && x >= 0 && x < shapes[y].size() && shapes[y][x] != ' ';
    };
    // Built anew for each call, as for the row-by-row conversion below, so that both sequences of
    // picks start alike.
    PickGenerator generator;
    CharPicker picker(settings.usableChars, settings.pickMode, generator);
    QByteArrayList lines;
    for (qsizetype y = 0; y < shapes.size(); ++y) {
        QByteArray line;
        for (qsizetype x = 0; x < shapes[y].size(); ++x) {
            const bool kept = shapeAt(y, x) && !(shapeAt(y - 1, x) && shapeAt(y + 1, x) &&
                                                 shapeAt(y, x - 1) && shapeAt(y, x + 1));
            // A pick is taken only for a cell that is drawn; a blank uses none, otherwise every
            // later character would shift.
            line += kept != settings.inverse ? picker.NextChar() : ' ';
        }
        lines << line;
    }
    return lines;
}

// A picture read row by row, as drawn text is.
class HeldRows final : public internal::RasterSource {
public:
    explicit HeldRows(const QImage& image) : mImage(image) {}
    std::int64_t width() const override { return mImage.width(); }
    std::int64_t height() const override { return mImage.height(); }
    const QRgb* readRow(std::int64_t y) override {
        // The bytes are taken as 32-bit pixels, so the image must be in a format such as RGB32,
        // never the one-bit one.
        return reinterpret_cast<const QRgb*>(mImage.constScanLine(static_cast<int>(y)));
    }

private:
    // Not a copy: the image must outlive this source.
    const QImage& mImage;
};

struct OutlinedGrid {
    int sourceWidth;
    int sourceHeight;
    std::int32_t width;
    std::int32_t height;
};

// GoogleTest finds this by its name and argument, and shows a failing grid as "90x60 to 31x17".
void PrintTo(const OutlinedGrid& grid, std::ostream* out) {
    *out << grid.sourceWidth << "x" << grid.sourceHeight << " to " << grid.width << "x"
         << grid.height;
}

class OutlineOfConversions : public testing::TestWithParam<OutlinedGrid> {};

// Blobs of shape, reduced or enlarged (enlarged rows repeat, which the writer copies whole),
// from a one-bit picture, a colour picture, rows read one by one, and dithered.
TEST_P(OutlineOfConversions, IsTheOutlineOfThePlainCells) {
    const OutlinedGrid& grid = GetParam();
    // Seeded from the grid alone, so each case draws the same picture on every run.
    std::mt19937 random(static_cast<unsigned>(grid.sourceWidth * 17 + grid.width));
    QImage colour(grid.sourceWidth, grid.sourceHeight, QImage::Format_RGB32);
    colour.fill(kWhite);
    for (int blob = 0; blob < 6; ++blob) {
        const int cx = static_cast<int>(random() % grid.sourceWidth);
        const int cy = static_cast<int>(random() % grid.sourceHeight);
        // From 1 to 1 + a quarter of the width: 1 to 11 for a width of 40. The centre lies inside
        // the picture, so each blob marks at least one pixel.
        const int radius = 1 + static_cast<int>(random() % (1 + grid.sourceWidth / 4));
        for (int y = 0; y < colour.height(); ++y) {
            for (int x = 0; x < colour.width(); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) {
                    // About a quarter of a blob's pixels are mid-grey, so the sources are not
                    // purely black and white.
                    colour.setPixel(x, y, random() % 4 == 0 ? 0xFF808080u : kBlack);
                }
            }
        }
    }
    const QImage oneBit = colour.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    for (const bool inverse : {true, false}) {
        for (const bool dither : {false, true}) {
            // Two characters make a pick out of step visible, even where the right cells are
            // drawn.
            ConversionSettings settings = outlineSettings(grid.width, grid.height, inverse, "AB");
            settings.dither = dither;
            // Keeps '#' and no inverse whatever the case under test, since outlinePlainly reads
            // each non-space as shape. The helper switches the outline on, so it is switched off
            // again.
            ConversionSettings plain = outlineSettings(grid.width, grid.height, false);
            plain.outline = false;
            plain.dither = dither;
            for (const QImage& source : {colour, oneBit}) {
                EXPECT_EQ(convert(source, settings),
                          outlinePlainly(convert(source, plain), settings))
                    << "inverse " << inverse << " dither " << dither << " format "
                    << source.format();
            }
            if (!dither) {
                // Reads the colour picture, whose pixels are 32-bit as HeldRows needs.
                HeldRows rows(colour);
                PickGenerator generator;
                QByteArrayList lines;
                internal::BitmapToText(rows, settings, generator,
                                       [&](const QByteArray& line) { lines << line; });
                EXPECT_EQ(lines, outlinePlainly(convert(colour, plain), settings));
            }
        }
    }
}

// From 12x8 to 100x40, each source row fills five lines; 90x60 to 31x17 divides evenly in neither
// direction. In grids one cell wide or high, and in 2x2, every cell touches the outside, so all
// shape is kept.
INSTANTIATE_TEST_SUITE_P(Grids, OutlineOfConversions,
                         testing::Values(OutlinedGrid{40, 30, 40, 30}, OutlinedGrid{90, 60, 31, 17},
                                         OutlinedGrid{12, 8, 100, 40}, OutlinedGrid{30, 30, 1, 9},
                                         OutlinedGrid{30, 30, 9, 1}, OutlinedGrid{5, 5, 2, 2},
                                         OutlinedGrid{200, 3, 5000, 2}));

}  // namespace
}  // namespace scrivolt
