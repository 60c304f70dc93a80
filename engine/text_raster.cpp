#include "engine/text_raster.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <climits>
#include <cmath>
#include <list>
#include <unordered_map>

#include "engine/bitmap_to_text.h"
#include "engine/codepage.h"
#include "engine/errors.h"
#include "engine/raster_source.h"

namespace scrivolt {

QFont makeRasterFont(const TextFont& font) {
    QFont result(font.family);
    result.setPixelSize(std::clamp(font.pixelSize, 1, kMaxFontPixelSize));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeout);
    result.setHintingPreference(QFont::PreferFullHinting);
    return result;
}

namespace {

// The glyph cache keeps rendered coverage up to this many bytes (the boxes are kept apart).
constexpr std::int64_t kGlyphImageBudget = std::int64_t{64} << 20;

// How many laid-out lines are kept: a row touches its own line and at most its neighbours.
constexpr std::size_t kLaidOutLinesKept = 4;

// Characters that Qt's text layout would expand (tab), hide (line breaks, soft hyphen) or
// otherwise treat apart: they are looked up in the primary font's character map instead.
bool isDrawnByCode(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

QString decodeDrawnPart(QByteArrayView line) {
    return decodeCodePage(line.first(std::min<qsizetype>(line.size(), kMaxDrawnLineLength)));
}

std::int64_t clampToRange(std::int64_t v, std::int64_t low, std::int64_t high) {
    return std::max(low, std::min(v, high));
}

// Where a glyph's coverage image sits relative to its pen position on the baseline.
struct GlyphBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct PlacedGlyph {
    std::uint64_t key = 0;  // font index << 32 | glyph index
    std::int64_t penX = 0;  // from the cell's left edge
    int penDy = 0;          // from the baseline
};

struct LaidOutLine {
    QByteArray text;  // the drawn bytes, the cache key
    std::int64_t advance = 0;
    std::vector<PlacedGlyph> glyphs;
};

}  // namespace

struct TextLineRenderer::Impl {
    explicit Impl(const TextFont& description)
        : font(makeRasterFont(description)),
          metrics(font),
          ascent(metrics.ascent()),
          height(std::max(1, metrics.height())) {
        fonts.push_back(QRawFont::fromFont(font));
        const int thickness = std::clamp(metrics.lineWidth(), 1, height);
        decorationThickness = thickness;
        const int underlineOffset = std::min(metrics.underlinePos(), metrics.descent() - 1);
        underlineTop =
            std::clamp(ascent + underlineOffset - (thickness - 1) / 2, 0, height - thickness);
        strikeOutTop =
            std::clamp(ascent - metrics.strikeOutPos() - thickness / 2, 0, height - thickness);
        laidOutLines.reserve(kLaidOutLinesKept);
        for (int code = 0; code < 256; ++code) {
            if (isDrawnByCode(QChar(code))) {
                codeGlyphs[code] = lookUpCodeGlyph(QChar(code));
            }
        }
    }

    struct CodeGlyph {
        quint32 glyph = 0;
        std::int64_t advance = 0;
        bool known = false;
    };

    CodeGlyph lookUpCodeGlyph(QChar c) const {
        CodeGlyph result;
        const QRawFont& primary = fonts.front();
        const QList<quint32> glyphs = primary.glyphIndexesForString(QString(c));
        result.glyph = glyphs.value(0);
        const QList<QPointF> advances =
            primary.advancesForGlyphIndexes(QList<quint32>{result.glyph});
        result.advance =
            advances.isEmpty() ? 0 : std::max<std::int64_t>(0, qRound(advances.front().x()));
        result.known = true;
        return result;
    }

    CodeGlyph codeGlyph(QChar c) const {
        if (c.unicode() < 256) {
            return codeGlyphs[c.unicode()];
        }
        return lookUpCodeGlyph(c);
    }

    std::int64_t measureText(const QString& text) const {
        std::int64_t width = 0;
        qsizetype runStart = 0;
        const auto measureRun = [&](qsizetype end) {
            if (end > runStart) {
                width += metrics.horizontalAdvance(text.mid(runStart, end - runStart));
            }
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (isDrawnByCode(text[i])) {
                measureRun(i);
                width += codeGlyph(text[i]).advance;
                runStart = i + 1;
            }
        }
        measureRun(text.size());
        return width;
    }

    std::uint32_t fontIndex(const QRawFont& raw) {
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            if (fonts[i] == raw) {
                return static_cast<std::uint32_t>(i);
            }
        }
        fonts.push_back(raw);
        return static_cast<std::uint32_t>(fonts.size() - 1);
    }

    static std::uint64_t glyphKey(std::uint32_t font, quint32 glyph) {
        return (std::uint64_t{font} << 32) | glyph;
    }

    // Shapes the plain runs with Qt's layout (kerning, fallback fonts) and looks the other
    // characters up by code, each run starting where the measure says it starts.
    void layOutText(const QString& text, std::vector<PlacedGlyph>& out) {
        std::int64_t penX = 0;
        qsizetype runStart = 0;
        const auto layOutRun = [&](qsizetype end) {
            if (end <= runStart) {
                return;
            }
            const QString run = text.mid(runStart, end - runStart);
            QTextLayout layout(run, font);
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            layout.endLayout();
            const qreal baseline = line.isValid() ? line.ascent() : 0;
            for (const QGlyphRun& glyphRun : layout.glyphRuns()) {
                const std::uint32_t index = fontIndex(glyphRun.rawFont());
                const QList<quint32> glyphs = glyphRun.glyphIndexes();
                const QList<QPointF> positions = glyphRun.positions();
                for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                    out.push_back({glyphKey(index, glyphs[g]), penX + qRound(positions[g].x()),
                                   qRound(positions[g].y() - baseline)});
                }
            }
            penX += metrics.horizontalAdvance(run);
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (isDrawnByCode(text[i])) {
                layOutRun(i);
                const CodeGlyph glyph = codeGlyph(text[i]);
                out.push_back({glyphKey(0, glyph.glyph), penX, 0});
                penX += glyph.advance;
                runStart = i + 1;
            }
        }
        layOutRun(text.size());
    }

    const LaidOutLine& laidOut(QByteArrayView line) {
        const QByteArrayView drawn =
            line.first(std::min<qsizetype>(line.size(), kMaxDrawnLineLength));
        for (const LaidOutLine& kept : laidOutLines) {
            if (QByteArrayView(kept.text) == drawn) {
                return kept;
            }
        }
        if (laidOutLines.size() < kLaidOutLinesKept) {
            laidOutLines.emplace_back();
        }
        LaidOutLine& slot = laidOutLines[nextLaidOutSlot];
        nextLaidOutSlot = (nextLaidOutSlot + 1) % kLaidOutLinesKept;
        slot.text = drawn.toByteArray();
        slot.glyphs.clear();
        const QString text = decodeCodePage(drawn);
        slot.advance = measureText(text);
        layOutText(text, slot.glyphs);
        return slot;
    }

    // Renders a glyph's coverage as 8-bit alpha and records its box.
    const QImage& renderGlyph(std::uint64_t key) {
        const QRawFont& raw = fonts[key >> 32];
        const auto glyph = static_cast<quint32>(key & 0xFFFFFFFFu);
        QImage image = raw.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
        if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
            QImage coverage(image.size(), QImage::Format_Alpha8);
            for (int y = 0; y < image.height(); ++y) {
                uchar* row = coverage.scanLine(y);
                for (int x = 0; x < image.width(); ++x) {
                    row[x] = image.pixelIndex(x, y) != 0 ? 255 : 0;
                }
            }
            image = coverage;
        } else if (image.format() != QImage::Format_Alpha8) {
            image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_Alpha8)
                                            : image.convertToFormat(QImage::Format_Grayscale8);
            image.reinterpretAsFormat(QImage::Format_Alpha8);
        }
        const QRectF bounds = raw.boundingRect(glyph);
        boxes[key] =
            GlyphBox{static_cast<int>(std::floor(bounds.left())),
                     static_cast<int>(std::floor(bounds.top())), image.width(), image.height()};

        const std::int64_t bytes = image.sizeInBytes();
        while (!imageOrder.empty() && imageBytes + bytes > kGlyphImageBudget) {
            const std::uint64_t oldest = imageOrder.back();
            imageBytes -= images[oldest].image.sizeInBytes();
            images.erase(oldest);
            imageOrder.pop_back();
        }
        imageOrder.push_front(key);
        imageBytes += bytes;
        CachedImage& cached = images[key];
        cached.image = std::move(image);
        cached.order = imageOrder.begin();
        return cached.image;
    }

    const GlyphBox& box(std::uint64_t key) {
        auto found = boxes.find(key);
        if (found == boxes.end()) {
            renderGlyph(key);
            found = boxes.find(key);
        }
        return found->second;
    }

    const QImage& image(std::uint64_t key) {
        auto found = images.find(key);
        if (found == images.end()) {
            return renderGlyph(key);
        }
        imageOrder.splice(imageOrder.begin(), imageOrder, found->second.order);
        return found->second.image;
    }

    void drawLaidOut(const LaidOutLine& line, std::int64_t x, std::int64_t y, QImage& rows,
                     std::int64_t firstRow) {
        const std::int64_t rowsEnd = firstRow + rows.height();
        const std::int64_t inkBegin = std::max(firstRow, y - height);
        const std::int64_t inkEnd = std::min(rowsEnd, y + 2 * std::int64_t{height});
        if (inkBegin >= inkEnd || rows.width() <= 0) {
            return;
        }
        const std::int64_t columns = rows.width();
        const std::int64_t cellLeft = clampToRange(x, 0, columns);
        const std::int64_t cellRight = clampToRange(x + line.advance, 0, columns);
        const auto rowPixels = [&](std::int64_t row) {
            return reinterpret_cast<QRgb*>(rows.scanLine(static_cast<int>(row - firstRow)));
        };
        const auto fillRows = [&](std::int64_t top, std::int64_t bottom, QRgb colour) {
            for (std::int64_t row = std::max(top, inkBegin); row < std::min(bottom, inkEnd);
                 ++row) {
                QRgb* pixels = rowPixels(row);
                std::fill(pixels + cellLeft, pixels + cellRight, colour);
            }
        };

        fillRows(y, y + height, 0xFFFFFFFFu);

        const std::int64_t baseline = y + ascent;
        for (const PlacedGlyph& glyph : line.glyphs) {
            const GlyphBox& where = box(glyph.key);
            const std::int64_t top = baseline + glyph.penDy + where.top;
            const std::int64_t left = x + glyph.penX + where.left;
            const std::int64_t rowBegin = std::max(inkBegin, top);
            const std::int64_t rowEnd = std::min(inkEnd, top + where.height);
            const std::int64_t columnBegin = std::max<std::int64_t>(0, left);
            const std::int64_t columnEnd = std::min(columns, left + where.width);
            if (rowBegin >= rowEnd || columnBegin >= columnEnd) {
                continue;
            }
            const QImage& coverage = image(glyph.key);
            for (std::int64_t row = rowBegin; row < rowEnd; ++row) {
                const uchar* alpha =
                    coverage.constScanLine(static_cast<int>(row - top)) + (columnBegin - left);
                QRgb* pixels = rowPixels(row);
                for (std::int64_t column = columnBegin; column < columnEnd; ++column, ++alpha) {
                    const int a = *alpha;
                    if (a == 0) {
                        continue;
                    }
                    // Black text over the pixel, with the glyph's coverage as opacity.
                    const QRgb under = pixels[column];
                    const auto darken = [a](int c) { return c - (c * a + 127) / 255; };
                    pixels[column] =
                        qRgb(darken(qRed(under)), darken(qGreen(under)), darken(qBlue(under)));
                }
            }
        }

        if (font.underline()) {
            fillRows(y + underlineTop, y + underlineTop + decorationThickness, 0xFF000000u);
        }
        if (font.strikeOut()) {
            fillRows(y + strikeOutTop, y + strikeOutTop + decorationThickness, 0xFF000000u);
        }
    }

    struct CachedImage {
        QImage image;
        std::list<std::uint64_t>::iterator order;
    };

    QFont font;
    QFontMetrics metrics;
    int ascent;
    int height;
    int decorationThickness = 1;
    int underlineTop = 0;
    int strikeOutTop = 0;
    CodeGlyph codeGlyphs[256];
    std::vector<QRawFont> fonts;  // [0] is the primary font, for the characters drawn by code
    std::unordered_map<std::uint64_t, GlyphBox> boxes;
    std::unordered_map<std::uint64_t, CachedImage> images;
    std::list<std::uint64_t> imageOrder;  // most recently used first
    std::int64_t imageBytes = 0;
    std::vector<LaidOutLine> laidOutLines;
    std::size_t nextLaidOutSlot = 0;
};

TextLineRenderer::TextLineRenderer(const TextFont& font) : d(std::make_unique<Impl>(font)) {}

TextLineRenderer::~TextLineRenderer() = default;

LineExtent TextLineRenderer::measureLine(QByteArrayView line) const {
    if (line.isEmpty()) {
        return {};
    }
    return {d->measureText(decodeDrawnPart(line)), d->height};
}

std::int64_t TextLineRenderer::lineHeight() const {
    return d->height;
}

std::int64_t TextLineRenderer::inkReach() const {
    return d->height;
}

void TextLineRenderer::drawLine(QByteArrayView line, std::int64_t x, std::int64_t y, QImage& rows,
                                std::int64_t firstRow) {
    if (line.isEmpty()) {
        return;
    }
    d->drawLaidOut(d->laidOut(line), x, y, rows, firstRow);
}

TextRasterLayout layOutTextRaster(const std::vector<QByteArray>& lines,
                                  const TextLineRenderer& renderer, TextAlignment alignment) {
    TextRasterLayout layout;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineExtent extent = renderer.measureLine(lines[i]);
        layout.width = std::max(layout.width, extent.width);
        if (extent.height > 0) {
            layout.lines.push_back({i, 0, layout.height, extent.width, extent.height});
            layout.height += extent.height;
        }
    }
    for (PlacedLine& line : layout.lines) {
        switch (alignment) {
            case TextAlignment::Left:
                line.x = 0;
                break;
            case TextAlignment::Right:
                line.x = layout.width - line.width;
                break;
            case TextAlignment::Center:
                line.x = (layout.width - line.width) / 2;
                break;
        }
    }
    return layout;
}

namespace {

// The text raster one row at a time: row y holds every line whose drawing reaches it, drawn
// in order, which is that row of the raster drawn whole.
class TextRasterRows final : public RasterSource {
public:
    TextRasterRows(const TextRasterLayout& layout, const std::vector<QByteArray>& lines,
                   TextLineRenderer& renderer)
        : mLayout(layout), mLines(lines), mRenderer(renderer) {
        if (mLayout.width > 0 && mLayout.height > 0) {
            if (mLayout.width > INT_MAX / 4) {
                throw EOutOfResources();
            }
            mRow = QImage(static_cast<int>(mLayout.width), 1, QImage::Format_RGB32);
            if (mRow.isNull()) {
                throw EOutOfResources();
            }
        }
    }

    std::int64_t width() const override { return mLayout.width; }
    std::int64_t height() const override { return mLayout.height; }

    const QRgb* readRow(std::int64_t y) override {
        if (y != mRowY) {
            drawRow(y);
            mRowY = y;
        }
        return reinterpret_cast<const QRgb*>(mRow.constScanLine(0));
    }

private:
    void drawRow(std::int64_t y) {
        mRow.fill(0xFFFFFFFFu);
        const std::int64_t reach = mRenderer.inkReach();
        const std::vector<PlacedLine>& placed = mLayout.lines;
        auto line = std::partition_point(placed.begin(), placed.end(), [&](const PlacedLine& l) {
            return l.y + l.height + reach <= y;
        });
        for (; line != placed.end() && line->y - reach <= y; ++line) {
            mRenderer.drawLine(mLines[line->sourceIndex], line->x, line->y, mRow, y);
        }
    }

    const TextRasterLayout& mLayout;
    const std::vector<QByteArray>& mLines;
    TextLineRenderer& mRenderer;
    QImage mRow;
    std::int64_t mRowY = -1;
};

}  // namespace

void TextToArt(const std::vector<QByteArray>& lines, const TextFont& font, TextAlignment alignment,
               const ConversionSettings& settings, PickGenerator& generator, const LineSink& sink) {
    TextLineRenderer renderer(font);
    const TextRasterLayout layout = layOutTextRaster(lines, renderer, alignment);
    TextRasterRows rows(layout, lines, renderer);
    BitmapToText(rows, settings, generator, sink);
}

}  // namespace scrivolt
