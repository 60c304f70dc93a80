// SPDX-License-Identifier: MIT
#include "engine/internal/text_line_renderer.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/codepage.h"
#include "engine/errors.h"

namespace scrivolt::internal {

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
constexpr std::int64_t kGlyphCoverageBudget = std::int64_t{64} << 20;

// Up to this pixel size glyphs are drawn from the font engine's glyph images, beyond it from
// their outlines: the size at which Qt's own text drawing switches likewise.
constexpr int kLargestGlyphImageSize = 64;

// Plain text is shaped in pieces of at most this many characters: Qt's advances are 26.6
// fixed-point numbers, which a whole line of 4096 wide glyphs at the largest size overflows.
constexpr qsizetype kShapedPieceLength = 256;

// How many line widths are kept, whole lines of at most kMaxDrawnLineLength bytes each.
constexpr qsizetype kMeasuresKept = 4096;

// How many shaped words (and spaces) keep their advance: words are at most
// kShapedPieceLength characters, so the cache holds at most a few megabytes.
constexpr qsizetype kShapedAdvancesKept = 8192;

// Qt's text advances are fixed-point numbers in 1/64 pixel; a whole measure rounds them as Qt
// rounds them, half up.
constexpr double kFixedPointUnit = 64.0;

std::int64_t roundFixedPoint(std::int64_t advance) {
    return (advance + 32) >> 6;
}

// How many laid-out lines are kept: a row touches its own line and at most its neighbours.
constexpr std::size_t kLaidOutLinesKept = 4;

// A measure cache stops being looked up and filled after this many misses in a row, and while
// it skips, still looks up and keeps one text in kProbeInterval so that texts that start
// repeating are found.
constexpr int kMissesBeforeSkipping = 64;
constexpr int kProbeInterval = 64;

struct BytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const {
        return std::hash<std::string_view>()(bytes);
    }
};

// Measures of texts (lines, words) by their bytes, looked up without copying them. Distinct
// texts would fill it and never hit, so once kMissesBeforeSkipping lookups in a row have
// missed it is only looked up and kept for a probe now and then; the first hit makes it fill
// again. When full it starts afresh.
class MeasureCache {
public:
    explicit MeasureCache(std::size_t capacity) : mCapacity(capacity) {}

    std::optional<std::int64_t> find(QByteArrayView text) {
        const auto found = mMeasures.find(std::string_view(text.data(), text.size()));
        if (found != mMeasures.end()) {
            mMissRun = 0;
            return found->second;
        }
        mMissRun = std::min(mMissRun + 1, kMissesBeforeSkipping);
        return std::nullopt;
    }

    // Whether the next text is worth a lookup (and keeping when missed): always while the
    // cache fills, once in kProbeInterval texts while it skips.
    bool admitsNext() {
        if (mMissRun < kMissesBeforeSkipping) {
            return true;
        }
        mSkipped = (mSkipped + 1) % kProbeInterval;
        return mSkipped == 0;
    }

    void keep(QByteArrayView text, std::int64_t measure) {
        if (mMeasures.size() >= mCapacity) {
            mMeasures.clear();
        }
        mMeasures.emplace(std::string(text.data(), static_cast<std::size_t>(text.size())), measure);
    }

private:
    std::unordered_map<std::string, std::int64_t, BytesHash, std::equal_to<>> mMeasures;
    std::size_t mCapacity;
    int mMissRun = 0;
    int mSkipped = 0;
};

// Characters that Qt's text layout would expand (tab), hide (line breaks, soft hyphen) or
// otherwise treat apart: they are looked up in the primary font's character map instead.
bool isDrawnByCode(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format;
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

// One run of equal coverage values along a row of a glyph.
struct CoverageRun {
    std::uint16_t length = 0;
    std::uint8_t value = 0;
};

// A glyph's coverage, row by row, as runs: large glyphs are mostly solid or empty, so this
// holds them in a small part of their pixels' size.
struct GlyphCoverage {
    std::vector<std::uint32_t> rowStarts;  // the first run of each row, then the end
    std::vector<CoverageRun> runs;

    struct Row {
        const CoverageRun* first;
        const CoverageRun* last;
        const CoverageRun* begin() const { return first; }
        const CoverageRun* end() const { return last; }
    };
    Row row(std::int64_t y) const {
        const auto index = static_cast<std::size_t>(y);
        return {runs.data() + rowStarts[index], runs.data() + rowStarts[index + 1]};
    }
    std::int64_t bytes() const {
        return static_cast<std::int64_t>(rowStarts.size() * sizeof(std::uint32_t) +
                                         runs.size() * sizeof(CoverageRun));
    }
};

GlyphCoverage encodeCoverage(const QImage& alpha) {
    GlyphCoverage coverage;
    const int width = alpha.width();
    const int height = alpha.height();
    coverage.rowStarts.reserve(static_cast<std::size_t>(height) + 1);
    for (int y = 0; y < height; ++y) {
        coverage.rowStarts.push_back(static_cast<std::uint32_t>(coverage.runs.size()));
        const uchar* values = alpha.constScanLine(y);
        int x = 0;
        while (x < width) {
            int end = x + 1;
            while (end < width && values[end] == values[x] && end - x < 0xFFFF) {
                ++end;
            }
            coverage.runs.push_back({static_cast<std::uint16_t>(end - x), values[x]});
            x = end;
        }
    }
    coverage.rowStarts.push_back(static_cast<std::uint32_t>(coverage.runs.size()));
    return coverage;
}

// What the coverage cache holds: a glyph's whole coverage (row -1, glyph images) or one row
// of it (glyphs filled from outlines, drawn only where a sampled row crosses them).
struct CoverageKey {
    std::uint64_t glyph = 0;
    std::int64_t row = -1;
    bool operator==(const CoverageKey& other) const = default;
};

struct CoverageKeyHash {
    std::size_t operator()(const CoverageKey& key) const {
        return std::hash<std::uint64_t>()(key.glyph * 0x9E3779B97F4A7C15u ^
                                          static_cast<std::uint64_t>(key.row));
    }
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
          fineMetrics(font),
          ascent(metrics.ascent()),
          height(std::max(1, metrics.height())) {
        fonts.push_back(QRawFont::fromFont(font));
        placeDecorations();
        spaceAdvance = shapeAdvance(" ");
        laidOutLines.reserve(kLaidOutLinesKept);
        char allBytes[256];
        for (int byte = 0; byte < 256; ++byte) {
            allBytes[byte] = static_cast<char>(byte);
        }
        const QString characters = decodeCodePage(QByteArrayView(allBytes, 256));
        for (int byte = 0; byte < 256; ++byte) {
            drawnByCode[byte] = isDrawnByCode(characters[byte]);
            if (drawnByCode[byte]) {
                codeGlyphs[byte] = lookUpCodeGlyph(characters[byte]);
            }
        }
    }

    // Underline and strikeout lie where Qt's text drawing puts them: a line of the font's
    // thickness, centred a ceiled underline offset plus half a pixel below the baseline (kept
    // inside the descent) or a third of the ascent above it, covering the rows whose centres
    // it covers. Both stay inside the line.
    void placeDecorations() {
        const qreal thickness = fineMetrics.lineWidth();
        const auto rowsOfLineAt = [&](qreal centre, int& top, int& rows) {
            top = qFloor(centre - thickness / 2 - 0.5) + 1;
            const int bottom = qFloor(centre + thickness / 2 - 0.5) + 1;
            rows = std::clamp(bottom - top, 1, height);
            top = std::clamp(top, 0, height - rows);
        };
        const qreal underlineOffset = fineMetrics.underlinePos();
        qreal underlineCentre = std::ceil(underlineOffset) + 0.5;
        if (underlineOffset <= fineMetrics.descent()) {
            underlineCentre = std::min(underlineCentre, fineMetrics.descent() - 0.5);
        }
        rowsOfLineAt(ascent + underlineCentre, underlineTop, underlineRows);
        rowsOfLineAt(ascent - fineMetrics.ascent() / 3, strikeOutTop, strikeOutRows);
    }

    struct CodeGlyph {
        quint32 glyph = 0;
        std::int64_t advance = 0;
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
        return result;
    }

    static unsigned byteAt(QByteArrayView text, qsizetype i) {
        return static_cast<unsigned char>(text[i]);
    }

    // Calls shaped(start, length) for each piece of plain text and byCode(index) for each
    // character drawn by code, left to right. Plain runs are cut into pieces short enough
    // that Qt's fixed-point advances cannot overflow, the same pieces for measure and drawing.
    template <typename Shaped, typename ByCode>
    void forEachPiece(QByteArrayView text, Shaped shaped, ByCode byCode) const {
        qsizetype runStart = 0;
        const auto shapeRun = [&](qsizetype end) {
            for (qsizetype start = runStart; start < end; start += kShapedPieceLength) {
                shaped(start, std::min(kShapedPieceLength, end - start));
            }
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (drawnByCode[byteAt(text, i)]) {
                shapeRun(i);
                byCode(i);
                runStart = i + 1;
            }
        }
        shapeRun(text.size());
    }

    // Plain text's advance in 1/64 pixel, Qt's own fixed-point measure of it shaped whole.
    std::int64_t shapeAdvance(QByteArrayView text) const {
        return qRound64(fineMetrics.horizontalAdvance(decodeCodePage(text)) * kFixedPointUnit);
    }

    static bool isSpace(QByteArrayView word) { return word.size() == 1 && word[0] == ' '; }

    // A word's advance in 1/64 pixel, shaped once while the cache holds it. The space between
    // words is measured once, apart from the cache: it would hit between words that all miss.
    std::int64_t wordAdvance(QByteArrayView word) {
        if (isSpace(word)) {
            return spaceAdvance;
        }
        if (const std::optional<std::int64_t> found = shapedWords.find(word)) {
            return *found;
        }
        const std::int64_t advance = shapeAdvance(word);
        shapedWords.keep(word, advance);
        return advance;
    }

    // Whether two neighbours, one of them a space, shape apart as they shape together: no
    // kerning, ligature or contextual form joins them. Each pair is shaped once.
    bool shapesApart(unsigned left, unsigned right) {
        const bool spaceFirst = left == ' ';
        const unsigned other = spaceFirst ? right : left;
        SpaceNeighbour& known = spaceNeighbours[other << 1 | (spaceFirst ? 1 : 0)];
        if (known == SpaceNeighbour::Unknown) {
            const char pair[] = {static_cast<char>(left), static_cast<char>(right)};
            const bool apart =
                shapeAdvance(QByteArrayView(pair, 2)) ==
                shapeAdvance(QByteArrayView(pair, 1)) + shapeAdvance(QByteArrayView(pair + 1, 1));
            known = apart ? SpaceNeighbour::Apart : SpaceNeighbour::Joined;
        }
        return known == SpaceNeighbour::Apart;
    }

    // Where the piece's words start: it is cut beside a space only where that character and
    // the space shape apart; a font that kerns "A" with the space keeps " A " in one word.
    void findWordStarts(QByteArrayView piece) {
        wordStarts.clear();
        wordStarts.push_back(0);
        for (qsizetype i = 1; i < piece.size(); ++i) {
            const unsigned left = byteAt(piece, i - 1);
            const unsigned right = byteAt(piece, i);
            if ((left == ' ' || right == ' ') && shapesApart(left, right)) {
                wordStarts.push_back(i);
            }
        }
        wordStarts.push_back(piece.size());
    }

    QByteArrayView word(QByteArrayView piece, std::size_t index) const {
        return piece.sliced(wordStarts[index], wordStarts[index + 1] - wordStarts[index]);
    }

    // A plain piece's advance in whole pixels, as Qt measures the piece whole. Words repeat
    // far more than lines do, and large glyphs are loaded afresh from the font each time Qt
    // shapes them, so the piece is shaped word by word, each distinct word once while the
    // cache holds it. While words do not repeat (the cache skips), a piece is shaped whole,
    // one shaping rather than one a word, without cutting it into words; one piece in
    // kProbeInterval is still measured word by word, so that words that start repeating are
    // found.
    std::int64_t measureShaped(QByteArrayView piece) {
        if (!shapedWords.admitsNext()) {
            return roundFixedPoint(shapeAdvance(piece));
        }
        findWordStarts(piece);
        std::int64_t advance = 0;
        for (std::size_t i = 0; i + 1 < wordStarts.size(); ++i) {
            advance += wordAdvance(word(piece, i));
        }
        return roundFixedPoint(advance);
    }

    std::int64_t measureText(QByteArrayView text) {
        std::int64_t width = 0;
        forEachPiece(
            text,
            [&](qsizetype start, qsizetype length) {
                width += measureShaped(text.sliced(start, length));
            },
            [&](qsizetype i) { width += codeGlyphs[byteAt(text, i)].advance; });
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

    // Shapes the plain pieces with Qt's layout (kerning, fallback fonts) and looks the other
    // characters up by code, each piece starting where the measure says it starts. Returns
    // the text's advance, its measure.
    std::int64_t layOutText(QByteArrayView text, std::vector<PlacedGlyph>& out) {
        std::int64_t penX = 0;
        const auto shaped = [&](qsizetype start, qsizetype length) {
            const QByteArrayView piece = text.sliced(start, length);
            QTextLayout layout(decodeCodePage(piece), font);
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
            penX += measureShaped(piece);
        };
        const auto byCode = [&](qsizetype i) {
            const CodeGlyph glyph = codeGlyphs[byteAt(text, i)];
            out.push_back({glyphKey(0, glyph.glyph), penX, 0});
            penX += glyph.advance;
        };
        forEachPiece(text, shaped, byCode);
        return penX;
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
        slot.advance = layOutText(drawn, slot.glyphs);
        return slot;
    }

    bool fillsOutlines() const { return font.pixelSize() > kLargestGlyphImageSize; }

    // A glyph's whole coverage as 8-bit alpha from the font engine's glyph image, as Qt draws
    // text up to kLargestGlyphImageSize pixels, with the image's top-left corner relative to
    // the pen position on the baseline.
    static QImage renderGlyphImage(const QRawFont& raw, quint32 glyph, QPoint& topLeft) {
        QImage image = raw.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
        const QRectF bounds = raw.boundingRect(glyph);
        topLeft = QPoint(static_cast<int>(std::floor(bounds.left())),
                         static_cast<int>(std::floor(bounds.top())));
        if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
            QImage coverage(image.size(), QImage::Format_Alpha8);
            for (int y = 0; y < image.height(); ++y) {
                uchar* row = coverage.scanLine(y);
                for (int x = 0; x < image.width(); ++x) {
                    row[x] = image.pixelIndex(x, y) != 0 ? 255 : 0;
                }
            }
            return coverage;
        }
        if (image.format() != QImage::Format_Alpha8) {
            image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_Alpha8)
                                            : image.convertToFormat(QImage::Format_Grayscale8);
            image.reinterpretAsFormat(QImage::Format_Alpha8);
        }
        return image;
    }

    // A larger glyph's outline and its box: the outline's bounds and one spare pixel on each
    // side, which the fill's smoothing never reaches past.
    const QPainterPath& outlineOf(std::uint64_t key) {
        auto found = outlines.find(key);
        if (found != outlines.end()) {
            return found->second;
        }
        QPainterPath outline = fonts[key >> 32].pathForGlyph(static_cast<quint32>(key));
        const QRectF bounds = outline.controlPointRect();
        GlyphBox where;
        if (!outline.isEmpty() && !bounds.isEmpty()) {
            where.left = static_cast<int>(std::floor(bounds.left())) - 1;
            where.top = static_cast<int>(std::floor(bounds.top())) - 1;
            where.width = static_cast<int>(std::ceil(bounds.right())) + 1 - where.left;
            where.height = static_cast<int>(std::ceil(bounds.bottom())) + 1 - where.top;
        }
        boxes[key] = where;
        return outlines.emplace(key, std::move(outline)).first->second;
    }

    // Rows [firstRow, firstRow + rowCount) of a larger glyph's coverage, filled from its
    // outline as Qt fills it into an image of those rows alone: one row costs a fill of the
    // outline, not of the glyph's area.
    QImage renderOutline(std::uint64_t key, std::int64_t firstRow, int rowCount) {
        const QPainterPath& outline = outlineOf(key);
        const GlyphBox& where = boxes[key];
        if (where.width <= 0 || rowCount <= 0) {
            return QImage(0, 0, QImage::Format_Alpha8);  // a glyph without ink (a space)
        }
        QImage image(where.width, rowCount, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            throw EOutOfResources();
        }
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-where.left, -static_cast<qreal>(where.top + firstRow));
            painter.fillPath(outline, Qt::black);
        }
        return image.convertToFormat(QImage::Format_Alpha8);
    }

    // Renders and keeps a coverage as runs, letting the least recently used ones go beyond
    // the budget.
    const GlyphCoverage& renderCoverage(const CoverageKey& key) {
        QImage image;
        if (!fillsOutlines()) {
            QPoint topLeft;
            image =
                renderGlyphImage(fonts[key.glyph >> 32], static_cast<quint32>(key.glyph), topLeft);
            boxes[key.glyph] = GlyphBox{topLeft.x(), topLeft.y(), image.width(), image.height()};
        } else if (key.row < 0) {
            image = renderOutline(key.glyph, 0, boxes[key.glyph].height);
        } else {
            image = renderOutline(key.glyph, key.row, 1);
        }
        GlyphCoverage coverage = encodeCoverage(image);
        const std::int64_t bytes = coverage.bytes();
        while (!coverageOrder.empty() && coverageBytes + bytes > kGlyphCoverageBudget) {
            const CoverageKey oldest = coverageOrder.back();
            coverageBytes -= coverages[oldest].coverage.bytes();
            coverages.erase(oldest);
            coverageOrder.pop_back();
        }
        coverageOrder.push_front(key);
        coverageBytes += bytes;
        CachedCoverage& cached = coverages[key];
        cached.coverage = std::move(coverage);
        cached.order = coverageOrder.begin();
        return cached.coverage;
    }

    const GlyphCoverage& coverageOf(const CoverageKey& key) {
        auto found = coverages.find(key);
        if (found == coverages.end()) {
            return renderCoverage(key);
        }
        coverageOrder.splice(coverageOrder.begin(), coverageOrder, found->second.order);
        return found->second.coverage;
    }

    const GlyphBox& box(std::uint64_t key) {
        auto found = boxes.find(key);
        if (found == boxes.end()) {
            if (fillsOutlines()) {
                outlineOf(key);
            } else {
                renderCoverage(CoverageKey{key, -1});
            }
            found = boxes.find(key);
        }
        return found->second;
    }

    // The runs of one row of a glyph, y from the glyph box's top; whole is the glyph's whole
    // coverage once looked up.
    GlyphCoverage::Row coverageRow(std::uint64_t key, std::int64_t y, const GlyphCoverage*& whole) {
        if (rowByRow) {
            return coverageOf(CoverageKey{key, y}).row(0);
        }
        if (whole == nullptr) {
            whole = &coverageOf(CoverageKey{key, -1});
        }
        return whole->row(y);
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
            const GlyphCoverage* whole = nullptr;
            for (std::int64_t row = rowBegin; row < rowEnd; ++row) {
                QRgb* pixels = rowPixels(row);
                std::int64_t column = left;
                for (const CoverageRun& run : coverageRow(glyph.key, row - top, whole)) {
                    const std::int64_t begin = std::max(column, columnBegin);
                    column += run.length;
                    const std::int64_t end = std::min(column, columnEnd);
                    if (run.value == 0 || begin >= end) {
                        continue;
                    }
                    if (run.value == 255) {
                        std::fill(pixels + begin, pixels + end, 0xFF000000u);
                        continue;
                    }
                    // Black text over the pixel, with the glyph's coverage as opacity.
                    const int a = run.value;
                    const auto darken = [a](int c) { return c - (c * a + 127) / 255; };
                    for (std::int64_t i = begin; i < end; ++i) {
                        const QRgb under = pixels[i];
                        pixels[i] =
                            qRgb(darken(qRed(under)), darken(qGreen(under)), darken(qBlue(under)));
                    }
                }
            }
        }

        if (font.underline()) {
            fillRows(y + underlineTop, y + underlineTop + underlineRows, 0xFF000000u);
        }
        if (font.strikeOut()) {
            fillRows(y + strikeOutTop, y + strikeOutTop + strikeOutRows, 0xFF000000u);
        }
    }

    struct CachedCoverage {
        GlyphCoverage coverage;
        std::list<CoverageKey>::iterator order;
    };

    QFont font;
    bool rowByRow = false;  // larger glyphs filled one row at a time
    QFontMetrics metrics;
    QFontMetricsF fineMetrics;
    int ascent;
    int height;
    int underlineTop = 0;
    int underlineRows = 1;
    int strikeOutTop = 0;
    int strikeOutRows = 1;
    bool drawnByCode[256] = {};
    CodeGlyph codeGlyphs[256];    // of the bytes drawn by code
    std::vector<QRawFont> fonts;  // [0] is the primary font, for the characters drawn by code
    std::unordered_map<std::uint64_t, GlyphBox> boxes;
    std::unordered_map<std::uint64_t, QPainterPath> outlines;  // of the larger glyphs
    std::unordered_map<CoverageKey, CachedCoverage, CoverageKeyHash> coverages;
    std::list<CoverageKey> coverageOrder;  // most recently used first
    std::int64_t coverageBytes = 0;
    std::vector<LaidOutLine> laidOutLines;
    std::size_t nextLaidOutSlot = 0;
    MeasureCache lineWidths{kMeasuresKept};         // of recent lines
    MeasureCache shapedWords{kShapedAdvancesKept};  // of recent words, in 1/64 pixel
    std::vector<qsizetype> wordStarts;              // of the piece being measured
    std::int64_t spaceAdvance = 0;                  // in 1/64 pixel
    enum class SpaceNeighbour : std::uint8_t { Unknown, Apart, Joined };
    SpaceNeighbour spaceNeighbours[512] = {};  // by byte << 1 | space first
};

TextLineRenderer::TextLineRenderer(const TextFont& font, GlyphFill fill)
    : d(std::make_unique<Impl>(font)) {
    setGlyphFill(fill);
}

void TextLineRenderer::setGlyphFill(GlyphFill fill) {
    d->rowByRow = fill == GlyphFill::RowByRow && d->fillsOutlines();
}

TextLineRenderer::~TextLineRenderer() = default;

LineExtent TextLineRenderer::measureLine(QByteArrayView line) const {
    if (line.isEmpty()) {
        return {};
    }
    // Texts repeat lines (blank-looking ones, rulers, refrains): each distinct one is shaped
    // once while the cache holds it.
    // While lines do not repeat, most of them are measured without a lookup.
    const QByteArrayView drawn = line.first(std::min<qsizetype>(line.size(), kMaxDrawnLineLength));
    const bool cached = d->lineWidths.admitsNext();
    if (cached) {
        if (const std::optional<std::int64_t> found = d->lineWidths.find(drawn)) {
            return {*found, d->height};
        }
    }
    const std::int64_t width = d->measureText(drawn);
    if (cached) {
        d->lineWidths.keep(drawn, width);
    }
    return {width, d->height};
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

TextRasterExtent measureTextRaster(TextLineSource& lines, const TextLineRenderer& renderer) {
    TextRasterExtent extent;
    lines.rewind();
    QByteArrayView line;
    while (lines.nextLine(line)) {
        const LineExtent measured = renderer.measureLine(line);
        extent.width = std::max(extent.width, measured.width);
        extent.height += measured.height;
    }
    return extent;
}

std::int64_t alignedLineX(TextAlignment alignment, std::int64_t rasterWidth,
                          std::int64_t lineWidth) {
    switch (alignment) {
        case TextAlignment::Right:
            return rasterWidth - lineWidth;
        case TextAlignment::Center:
            return (rasterWidth - lineWidth) / 2;
        case TextAlignment::Left:
            break;
    }
    return 0;
}

}  // namespace scrivolt::internal
