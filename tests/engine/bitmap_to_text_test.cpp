// SPDX-License-Identifier: MIT
#include "engine/bitmap_to_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/internal/char_picker.h"
#include "engine/internal/grid_mapping.h"
#include "engine/internal/raster_source.h"
#include "tests/support/art_lines.h"

namespace scrivolt {
namespace {

using internal::CellSpan;
using internal::mapCell;
using internal::RasterSource;

using test_art::convert;
using test_art::kBlack;
using test_art::kWhite;
using test_art::settingsFor;

// A one-bit picture drawn from rows of '#' (bit 1) and '.' (bit 0).
QImage oneBitPicture(const std::vector<std::string>& rows, QList<QRgb> colours = {kBlack, kWhite},
                     QImage::Format format = QImage::Format_Mono) {
    // The first row sets the width, so the list must not be empty and no row may be shorter than
    // the first.
    QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), format);
    image.setColorTable(colours);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, rows[y][x] == '#' ? 1 : 0);
        }
    }
    return image;
}

// RGB32 keeps this picture off the one-bit path, so its cells follow the middle-pixel rule; being
// all white, it inks each cell when inverse is on.
QImage whitePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kWhite);
    return image;
}

// One requested grid with the shape expected of the result: lines and lineLength are what comes
// out once a negative side has counted as 0.
struct GridSize {
    std::string name;
    std::int32_t width;
    std::int32_t height;
    int lines;
    int lineLength;
};

class BitmapToTextGridSize : public testing::TestWithParam<GridSize> {};

TEST_P(BitmapToTextGridSize, GivesHeightLinesOfWidthCharacters) {
    const GridSize& size = GetParam();
    // A colour picture, a one-bit picture and a null one: the shape of the result must depend on
    // the settings alone, whichever way the source is read.
    const QImage sources[] = {whitePicture(3, 2), oneBitPicture({"#.#", ".#."}), QImage()};
    for (const QImage& source : sources) {
        const QByteArrayList lines = convert(source, settingsFor(size.width, size.height, "AB"));
        ASSERT_EQ(lines.size(), size.lines);
        for (const QByteArray& line : lines) {
            ASSERT_EQ(line.size(), size.lineLength);
            for (char c : line) {
                EXPECT_TRUE(c == ' ' || c == 'A' || c == 'B');
            }
        }
    }
}

// A zero width and a zero height differ: 0 by 3 gives three empty lines, while 5 by 0 gives no
// line at all.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BitmapToTextGridSize,
    testing::Values(GridSize{"Cells", 7, 5, 5, 7}, GridSize{"OneCell", 1, 1, 1, 1},
                    GridSize{"ZeroWidth", 0, 3, 3, 0}, GridSize{"NegativeWidth", -4, 2, 2, 0},
                    GridSize{"ZeroHeight", 5, 0, 0, 0}, GridSize{"NegativeHeight", 5, -3, 0, 0},
                    GridSize{"BothNegative", -1, -1, 0, 0}, GridSize{"BothZero", 0, 0, 0, 0}),
    [](const auto& row) { return row.param.name; });

TEST(BitmapToText, InverseFlagChoosesWhichCellsAreInked) {
    // Four pixels over four cells, so each cell shows the verdict on one pixel.
    QImage source(4, 1, QImage::Format_ARGB32);
    const QRgb colours[] = {kWhite, 0x00FFFFFFu, 0xFFFFFFFEu, kBlack};  // alpha is ignored
    for (int x = 0; x < 4; ++x) {
        source.setPixel(x, 0, colours[x]);
    }
    // The first two pixels have all 24 colour bits set and are white; 0xFFFFFFFE misses one bit of
    // blue and counts with black. Inverse inks the white cells, and turning it off inks exactly
    // the others.
    EXPECT_EQ(convert(source, settingsFor(4, 1, "X", true)), QByteArrayList{"XX  "});
    EXPECT_EQ(convert(source, settingsFor(4, 1, "X", false)), QByteArrayList{"  XX"});
}

TEST(BitmapToText, SourceWithoutPixelsLeavesTheGridWhite) {
    // A null picture and one with height 5 but width 0: either missing dimension leaves nothing to
    // sample.
    for (const QImage& source : {QImage(), QImage(0, 5, QImage::Format_Mono)}) {
        // White cells are inked here because inverse is on by default in settingsFor; the six
        // picks a b a b a b run on from the first line into the second.
        EXPECT_EQ(convert(source, settingsFor(3, 2, "ab")), (QByteArrayList{"aba", "bab"}));
        // No cell inked: the picker is never asked, so an empty set is fine.
        PickGenerator generator(5);
        EXPECT_EQ(convert(source, settingsFor(3, 2, "", false, PickMode::Random), generator),
                  (QByteArrayList{"   ", "   "}));
        // The seed is the one given at construction, which shows that blank cells draw nothing
        // from the generator.
        EXPECT_EQ(generator.PickSeed(), 5u);
    }
}

TEST(BitmapToText, InkedCellWithoutUsableCharactersGetsW) {
    // Both cells are white and must be inked, but the set offers nothing to pick from, so the
    // picker falls back on W.
    EXPECT_EQ(convert(whitePicture(2, 1), settingsFor(2, 1, "")), QByteArrayList{"WW"});
}

TEST(BitmapToText, InOrderPicksRunAcrossRowsAndRestartEachConversion) {
    PickGenerator generator;
    const ConversionSettings settings = settingsFor(3, 3, "AB");
    // Nine picks alternate over the whole grid: the first row ends on A, so the second starts with
    // B. A picker restarted on each row would give ABA three times.
    const QByteArrayList expected = {"ABA", "BAB", "ABA"};
    EXPECT_EQ(convert(whitePicture(3, 3), settings, generator), expected);
    // The same generator is passed again, yet the text starts from A: the position in the set
    // belongs to one conversion, not to the generator.
    EXPECT_EQ(convert(whitePicture(3, 3), settings, generator), expected);
    // In-order picking leaves the random state alone, so the seed is still 0 after two
    // conversions.
    EXPECT_EQ(generator.PickSeed(), 0u);
}

TEST(BitmapToText, RandomPicksGoOnFromConversionToConversion) {
    // Both conversions share this generator. The second text differs from the first because the
    // random state carries over, and the fixed strings pin the sequence itself: a change in how
    // picks are drawn shows up here.
    PickGenerator generator;
    const ConversionSettings settings = settingsFor(5, 1, "ABCDEF", true, PickMode::Random);
    EXPECT_EQ(convert(whitePicture(5, 1), settings, generator), QByteArrayList{"AAFBB"});
    EXPECT_EQ(convert(whitePicture(5, 1), settings, generator), QByteArrayList{"EBACC"});
}

TEST(BitmapToText, OneBitCellIsTheAndOfItsPixelColours) {
    // Four by two pixels over two cells gives two blocks of 2 by 2: the left holds four 1 bits,
    // the right a single one.
    const std::vector<std::string> rows = {"##..", "##.#"};
    // Index 1 is white, index 0 black: only the all-white block on the left is white.
    EXPECT_EQ(convert(oneBitPicture(rows), settingsFor(2, 1)), QByteArrayList{"# "});
    // The same colours with the table the other way round give the same cells.
    EXPECT_EQ(convert(oneBitPicture({"..##", "..#."}, {kWhite, kBlack}), settingsFor(2, 1)),
              QByteArrayList{"# "});
    // A light colour that is not pure white never gives a white cell, blocks of it included.
    const QList<QRgb> offWhite = {kBlack, 0xFFFFFFF0u};
    // The AND of a block of 0xFFFFFFF0 is that same colour, which lacks the low four bits of blue,
    // so even the uniform left block is not white.
    EXPECT_EQ(convert(oneBitPicture(rows, offWhite), settingsFor(2, 1)), QByteArrayList{"  "});
    // At one cell per pixel with inverse off, both colours must ink their cell, which shows that
    // neither index counts as white.
    EXPECT_EQ(convert(oneBitPicture(rows, offWhite), settingsFor(4, 2, "#", false)),
              (QByteArrayList{"####", "####"}));
    // Two tints whose AND is not white: mixed blocks are not white, plain white blocks are.
    const QList<QRgb> tints = {kWhite, 0xFFFFFF00u};
    // The right block mixes white with 0xFFFF00; their AND is 0xFFFF00, so one tinted column is
    // enough to make the cell not white.
    EXPECT_EQ(convert(oneBitPicture({"..#.", "..#."}, tints), settingsFor(2, 1)),
              QByteArrayList{"# "});
    // A colour drawn over white is white when it is transparent: a transparent entry makes
    // white cells, and a block mixing it with black is not white.
    const QList<QRgb> transparentAndBlack = {0x00000000u, kBlack};
    // Index 0 is transparent black, whose colour bits are all 0. It is white only because the
    // colour is laid over white before the AND is taken.
    EXPECT_EQ(convert(oneBitPicture({"..#.", "..#."}, transparentAndBlack), settingsFor(2, 1)),
              QByteArrayList{"# "});
    // Half-transparent white over white is still white, so the right block is inked and the black
    // left one stays blank.
    EXPECT_EQ(convert(oneBitPicture({"..##", "..##"}, {kBlack, 0x80FFFFFFu}), settingsFor(2, 1)),
              QByteArrayList{" #"});
    // Rows of exactly two words: each cell takes its own word only, the last one included.
    const std::string black(64, '.');
    const std::string white(64, '#');
    // With 128 pixels over two cells, the boundary falls exactly at bit 64. Both orders are tried,
    // so that a neighbour's bits leaking into either cell would change a result.
    EXPECT_EQ(convert(oneBitPicture({black + white}), settingsFor(2, 1)), QByteArrayList{" #"});
    EXPECT_EQ(convert(oneBitPicture({white + black}), settingsFor(2, 1)), QByteArrayList{"# "});
}

TEST(BitmapToText, ColourTableWithMissingEntriesCountsThemAsBlack) {
    const std::vector<std::string> rows = {"#.", "#."};
    // The table has a colour for index 0 only. The left column uses index 1 and so counts as
    // black, while the right column is white and gets inked.
    EXPECT_EQ(convert(oneBitPicture(rows, {kWhite}), settingsFor(2, 1)), QByteArrayList{" #"});
    // With an empty table both indexes lack a colour, so the whole grid is black and stays blank
    // under inverse.
    EXPECT_EQ(convert(oneBitPicture(rows, {}), settingsFor(2, 2)), (QByteArrayList{"  ", "  "}));
}

TEST(BitmapToText, EnlargementRepeatsPixelsOverBlocks) {
    // Columns: 2 pixels over 5 cells give blocks of 3 and 2; rows: 2 over 3 give 2 and 1.
    const QByteArrayList expected = {"###  ", "###  ", "   ##"};
    EXPECT_EQ(convert(oneBitPicture({"#.", ".#"}), settingsFor(5, 3)), expected);
    // The same picture in colour must give the same cells, since the one-bit and the middle-pixel
    // rule agree when a block is a single pixel.
    QImage colour(2, 2, QImage::Format_RGB32);
    colour.setPixel(0, 0, kWhite);
    colour.setPixel(1, 0, kBlack);
    colour.setPixel(0, 1, kBlack);
    colour.setPixel(1, 1, kWhite);
    EXPECT_EQ(convert(colour, settingsFor(5, 3)), expected);
}

TEST(BitmapToText, ThinBlackLinesSurviveAOneBitReduction) {
    // Each cell covers 10 by 10 pixels. The lines at column 37 and row 61 fall in cell column 3
    // and cell row 6, and miss the middle pixels of those blocks, 35 and 65, so sampling the
    // middles would lose them.
    QImage source(100, 100, QImage::Format_Mono);
    source.setColorTable({kBlack, kWhite});
    source.fill(1);
    for (int k = 0; k < 100; ++k) {
        source.setPixel(37, k, 0);
        source.setPixel(k, 61, 0);
    }
    // Dots stand for blanks to keep the expected picture readable; they are turned into spaces
    // before the comparison.
    QByteArrayList expected(10, "...#......");
    expected[6] = "##########";
    for (QByteArray& line : expected) {
        line.replace('.', ' ');
    }
    EXPECT_EQ(convert(source, settingsFor(10, 10, "#", false)), expected);
}

TEST(BitmapToText, OtherSourcesTakeTheMiddlePixelOfEachBlock) {
    // 10 pixels over 3 cells: blocks [0,3) [3,6) [6,10), middles 1, 4 and 8.
    QImage source(10, 1, QImage::Format_RGB32);
    // White pixels at the three middles on a black row must ink all cells; the swapped picture
    // below must ink none. Together they show that the other seven pixels have no say.
    source.fill(kBlack);
    for (int x : {1, 4, 8}) {
        source.setPixel(x, 0, kWhite);
    }
    EXPECT_EQ(convert(source, settingsFor(3, 1)), QByteArrayList{"###"});
    source.fill(kWhite);
    for (int x : {1, 4, 8}) {
        source.setPixel(x, 0, kBlack);
    }
    EXPECT_EQ(convert(source, settingsFor(3, 1)), QByteArrayList{"   "});
    // The same picture at 24 bits a pixel must be sampled at the same middles.
    EXPECT_EQ(convert(source.convertToFormat(QImage::Format_RGB888), settingsFor(3, 1)),
              QByteArrayList{"   "});
}

TEST(BitmapToText, AppendsAfterTheLinesAlreadyInTheSink) {
    // The sink starts with two lines, one of them empty, to show that a conversion adds to what is
    // there without clearing it or skipping blanks.
    QByteArrayList lines = {"old", ""};
    PickGenerator generator;
    BitmapToText(whitePicture(2, 2), settingsFor(2, 2, "x"), generator,
                 [&](const QByteArray& line) { lines << line; });
    EXPECT_EQ(lines, (QByteArrayList{"old", "", "xx", "xx"}));
}

// A grid size alone, with no expected shape. The suite for grids without cells reuses it for sizes
// that are accepted.
struct RefusedGrid {
    std::string name;
    std::int32_t width;
    std::int32_t height;
};

class BitmapToTextRefusedGrid : public testing::TestWithParam<RefusedGrid> {};

TEST_P(BitmapToTextRefusedGrid, ThrowsBeforeAnyLine) {
    PickGenerator generator;
    // Counts the calls to the sink: the size has to be checked before the first line goes out, or
    // a caller would be left with part of a picture.
    int lines = 0;
    const auto sink = [&](const QByteArray&) { ++lines; };
    const ConversionSettings settings = settingsFor(GetParam().width, GetParam().height);
    try {
        BitmapToText(whitePicture(4, 4), settings, generator, sink);
        // Reached only if the conversion returns normally, which would otherwise let the test pass
        // without an error.
        FAIL() << "no error";
    } catch (const EOutOfResources& error) {
        EXPECT_STREQ(error.what(), "Ressources système insuffisantes");
    }
    EXPECT_EQ(lines, 0);
}

// The limit is 1 << 26, or 67108864 cells. 8193 by 8192 is 67117056, just over it. The product for
// Huge, taken in 32 bits, would wrap round to 1 and be accepted, so the count needs 64 bits.
INSTANTIATE_TEST_SUITE_P(Grids, BitmapToTextRefusedGrid,
                         testing::Values(RefusedGrid{"OneCellTooMany", (1 << 26) + 1, 1},
                                         RefusedGrid{"Square", 8193, 8192},
                                         RefusedGrid{"Huge", 0x7FFFFFFF, 0x7FFFFFFF}),
                         [](const auto& row) { return row.param.name; });

// A grid without cells holds no pixels, so no cell limit applies to it: only empty lines.
class BitmapToTextGridWithoutCells : public testing::TestWithParam<RefusedGrid> {};

TEST_P(BitmapToTextGridWithoutCells, GivesEmptyLinesHoweverTall) {
    PickGenerator generator;
    // Lines are counted rather than kept, as there are 67108865 of them.
    std::int64_t lines = 0;
    std::int64_t characters = 0;
    const ConversionSettings settings = settingsFor(GetParam().width, GetParam().height);
    BitmapToText(whitePicture(4, 4), settings, generator, [&](const QByteArray& line) {
        ++lines;
        characters += line.size();
    });
    EXPECT_EQ(lines, GetParam().height);
    EXPECT_EQ(characters, 0);
}

// The height alone is one more than the cell limit, so comparing the height with that limit
// instead of the product would wrongly refuse these grids.
INSTANTIATE_TEST_SUITE_P(Grids, BitmapToTextGridWithoutCells,
                         testing::Values(RefusedGrid{"ZeroWidth", 0, (1 << 26) + 1},
                                         RefusedGrid{"NegativeWidth", -7, (1 << 26) + 1}),
                         [](const auto& row) { return row.param.name; });

TEST(BitmapToText, LargestGridIsAccepted) {
    // Exactly 1 << 26 cells, the largest count allowed. The null source makes them white and
    // inverse is off, so the line must be all spaces.
    const QByteArrayList lines = convert(QImage(), settingsFor(1 << 26, 1, "#", false));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].size(), 1 << 26);
    EXPECT_EQ(lines[0].count(' '), 1 << 26);
}

// The AND rule pixel by pixel, through QImage's own pixel reading.
QByteArrayList convertPixelByPixel(const QImage& source, const ConversionSettings& settings) {
    const QList<QRgb> table = source.colorTable();
    // An index past the end of the table reads as black, which is how the conversion itself treats
    // a missing colour.
    const auto colourOf = [&](int index) { return index < table.size() ? table[index] : kBlack; };
    QByteArrayList lines;
    PickGenerator generator;
    // One picker serves the whole grid, so in-order picks run on from row to row.
    CharPicker picker(settings.usableChars, settings.pickMode, generator);
    for (int y = 0; y < settings.height; ++y) {
        const CellSpan rows = mapCell(y, source.height(), settings.height);
        QByteArray line;
        for (int x = 0; x < settings.width; ++x) {
            const CellSpan columns = mapCell(x, source.width(), settings.width);
            // All ones is the neutral start for an AND: the first pixel's colour passes through
            // unchanged.
            QRgb colour = 0xFFFFFFFFu;
            for (auto sy = rows.first; sy < rows.end; ++sy) {
                for (auto sx = columns.first; sx < columns.end; ++sx) {
                    colour &=
                        colourOf(source.pixelIndex(static_cast<int>(sx), static_cast<int>(sy)));
                }
            }
            // Alpha is dropped here and nothing is laid over white, so this reference holds only
            // for opaque colour tables: a transparent black entry would count as black here but as
            // white in the conversion.
            const bool white = (colour & 0xFFFFFFu) == 0xFFFFFFu;
            // A cell is inked when it is white under inverse, or not white without it. The picker
            // is asked only for inked cells, so blanks do not use up a character.
            line += white == settings.inverse ? picker.NextChar() : ' ';
        }
        lines << line;
    }
    return lines;
}

struct RandomMask {
    int sourceWidth;
    int sourceHeight;
    int width;
    int height;
    double density;  // the share of bits that are 1
};

// GoogleTest finds this by name lookup and prints it for a failing case instead of the raw bytes
// of the struct.
void PrintTo(const RandomMask& mask, std::ostream* out) {
    *out << mask.sourceWidth << "x" << mask.sourceHeight << " to " << mask.width << "x"
         << mask.height << ", density " << mask.density;
}

class BitmapToTextOneBit : public testing::TestWithParam<RandomMask> {};

TEST_P(BitmapToTextOneBit, MatchesThePixelByPixelRule) {
    const RandomMask& mask = GetParam();
    // The seed comes from the source size, so a failing case fails again on the same bits.
    std::mt19937 random(mask.sourceWidth * 7919 + mask.sourceHeight);
    std::bernoulli_distribution one(mask.density);
    for (QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
        QImage source(mask.sourceWidth, mask.sourceHeight, format);
        // Index 0 is white and index 1 dark, so density is the share of dark pixels; this also
        // covers a table in the opposite order to black then white.
        source.setColorTable({kWhite, 0xFF102030u});
        source.fill(0);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                source.setPixel(x, y, one(random) ? 1 : 0);
            }
        }
        for (bool inverse : {true, false}) {
            const ConversionSettings settings =
                settingsFor(mask.width, mask.height, "AB", inverse, PickMode::InOrder);
            ASSERT_EQ(convert(source, settings), convertPixelByPixel(source, settings))
                << (format == QImage::Format_Mono ? "Mono" : "MonoLSB") << " inverse " << inverse;
        }
    }
}

// Widths of 63, 64, 65, 129 and 257 lie on or next to multiples of 64, and several grids enlarge
// the source. The extreme densities test rare bits: 1000 by 7 at 0.0005 has about 3.5 dark pixels
// among 7000.
INSTANTIATE_TEST_SUITE_P(
    Masks, BitmapToTextOneBit,
    testing::Values(RandomMask{1, 1, 1, 1, 0.5}, RandomMask{1, 1, 3, 2, 0.5},
                    RandomMask{7, 5, 3, 2, 0.5}, RandomMask{63, 9, 10, 4, 0.02},
                    RandomMask{64, 3, 64, 3, 0.5}, RandomMask{65, 17, 13, 5, 0.98},
                    RandomMask{100, 33, 7, 11, 0.02}, RandomMask{129, 40, 200, 3, 0.5},
                    RandomMask{200, 50, 1, 1, 0.98}, RandomMask{31, 3, 97, 13, 0.5},
                    RandomMask{257, 10, 5, 10, 0.98}, RandomMask{333, 21, 4, 3, 0.999},
                    RandomMask{1000, 7, 3, 7, 0.0005}, RandomMask{40, 40, 39, 41, 0.5},
                    RandomMask{8, 2, 9, 2, 0.5}, RandomMask{96, 4, 2, 1, 0.99}));

TEST(BitmapToText, OneBitRowsEndingAtTheBufferEndAreReadSafely) {
    // A picture on its own buffer, rows without padding: nothing past the buffer is read.
    for (int width : {1, 17, 24, 70}) {
        // Rows take whole bytes with no padding to 32 bits: a width of 17 needs 3 bytes and 70
        // needs 9. The last row thus ends exactly where the vector does.
        const int bytesPerLine = (width + 7) / 8;
        std::vector<uchar> buffer(static_cast<std::size_t>(bytesPerLine) * 3, 0xFF);
        // Clears the top bit of the second byte. At width 1 that is the pixel of the second row;
        // at the other widths it is pixel 8 of the first row.
        buffer[1] = 0x7F;
        QImage source(buffer.data(), width, 3, bytesPerLine, QImage::Format_Mono);
        source.setColorTable({kBlack, kWhite});
        // The picture must still be using the vector: had it moved to a copy of its own, the tight
        // end of the buffer would go untested.
        ASSERT_EQ(source.constBits(), buffer.data());
        const ConversionSettings settings = settingsFor(2, 2);
        EXPECT_EQ(convert(source, settings), convertPixelByPixel(source, settings)) << width;
    }
}

// Serves the rows of a picture and records which ones were read.
class RecordingSource : public RasterSource {
public:
    explicit RecordingSource(QImage image) : mImage(std::move(image)) {}
    std::int64_t width() const override { return mImage.width(); }
    std::int64_t height() const override { return mImage.height(); }
    // Hands out the picture's own memory, so the picture must have 32 bits a pixel, and the
    // pointer is good while this source lives. Repeated reads of a row are recorded again, which
    // is what lets a test see them.
    const QRgb* readRow(std::int64_t y) override {
        mRowsRead.push_back(y);
        return reinterpret_cast<const QRgb*>(mImage.constScanLine(static_cast<int>(y)));
    }
    const std::vector<std::int64_t>& rowsRead() const { return mRowsRead; }

private:
    QImage mImage;
    std::vector<std::int64_t> mRowsRead;
};

TEST(BitmapToTextRasterSource, ReadsTheMiddleRowOfEachBlockOnce) {
    QImage image(13, 10, QImage::Format_RGB32);
    std::mt19937 random(3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, random() % 2 != 0 ? kWhite : 0xFF808080u);
        }
    }
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::vector<std::int64_t> rows;
    };
    // 10 rows over 3: blocks [0,3) [3,6) [6,10); over 4: [0,2) [2,5) [5,7) [7,10); over 25:
    // blocks of one row repeated, each row read once.
    const Case cases[] = {
        {5, 3, {1, 4, 8}}, {20, 4, {1, 3, 6, 8}}, {7, 25, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    // Each case checks both the rows asked for, in order, and that the text equals the one made
    // directly from the picture.
    for (const Case& c : cases) {
        RecordingSource source(image);
        PickGenerator generator;
        QByteArrayList lines;
        const ConversionSettings settings = settingsFor(c.width, c.height, "AB");
        BitmapToText(source, settings, generator, [&](const QByteArray& line) { lines << line; });
        EXPECT_EQ(source.rowsRead(), c.rows);
        EXPECT_EQ(lines, convert(image, settings));
    }
}

// The middle-pixel rule cell by cell, one pick at a time, from a generator in state seed.
QByteArrayList convertMiddlePixelByPixel(const QImage& source, const ConversionSettings& settings,
                                         PickGenerator& generator) {
    QByteArrayList lines;
    // Draws from the caller's generator, so its state afterwards can be compared with the one the
    // conversion leaves.
    CharPicker picker(settings.usableChars, settings.pickMode, generator);
    for (int y = 0; y < settings.height; ++y) {
        // The middle of a block is its midpoint rounded down: [2,5) gives 3 and [6,10) gives 8. A
        // whole grid row shares one source row.
        const auto row = static_cast<int>(mapCell(y, source.height(), settings.height).middle());
        QByteArray line;
        for (int x = 0; x < settings.width; ++x) {
            const auto column =
                static_cast<int>(mapCell(x, source.width(), settings.width).middle());
            const bool white = (source.pixel(column, row) & 0xFFFFFFu) == 0xFFFFFFu;
            line += white == settings.inverse ? picker.NextChar() : ' ';
        }
        lines << line;
    }
    return lines;
}

struct PickedGrid {
    int sourceWidth;
    int sourceHeight;
    std::int32_t width;
    std::int32_t height;
    PickMode mode;
};

void PrintTo(const PickedGrid& grid, std::ostream* out) {
    *out << grid.sourceWidth << "x" << grid.sourceHeight << " to " << grid.width << "x"
         << grid.height << (grid.mode == PickMode::Random ? " at random" : " in order");
}

class BitmapToTextPicks : public testing::TestWithParam<PickedGrid> {};

// Enlarged rows repeat a source row's cells; wide rows take their picks in several batches:
// the characters and the generator's last state are those of single picks in cell order.
TEST_P(BitmapToTextPicks, MatchPicksMadeOneAtATime) {
    const PickedGrid& grid = GetParam();
    QImage source(grid.sourceWidth, grid.sourceHeight, QImage::Format_RGB32);
    std::mt19937 random(static_cast<unsigned>(grid.sourceWidth * 31 + grid.width));
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            // About a third of the pixels are black, so inked and blank cells are interleaved and
            // picks cannot simply follow the column number.
            source.setPixel(x, y, random() % 3 != 0 ? kWhite : kBlack);
        }
    }
    // The second set has a control byte, two bytes above 0x7F and a space, to show that picks are
    // plain bytes whatever their value or sign.
    for (const QByteArray& chars : {QByteArray("NADROK"), QByteArray("a\x01\x80\x81 z", 6)}) {
        for (bool inverse : {true, false}) {
            const ConversionSettings settings =
                settingsFor(grid.width, grid.height, chars, inverse, grid.mode);
            PickGenerator expectedGenerator(12345);
            const QByteArrayList expected =
                convertMiddlePixelByPixel(source, settings, expectedGenerator);
            PickGenerator generator(12345);
            EXPECT_EQ(convert(source, settings, generator), expected);
            // Equal text is not enough: a draw too many at the end would leave the lines alike but
            // shift the next conversion.
            EXPECT_EQ(generator.PickSeed(), expectedGenerator.PickSeed());
            // The same conversion again through the row-serving overload, which must agree with
            // the picture overload in text and in generator state.
            RecordingSource rows(source);
            PickGenerator rowsGenerator(12345);
            QByteArrayList lines;
            BitmapToText(rows, settings, rowsGenerator,
                         [&](const QByteArray& line) { lines << line; });
            EXPECT_EQ(lines, expected);
            EXPECT_EQ(rowsGenerator.PickSeed(), expectedGenerator.PickSeed());
        }
    }
}

// In all grids but the 61 by 7 one, the height exceeds the source's, so source rows repeat. A
// repeated row has the same inked cells but needs fresh picks: copying the previous line would be
// wrong.
INSTANTIATE_TEST_SUITE_P(Grids, BitmapToTextPicks,
                         testing::Values(PickedGrid{1, 1, 9000, 3, PickMode::Random},
                                         PickedGrid{7, 3, 5000, 9, PickMode::Random},
                                         PickedGrid{300, 4, 10000, 12, PickMode::Random},
                                         PickedGrid{5000, 2, 4500, 5, PickMode::Random},
                                         PickedGrid{13, 40, 61, 7, PickMode::Random},
                                         PickedGrid{7, 3, 5000, 9, PickMode::InOrder},
                                         PickedGrid{300, 4, 10000, 12, PickMode::InOrder}));

TEST(BitmapToTextRasterSource, SourceWithoutPixelsIsNeverRead) {
    // The braces matter: with round brackets this line would declare a function instead of a
    // source.
    RecordingSource source{QImage()};
    PickGenerator generator;
    QByteArrayList lines;
    BitmapToText(source, settingsFor(2, 2, "xy"), generator,
                 [&](const QByteArray& line) { lines << line; });
    EXPECT_EQ(lines, (QByteArrayList{"xy", "xy"}));
    EXPECT_TRUE(source.rowsRead().empty());
}

TEST(BitmapToTextRasterSource, RefusedGridReadsNothing) {
    RecordingSource source(whitePicture(3, 3));
    PickGenerator generator;
    // 1 << 14 squared is 1 << 28 cells, four times the limit. The sink fails the test if it is
    // called at all.
    EXPECT_THROW(BitmapToText(source, settingsFor(1 << 14, 1 << 14), generator,
                              [](const QByteArray&) { FAIL(); }),
                 EOutOfResources);
    // The refusal must also come before the source is touched, since reading a row may be costly.
    EXPECT_TRUE(source.rowsRead().empty());
}

}  // namespace
}  // namespace scrivolt
