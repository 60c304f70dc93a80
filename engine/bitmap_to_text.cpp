#include "engine/bitmap_to_text.h"

#include <algorithm>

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
        : mSettings(settings),
          mPicker(settings.usableChars, settings.pickMode, generator),
          mSink(sink) {
        const std::int64_t height = settings.height;
        const std::int64_t width = std::max<std::int64_t>(settings.width, 1);
        if (height > 0 && height * width > kMaxGridCells) {
            throw EOutOfResources();
        }
    }

    std::int64_t width() const { return mSettings.width; }
    std::int64_t height() const { return mSettings.height; }

    // True when the grid has cells to read; otherwise writes what such a grid gives (height
    // empty lines, or nothing).
    bool hasCells() {
        if (mSettings.height <= 0) {
            return false;
        }
        if (mSettings.width <= 0) {
            const QByteArray empty;
            for (std::int32_t y = 0; y < mSettings.height; ++y) {
                mSink(empty);
            }
            return false;
        }
        return true;
    }

    // Starts a row: returns the buffer of width() characters to fill through cell().
    char* beginRow() {
        if (mLine.size() != mSettings.width) {
            mLine.resize(mSettings.width);
        }
        return mLine.data();
    }

    char cell(bool white) { return white == mSettings.inverse ? mPicker.NextChar() : ' '; }

    void endRow() { mSink(mLine); }

    // A source without pixels: the grid stays white.
    void writeWhiteGrid() {
        for (std::int32_t y = 0; y < mSettings.height; ++y) {
            char* out = beginRow();
            for (std::int32_t x = 0; x < mSettings.width; ++x) {
                out[x] = cell(true);
            }
            endRow();
        }
    }

private:
    const ConversionSettings& mSettings;
    CharPicker mPicker;
    const LineSink& mSink;
    QByteArray mLine;
};

QRgb colourAt(const QImage& image, std::int64_t index) {
    return index < image.colorCount() ? image.color(static_cast<int>(index)) : kMissingColour;
}

void convertOneBit(const QImage& source, LineWriter& writer) {
    const bool msbFirst = source.format() == QImage::Format_Mono;
    const QRgb colour0 = colourAt(source, 0);
    const QRgb colour1 = colourAt(source, 1);
    const bool whiteIfNone = isWhite(colour0);
    const bool whiteIfAll = isWhite(colour1);
    const bool whiteIfMixed = isWhite(colour0 & colour1);
    const std::int64_t width = writer.width();
    AxisWalker rows(source.height(), writer.height());
    for (std::int64_t y = 0; y < writer.height(); ++y, rows.advance()) {
        const CellSpan rowSpan = rows.span();
        char* out = writer.beginRow();
        AxisWalker columns(source.width(), width);
        for (std::int64_t x = 0; x < width; ++x, columns.advance()) {
            const CellSpan columnSpan = columns.span();
            bool anyOne = false;
            bool allOnes = true;
            for (std::int64_t sy = rowSpan.first; sy < rowSpan.end; ++sy) {
                const uchar* bits = source.constScanLine(static_cast<int>(sy));
                for (std::int64_t sx = columnSpan.first; sx < columnSpan.end; ++sx) {
                    const int shift =
                        msbFirst ? 7 - static_cast<int>(sx & 7) : static_cast<int>(sx & 7);
                    const bool one = ((bits[sx >> 3] >> shift) & 1) != 0;
                    anyOne = anyOne || one;
                    allOnes = allOnes && one;
                }
            }
            const bool white = allOnes ? whiteIfAll : (anyOne ? whiteIfMixed : whiteIfNone);
            out[x] = writer.cell(white);
        }
        writer.endRow();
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
        char* out = writer.beginRow();
        AxisWalker columns(source.width(), width);
        for (std::int64_t x = 0; x < width; ++x, columns.advance()) {
            const std::int64_t sourceColumn = columns.span().middle();
            const QRgb colour = direct ? pixels[sourceColumn]
                                       : source.pixel(static_cast<int>(sourceColumn), sourceRow);
            out[x] = writer.cell(isWhite(colour));
        }
        writer.endRow();
    }
}

}  // namespace

void BitmapToText(const QImage& source, const ConversionSettings& settings,
                  PickGenerator& generator, const LineSink& sink) {
    LineWriter writer(settings, generator, sink);
    if (!writer.hasCells()) {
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
    if (!writer.hasCells()) {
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
        char* out = writer.beginRow();
        AxisWalker columns(source.width(), width);
        for (std::int64_t x = 0; x < width; ++x, columns.advance()) {
            out[x] = writer.cell(isWhite(pixels[columns.span().middle()]));
        }
        writer.endRow();
    }
}

}  // namespace scrivolt
