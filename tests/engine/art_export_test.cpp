// SPDX-License-Identifier: MIT
// The art as an HTML page, an SVG picture and a PNG picture.
#include "engine/art_export.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QXmlStreamReader>
#include <string>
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
    EXPECT_EQ(artFormatOfPath(QStringLiteral("b.txt")), std::nullopt);
    EXPECT_EQ(artFormatOfPath(QStringLiteral("png")), std::nullopt);
    EXPECT_EQ(artFormatExtension(ArtFormat::Svg), QStringLiteral(".svg"));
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

// One cell of the font's pitch per character: a space's cell stays white, a '#' inks its own.
TEST(ArtExportTest, PngDrawsOneCellPerCharacter) {
    const PngStyle style;
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    font.setStyleHint(QFont::Monospace);
    const QFontMetrics metrics(font);
    const int cellWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    const int cellHeight = metrics.height();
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

TEST(ArtExportTest, PngTooLargeIsRefused) {
    const std::vector<QByteArray> wide = {QByteArray(5000, '#')};
    EXPECT_THROW(exportArtAsPng(wide, PngStyle{}), EOutOfResources);
}

}  // namespace
}  // namespace scrivolt
