// SPDX-License-Identifier: MIT
#include "engine/bitmap_to_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "engine/errors.h"
#include "engine/internal/cell_outline.h"
#include "engine/internal/char_picker.h"
#include "engine/internal/dither.h"
#include "engine/internal/grid_mapping.h"
#include "engine/internal/one_bit_rows.h"
#include "engine/internal/raster_source.h"

namespace scrivolt {

namespace {

using internal::AxisWalker;
using internal::CellSpan;

constexpr QRgb kMissingColour = 0xFF000000u;  // a colour the one-bit colour table lacks

// A colour is white when, drawn over white, it is white: pure white at any opacity, or any
// colour fully transparent.
bool isWhite(QRgb colour) {
    return (colour & 0xFFFFFFu) == 0xFFFFFFu || qAlpha(colour) == 0;
}

// The part every conversion shares: the grid checks, the empty lines, the outline and the
// picks.
//
// A row is written in two passes: first which of its cells are inked (kept, so that enlarged
// rows sampling the same source row reuse it), then the line, a chunk of cells at a time: the
// chunk's picks are made in one tight loop, then spread over its inked cells. With the outline,
// each row is written once the row below it is known, and finish() writes the last one.
class LineWriter {
public:
    LineWriter(const ConversionSettings& settings, PickGenerator& generator, const LineSink& sink)
        : mSettings(settings),
          mPicker(settings.usableChars, settings.pickMode, generator),
          mSink(sink) {
        // A grid without cells (a width or height of 0 or less) holds nothing, however tall.
        const std::int64_t height = settings.height;
        const std::int64_t width = settings.width;
        if (height > 0 && width > 0 && height * width > kMaxGridCells) {
            throw EGridTooLarge();
        }
        if (settings.outline && height > 0 && width > 0) {
            mOutline.emplace(static_cast<std::size_t>(width));
        }
    }

    std::int64_t width() const { return mSettings.width; }
    std::int64_t height() const { return mSettings.height; }

    // A grid without cells gives height empty lines, or no line for a height of 0 or less.
    // Returns false, having written nothing, when the grid has cells.
    bool writeGridWithoutCells() {
        if (mSettings.height > 0 && mSettings.width > 0) {
            return false;
        }
        const QByteArray empty;
        for (std::int32_t y = 0; y < mSettings.height; ++y) {
            mSink(empty);
        }
        return true;
    }

    // Writes one row: nextCellIsWhite() is called once per cell, left to right, unless
    // sameCellsAsLastRow says that the cells are those of the row written last.
    template <typename NextCellIsWhite>
    void writeRow(bool sameCellsAsLastRow, NextCellIsWhite&& nextCellIsWhite) {
        if (mOutline) {
            takeOutlinedRow(sameCellsAsLastRow, nextCellIsWhite);
            return;
        }
        const auto width = static_cast<std::size_t>(mSettings.width);
        const bool same = sameCellsAsLastRow && mInked.size() == width;
        if (!same) {
            mInked.resize(width);
            std::uint8_t* inked = mInked.data();
            const bool inverse = mSettings.inverse;
            for (std::size_t x = 0; x < width; ++x) {
                inked[x] = nextCellIsWhite() == inverse ? 1 : 0;
            }
        }
        writeInkedRow(same);
    }

    // A source without pixels: the grid stays white.
    void writeWhiteGrid() {
        for (std::int32_t y = 0; y < mSettings.height; ++y) {
            writeRow(y > 0, [] { return true; });
        }
    }

    // Writes what is left once every row has been given: the outline's last row.
    void finish() {
        if (mOutline && mOutline->finish()) {
            writeOutlinedRow();
        }
    }

private:
    // The row in mInked; same when it is the row written last.
    void writeInkedRow(bool same) {
        if (!same) {
            mRuns = Runs::Unknown;
        } else if (mRuns == Runs::Unknown) {
            // A row seen again (an enlargement): its long runs are copied whole from now on.
            findRuns();
        }
        if (mRuns == Runs::Found) {
            writeRuns();
        } else {
            writeInkedCells();
        }
    }

    // A row's shape cells (those not white) go to the outline; the row above comes out.
    template <typename NextCellIsWhite>
    void takeOutlinedRow(bool sameCellsAsLastRow, NextCellIsWhite& nextCellIsWhite) {
        const auto width = static_cast<std::size_t>(mSettings.width);
        std::uint8_t* shape = mOutline->incoming();
        const std::uint8_t* last = mOutline->lastIncoming();
        if (sameCellsAsLastRow && last != nullptr) {
            std::memcpy(shape, last, width);
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                shape[x] = nextCellIsWhite() ? 0 : 1;
            }
        }
        if (mOutline->take()) {
            writeOutlinedRow();
        }
    }

    // The outline's ready row: a cell it keeps is not white, any other is.
    void writeOutlinedRow() {
        const auto width = static_cast<std::size_t>(mSettings.width);
        bool same = mInked.size() == width;
        mInked.resize(width);
        std::uint8_t* inked = mInked.data();
        const bool inverse = mSettings.inverse;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t cell = mOutline->keeps(x) != inverse ? 1 : 0;
            same = same && inked[x] == cell;
            inked[x] = cell;
        }
        writeInkedRow(same);
    }

    static constexpr std::size_t kChunkCells = 4096;
    static constexpr std::size_t kShortestMeanRun = 16;  // in cells, for copying runs whole
    enum class Runs { Unknown, Found, TooMany };

    void writeInkedCells() {
        if (mLine.size() != mSettings.width) {
            mLine.resize(mSettings.width);
        }
        char* out = mLine.data();
        const std::uint8_t* inked = mInked.data();
        const auto width = static_cast<std::size_t>(mSettings.width);
        for (std::size_t first = 0; first < width; first += kChunkCells) {
            const std::size_t cells = std::min(kChunkCells, width - first);
            std::size_t picks = 0;
            for (std::size_t x = 0; x < cells; ++x) {
                picks += inked[first + x];
            }
            if (picks == cells) {
                pick(out + first, picks);
            } else if (picks == 0) {
                std::memset(out + first, ' ', cells);
            } else {
                pick(mPicks, picks);
                spreadPicks(inked + first, mPicks, out + first, cells);
            }
        }
        mSink(mLine);
    }

    // The runs of equal cells of the row, when they are few enough to be worth copying whole.
    void findRuns() {
        const std::uint8_t* inked = mInked.data();
        const std::size_t width = mInked.size();
        const std::size_t mostRuns = width / kShortestMeanRun;
        mRunEnds.clear();
        mInkedCount = 0;
        for (std::size_t x = 1; x <= width; ++x) {
            mInkedCount += inked[x - 1];
            if (x == width || inked[x] != inked[x - 1]) {
                if (mRunEnds.size() == mostRuns) {
                    mRuns = Runs::TooMany;
                    mRunEnds.clear();
                    return;
                }
                mRunEnds.push_back(static_cast<std::int32_t>(x));
            }
        }
        mRuns = Runs::Found;
    }

    // The row from its runs: blank runs as spaces, inked runs copied from the picks, which
    // are made a chunk at a time and never beyond the row's inked cells.
    void writeRuns() {
        if (mLine.size() != mSettings.width) {
            mLine.resize(mSettings.width);
        }
        char* out = mLine.data();
        std::size_t picksLeft = mInkedCount;
        std::size_t picked = 0;
        std::size_t used = 0;
        bool inked = mInked.front() != 0;
        std::size_t start = 0;
        for (const std::int32_t runEnd : mRunEnds) {
            const auto end = static_cast<std::size_t>(runEnd);
            if (!inked) {
                std::memset(out + start, ' ', end - start);
                start = end;
            }
            while (start < end) {
                if (used == picked) {
                    picked = std::min(kChunkCells, picksLeft);
                    picksLeft -= picked;
                    used = 0;
                    pick(mPicks, picked);
                }
                const std::size_t taken = std::min(end - start, picked - used);
                std::memcpy(out + start, mPicks + used, taken);
                used += taken;
                start += taken;
            }
            inked = !inked;
        }
        mSink(mLine);
    }

    // The chunk's inked cells take the picks in order, the others a space; without a branch
    // per cell, as runs of inked and blank cells alternate too often to be foreseen.
    static void spreadPicks(const std::uint8_t* __restrict inked, const char* __restrict picks,
                            char* __restrict out, std::size_t cells) {
        std::size_t next = 0;
        for (std::size_t x = 0; x < cells; ++x) {
            const unsigned picked = static_cast<unsigned char>(picks[next]);  // one spare byte
            const unsigned keep = 0u - inked[x];
            out[x] = static_cast<char>(' ' ^ ((picked ^ ' ') & keep));
            next += inked[x];
        }
    }

    // The next count picks, as NextChar would make them one after the other.
    void pick(char* out, std::size_t count) { mPicker.NextChars(out, count); }

    const ConversionSettings& mSettings;
    std::optional<internal::CellOutline> mOutline;  // with settings.outline, for a grid of cells
    CharPicker mPicker;                             // its in-order position runs on from row to row
    const LineSink& mSink;
    std::vector<std::uint8_t> mInked;    // 1 for each inked cell of the row written last
    Runs mRuns = Runs::Unknown;          // whether mRunEnds holds that row's runs
    std::vector<std::int32_t> mRunEnds;  // where each run of equal cells ends
    std::size_t mInkedCount = 0;         // the row's inked cells
    char mPicks[kChunkCells + 1] = {};
    QByteArray mLine;
};

QRgb colourAt(const QImage& image, std::int64_t index) {
    return index < image.colorCount() ? image.color(static_cast<int>(index)) : kMissingColour;
}

// The OR and the AND of the bits of a band of packed one-bit rows, word by word, so that a
// cell's block reduces to a few masked word tests. Bits keep the source's order: pixel x is
// bit 63 - x % 64 of word x / 64 when the most significant bit comes first, bit x % 64 else.
class BandBits {
public:
    explicit BandBits(const internal::OneBitRows& source)
        : mRowBytes((static_cast<std::size_t>(source.width()) + 7) / 8),
          mFullWords(mRowBytes / 8),
          mMsbFirst(source.msbFirst()),
          mAny(mFullWords + 1),
          mAll(mFullWords + 1) {}

    // Accumulates the source rows [first, end), unless they are those of the last call.
    void accumulate(const CellSpan& rows, internal::OneBitRows& source) {
        if (rows.first == mRows.first && rows.end == mRows.end) {
            return;
        }
        mRows = rows;
        std::fill(mAny.begin(), mAny.end(), std::uint64_t{0});
        std::fill(mAll.begin(), mAll.end(), ~std::uint64_t{0});
        for (std::int64_t y = rows.first; y < rows.end;) {
            const uchar* first = nullptr;
            std::int64_t step = 0;
            const std::int64_t count = source.readRows(y, rows.end - y, first, step);
            addRows(first, step, count);
            y += count;
        }
        // Put the first pixel of each word at its end of the word, whatever the machine's order.
        if (mMsbFirst == (std::endian::native == std::endian::little)) {
            for (std::size_t k = 0; k <= mFullWords; ++k) {
                mAny[k] = byteSwap(mAny[k]);
                mAll[k] = byteSwap(mAll[k]);
            }
        }
    }

private:
    // A strip of words at a time down all the rows, its OR and AND kept in registers: each
    // word of the rows is loaded once and each word of the band's buffers once per call.
    void addRows(const uchar* first, std::int64_t step, std::int64_t count) {
        addFullWords(mAny.data(), mAll.data(), mFullWords, first, step, count);
        for (std::int64_t i = 0; i < count; ++i) {
            accumulateTail(first + i * step);
        }
    }

    // Locals marked as unaliased, so that the stores into the band's buffers neither reload
    // the word count nor keep the loops from being vectorised.
    static void addFullWords(std::uint64_t* __restrict any, std::uint64_t* __restrict all,
                             std::size_t words, const uchar* __restrict first, std::int64_t step,
                             std::int64_t count) {
        constexpr std::size_t kStripWords = 8;  // one cache line of each row
        std::size_t k = 0;
        for (; k + kStripWords <= words; k += kStripWords) {
            std::uint64_t stripAny[kStripWords];
            std::uint64_t stripAll[kStripWords];
            for (std::size_t j = 0; j < kStripWords; ++j) {
                stripAny[j] = any[k + j];
                stripAll[j] = all[k + j];
            }
            const uchar* row = first;
            for (std::int64_t i = 0; i < count; ++i, row += step) {
                for (std::size_t j = 0; j < kStripWords; ++j) {
                    const std::uint64_t word = loadWord(row, k + j);
                    stripAny[j] |= word;
                    stripAll[j] &= word;
                }
            }
            for (std::size_t j = 0; j < kStripWords; ++j) {
                any[k + j] = stripAny[j];
                all[k + j] = stripAll[j];
            }
        }
        for (std::int64_t i = 0; i < count && k < words; ++i) {
            const uchar* row = first + i * step;
            for (std::size_t j = k; j < words; ++j) {
                const std::uint64_t word = loadWord(row, j);
                any[j] |= word;
                all[j] &= word;
            }
        }
    }

public:
    const std::uint64_t* anyWords() const { return mAny.data(); }
    const std::uint64_t* allWords() const { return mAll.data(); }
    bool msbFirst() const { return mMsbFirst; }

private:
    static std::uint64_t byteSwap(std::uint64_t word) { return __builtin_bswap64(word); }

    static std::uint64_t loadWord(const uchar* row, std::size_t k) {
        std::uint64_t word;
        std::memcpy(&word, row + 8 * k, sizeof word);
        return word;
    }

    // The last, partial word of a row: the bytes past the row's end are not read.
    void accumulateTail(const uchar* row) {
        const std::size_t tailBytes = mRowBytes % 8;
        if (tailBytes != 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, row + 8 * mFullWords, tailBytes);
            mAny[mFullWords] |= word;
            mAll[mFullWords] &= word;
        }
    }

    std::size_t mRowBytes;
    std::size_t mFullWords;
    bool mMsbFirst;
    std::vector<std::uint64_t> mAny;
    std::vector<std::uint64_t> mAll;
    CellSpan mRows{-1, -1};
};

// Whether any bit of the pixels [first, end) of a band is 1, and whether all of them are.
template <bool MsbFirst>
void testColumns(const std::uint64_t* anyWords, const std::uint64_t* allWords,
                 const CellSpan& columns, bool& anyOne, bool& allOnes) {
    const auto firstWord = static_cast<std::size_t>(columns.first >> 6);
    const auto lastWord = static_cast<std::size_t>((columns.end - 1) >> 6);
    const unsigned firstBit = static_cast<unsigned>(columns.first & 63);
    const unsigned lastBit = static_cast<unsigned>((columns.end - 1) & 63);
    constexpr std::uint64_t kOnes = ~std::uint64_t{0};
    const std::uint64_t firstMask = MsbFirst ? kOnes >> firstBit : kOnes << firstBit;
    const std::uint64_t lastMask = MsbFirst ? kOnes << (63 - lastBit) : kOnes >> (63 - lastBit);
    if (firstWord == lastWord) {
        const std::uint64_t mask = firstMask & lastMask;
        anyOne = (anyWords[firstWord] & mask) != 0;
        allOnes = (allWords[firstWord] & mask) == mask;
        return;
    }
    std::uint64_t any = (anyWords[firstWord] & firstMask) | (anyWords[lastWord] & lastMask);
    std::uint64_t all = (allWords[firstWord] | ~firstMask) & (allWords[lastWord] | ~lastMask);
    for (std::size_t k = firstWord + 1; k < lastWord; ++k) {
        any |= anyWords[k];
        all &= allWords[k];
    }
    anyOne = any != 0;
    allOnes = all == kOnes;
}

template <bool MsbFirst>
void convertOneBitRows(internal::OneBitRows& source, BandBits& band, LineWriter& writer) {
    const bool whiteIfNone = isWhite(source.colour(0));
    const bool whiteIfAll = isWhite(source.colour(1));
    const bool whiteIfMixed = whiteIfNone && whiteIfAll;
    const std::int64_t width = writer.width();
    AxisWalker rows(source.height(), writer.height());
    CellSpan lastRows{-1, -1};
    for (std::int64_t y = 0; y < writer.height(); ++y, rows.advance()) {
        const CellSpan rowSpan = rows.span();
        const bool sameRows = rowSpan.first == lastRows.first && rowSpan.end == lastRows.end;
        lastRows = rowSpan;
        band.accumulate(rowSpan, source);
        // Locals, not members: the stores of the cells may alias any memory, locals not.
        const std::uint64_t* anyWords = band.anyWords();
        const std::uint64_t* allWords = band.allWords();
        AxisWalker columns(source.width(), width);
        writer.writeRow(sameRows, [&] {
            bool anyOne;
            bool allOnes;
            testColumns<MsbFirst>(anyWords, allWords, columns.span(), anyOne, allOnes);
            columns.advance();
            return allOnes ? whiteIfAll : (anyOne ? whiteIfMixed : whiteIfNone);
        });
    }
}

void convertOneBit(internal::OneBitRows& source, LineWriter& writer) {
    BandBits band(source);
    if (band.msbFirst()) {
        convertOneBitRows<true>(source, band, writer);
    } else {
        convertOneBitRows<false>(source, band, writer);
    }
}

// The rows of a one-bit picture held whole.
class HeldOneBitRows final : public internal::OneBitRows {
public:
    explicit HeldOneBitRows(const QImage& picture) : mPicture(picture) {}
    std::int64_t width() const override { return mPicture.width(); }
    std::int64_t height() const override { return mPicture.height(); }
    bool msbFirst() const override { return mPicture.format() == QImage::Format_Mono; }
    QRgb colour(int bit) const override { return colourAt(mPicture, bit); }
    std::int64_t readRows(std::int64_t y, std::int64_t count, const uchar*& first,
                          std::int64_t& step) override {
        first = mPicture.constScanLine(static_cast<int>(y));
        step = mPicture.bytesPerLine();
        return count;
    }

private:
    const QImage& mPicture;
};

void convertMiddlePixels(const QImage& source, LineWriter& writer) {
    const bool direct =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32;
    const std::int64_t width = writer.width();
    AxisWalker rows(source.height(), writer.height());
    int lastRow = -1;
    for (std::int64_t y = 0; y < writer.height(); ++y, rows.advance()) {
        const int sourceRow = static_cast<int>(rows.span().middle());
        const bool sameRow = sourceRow == lastRow;
        lastRow = sourceRow;
        const auto* pixels = reinterpret_cast<const QRgb*>(source.constScanLine(sourceRow));
        AxisWalker columns(source.width(), width);
        writer.writeRow(sameRow, [&] {
            const std::int64_t sourceColumn = columns.span().middle();
            columns.advance();
            return isWhite(direct ? pixels[sourceColumn]
                                  : source.pixel(static_cast<int>(sourceColumn), sourceRow));
        });
    }
}

// The most source pixels a cell's block may have along an axis.
std::int64_t longestSpan(std::int64_t sourceSize, std::int64_t gridSize) {
    return std::max<std::int64_t>(1, (sourceSize + gridSize - 1) / gridSize);
}

// The dithered rows: each grid row's cells take the mean grey of their blocks, which
// addRows(rowSpan, sums) adds up a source row at a time, then the error diffusion decides
// them. Rows of cells over the same source rows reuse their means.
template <typename Sum, typename AddRows>
void writeDitheredRows(std::int64_t sourceWidth, std::int64_t sourceHeight, LineWriter& writer,
                       AddRows& addRows) {
    const auto width = static_cast<std::size_t>(writer.width());
    internal::CellGreySums<Sum> sums(sourceWidth, writer.width());
    std::vector<std::uint16_t> means(width);
    std::vector<std::uint8_t> white(width);
    internal::ErrorDiffusion diffusion(width);
    AxisWalker rows(sourceHeight, writer.height());
    CellSpan lastRows{-1, -1};
    for (std::int64_t y = 0; y < writer.height(); ++y, rows.advance()) {
        const CellSpan rowSpan = rows.span();
        if (rowSpan.first != lastRows.first || rowSpan.end != lastRows.end) {
            sums.clear();
            addRows(rowSpan, sums);
            sums.writeMeans(rowSpan.end - rowSpan.first, means.data());
            lastRows = rowSpan;
        }
        diffusion.diffuseRow(means.data(), white.data());
        const std::uint8_t* cell = white.data();
        writer.writeRow(false, [&cell] { return *cell++ != 0; });
    }
}

// The sums are 32-bit unless a block's greys may add up beyond that (a few cells over a
// large picture).
template <typename AddRows>
void writeDithered(std::int64_t sourceWidth, std::int64_t sourceHeight, LineWriter& writer,
                   AddRows addRows) {
    const std::int64_t blockPixels =
        longestSpan(sourceWidth, writer.width()) * longestSpan(sourceHeight, writer.height());
    if (blockPixels <= std::int64_t{std::numeric_limits<std::uint32_t>::max()} / 255) {
        writeDitheredRows<std::uint32_t>(sourceWidth, sourceHeight, writer, addRows);
    } else {
        writeDitheredRows<std::uint64_t>(sourceWidth, sourceHeight, writer, addRows);
    }
}

// Reads the source rows of a span in the bands the source gives, and hands each row to
// addRow: one call of the source a band, addRow inlined a row.
template <typename Rows, typename AddRow>
void readRowsInBands(Rows& source, const CellSpan& rows, AddRow addRow) {
    for (std::int64_t y = rows.first; y < rows.end;) {
        const uchar* first = nullptr;
        std::int64_t step = 0;
        const std::int64_t count = source.readRows(y, rows.end - y, first, step);
        for (std::int64_t i = 0; i < count; ++i) {
            addRow(first + i * step);
        }
        y += count;
    }
}

void convertOneBitDithered(internal::OneBitRows& source, LineWriter& writer) {
    const int grey0 = internal::greyOverWhite(source.colour(0));
    const int grey1 = internal::greyOverWhite(source.colour(1));
    const bool msbFirst = source.msbFirst();
    writeDithered(source.width(), source.height(), writer, [&](const CellSpan& rows, auto& sums) {
        readRowsInBands(source, rows,
                        [&](const uchar* row) { sums.addOneBitRow(row, msbFirst, grey0, grey1); });
    });
}

void convertGreyRowsDithered(internal::GreyRows& source, LineWriter& writer) {
    writeDithered(source.width(), source.height(), writer, [&](const CellSpan& rows, auto& sums) {
        readRowsInBands(source, rows, [&](const uchar* row) { sums.addGreyRow(row); });
    });
}

void convertPictureDithered(const QImage& source, LineWriter& writer) {
    internal::PictureGreyRows greys(source);
    writeDithered(source.width(), source.height(), writer, [&](const CellSpan& rows, auto& sums) {
        for (std::int64_t y = rows.first; y < rows.end; ++y) {
            sums.addGreyRow(greys.row(static_cast<int>(y)));
        }
    });
}

// Writes the art of a source of width x height pixels: a grid without cells, or a source
// without pixels (a white grid), at once; any other through convert(writer).
template <typename Convert>
void writeArt(std::int64_t width, std::int64_t height, const ConversionSettings& settings,
              PickGenerator& generator, const LineSink& sink, Convert convert) {
    LineWriter writer(settings, generator, sink);
    if (writer.writeGridWithoutCells()) {
        return;
    }
    if (width <= 0 || height <= 0) {
        writer.writeWhiteGrid();
    } else {
        convert(writer);
    }
    writer.finish();
}

}  // namespace

void BitmapToText(const QImage& source, const ConversionSettings& settings,
                  PickGenerator& generator, const LineSink& sink) {
    writeArt(source.width(), source.height(), settings, generator, sink, [&](LineWriter& writer) {
        if (source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB) {
            HeldOneBitRows rows(source);
            if (settings.dither) {
                convertOneBitDithered(rows, writer);
            } else {
                convertOneBit(rows, writer);
            }
        } else if (settings.dither) {
            convertPictureDithered(source, writer);
        } else {
            convertMiddlePixels(source, writer);
        }
    });
}

namespace internal {

void BitmapToText(OneBitRows& source, const ConversionSettings& settings, PickGenerator& generator,
                  const LineSink& sink) {
    writeArt(source.width(), source.height(), settings, generator, sink, [&](LineWriter& writer) {
        if (settings.dither) {
            convertOneBitDithered(source, writer);
        } else {
            convertOneBit(source, writer);
        }
    });
}

void BitmapToText(GreyRows& source, const ConversionSettings& settings, PickGenerator& generator,
                  const LineSink& sink) {
    writeArt(source.width(), source.height(), settings, generator, sink,
             [&](LineWriter& writer) { convertGreyRowsDithered(source, writer); });
}

void BitmapToText(RasterSource& source, const ConversionSettings& settings,
                  PickGenerator& generator, const LineSink& sink) {
    writeArt(source.width(), source.height(), settings, generator, sink, [&](LineWriter& writer) {
        const std::int64_t width = writer.width();
        AxisWalker rows(source.height(), writer.height());
        std::int64_t lastRow = -1;
        const QRgb* pixels = nullptr;
        for (std::int64_t y = 0; y < writer.height(); ++y, rows.advance()) {
            // Enlarged rows share a source row: read each source row once, in increasing order.
            const std::int64_t sourceRow = rows.span().middle();
            const bool sameRow = sourceRow == lastRow;
            if (!sameRow) {
                pixels = source.readRow(sourceRow);
                lastRow = sourceRow;
            }
            AxisWalker columns(source.width(), width);
            writer.writeRow(sameRow, [&] {
                const std::int64_t sourceColumn = columns.span().middle();
                columns.advance();
                return isWhite(pixels[sourceColumn]);
            });
        }
    });
}

}  // namespace internal

}  // namespace scrivolt
