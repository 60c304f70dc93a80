#include "engine/bitmap_to_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/errors.h"
#include "engine/grid_mapping.h"

namespace scrivolt {

namespace {

constexpr QRgb kMissingColour = 0xFF000000u;  // a colour the one-bit colour table lacks

bool isWhite(QRgb colour) {
    return (colour & 0xFFFFFFu) == 0xFFFFFFu;
}

// Walks the cells of one axis in order, giving the same spans as mapCell without a division
// per cell: floor(i * S / G) is carried as a quotient and a remainder.
class AxisWalker {
public:
    AxisWalker(std::int64_t sourceSize, std::int64_t gridSize)
        : mGridSize(static_cast<std::uint64_t>(gridSize)),
          mStepQuotient(static_cast<std::uint64_t>(sourceSize) / mGridSize),
          mStepRemainder(static_cast<std::uint64_t>(sourceSize) % mGridSize),
          mNextFirst(mStepQuotient),
          mNextRemainder(mStepRemainder) {}

    CellSpan span() const {
        const auto next = static_cast<std::int64_t>(mNextFirst);
        return CellSpan{mFirst, std::max(next, mFirst + 1)};
    }

    void advance() {
        mFirst = static_cast<std::int64_t>(mNextFirst);
        mNextFirst += mStepQuotient;
        mNextRemainder += mStepRemainder;
        if (mNextRemainder >= mGridSize) {
            mNextRemainder -= mGridSize;
            ++mNextFirst;
        }
    }

private:
    std::uint64_t mGridSize;
    std::uint64_t mStepQuotient;
    std::uint64_t mStepRemainder;
    std::int64_t mFirst = 0;
    std::uint64_t mNextFirst;
    std::uint64_t mNextRemainder;
};

// The part every conversion shares: the grid checks, the empty lines and the picks.
class LineWriter {
public:
    LineWriter(const ConversionSettings& settings, PickGenerator& generator, const LineSink& sink)
        : mSettings(settings), mGenerator(generator), mSink(sink) {
        const std::int64_t height = settings.height;
        const std::int64_t width = std::max<std::int64_t>(settings.width, 1);
        if (height > 0 && height * width > kMaxGridCells) {
            throw EOutOfResources();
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

    // Writes one row: nextCellIsWhite() is called once per cell, left to right. The picker and
    // its generator live in locals for the row, so that the stores of characters (which may
    // alias any memory) do not force their state through memory at every cell.
    template <typename NextCellIsWhite>
    void writeRow(NextCellIsWhite&& nextCellIsWhite) {
        if (mLine.size() != mSettings.width) {
            mLine.resize(mSettings.width);
        }
        char* out = mLine.data();
        PickGenerator generator(mGenerator.PickSeed());
        CharPicker picker(mSettings.usableChars, mSettings.pickMode, generator, mCharIndex);
        const bool inverse = mSettings.inverse;
        const std::int64_t width = mSettings.width;
        for (std::int64_t x = 0; x < width; ++x) {
            out[x] = nextCellIsWhite() == inverse ? picker.NextChar() : ' ';
        }
        mGenerator.setPickSeed(generator.PickSeed());
        mCharIndex = picker.CharIndex();
        mSink(mLine);
    }

    // A source without pixels: the grid stays white.
    void writeWhiteGrid() {
        for (std::int32_t y = 0; y < mSettings.height; ++y) {
            writeRow([] { return true; });
        }
    }

private:
    const ConversionSettings& mSettings;
    PickGenerator& mGenerator;
    const LineSink& mSink;
    std::int32_t mCharIndex = 1;  // runs on from row to row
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
    explicit BandBits(const QImage& source)
        : mBits(source.constBits()),
          mBytesPerLine(source.bytesPerLine()),
          mRowBytes((static_cast<std::size_t>(source.width()) + 7) / 8),
          mFullWords(mRowBytes / 8),
          mMsbFirst(source.format() == QImage::Format_Mono),
          mAny(mFullWords + 1),
          mAll(mFullWords + 1) {}

    // Accumulates the source rows [first, end), unless they are those of the last call.
    void accumulate(const CellSpan& rows) {
        if (rows.first == mRows.first && rows.end == mRows.end) {
            return;
        }
        mRows = rows;
        std::fill(mAny.begin(), mAny.end(), std::uint64_t{0});
        std::fill(mAll.begin(), mAll.end(), ~std::uint64_t{0});
        std::uint64_t* any = mAny.data();
        std::uint64_t* all = mAll.data();
        // Four rows at a time, so that the two row buffers are loaded and stored once for four
        // rows of the source: a band of many rows costs about one read of its memory.
        std::int64_t y = rows.first;
        for (; y + 4 <= rows.end; y += 4) {
            const uchar* row0 = rowBits(y);
            const uchar* row1 = rowBits(y + 1);
            const uchar* row2 = rowBits(y + 2);
            const uchar* row3 = rowBits(y + 3);
            for (std::size_t k = 0; k < mFullWords; ++k) {
                const std::uint64_t word0 = loadWord(row0, k);
                const std::uint64_t word1 = loadWord(row1, k);
                const std::uint64_t word2 = loadWord(row2, k);
                const std::uint64_t word3 = loadWord(row3, k);
                any[k] |= (word0 | word1) | (word2 | word3);
                all[k] &= (word0 & word1) & (word2 & word3);
            }
            for (const uchar* row : {row0, row1, row2, row3}) {
                accumulateTail(row);
            }
        }
        for (; y < rows.end; ++y) {
            const uchar* row = rowBits(y);
            for (std::size_t k = 0; k < mFullWords; ++k) {
                const std::uint64_t word = loadWord(row, k);
                any[k] |= word;
                all[k] &= word;
            }
            accumulateTail(row);
        }
        // Put the first pixel of each word at its end of the word, whatever the machine's order.
        if (mMsbFirst == (std::endian::native == std::endian::little)) {
            for (std::size_t k = 0; k <= mFullWords; ++k) {
                any[k] = byteSwap(any[k]);
                all[k] = byteSwap(all[k]);
            }
        }
    }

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

    const uchar* rowBits(std::int64_t y) const { return mBits + y * mBytesPerLine; }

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

    const uchar* mBits;
    std::int64_t mBytesPerLine;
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
void convertOneBitRows(const QImage& source, BandBits& band, LineWriter& writer) {
    const bool whiteIfNone = isWhite(colourAt(source, 0));
    const bool whiteIfAll = isWhite(colourAt(source, 1));
    const bool whiteIfMixed = isWhite(colourAt(source, 0) & colourAt(source, 1));
    const std::int64_t width = writer.width();
    AxisWalker rows(source.height(), writer.height());
    for (std::int64_t y = 0; y < writer.height(); ++y, rows.advance()) {
        band.accumulate(rows.span());
        // Locals, not members: the stores of characters may alias any memory, locals not.
        const std::uint64_t* anyWords = band.anyWords();
        const std::uint64_t* allWords = band.allWords();
        AxisWalker columns(source.width(), width);
        writer.writeRow([&] {
            bool anyOne;
            bool allOnes;
            testColumns<MsbFirst>(anyWords, allWords, columns.span(), anyOne, allOnes);
            columns.advance();
            return allOnes ? whiteIfAll : (anyOne ? whiteIfMixed : whiteIfNone);
        });
    }
}

void convertOneBit(const QImage& source, LineWriter& writer) {
    BandBits band(source);
    if (band.msbFirst()) {
        convertOneBitRows<true>(source, band, writer);
    } else {
        convertOneBitRows<false>(source, band, writer);
    }
}

void convertMiddlePixels(const QImage& source, LineWriter& writer) {
    const bool direct =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32;
    const std::int64_t width = writer.width();
    AxisWalker rows(source.height(), writer.height());
    for (std::int64_t y = 0; y < writer.height(); ++y, rows.advance()) {
        const int sourceRow = static_cast<int>(rows.span().middle());
        const auto* pixels = reinterpret_cast<const QRgb*>(source.constScanLine(sourceRow));
        AxisWalker columns(source.width(), width);
        writer.writeRow([&] {
            const std::int64_t sourceColumn = columns.span().middle();
            columns.advance();
            return isWhite(direct ? pixels[sourceColumn]
                                  : source.pixel(static_cast<int>(sourceColumn), sourceRow));
        });
    }
}

}  // namespace

void BitmapToText(const QImage& source, const ConversionSettings& settings,
                  PickGenerator& generator, const LineSink& sink) {
    LineWriter writer(settings, generator, sink);
    if (writer.writeGridWithoutCells()) {
        return;
    }
    if (source.isNull() || source.width() <= 0 || source.height() <= 0) {
        writer.writeWhiteGrid();
    } else if (source.format() == QImage::Format_Mono ||
               source.format() == QImage::Format_MonoLSB) {
        convertOneBit(source, writer);
    } else {
        convertMiddlePixels(source, writer);
    }
}

void BitmapToText(RasterSource& source, const ConversionSettings& settings,
                  PickGenerator& generator, const LineSink& sink) {
    LineWriter writer(settings, generator, sink);
    if (writer.writeGridWithoutCells()) {
        return;
    }
    if (source.width() <= 0 || source.height() <= 0) {
        writer.writeWhiteGrid();
        return;
    }
    const std::int64_t width = writer.width();
    AxisWalker rows(source.height(), writer.height());
    std::int64_t lastRow = -1;
    const QRgb* pixels = nullptr;
    for (std::int64_t y = 0; y < writer.height(); ++y, rows.advance()) {
        // Enlarged rows share a source row: read each source row once, in increasing order.
        const std::int64_t sourceRow = rows.span().middle();
        if (sourceRow != lastRow) {
            pixels = source.readRow(sourceRow);
            lastRow = sourceRow;
        }
        AxisWalker columns(source.width(), width);
        writer.writeRow([&] {
            const std::int64_t sourceColumn = columns.span().middle();
            columns.advance();
            return isWhite(pixels[sourceColumn]);
        });
    }
}

}  // namespace scrivolt
