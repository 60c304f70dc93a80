// SPDX-License-Identifier: MIT
// The formats the art is written in, one row each: what the command line's --format and an
// output file's extension name, what the window's save dialog offers, and the exporter that
// draws the art's lines in it. Adding a format is one row here and one exporter.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace scrivolt {

enum class ArtFormat { Text, Html, Svg, Png };

struct PngStyle {
    QString family = QStringLiteral("DejaVu Sans Mono");
    int pixelSize = 16;
};

// Draws the art's lines (code page bytes, one per grid row) as a whole file.
using ArtExporter = QByteArray (*)(const std::vector<QByteArray>& lines, const PngStyle& style);

struct ArtFormatRow {
    ArtFormat format;
    QString name;            // as --format names it: "html"
    QStringList extensions;  // lower case, without the dot, the usual one first
    QString dialogType;      // the save dialog's type: "Page HTML (*.html)"
    QString described;       // in the help's words: "page"
    bool drawsWithFonts;     // its exporter needs a QGuiApplication
    // None for text, which its writers write line by line as the conversion gives them
    // (the whole art never needs to be held).
    ArtExporter exportArt;
};

// Every format, text first.
const std::vector<ArtFormatRow>& artFormats();

const ArtFormatRow& artFormatRow(ArtFormat format);

// The format of a name given on the command line ("html"); none for another name.
std::optional<ArtFormat> artFormatNamed(QStringView name);

// The format a file name asks for by one of its row's extensions, in any case ("a.HTM" is
// html); none for any other name.
std::optional<ArtFormat> artFormatOfPath(const QString& path);

// The usual extension of a format, with its dot (".txt" for text).
QString artFormatExtension(ArtFormat format);

// The format whose save dialog type this is; none for another type.
std::optional<ArtFormat> artFormatOfDialogType(QStringView type);

}  // namespace scrivolt
