// SPDX-License-Identifier: MIT
#include "engine/text_raster.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <deque>

#include "engine/errors.h"
#include "engine/internal/raster_source.h"
#include "engine/internal/text_line_renderer.h"

namespace scrivolt {

TextFont textFontOf(const QFont& font) {
    TextFont result;
    result.family = font.family();
    if (font.pixelSize() > 0) {
        result.pixelSize = font.pixelSize();
    } else if (const int resolved = QFontInfo(font).pixelSize(); resolved > 0) {
        result.pixelSize = resolved;
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal dotsPerInch = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
        result.pixelSize = std::max(1, qRound(font.pointSizeF() * dotsPerInch / 72.0));
    }
    result.bold = font.bold();
    result.italic = font.italic();
    result.underline = font.underline();
    result.strikeout = font.strikeOut();
    return result;
}

using internal::RasterSource;
using internal::TextLineRenderer;

namespace {

// Below one sampled row in this many, whole glyphs would be filled mostly for nothing.
constexpr std::int64_t kRowsPerSampleForRowFill = 8;

// The text raster one row at a time: row y holds every line whose drawing reaches it, drawn
// in order, which is that row of the raster drawn whole. Rows are asked top to bottom, so the
// lines are read once more, front to back, keeping only those near the row.
class TextRasterRows final : public RasterSource {
public:
    TextRasterRows(TextLineSource& lines, const internal::TextRasterExtent& extent,
                   TextAlignment alignment, TextLineRenderer& renderer)
        : mLines(lines), mExtent(extent), mAlignment(alignment), mRenderer(renderer) {
        if (mExtent.width > 0 && mExtent.height > 0) {
            if (mExtent.width > INT_MAX / 4) {
                throw EOutOfResources();
            }
            mRow = QImage(static_cast<int>(mExtent.width), 1, QImage::Format_RGB32);
            if (mRow.isNull()) {
                throw EOutOfResources();
            }
        }
        restart();
    }

    std::int64_t width() const override { return mExtent.width; }
    std::int64_t height() const override { return mExtent.height; }

    const QRgb* readRow(std::int64_t y) override {
        if (y != mRowY) {
            if (y < mRowY) {
                restart();
            }
            drawRow(y);
            mRowY = y;
        }
        return reinterpret_cast<const QRgb*>(mRow.constScanLine(0));
    }

private:
    // A line near the rows being drawn; its width is measured once it is drawn.
    struct NearLine {
        QByteArrayView text;
        std::int64_t y = 0;
        std::int64_t x = -1;  // not placed yet
        std::int64_t width = 0;
    };

    void restart() {
        mLines.rewind();
        mNear.clear();
        mNextY = 0;
        mRowY = -1;
    }

    void drawRow(std::int64_t y) {
        const std::int64_t reach = mRenderer.inkReach();
        const std::int64_t height = mRenderer.lineHeight();
        // Lines that start within reach of the row join, unless their drawing ends above it
        // (the row skipped them): those are neither measured nor drawn. An empty line has no
        // height and no drawing.
        QByteArrayView text;
        while (mNextY - reach <= y && mLines.nextLine(text)) {
            if (!text.isEmpty()) {
                if (mNextY + height + reach > y) {
                    mNear.push_back({text, mNextY});
                }
                mNextY += height;
            }
        }
        while (!mNear.empty() && mNear.front().y + height + reach <= y) {
            mNear.pop_front();
        }
        mRow.fill(0xFFFFFFFFu);
        for (NearLine& line : mNear) {
            if (line.y - reach > y) {
                break;
            }
            if (line.x < 0) {
                line.width = mRenderer.measureLine(line.text).width;
                line.x = internal::alignedLineX(mAlignment, mExtent.width, line.width);
            }
            mRenderer.drawLine(line.text, line.x, line.y, mRow, y);
        }
    }

    TextLineSource& mLines;
    const internal::TextRasterExtent mExtent;
    const TextAlignment mAlignment;
    TextLineRenderer& mRenderer;
    std::deque<NearLine> mNear;
    std::int64_t mNextY = 0;  // where the next non-empty line starts
    QImage mRow;
    std::int64_t mRowY = -1;
};

}  // namespace

bool HeldTextLines::nextLine(QByteArrayView& line) {
    if (mNext >= mLines.size()) {
        return false;
    }
    line = mLines[mNext++];
    return true;
}

bool CrLfTextLines::nextLine(QByteArrayView& line) {
    if (mNext >= mText.size()) {
        return false;
    }
    const qsizetype end = mText.indexOf(QByteArrayView("\r\n"), mNext);
    if (end < 0) {
        line = mText.sliced(mNext);
        mNext = mText.size();
    } else {
        line = mText.sliced(mNext, end - mNext);
        mNext = end + 2;
    }
    return true;
}

void TextToArt(TextLineSource& lines, const TextFont& font, TextAlignment alignment,
               const ConversionSettings& wanted, PickGenerator& generator, const LineSink& sink,
               const GridFitter& fitGrid) {
    TextLineRenderer renderer(font);
    const internal::TextRasterExtent extent = internal::measureTextRaster(lines, renderer);
    ConversionSettings settings = wanted;
    if (fitGrid) {
        fitGrid(extent.width, extent.height, settings);
    }
    // Large glyphs are filled row by row when the grid samples fewer than one raster row in
    // kRowsPerSampleForRowFill, whole when it samples them densely.
    const bool sparse =
        std::int64_t{std::max(settings.height, 0)} * kRowsPerSampleForRowFill < extent.height;
    renderer.setGlyphFill(sparse ? internal::GlyphFill::RowByRow : internal::GlyphFill::Whole);
    TextRasterRows rows(lines, extent, alignment, renderer);
    internal::BitmapToText(rows, settings, generator, sink);
}

void TextToArt(const std::vector<QByteArray>& lines, const TextFont& font, TextAlignment alignment,
               const ConversionSettings& settings, PickGenerator& generator, const LineSink& sink,
               const GridFitter& fitGrid) {
    HeldTextLines source(lines);
    TextToArt(source, font, alignment, settings, generator, sink, fitGrid);
}

}  // namespace scrivolt
