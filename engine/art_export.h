// SPDX-License-Identifier: MIT
// The art in other formats than text: an HTML page, an SVG picture, a PNG picture. Each takes
// the art's lines as the conversion gives them (8-bit code page bytes, one per grid row).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/art_formats.h"
#include "engine/errors.h"

namespace scrivolt {

// A self-contained UTF-8 page: the art in a <pre> in a fixed-pitch font, every character
// escaped, its lines exactly the art's lines.
QByteArray exportArtAsHtml(const std::vector<QByteArray>& lines);

// A UTF-8 SVG picture: one <text> per line, in a fixed-pitch font, xml:space="preserve", one
// line height apart. Characters that XML cannot hold (C0 controls but the tab) become U+FFFD.
// Every length is printed exactly, in pixels with at most two decimals, however many or long
// the lines.
QByteArray exportArtAsSvg(const std::vector<QByteArray>& lines);

// Pictures wider or taller than this many pixels are refused.
inline constexpr std::int64_t kMaxPngSide = 32767;
// Pictures larger than this many pixels are refused.
inline constexpr std::int64_t kMaxPngPixels = std::int64_t{1} << 28;

// The limit a PNG picture passed.
enum class PngLimit { Width, Height, Pixels };

// A PNG picture larger than the exporter draws. what() is UTF-8 French naming the picture's
// size in pixels and the limit it passed, e.g. "image PNG trop grande : 40000 x 19 pixels (au
// plus 32767 pixels de large)". It is an EOutOfResources, so that a caller handling every
// picture too large to draw alike still does.
class EPngTooLarge : public EOutOfResources {
public:
    EPngTooLarge(PngLimit limit, std::int64_t width, std::int64_t height);

    const char* what() const noexcept override { return mMessage.what(); }
    PngLimit limit() const { return mLimit; }
    std::int64_t width() const { return mWidth; }
    std::int64_t height() const { return mHeight; }

private:
    PngLimit mLimit;
    std::int64_t mWidth;
    std::int64_t mHeight;
    std::runtime_error mMessage;  // copied without throwing, as an exception must be
};

// A one-bit grey PNG picture of the art drawn black on white without antialiasing, one cell of
// the font's fixed pitch per character. Each distinct character's glyph is drawn once; the
// picture is drawn and compressed a band of rows at a time, so that beside the file it returns
// it holds a band, whatever the art's size. Needs a QGuiApplication (fonts). Throws
// EPngTooLarge for a picture over kMaxPngSide on a side or over kMaxPngPixels pixels,
// EOutOfResources when the picture cannot be made or encoded.
QByteArray exportArtAsPng(const std::vector<QByteArray>& lines, const PngStyle& style);

}  // namespace scrivolt
