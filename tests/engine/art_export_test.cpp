// SPDX-License-Identifier: MIT
// The art as an HTML page, an SVG picture and a PNG picture.
#include "engine/art_export.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/codepage.h"
#include "engine/errors.h"

namespace scrivolt {
namespace {

// An empty first line (which a <pre> would swallow), markup characters, code page letters, a
// tab and a control byte.
const std::vector<QByteArray> kArt = {"", "<a href=\"x\">&'", "\xC9t\xE9 \x80", "a\tb\x01", "   "};

TEST(ArtFormatTest, NamesAndExtensions) {
    EXPECT_EQ(artFormatNamed(u"text"), ArtFormat::Text);
    EXPECT_EQ(artFormatNamed(u"html"), ArtFormat::Html);
    EXPECT_EQ(artFormatNamed(u"svg"), ArtFormat::Svg);
    EXPECT_EQ(artFormatNamed(u"png"), ArtFormat::Png);
    EXPECT_EQ(artFormatNamed(u"HTML"), std::nullopt);
    EXPECT_EQ(artFormatNamed(u"txt"), std::nullopt);
    EXPECT_EQ(artFormatOfPath(QStringLiteral("a/b.HTM")), ArtFormat::Html);
    EXPECT_EQ(artFormatOfPath(QStringLiteral("b.html")), ArtFormat::Html);
    EXPECT_EQ(artFormatOfPath(QStringLiteral("b.Svg")), ArtFormat::Svg);
    EXPECT_EQ(artFormatOfPath(QStringLiteral("b.png")), ArtFormat::Png);
    EXPECT_EQ(artFormatOfPath(QStringLiteral("b.TXT")), ArtFormat::Text);
    EXPECT_EQ(artFormatOfPath(QStringLiteral("png")), std::nullopt);
    EXPECT_EQ(artFormatOfPath(QStringLiteral("b.text")), std::nullopt);
    EXPECT_EQ(artFormatExtension(ArtFormat::Svg), QStringLiteral(".svg"));
    EXPECT_EQ(artFormatExtension(ArtFormat::Text), QStringLiteral(".txt"));
    EXPECT_EQ(artFormatOfDialogType(u"Page HTML (*.html)"), ArtFormat::Html);
    EXPECT_EQ(artFormatOfDialogType(u"Tous les fichiers (*.*)"), std::nullopt);
}

// Read as a browser reads it, the page's <pre> holds exactly the art's lines.
TEST(ArtExportTest, HtmlPreHoldsExactlyTheLines) {
    const QString page = QString::fromUtf8(exportArtAsHtml(kArt));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(page.contains(QStringLiteral("monospace")));
    const qsizetype start = page.indexOf(QStringLiteral("<pre>\n")) + 6;
    const qsizetype end = page.indexOf(QStringLiteral("</pre>"));
    QString body = page.mid(start, end - start);
    EXPECT_FALSE(body.contains(u'<'));
    EXPECT_FALSE(body.contains(u'"'));
    body.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QString expected;
    for (const QByteArray& line : kArt) {
        expected += decodeCodePage(line) + u'\n';
    }
    EXPECT_EQ(body, expected);
}

// The SVG is well-formed XML with one <text> a line, holding the line's characters.
TEST(ArtExportTest, SvgIsValidXmlWithOneTextALine) {
    QXmlStreamReader reader(exportArtAsSvg(kArt));
    QStringList texts;
    bool preserved = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"text") {
            texts.append(reader.readElementText());
        } else if (reader.isStartElement() &&
                   reader.attributes().value(QStringLiteral("xml:space")) == u"preserve") {
            preserved = true;
        }
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_TRUE(preserved);
    ASSERT_EQ(texts.size(), static_cast<qsizetype>(kArt.size()));
    for (std::size_t i = 0; i < kArt.size(); ++i) {
        QString expected = decodeCodePage(kArt[i]);
        expected.replace(QChar(1), QChar::ReplacementCharacter);
        EXPECT_EQ(texts[static_cast<qsizetype>(i)], expected) << i;
    }
}

// A character's cell in the PNG's font: the width of an 'M' by the font's height.
std::pair<int, int> pngCellSize(const PngStyle& style) {
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    font.setStyleHint(QFont::Monospace);
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(QLatin1Char('M')), metrics.height()};
}

// One cell of the font's pitch per character: a space's cell stays white, a '#' inks its own.
TEST(ArtExportTest, PngDrawsOneCellPerCharacter) {
    const PngStyle style;
    const auto [cellWidth, cellHeight] = pngCellSize(style);
    const QImage picture = QImage::fromData(exportArtAsPng({"# #", "   "}, style), "png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(3 * cellWidth, 2 * cellHeight));
    const auto inked = [&](int column, int row) {
        for (int y = row * cellHeight; y < (row + 1) * cellHeight; ++y) {
            for (int x = column * cellWidth; x < (column + 1) * cellWidth; ++x) {
                if (qGray(picture.pixel(x, y)) < 128) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(0, 0));
    EXPECT_FALSE(inked(1, 0));
    EXPECT_TRUE(inked(2, 0));
    EXPECT_FALSE(inked(0, 1));
}

// The art drawn as the PNG promises: black on white, each character drawn without antialiasing
// at its cell's baseline, one cell of the font's pitch per character, spaces left white.
QImage referencePicture(const std::vector<QByteArray>& lines, const PngStyle& style) {
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setStyleStrategy(QFont::NoAntialias);
    const auto [cellWidth, cellHeight] = pngCellSize(style);
    qsizetype columns = 0;
    for (const QByteArray& line : lines) {
        columns = std::max(columns, line.size());
    }
    QImage picture(static_cast<int>(columns) * cellWidth,
                   static_cast<int>(lines.size()) * cellHeight, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int ascent = QFontMetrics(font).ascent();
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const QString text = decodeCodePage(lines[row]);
        for (qsizetype column = 0; column < text.size(); ++column) {
            if (text[column] != u' ') {
                painter.drawText(static_cast<int>(column) * cellWidth,
                                 static_cast<int>(row) * cellHeight + ascent,
                                 QString(text[column]));
            }
        }
    }
    return picture;
}

// First 65 lines of glyphs that reach above or below their cell in some fonts (accented
// capitals, '|', '_'): more lines than a band of the drawing has pixel rows (64), so that one
// line starts exactly where a band does. Then every byte but the space, 32 to a line, between
// lines of other lengths, spaces and an empty line.
std::vector<QByteArray> everyCharacterArt() {
    std::vector<QByteArray> lines(65, "\xC0\xC9\xC5|_jg\x8A\xC7");
    lines.insert(lines.end(), {"", " W _ j "});
    QByteArray line;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != ' ') {
            line += static_cast<char>(byte);
        }
        if (line.size() == 32) {
            lines.push_back(line);
            line.clear();
        }
    }
    lines.push_back(line);
    lines.push_back("  \xC9\xC9  ");
    lines.push_back(QByteArray(40, '#'));
    return lines;
}

struct PngInkCase {
    const char* name;
    PngStyle style;
};

void PrintTo(const PngInkCase& row, std::ostream* out) {
    *out << row.name;
}

class PngInkTest : public testing::TestWithParam<PngInkCase> {};

// The PNG decodes to the art's size with ink exactly where the reference drawing has it, every
// pixel, in several sizes and fonts; its pixels are black or white.
TEST_P(PngInkTest, InkIsWhereTheCellsHoldCharacters) {
    const PngStyle& style = GetParam().style;
    const std::vector<QByteArray> lines = everyCharacterArt();
    const QImage expected = referencePicture(lines, style);
    const QImage picture = QImage::fromData(exportArtAsPng(lines, style), "png")
                               .convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(picture.size(), expected.size());
    int wrong = 0;
    int inked = 0;
    int greys = 0;
    std::optional<QPoint> firstWrong;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* row = picture.constScanLine(y);
        const uchar* expectedRow = expected.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            greys += row[x] == 0 || row[x] == 255 ? 0 : 1;
            const bool ink = row[x] < 128;
            inked += ink ? 1 : 0;
            if (ink != (expectedRow[x] < 128)) {
                ++wrong;
                firstWrong = firstWrong.value_or(QPoint(x, y));
            }
        }
    }
    EXPECT_GT(inked, 0);
    EXPECT_EQ(greys, 0) << "pixels neither black nor white";
    EXPECT_EQ(wrong, 0) << "first at " << firstWrong->x() << ", " << firstWrong->y();
}

// Liberation Mono's accented capitals reach a row above their cell at 23 pixels, DejaVu Sans
// Mono's '|' a row below it at 90; a proportional font's widest glyphs ('\x89', 'W') spill
// far into the next cells.
INSTANTIATE_TEST_SUITE_P(
    Styles, PngInkTest,
    testing::Values(PngInkCase{"default", PngStyle{}},
                    PngInkCase{"small", PngStyle{QStringLiteral("DejaVu Sans Mono"), 7}},
                    PngInkCase{"large", PngStyle{QStringLiteral("DejaVu Sans Mono"), 90}},
                    PngInkCase{"other_font", PngStyle{QStringLiteral("Liberation Mono"), 23}},
                    PngInkCase{"proportional", PngStyle{QStringLiteral("DejaVu Sans"), 16}}),
    [](const auto& row) { return std::string(row.param.name); });

// The picture is one bit a pixel, grey or a palette of two, as its header says.
TEST(ArtExportTest, PngIsOneBit) {
    const QByteArray png = exportArtAsPng(kArt, PngStyle{});
    ASSERT_GT(png.size(), 33);
    ASSERT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(png[24], 1) << "bit depth";
    EXPECT_TRUE(png[25] == 0 || png[25] == 3) << "colour type " << int{png[25]};
}

// The process's peak of resident memory, in KiB, and its reset to what is resident now; none
// where the system keeps no peak or does not let it be reset.
std::optional<std::int64_t> residentPeakKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').front().toLongLong();
        }
    }
    return std::nullopt;
}

bool resetResidentPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// The tallest art that fills kMaxPngPixels, every cell inked, is drawn a band at a time: the
// export holds far less than its picture's 256 Mio of grey (or 32 Mio of bits), whatever
// its height.
TEST(ArtExportTest, TallPngMemoryStaysWithinABand) {
    const PngStyle style;
    const auto [cellWidth, cellHeight] = pngCellSize(style);
    const int lineCount = static_cast<int>(kMaxPngSide) / cellHeight;
    const auto columns = kMaxPngPixels / (std::int64_t{lineCount} * cellHeight * cellWidth);
    std::vector<QByteArray> lines(static_cast<std::size_t>(lineCount));
    for (std::size_t row = 0; row < lines.size(); ++row) {
        lines[row] = QByteArray(static_cast<qsizetype>(columns), "NADROK"[row % 6]);
    }
    if (!resetResidentPeak() || !residentPeakKib()) {
        GTEST_SKIP() << "no resettable peak of resident memory here";
    }
    const std::int64_t before = *residentPeakKib();
    QByteArray png = exportArtAsPng(lines, style);
    const std::int64_t grown = *residentPeakKib() - before;
    QBuffer buffer(&png);
    EXPECT_EQ(QImageReader(&buffer, "png").size(),
              QSize(static_cast<int>(columns) * cellWidth, lineCount * cellHeight));
    constexpr std::int64_t kMaxGrownKib = 16 * 1024;
    EXPECT_LT(grown, kMaxGrownKib) << "the PNG is " << png.size() << " bytes";
}

// A length the SVG prints, read exactly as a decimal number of pixels, in hundredths; none
// for anything else (an exponent, a third decimal, a sign).
std::optional<std::int64_t> hundredthsOf(const QByteArray& number) {
    const qsizetype point = number.indexOf('.');
    const QByteArray whole = point < 0 ? number : number.left(point);
    const QByteArray fraction = point < 0 ? QByteArray() : number.mid(point + 1);
    const auto allDigits = [](const QByteArray& digits) {
        return std::all_of(digits.begin(), digits.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.isEmpty() || !allDigits(whole) || !allDigits(fraction) || fraction.size() > 2 ||
        (point >= 0 && fraction.isEmpty())) {
        return std::nullopt;
    }
    bool ok = false;
    const std::int64_t pixels = whole.toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    const QByteArray hundredths = (fraction + "00").left(2);
    return pixels * 100 + hundredths.toInt();
}

// The value of the first attribute of this name from offset on, and where it ends.
QByteArray attributeValue(const QByteArray& svg, const char* name, qsizetype& offset) {
    const QByteArray opening = QByteArray(" ") + name + "=\"";
    const qsizetype start = svg.indexOf(opening, offset);
    if (start < 0) {
        offset = svg.size();
        return {};
    }
    const qsizetype valueStart = start + opening.size();
    const qsizetype end = svg.indexOf('"', valueStart);
    offset = end + 1;
    return svg.mid(valueStart, end - valueStart);
}

struct SvgSizeCase {
    const char* name;
    std::size_t lineCount;
    qsizetype longestLine;
    const char* width;  // as printed
    const char* height;
};

void PrintTo(const SvgSizeCase& row, std::ostream* out) {
    *out << row.name;
}

class SvgSizeTest : public testing::TestWithParam<SvgSizeCase> {};

// Lengths are exact however many or long the lines: 9.6 pixels a column, 19.2 a line, the
// baseline of each line four fifths down it, so that no two lines are drawn on each other.
TEST_P(SvgSizeTest, LengthsAreExact) {
    const SvgSizeCase& c = GetParam();
    std::vector<QByteArray> lines(c.lineCount);
    lines.front() = QByteArray(c.longestLine, '#');
    const QByteArray svg = exportArtAsSvg(lines);
    const qsizetype header = svg.indexOf("<rect");
    qsizetype offset = 0;
    EXPECT_EQ(attributeValue(svg, "width", offset).toStdString(), c.width);
    EXPECT_EQ(attributeValue(svg, "height", offset).toStdString(), c.height);
    EXPECT_EQ(attributeValue(svg, "viewBox", offset).toStdString(),
              std::string("0 0 ") + c.width + " " + c.height);
    ASSERT_LT(offset, header);
    std::size_t row = 0;
    for (offset = header;; ++row) {
        const QByteArray baseline = attributeValue(svg, "y", offset);
        if (offset >= svg.size()) {
            break;
        }
        const std::int64_t expected = static_cast<std::int64_t>(row) * 1920 + 1536;
        if (hundredthsOf(baseline) != expected) {
            FAIL() << "line " << row << ": y=\"" << baseline.toStdString() << "\", expected "
                   << expected << " hundredths";
        }
    }
    EXPECT_EQ(row, c.lineCount);
}

INSTANTIATE_TEST_SUITE_P(Limits, SvgSizeTest,
                         testing::Values(
                             // The most lines the command line exports.
                             SvgSizeCase{"tall_art", std::size_t{1} << 20, 1, "9.6", "20132659.2"},
                             SvgSizeCase{"line_past_six_digits", 1, 104167, "1000003.2", "19.2"},
                             SvgSizeCase{"very_long_line", 1, 10000001, "96000009.6", "19.2"}),
                         [](const auto& row) { return std::string(row.param.name); });

static_assert(std::is_base_of_v<EOutOfResources, EPngTooLarge>,
              "callers that refuse any picture too large to draw still catch it");

// The art's grid, in columns and lines, for cells of the given size in pixels.
using GridForCells = std::function<QSize(int cellWidth, int cellHeight)>;

struct PngSizeCase {
    const char* name;
    GridForCells grid;
    std::optional<PngLimit> refusedFor;
    const char* limit;  // as the message names it
};

void PrintTo(const PngSizeCase& row, std::ostream* out) {
    *out << row.name;
}

class PngSizeTest : public testing::TestWithParam<PngSizeCase> {};

// A picture past a limit is refused before it is drawn, with its size and the limit passed;
// one just under is drawn.
TEST_P(PngSizeTest, RefusedPastEachLimit) {
    const PngSizeCase& c = GetParam();
    const PngStyle style;
    const auto [cellWidth, cellHeight] = pngCellSize(style);
    const QSize grid = c.grid(cellWidth, cellHeight);
    std::vector<QByteArray> lines(static_cast<std::size_t>(grid.height()));
    lines.front() = QByteArray(grid.width(), '#');
    const std::int64_t width = std::int64_t{grid.width()} * cellWidth;
    const std::int64_t height = std::int64_t{grid.height()} * cellHeight;
    if (!c.refusedFor) {
        // The size its header gives: Qt's reader refuses to decode more than 128 MB by default.
        QByteArray bytes = exportArtAsPng(lines, style);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "png");
        EXPECT_EQ(reader.size(), QSize(static_cast<int>(width), static_cast<int>(height)));
        return;
    }
    try {
        exportArtAsPng(lines, style);
        FAIL() << "a picture of " << width << " x " << height << " pixels was drawn";
    } catch (const EPngTooLarge& error) {
        EXPECT_EQ(error.limit(), *c.refusedFor);
        EXPECT_EQ(error.width(), width);
        EXPECT_EQ(error.height(), height);
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("image PNG trop grande : %1 x %2 pixels (au plus %3)")
                      .arg(width)
                      .arg(height)
                      .arg(QString::fromUtf8(c.limit)));
    }
}

constexpr int kSide = static_cast<int>(kMaxPngSide);

// The columns of the widest picture, and the lines that make it just fill kMaxPngPixels.
QSize widestFillingThePixels(int cellWidth, int cellHeight) {
    const int columns = kSide / cellWidth;
    const auto lines = kMaxPngPixels / (std::int64_t{columns} * cellWidth * cellHeight);
    return {columns, static_cast<int>(lines)};
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PngSizeTest,
    testing::Values(
        PngSizeCase{"width_past", [](int w, int) { return QSize(kSide / w + 1, 1); },
                    PngLimit::Width, "32767 pixels de large"},
        PngSizeCase{"width_under", [](int w, int) { return QSize(kSide / w, 1); }, {}, ""},
        PngSizeCase{"height_past", [](int, int h) { return QSize(1, kSide / h + 1); },
                    PngLimit::Height, "32767 pixels de haut"},
        PngSizeCase{"height_under", [](int, int h) { return QSize(1, kSide / h); }, {}, ""},
        PngSizeCase{"pixels_past",
                    [](int w, int h) { return widestFillingThePixels(w, h) + QSize(0, 1); },
                    PngLimit::Pixels, "268435456 pixels en tout"},
        PngSizeCase{"pixels_under", widestFillingThePixels, {}, ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ArtExportTest, PngTooLargeIsRefused) {
    const std::vector<QByteArray> wide = {QByteArray(5000, '#')};
    EXPECT_THROW(exportArtAsPng(wide, PngStyle{}), EOutOfResources);
}

}  // namespace
}  // namespace scrivolt
