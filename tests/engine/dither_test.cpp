// SPDX-License-Identifier: MIT
// Dithered conversions: the engine's fast path held to the plain rule written out below, and the
// densities the rule gives.
#include "engine/internal/dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/bitmap_to_text.h"
#include "engine/internal/char_picker.h"
#include "engine/internal/grid_mapping.h"
#include "engine/internal/light_over_white.h"
#include "engine/internal/one_bit_rows.h"
#include "tests/support/art_lines.h"

namespace scrivolt {
namespace {

using internal::CellSpan;
using internal::mapCell;

using test_art::convert;
using test_art::kBlack;
using test_art::kWhite;

// Two characters by default, so that a comparison of lines also shows the order of the picks and
// not just which cells are inked.
ConversionSettings ditherSettings(std::int32_t width, std::int32_t height, bool inverse = true,
                                  QByteArray chars = "AB") {
    ConversionSettings settings = test_art::settingsFor(width, height, std::move(chars), inverse);
    settings.dither = true;
    return settings;
}

// A pixel's grey as the threshold rule sees it: the thresholds from 1 to 255 it reaches.
int greyByThresholds(QRgb colour) {
    // Counting works because a pixel that reaches one threshold reaches the lower ones too: a grey
    // of 100 passes 1 to 100 and counts 100. Black gives 0 and white 255.
    int grey = 0;
    for (int t = 1; t <= 255; ++t) {
        grey += internal::isLightOverWhite(colour, t) ? 1 : 0;
    }
    return grey;
}

// A pixel's colour: from the colour table for one bit a pixel (a missing colour is black),
// else as the picture converted to ARGB32 has it (reduceToOneBit's reading too).
QRgb colourOfPixel(const QImage& source, const QImage& colours, int x, int y) {
    if (source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB) {
        const int index = source.pixelIndex(x, y);
        return index < source.colorCount() ? source.color(index) : kBlack;
    }
    return colours.pixel(x, y);
}

// Division in C++ rounds towards zero, so negative values are handled apart to round down: -1
// gives -1, -16 gives -1 and -17 gives -2.
int floorOfSixteenth(int value) {
    return value >= 0 ? value / 16 : -((-value + 15) / 16);
}

// The plain rule: the whole grid of mean greys at once, each cell's error added to its
// neighbours in the grid as it is decided, rows serpentine; then the cells as lines.
QByteArrayList ditherPlainly(const QImage& source, const ConversionSettings& settings) {
    const int width = settings.width;
    const int height = settings.height;
    const QImage colours = source.convertToFormat(QImage::Format_ARGB32);
    // Values are in sixteenths of a grey level, so white is 4080. They may leave the range 0 to
    // 4080 as errors are added.
    std::vector<std::vector<int>> value(height, std::vector<int>(width, 0));
    for (int y = 0; y < height; ++y) {
        const CellSpan rows = mapCell(y, source.height(), height);
        for (int x = 0; x < width; ++x) {
            const CellSpan columns = mapCell(x, source.width(), width);
            std::uint64_t sum = 0;
            std::uint64_t count = 0;
            for (auto sy = rows.first; sy < rows.end; ++sy) {
                for (auto sx = columns.first; sx < columns.end; ++sx) {
                    sum += greyByThresholds(
                        colourOfPixel(source, colours, static_cast<int>(sx), static_cast<int>(sy)));
                    ++count;
                }
            }
            // Adding half the count rounds to the nearest sixteenth: greys 0, 1 and 1 give (32 +
            // 1) / 3 = 11 for 10.67. The division needs at least one pixel in each block, so this
            // function is not for sources without pixels.
            value[y][x] = static_cast<int>((16 * sum + count / 2) / count);
        }
    }
    // Error sent past the left, right or bottom edge is dropped. No check for a negative y is
    // needed, as error goes only to the current row and the next.
    const auto share = [&](int y, int x, int amount) {
        if (y < height && x >= 0 && x < width) {
            value[y][x] += amount;
        }
    };
    std::vector<std::vector<bool>> white(height, std::vector<bool>(width));
    for (int y = 0; y < height; ++y) {
        // Even rows run left to right and odd rows back again, so at width 5 row 1 visits 4, 3, 2,
        // 1, 0. The shares below use ahead to mirror themselves with the direction.
        const int ahead = y % 2 == 0 ? 1 : -1;
        for (int k = 0; k < width; ++k) {
            const int x = ahead == 1 ? k : width - 1 - k;
            white[y][x] = value[y][x] >= 16 * 128;
            // The error is the value less the output chosen, 4080 or 0. A value of 2048 just turns
            // white and leaves -2032, so its neighbours get darker. The bounds must be applied
            // before the split, as all four shares come from this number.
            const int error = std::clamp(value[y][x] - (white[y][x] ? 16 * 255 : 0), -4096, 4096);
            const int right = floorOfSixteenth(7 * error);
            const int belowBehind = floorOfSixteenth(3 * error);
            const int below = floorOfSixteenth(5 * error);
            share(y, x + ahead, right);
            share(y + 1, x - ahead, belowBehind);
            share(y + 1, x, below);
            // The last share is what remains, not a rounded sixteenth, so nothing is lost to
            // rounding: an error of 100 splits into 43, 18, 31 and 8, and -1 into -1, -1, -1 and
            // 2.
            share(y + 1, x + ahead, error - right - belowBehind - below);
        }
    }
    // Picks start only after all cells are decided and go left to right on each row. Picking
    // inside the loop above would hand out characters backwards on odd rows.
    PickGenerator generator;
    CharPicker picker(settings.usableChars, settings.pickMode, generator);
    QByteArrayList lines;
    for (int y = 0; y < height; ++y) {
        QByteArray line;
        for (int x = 0; x < width; ++x) {
            line += white[y][x] == settings.inverse ? picker.NextChar() : ' ';
        }
        lines << line;
    }
    return lines;
}

TEST(Dither, GreyOverWhiteIsWhatTheThresholdCompares) {
    std::mt19937 random(11);
    // Fixed cases first: the extremes, transparent black, which shows as white, half-transparent
    // red and a nearly transparent white. The random ones added below vary all 32 bits, so their
    // alpha differs too.
    std::vector<QRgb> colours = {kWhite, kBlack, 0x00000000u, 0x80FF0000u, 0x01FFFFFFu};
    for (int k = 0; k < 3000; ++k) {
        colours.push_back(random());
    }
    for (const QRgb colour : colours) {
        ASSERT_EQ(internal::greyOverWhite(colour), greyByThresholds(colour)) << std::hex << colour;
    }
}

// A source of each kind the engine reads a grey from.
QImage sourceOfKind(const std::string& kind, int width, int height, std::mt19937& random) {
    // The generator is taken by reference and moves on, so two pictures made in a row differ. An
    // unknown kind falls through to the ARGB32 picture at the end.
    if (kind == "Mono" || kind == "MonoLSB") {
        QImage image(width, height, kind == "Mono" ? QImage::Format_Mono : QImage::Format_MonoLSB);
        image.setColorTable({0xFF406080u, 0x80FFFF00u});  // a tint, and a translucent yellow
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.setPixel(x, y, random() % 3 == 0 ? 1 : 0);
            }
        }
        return image;
    }
    if (kind == "OneColourTable") {  // its bit 1 has no colour: black
        QImage image(width, height, QImage::Format_Mono);
        image.setColorTable({kWhite});
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.setPixel(x, y, (x + y) % 2);
            }
        }
        return image;
    }
    if (kind == "Indexed8") {
        QImage image(width, height, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < 16; ++i) {
            table.append(random());
        }
        image.setColorTable(table);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Indexes stay below 16, the size of the table, so each pixel has a colour. The
                // colours are fully random, translucent ones included.
                image.setPixel(x, y, random() % 16);
            }
        }
        return image;
    }
    // The remaining kinds start from one random picture with varied alpha and differ only in the
    // format it is converted to.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, random());
        }
    }
    if (kind == "RGB32") {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    if (kind == "Grayscale8") {
        return image.convertToFormat(QImage::Format_Grayscale8);
    }
    if (kind == "RGB888") {  // read through bands converted to ARGB32
        return image.convertToFormat(QImage::Format_RGB888);
    }
    if (kind == "Premultiplied") {
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

struct DitheredGrid {
    std::string kind;
    int sourceWidth;
    int sourceHeight;
    std::int32_t width;
    std::int32_t height;
};

void PrintTo(const DitheredGrid& grid, std::ostream* out) {
    *out << grid.kind << " " << grid.sourceWidth << "x" << grid.sourceHeight << " to " << grid.width
         << "x" << grid.height;
}

class DitherFastPath : public testing::TestWithParam<DitheredGrid> {};

TEST_P(DitherFastPath, MatchesThePlainRule) {
    const DitheredGrid& grid = GetParam();
    // Seeded from the grid, so a failing case can be run again with the same picture.
    std::mt19937 random(static_cast<unsigned>(grid.sourceWidth * 131 + grid.width));
    const QImage source = sourceOfKind(grid.kind, grid.sourceWidth, grid.sourceHeight, random);
    for (const bool inverse : {true, false}) {
        const ConversionSettings settings = ditherSettings(grid.width, grid.height, inverse);
        // The picture and the in-order picks are the same on both sides, so a difference in the
        // lines comes from the greys, the spread of error or the choice of inked cells.
        EXPECT_EQ(convert(source, settings), ditherPlainly(source, settings))
            << "inverse " << inverse;
    }
}

// The grids reduce, enlarge, or do one along each axis, as 30 by 10 to 45 by 4 does. In those one
// cell wide, both sideways shares fall off the grid, leaving just the share straight below.
INSTANTIATE_TEST_SUITE_P(
    Grids, DitherFastPath,
    testing::Values(DitheredGrid{"ARGB32", 1, 1, 1, 1}, DitheredGrid{"ARGB32", 40, 30, 13, 7},
                    DitheredGrid{"ARGB32", 5, 3, 23, 11}, DitheredGrid{"RGB32", 97, 41, 31, 9},
                    DitheredGrid{"Grayscale8", 64, 64, 64, 64},
                    DitheredGrid{"Indexed8", 33, 150, 10, 70},
                    DitheredGrid{"RGB888", 20, 200, 7, 5},
                    DitheredGrid{"Premultiplied", 30, 10, 45, 4}, DitheredGrid{"Mono", 1, 1, 3, 2},
                    DitheredGrid{"Mono", 200, 9, 17, 4}, DitheredGrid{"MonoLSB", 131, 70, 9, 13},
                    DitheredGrid{"MonoLSB", 7, 5, 40, 21}, DitheredGrid{"Mono", 300, 3, 1, 1},
                    DitheredGrid{"Mono", 1000, 4, 3, 2}, DitheredGrid{"OneColourTable", 6, 6, 3, 3},
                    DitheredGrid{"ARGB32", 3, 60, 1, 20}));

// One-bit rows served a few at a time, as a file is read: blocks spread over several reads.
class FewRowsAtATime final : public internal::OneBitRows {
public:
    // Keeps a reference and no copy, so the picture must outlive this object.
    explicit FewRowsAtATime(const QImage& picture) : mPicture(picture) {}
    std::int64_t width() const override { return mPicture.width(); }
    std::int64_t height() const override { return mPicture.height(); }
    bool msbFirst() const override { return mPicture.format() == QImage::Format_Mono; }
    QRgb colour(int bit) const override { return mPicture.color(bit); }
    std::int64_t readRows(std::int64_t y, std::int64_t count, const uchar*& first,
                          std::int64_t& step) override {
        first = mPicture.constScanLine(static_cast<int>(y));
        step = mPicture.bytesPerLine();
        // Gives one, two or three rows depending on y, and never more than asked: from row 0 one
        // row, from row 1 two, from row 2 three. The reader has to go by the returned count and
        // ask again for the rest.
        return std::min<std::int64_t>(count, 1 + y % 3);
    }

private:
    const QImage& mPicture;
};

TEST(Dither, OneBitRowsReadInPiecesGiveThePlainRule) {
    std::mt19937 random(5);
    for (const char* kind : {"Mono", "MonoLSB"}) {
        const QImage source = sourceOfKind(kind, 150, 61, random);
        // 61 rows over 6 makes blocks of 10 or 11 rows, more than one read returns. The second
        // grid has one pixel per cell, and the third repeats rows while it narrows them.
        for (const auto& [width, height] : {std::pair{20, 6}, std::pair{150, 61}, {7, 100}}) {
            const ConversionSettings settings = ditherSettings(width, height);
            FewRowsAtATime rows(source);
            PickGenerator generator;
            QByteArrayList lines;
            internal::BitmapToText(rows, settings, generator,
                                   [&](const QByteArray& line) { lines << line; });
            EXPECT_EQ(lines, ditherPlainly(source, settings)) << kind << " " << width;
        }
    }
}

// The share of cells inked, inverse on: the white cells.
double whiteShare(const QByteArrayList& lines, int firstColumn = 0, int columns = -1) {
    std::int64_t white = 0;
    std::int64_t cells = 0;
    for (const QByteArray& line : lines) {
        // A count of -1 takes the rest of the line. Cells are told apart by the space, so the
        // character set must not contain one, and the lines must hold at least one cell for the
        // division.
        const QByteArray part = line.mid(firstColumn, columns);
        white += part.size() - part.count(' ');
        cells += part.size();
    }
    return static_cast<double>(white) / static_cast<double>(cells);
}

TEST(Dither, FlatGreyGivesItsShareOfWhiteCells) {
    for (const int grey : {0, 20, 64, 128, 190, 240, 255}) {
        QImage source(300, 200, QImage::Format_Grayscale8);
        source.fill(grey);
        const double share = whiteShare(convert(source, ditherSettings(120, 60)));
        // The tolerance of 0.02 is 144 of the 7200 cells. It leaves room for the error dropped at
        // the edges; a grey of 64 should ink about 0.251 of the grid.
        EXPECT_NEAR(share, grey / 255.0, 0.02) << grey;
    }
}

TEST(Dither, GradientGivesRisingDensity) {
    QImage source(256, 64, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 64; ++y) {
            source.setPixel(x, y, qRgb(x, x, x));
        }
    }
    const QByteArrayList lines = convert(source, ditherSettings(160, 50));
    // Below any possible share, so the first band passes the rising check even with no white cell.
    double previous = -1;
    for (int band = 0; band < 10; ++band) {
        const double share = whiteShare(lines, band * 16, 16);
        EXPECT_GT(share, previous) << band;
        // Band b covers cells 16b to 16b + 15, whose mean position is 16b + 7.5 out of 160. The
        // expected share goes from about 0.05 in the first band to about 0.95 in the last.
        EXPECT_NEAR(share, (band * 16 + 7.5) / 160.0, 0.05) << band;
        previous = share;
    }
}

TEST(Dither, OneBitPictureGivesTheShareOfItsPixels) {
    // A thin black line in every four columns: the AND rule blackens every cell, dithering
    // keeps three quarters white.
    QImage source(400, 100, QImage::Format_Mono);
    source.setColorTable({kBlack, kWhite});
    source.fill(1);
    // Each cell covers 8 by 5 pixels, two columns of them black: 30 of 40 pixels are white, hence
    // 0.75. Since no block is free of black, the AND rule leaves no white cell.
    for (int x = 0; x < 400; x += 4) {
        for (int y = 0; y < 100; ++y) {
            source.setPixel(x, y, 0);
        }
    }
    ConversionSettings settings = ditherSettings(50, 20);
    EXPECT_NEAR(whiteShare(convert(source, settings)), 0.75, 0.02);
    settings.dither = false;
    EXPECT_EQ(whiteShare(convert(source, settings)), 0.0);
}

TEST(Dither, LargeBlocksAreSummedWithoutOverflow) {
    // 255 times the pixels of one block is beyond 32 bits.
    QImage oneBit(8192, 4096, QImage::Format_Mono);
    oneBit.setColorTable({kBlack, kWhite});
    oneBit.fill(1);
    // One block of 33554432 white pixels sums to 8556380160. Cut to 32 bits, that would give a
    // mean of 127, just under the threshold of 128, and the cell would wrongly come out black.
    EXPECT_EQ(convert(oneBit, ditherSettings(1, 1, true, "#")), QByteArrayList{"#"});
    QImage grey(5000, 4000, QImage::Format_Grayscale8);
    grey.fill(255);
    // Each cell sums 10000000 pixels to 2550000000, which is too big for a signed 32-bit number
    // though not for an unsigned one.
    EXPECT_EQ(convert(grey, ditherSettings(2, 1, true, "#")), QByteArrayList{"##"});
}

TEST(Dither, SourceWithoutPixelsLeavesTheGridWhite) {
    // With no pixels there are no means to take and no error to spread, so all six cells are white
    // and are inked in order.
    EXPECT_EQ(convert(QImage(), ditherSettings(3, 2)), (QByteArrayList{"ABA", "BAB"}));
}

}  // namespace
}  // namespace scrivolt
