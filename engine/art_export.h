// SPDX-License-Identifier: MIT
// The art in other formats than text: an HTML page, an SVG picture, a PNG picture. Each takes
// the art's lines as the conversion gives them (8-bit code page bytes, one per grid row).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace scrivolt {

enum class ArtFormat { Text, Html, Svg, Png };

// The format of a name given on the command line: "text", "html", "svg" or "png".
std::optional<ArtFormat> artFormatNamed(QStringView name);

// The format a file name asks for by its extension (.html or .htm, .svg, .png, in any case);
// none for any other name.
std::optional<ArtFormat> artFormatOfPath(const QString& path);

// The usual extension of a format, with its dot (".txt" for text).
QString artFormatExtension(ArtFormat format);

// A self-contained UTF-8 page: the art in a <pre> in a fixed-pitch font, every character
// escaped, its lines exactly the art's lines.
QByteArray exportArtAsHtml(const std::vector<QByteArray>& lines);

// A UTF-8 SVG picture: one <text> per line, in a fixed-pitch font, xml:space="preserve", one
// line height apart. Characters that XML cannot hold (C0 controls but the tab) become U+FFFD.
QByteArray exportArtAsSvg(const std::vector<QByteArray>& lines);

struct PngStyle {
    QString family = QStringLiteral("DejaVu Sans Mono");
    int pixelSize = 16;
};

// Pictures larger than this many pixels are refused.
inline constexpr std::int64_t kMaxPngPixels = std::int64_t{1} << 28;

// A PNG picture of the art drawn black on white, one cell of the font's fixed pitch per
// character. Needs a QGuiApplication (fonts). Throws EOutOfResources for a picture over
// kMaxPngPixels pixels or over 32767 on a side.
QByteArray exportArtAsPng(const std::vector<QByteArray>& lines, const PngStyle& style);

}  // namespace scrivolt
