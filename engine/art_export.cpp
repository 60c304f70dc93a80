// SPDX-License-Identifier: MIT
#include "engine/art_export.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <string>

#include "engine/codepage.h"
#include "engine/errors.h"

namespace scrivolt {

namespace {

// A line's characters with the five that markup gives a meaning replaced by references.
QString escapedForMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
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
        if (c.unicode() < 0x20 && c != u'\t') {
            c = QChar::ReplacementCharacter;
        }
    }
    return text;
}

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
    constexpr std::int64_t kCellWidth = 60 * kFontSize;
    constexpr std::int64_t kLineHeight = 120 * kFontSize;
    // The baseline of each line, four fifths down its height.
    constexpr std::int64_t kBaseline = kLineHeight * 4 / 5;
    static_assert(kLineHeight * 4 % 5 == 0);
    const QString width = pixelsOfHundredths(longestLine(lines) * kCellWidth);
    const QString height =
        pixelsOfHundredths(static_cast<std::int64_t>(lines.size()) * kLineHeight);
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
        svg += pixelsOfHundredths(static_cast<std::int64_t>(row) * kLineHeight + kBaseline);
        svg += QStringLiteral("\">");
        svg += escapedForMarkup(withoutXmlForbidden(decodeCodePage(lines[row])));
        svg += QStringLiteral("</text>\n");
    }
    svg += QStringLiteral("</g>\n</svg>\n");
    return svg.toUtf8();
}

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
    QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_Grayscale8);
    if (picture.isNull()) {
        throw EOutOfResources();
    }
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (std::size_t row = 0; row < lines.size(); ++row) {
            const QString text = decodeCodePage(lines[row]);
            const int baseline =
                static_cast<int>(static_cast<std::int64_t>(row) * cellHeight) + metrics.ascent();
            for (qsizetype column = 0; column < text.size(); ++column) {
                if (text[column] != u' ') {
                    painter.drawText(static_cast<int>(column * cellWidth), baseline,
                                     QString(text[column]));
                }
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArrayLiteral("png"));
    if (!writer.write(picture)) {
        throw EOutOfResources();
    }
    return bytes;
}

}  // namespace scrivolt
