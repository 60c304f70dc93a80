// SPDX-License-Identifier: MIT
#include "engine/art_formats.h"

#include <QFileInfo>

#include "engine/art_export.h"

namespace scrivolt {

// Holds one table with a row per art format and answers lookups by format, command-line name, file
// path or dialog type with a linear scan of it. The table is built on the first call and never
// changes, so references to its rows stay valid until the program's static objects are destroyed.
// Text has a null exporter, which callers must test before calling.
const std::vector<ArtFormatRow>& artFormats() {
    static const std::vector<ArtFormatRow> rows = {
        {ArtFormat::Text,
         QStringLiteral("text"),
         {QStringLiteral("txt")},
         QStringLiteral("Fichier texte (*.txt)"),
         QStringLiteral("texte"),
         false,
         nullptr},
        {ArtFormat::Html,
         QStringLiteral("html"),
         {QStringLiteral("html"), QStringLiteral("htm")},
         QStringLiteral("Page HTML (*.html)"),
         QStringLiteral("page"),
         false,
         [](const std::vector<QByteArray>& lines, const PngStyle&) {
             // Captures nothing, so it converts to the plain ArtExporter pointer; the style is
             // dropped because only the PNG exporter takes one.
             return exportArtAsHtml(lines);
         }},
        {ArtFormat::Svg,
         QStringLiteral("svg"),
         {QStringLiteral("svg")},
         QStringLiteral("Image SVG (*.svg)"),
         QStringLiteral("image"),
         false,
         [](const std::vector<QByteArray>& lines, const PngStyle&) {
             return exportArtAsSvg(lines);
         }},
        {ArtFormat::Png,
         QStringLiteral("png"),
         {QStringLiteral("png")},
         QStringLiteral("Image PNG (*.png)"),
         QStringLiteral("image"),
         true,
         &exportArtAsPng},
    };
    return rows;
}

const ArtFormatRow& artFormatRow(ArtFormat format) {
    for (const ArtFormatRow& row : artFormats()) {
        if (row.format == format) {
            return row;
        }
    }
    // A value without a row falls back to the first one, so text must stay first.
    return artFormats().front();
}

std::optional<ArtFormat> artFormatNamed(QStringView name) {
    for (const ArtFormatRow& row : artFormats()) {
        // The match is exact and case-sensitive: "HTML" finds nothing.
        if (row.name == name) {
            return row.format;
        }
    }
    return std::nullopt;
}

std::optional<ArtFormat> artFormatOfPath(const QString& path) {
    // Only what follows the last dot counts: "a.b.HTM" gives "htm", which the html row lists.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const ArtFormatRow& row : artFormats()) {
        if (row.extensions.contains(suffix)) {
            return row.format;
        }
    }
    return std::nullopt;
}

QString artFormatExtension(ArtFormat format) {
    // Needs at least one extension in every row, as front() of an empty list is undefined.
    return u'.' + artFormatRow(format).extensions.front();
}

std::optional<ArtFormat> artFormatOfDialogType(QStringView type) {
    for (const ArtFormatRow& row : artFormats()) {
        if (row.dialogType == type) {
            return row.format;
        }
    }
    return std::nullopt;
}

}  // namespace scrivolt
