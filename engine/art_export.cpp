// SPDX-License-Identifier: MIT
#include "engine/art_export.h"

#include <zlib.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "engine/codepage.h"
#include "engine/errors.h"

namespace scrivolt {

namespace {

// A line's characters with the five that markup gives a meaning replaced by references.
QString escapedForMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    // A single pass over the source text, so the '&' of a reference just added is not escaped
    // again: "a<b" becomes "a&lt;b".
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                escaped += QStringLiteral("&amp;");
                break;
            case u'<':
                escaped += QStringLiteral("&lt;");
                break;
            case u'>':
                escaped += QStringLiteral("&gt;");
                break;
            case u'"':
                escaped += QStringLiteral("&quot;");
                break;
            case u'\'':
                escaped += QStringLiteral("&#39;");
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// XML 1.0 holds no C0 control but the tab, line feed and carriage return.
QString withoutXmlForbidden(QString text) {
    for (QChar& c : text) {
        // Line feeds and carriage returns are replaced too, as each string here is one line of
        // art. The exchange is one for one, so the columns after it do not move.
        if (c.unicode() < 0x20 && c != u'\t') {
            c = QChar::ReplacementCharacter;
        }
    }
    return text;
}

// Counts bytes, which are characters in an 8-bit code page; 0 when there are no lines.
std::int64_t longestLine(const std::vector<QByteArray>& lines) {
    std::int64_t longest = 0;
    for (const QByteArray& line : lines) {
        longest = std::max<std::int64_t>(longest, line.size());
    }
    return longest;
}

// A length of zero or more hundredths of a pixel, exactly, without trailing zeros: "15.36",
// "9.6", "20132659.2". A double printed to a few significant digits would merge the baselines
// of a tall picture.
QString pixelsOfHundredths(std::int64_t hundredths) {
    QString text = QString::number(hundredths / 100);
    // 1536 gives "15" and 36, hence "15.36"; 1505 keeps its inner zero as "15.05"; 960 drops its
    // last one as "9.6"; 1600 is just "16".
    const auto fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        text += u'.';
        text += QChar(u'0' + fraction / 10);
        if (fraction % 10 != 0) {
            text += QChar(u'0' + fraction % 10);
        }
    }
    return text;
}

QString pngLimitDescription(PngLimit limit) {
    switch (limit) {
        case PngLimit::Width:
            return QStringLiteral("au plus %1 pixels de large").arg(kMaxPngSide);
        case PngLimit::Height:
            return QStringLiteral("au plus %1 pixels de haut").arg(kMaxPngSide);
        // Leaves the switch for the return below, so that the function ends with a value whatever
        // the enum holds.
        case PngLimit::Pixels:
            break;
    }
    return QStringLiteral("au plus %1 pixels en tout").arg(kMaxPngPixels);
}

std::string pngTooLargeMessage(PngLimit limit, std::int64_t width, std::int64_t height) {
    return QStringLiteral("image PNG trop grande : %1 x %2 pixels (%3)")
        .arg(width)
        .arg(height)
        .arg(pngLimitDescription(limit))
        .toStdString();
}

// The PNG picture is drawn and compressed this many pixel rows at a time, so that what it holds
// is bounded by a band whatever the art's size: at most 64 rows of 32767 pixels, 256 KiB.
constexpr int kPngBandRows = 64;
// Text drawn black on white compresses within a twentieth of zlib's smallest at this level,
// in a third of its time (deflate is most of the export's cost).
constexpr int kPngCompressionLevel = 3;

// Inked pixels of one row, columns [start, end).
struct InkRun {
    int start;
    int end;
};

// The ink of one character's glyph, drawn once without antialiasing: its runs of inked pixels,
// row by row, placed from the top-left corner of the character's cell (a glyph may reach past
// its cell).
struct GlyphInk {
    int top = 0;                 // the first row, from the cell's top
    std::vector<int> rowStarts;  // each row's first run in runs, and one past the last run
    std::vector<InkRun> runs;    // columns from the cell's left
    int bottom() const { return top + static_cast<int>(rowStarts.size()) - 1; }
};

// Whether any pixel of the canvas's outer frame is inked: the glyph may reach past it.
bool inkOnFrame(const QImage& canvas) {
    const int last = canvas.width() - 1;
    for (int y = 0; y < canvas.height(); ++y) {
        const uchar* row = canvas.constScanLine(y);
        if (y == 0 || y == canvas.height() - 1) {
            if (std::any_of(row, row + canvas.width(), [](uchar grey) { return grey < 128; })) {
                return true;
            }
        } else if (row[0] < 128 || row[last] < 128) {
            return true;
        }
    }
    return false;
}

// The runs of a canvas on which the cell's top-left corner is at (left, top).
GlyphInk inkOfCanvas(const QImage& canvas, int left, int top) {
    GlyphInk glyph;
    for (int y = 0; y < canvas.height(); ++y) {
        const uchar* row = canvas.constScanLine(y);
        const std::size_t runsBefore = glyph.runs.size();
        for (int x = 0; x < canvas.width();) {
            if (row[x] >= 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < canvas.width() && row[x] < 128) {
                ++x;
            }
            glyph.runs.push_back({start - left, x - left});
        }
        if (glyph.rowStarts.empty() && glyph.runs.size() == runsBefore) {
            continue;  // no ink yet: the glyph starts lower
        }
        if (glyph.rowStarts.empty()) {
            glyph.top = y - top;
        }
        glyph.rowStarts.push_back(static_cast<int>(runsBefore));
    }
    // Rows without ink at the bottom are dropped, and the end of the last run closes the rows.
    while (!glyph.rowStarts.empty() &&
           glyph.rowStarts.back() == static_cast<int>(glyph.runs.size())) {
        glyph.rowStarts.pop_back();
    }
    if (!glyph.rowStarts.empty()) {
        glyph.rowStarts.push_back(static_cast<int>(glyph.runs.size()));
    }
    return glyph;
}

// The glyph of one character as drawText draws it at its cell's baseline. The canvas covers
// the cell and the glyph's bounds as the font gives them, with a margin for hinting, and grows
// while ink reaches its frame.
GlyphInk renderGlyph(const QFont& font, QChar character, int cellWidth, int cellHeight,
                     int ascent) {
    constexpr int kMaxGrowths = 3;
    const QRect bounds = QFontMetrics(font).boundingRect(character).translated(0, ascent);
    const QRect covered = bounds.united(QRect(0, 0, cellWidth, cellHeight));
    int margin = std::max(cellWidth, cellHeight) / 8 + 2;
    for (int growth = 0;; ++growth) {
        const QRect area = covered.adjusted(-margin, -margin, margin, margin);
        QImage canvas(area.size(), QImage::Format_Grayscale8);
        if (canvas.isNull()) {
            throw EOutOfResources();
        }
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(-area.left(), ascent - area.top(), QString(character));
        }
        if (growth == kMaxGrowths || !inkOnFrame(canvas)) {
            return inkOfCanvas(canvas, -area.left(), -area.top());
        }
        margin *= 2;
    }
}

// Clears the bits of columns [start, end) of a one-bit row, the leftmost pixel in the highest
// bit: they become black.
void inkColumns(uchar* row, int start, int end) {
    const int first = start >> 3;
    const int last = (end - 1) >> 3;
    const auto firstMask = static_cast<uchar>(0xFF >> (start & 7));
    const auto lastMask = static_cast<uchar>(0xFF << (7 - ((end - 1) & 7)));
    if (first == last) {
        row[first] &= static_cast<uchar>(~(firstMask & lastMask));
        return;
    }
    row[first] &= static_cast<uchar>(~firstMask);
    std::memset(row + first + 1, 0, static_cast<std::size_t>(last - first - 1));
    row[last] &= static_cast<uchar>(~lastMask);
}

// The art's characters as glyphs placed in their cells, drawn a band of pixel rows at a time.
// Each distinct character's glyph is drawn once, then copied into every cell that holds it.
class ArtInk {
public:
    ArtInk(const std::vector<QByteArray>& lines, const QFont& font, int cellWidth, int cellHeight,
           int ascent, int width)
        : mLines(lines), mCellWidth(cellWidth), mCellHeight(cellHeight), mWidth(width) {
        QFont glyphFont(font);
        glyphFont.setStyleStrategy(QFont::NoAntialias);
        std::array<bool, 256> used{};
        for (const QByteArray& line : lines) {
            for (const char byte : line) {
                used[static_cast<uchar>(byte)] = true;
            }
        }
        used[static_cast<uchar>(' ')] = false;  // a space's cell stays white
        for (int byte = 0; byte < 256; ++byte) {
            if (!used[static_cast<std::size_t>(byte)]) {
                continue;
            }
            const char code = static_cast<char>(byte);
            const QChar character = decodeCodePage(QByteArrayView(&code, 1)).front();
            auto glyph = std::make_unique<GlyphInk>(
                renderGlyph(glyphFont, character, cellWidth, cellHeight, ascent));
            if (glyph->runs.empty()) {
                continue;
            }
            mHighest = std::min(mHighest, glyph->top);
            mLowest = std::max(mLowest, glyph->bottom());
            mGlyphs[static_cast<std::size_t>(byte)] = std::move(glyph);
        }
    }

    // Rows [bandTop, bandTop + rows) of the picture as PNG scanlines without filter: a zero
    // byte, then one bit a pixel, white where no glyph inks it.
    void drawBand(int bandTop, int rows, std::vector<uchar>& band) const {
        const std::size_t scanline = scanlineBytes();
        band.assign(scanline * static_cast<std::size_t>(rows), 0xFF);
        for (int row = 0; row < rows; ++row) {
            band[scanline * static_cast<std::size_t>(row)] = 0;
        }
        if (mLowest < mHighest) {
            return;  // no ink at all
        }
        // The lines whose glyphs may reach the band, beyond their own cells included.
        const int bandEnd = bandTop + rows;
        const int firstLine = std::max(0, floorDivided(bandTop - mLowest + 1, mCellHeight));
        const int lastLine = std::min(static_cast<int>(mLines.size()) - 1,
                                      floorDivided(bandEnd - 1 - mHighest, mCellHeight));
        for (int line = firstLine; line <= lastLine; ++line) {
            drawLineInBand(line, bandTop, bandEnd, band.data());
        }
    }

    std::size_t scanlineBytes() const { return 1 + (static_cast<std::size_t>(mWidth) + 7) / 8; }

private:
    static int floorDivided(int value, int divisor) {
        return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
    }

    void drawLineInBand(int line, int bandTop, int bandEnd, uchar* band) const {
        const QByteArray& text = mLines[static_cast<std::size_t>(line)];
        const int cellTop = line * mCellHeight;
        const std::size_t scanline = scanlineBytes();
        for (qsizetype column = 0; column < text.size(); ++column) {
            const GlyphInk* glyph = mGlyphs[static_cast<uchar>(text[column])].get();
            if (glyph == nullptr) {
                continue;
            }
            const int firstRow = std::max(glyph->top, bandTop - cellTop);
            const int endRow = std::min(glyph->bottom(), bandEnd - cellTop);
            const int cellLeft = static_cast<int>(column) * mCellWidth;
            for (int row = firstRow; row < endRow; ++row) {
                uchar* pixels =
                    band + scanline * static_cast<std::size_t>(cellTop + row - bandTop) + 1;
                const auto index = static_cast<std::size_t>(row - glyph->top);
                for (int run = glyph->rowStarts[index]; run < glyph->rowStarts[index + 1]; ++run) {
                    const InkRun& ink = glyph->runs[static_cast<std::size_t>(run)];
                    const int start = std::max(0, cellLeft + ink.start);
                    const int end = std::min(mWidth, cellLeft + ink.end);
                    if (start < end) {
                        inkColumns(pixels, start, end);
                    }
                }
            }
        }
    }

    const std::vector<QByteArray>& mLines;
    int mCellWidth;
    int mCellHeight;
    int mWidth;
    int mHighest = std::numeric_limits<int>::max();  // the highest row any glyph inks
    int mLowest = std::numeric_limits<int>::min();   // one past the lowest
    std::array<std::unique_ptr<GlyphInk>, 256> mGlyphs;
};

// Appends a 32-bit number, most significant byte first, as PNG writes every number.
void appendBigEndian(QByteArray& bytes, std::uint32_t value) {
    const std::array<char, 4> digits = {static_cast<char>(value >> 24),
                                        static_cast<char>(value >> 16),
                                        static_cast<char>(value >> 8), static_cast<char>(value)};
    bytes.append(digits.data(), 4);
}

// A one-bit grey PNG file written as its scanlines come, deflated into IDAT chunks.
class OneBitPngWriter {
public:
    OneBitPngWriter(int width, int height) {
        mFile.append("\x89PNG\r\n\x1A\n", 8);
        QByteArray header;
        appendBigEndian(header, static_cast<std::uint32_t>(width));
        appendBigEndian(header, static_cast<std::uint32_t>(height));
        // One bit a pixel, grey (0 black, 1 white), deflate, the PNG filters, not interlaced.
        header.append("\x01\x00\x00\x00\x00", 5);
        appendChunk("IHDR", header);
        if (deflateInit(&mStream, kPngCompressionLevel) != Z_OK) {
            throw EOutOfResources();
        }
        mDeflated.resize(kChunkBytes);
    }
    ~OneBitPngWriter() { deflateEnd(&mStream); }
    OneBitPngWriter(const OneBitPngWriter&) = delete;
    OneBitPngWriter& operator=(const OneBitPngWriter&) = delete;

    void writeScanlines(std::vector<uchar>& scanlines) {
        mStream.next_in = scanlines.data();
        mStream.avail_in = static_cast<uInt>(scanlines.size());
        deflateAll(Z_NO_FLUSH);
    }

    QByteArray finish() {
        mStream.next_in = nullptr;
        mStream.avail_in = 0;
        deflateAll(Z_FINISH);
        appendChunk("IEND", {});
        return std::move(mFile);
    }

private:
    static constexpr std::size_t kChunkBytes = 256 * 1024;

    // Deflates what the stream holds, writing an IDAT chunk each time the output fills (and
    // the last one at the end).
    void deflateAll(int flush) {
        for (;;) {
            mStream.next_out = mDeflated.data() + mPending;
            mStream.avail_out = static_cast<uInt>(kChunkBytes - mPending);
            const int status = deflate(&mStream, flush);
            if (status == Z_STREAM_ERROR) {
                throw EOutOfResources();
            }
            mPending = kChunkBytes - mStream.avail_out;
            const bool full = mStream.avail_out == 0;
            if (full || (status == Z_STREAM_END && mPending > 0)) {
                appendChunk("IDAT", QByteArray(reinterpret_cast<const char*>(mDeflated.data()),
                                               static_cast<qsizetype>(mPending)));
                mPending = 0;
            }
            if (status == Z_STREAM_END || (flush != Z_FINISH && !full && mStream.avail_in == 0)) {
                return;
            }
        }
    }

    void appendChunk(const char* type, const QByteArray& data) {
        appendBigEndian(mFile, static_cast<std::uint32_t>(data.size()));
        const qsizetype typeAt = mFile.size();
        mFile.append(type, 4);
        mFile.append(data);
        const auto* checked = reinterpret_cast<const Bytef*>(mFile.constData() + typeAt);
        appendBigEndian(
            mFile, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), checked,
                                                    static_cast<uInt>(mFile.size() - typeAt))));
    }

    QByteArray mFile;
    z_stream mStream{};
    std::vector<uchar> mDeflated;
    std::size_t mPending = 0;
};

}  // namespace

QByteArray exportArtAsHtml(const std::vector<QByteArray>& lines) {
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n"
        "<html lang=\"fr\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<title>Scrivolt</title>\n"
        "<style>pre { font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; "
        "line-height: 1.15; }</style>\n"
        "</head>\n"
        "<body>\n"
        // A line break right after <pre> is dropped by every reader: this one, so that an
        // empty first line of art stays.
        "<pre>\n");
    // Every line ends with a line feed, the last included, so empty lines of art keep their row.
    for (const QByteArray& line : lines) {
        page += escapedForMarkup(decodeCodePage(line));
        page += u'\n';
    }
    page += QStringLiteral("</pre>\n</body>\n</html>\n");
    return page.toUtf8();
}

QByteArray exportArtAsSvg(const std::vector<QByteArray>& lines) {
    // Cells of 0.6 em by 1.2 em, the usual fixed-pitch proportions, at 16 pixels; lengths in
    // hundredths of a pixel, where they are whole.
    constexpr std::int64_t kFontSize = 16;
    // In hundredths, 0.6 em is 60 per pixel of font size: 60 * 16 = 960, or 9.6 pixels.
    constexpr std::int64_t kCellWidth = 60 * kFontSize;
    constexpr std::int64_t kLineHeight = 120 * kFontSize;
    // The baseline of each line, four fifths down its height.
    constexpr std::int64_t kBaseline = kLineHeight * 4 / 5;
    // 1920 * 4 / 5 is 1536 with no remainder; a font size that broke this would round the
    // baseline, so it stops the build.
    static_assert(kLineHeight * 4 % 5 == 0);
    // The width is that of the longest line: 80 characters give 80 * 960 = 76800, printed as
    // "768".
    const QString width = pixelsOfHundredths(longestLine(lines) * kCellWidth);
    const QString height =
        pixelsOfHundredths(static_cast<std::int64_t>(lines.size()) * kLineHeight);
    // The same two lengths fill the size and the viewBox, so one unit of the drawing is one pixel
    // and the baselines below need no scaling.
    QString svg = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                      "viewBox=\"0 0 %1 %2\">\n"
                      "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
                      "<g font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\" "
                      "font-size=\"%3\" fill=\"black\" xml:space=\"preserve\">\n")
                      .arg(width, height, QString::number(kFontSize));
    for (std::size_t row = 0; row < lines.size(); ++row) {
        svg += QStringLiteral("<text x=\"0\" y=\"");
        // The first baseline is at 15.36, the second at (1920 + 1536) / 100 = 34.56. Each is
        // computed from its row number, so no rounding adds up.
        svg += pixelsOfHundredths(static_cast<std::int64_t>(row) * kLineHeight + kBaseline);
        svg += QStringLiteral("\">");
        svg += escapedForMarkup(withoutXmlForbidden(decodeCodePage(lines[row])));
        svg += QStringLiteral("</text>\n");
    }
    svg += QStringLiteral("</g>\n</svg>\n");
    return svg.toUtf8();
}

// The message is built here, once, so that what() only returns stored text and can be noexcept.
EPngTooLarge::EPngTooLarge(PngLimit limit, std::int64_t width, std::int64_t height)
    : mLimit(limit),
      mWidth(width),
      mHeight(height),
      mMessage(pngTooLargeMessage(limit, width, height)) {}

QByteArray exportArtAsPng(const std::vector<QByteArray>& lines, const PngStyle& style) {
    QFont font(style.family);
    font.setPixelSize(std::clamp(style.pixelSize, 1, 1000));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    const QFontMetrics metrics(font);
    const std::int64_t cellWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    const std::int64_t cellHeight = std::max(1, metrics.height());
    const std::int64_t width = std::max<std::int64_t>(1, longestLine(lines) * cellWidth);
    const std::int64_t height =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(lines.size()) * cellHeight);
    if (width > kMaxPngSide) {
        throw EPngTooLarge(PngLimit::Width, width, height);
    }
    if (height > kMaxPngSide) {
        throw EPngTooLarge(PngLimit::Height, width, height);
    }
    if (width * height > kMaxPngPixels) {
        throw EPngTooLarge(PngLimit::Pixels, width, height);
    }
    const ArtInk ink(lines, font, static_cast<int>(cellWidth), static_cast<int>(cellHeight),
                     metrics.ascent(), static_cast<int>(width));
    OneBitPngWriter writer(static_cast<int>(width), static_cast<int>(height));
    std::vector<uchar> band;
    for (int bandTop = 0; bandTop < height; bandTop += kPngBandRows) {
        const int rows = std::min(kPngBandRows, static_cast<int>(height) - bandTop);
        ink.drawBand(bandTop, rows, band);
        writer.writeScanlines(band);
    }
    return writer.finish();
}

}  // namespace scrivolt
