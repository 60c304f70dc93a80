// SPDX-License-Identifier: MIT
// SVG pictures, read and checked here before Qt's renderer sees them, so that a picture is
// drawn or refused with a reason: never a crash, a hang, or a file read behind the user's back.
//
// The file's bytes are read here (gzip data, an .svgz, is inflated here too), each within a
// bound, then walked once as XML. The picture is refused when:
// - an <image> names anything but a data: URI. A data: URI must hold, in base64, a PNG, JPEG,
//   GIF or BMP picture recognised by its first bytes, of at most kMaxEmbeddedPictureBytes and
//   kMaxEmbeddedPicturePixels, all of them together at most kMaxEmbeddedBytes and
//   kMaxEmbeddedPixels. Never an SVG: a picture cannot hold itself.
// - any other reference (xlink:href or href, links of <a> aside) is not "#id" inside the file,
//   or a processing instruction asks for a style sheet (Qt would read it from the disk);
// - the references go round in a loop;
// - the drawing takes too much work: each element counts 1, and a reference counts the work of
//   what it names once more (a <use> draws it again), at most kMaxSvgWork in all; at most
//   kMaxSvgElements elements, nested kMaxSvgDepth deep;
// - the document declares an external entity, or its entities could expand it beyond
//   kMaxSvgExpandedCharacters characters (each '&' counted as the longest entity).
// The renderer is given the checked bytes, never the file, so that nothing is resolved
// relative to a folder.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>

class QFile;
class QSvgRenderer;

namespace scrivolt::internal {

inline constexpr std::int64_t kMaxSvgFileBytes = std::int64_t{16} << 20;
inline constexpr std::int64_t kMaxSvgDocumentBytes = std::int64_t{32} << 20;
inline constexpr std::int64_t kMaxSvgExpandedCharacters = std::int64_t{64} << 20;
inline constexpr std::int64_t kMaxSvgElements = 100'000;
inline constexpr std::int64_t kMaxSvgWork = 250'000;
inline constexpr int kMaxSvgDepth = 256;
inline constexpr std::int64_t kMaxEmbeddedPictureBytes = std::int64_t{4} << 20;
inline constexpr std::int64_t kMaxEmbeddedBytes = std::int64_t{16} << 20;
inline constexpr std::int64_t kMaxEmbeddedPicturePixels = std::int64_t{4096} * 4096;
inline constexpr std::int64_t kMaxEmbeddedPixels = std::int64_t{32} << 20;

// The pixels of a drawn picture per character cell, at most, on each axis.
inline constexpr int kSvgPixelsPerCell = 8;

// How many first bytes of a file startsAsSvg looks at.
inline constexpr qsizetype kSvgSniffBytes = 64;

// Whether a file starting with these bytes is an SVG picture: gzip data, or markup ('<')
// after an optional byte order mark and white space. No other picture kind starts so.
bool startsAsSvg(const QByteArray& head);

// An SVG picture read from a file and checked, ready to be drawn.
class SvgPicture {
public:
    // Reads the file from its start and checks it (see above). A picture that draws text is
    // refused unless a QGuiApplication exists: Qt's fonts need one, and abort without it.
    // Throws EPictureLoadError.
    static SvgPicture read(QFile& file);

    SvgPicture(SvgPicture&&) noexcept;
    SvgPicture& operator=(SvgPicture&&) noexcept;
    ~SvgPicture();

    // The size the picture declares (width and height, else its view box), never empty.
    QSize declaredSize() const { return mDeclaredSize; }
    // The work counted for its drawing (see above).
    std::int64_t work() const { return mWork; }

    // The picture drawn into size (stretched to it) as Qt's SVG reader draws it: premultiplied
    // ARGB32 over transparency, which reduceToOneBit lays over white. Throws EPictureLoadError
    // when the picture cannot be allocated.
    QImage render(QSize size) const;

private:
    SvgPicture(std::unique_ptr<QSvgRenderer> renderer, QSize declaredSize, std::int64_t work);

    std::unique_ptr<QSvgRenderer> mRenderer;
    QSize mDeclaredSize;
    std::int64_t mWork = 0;
};

// The size at which a picture declared at declared is drawn for a grid of gridWidth x
// gridHeight cells: the declared size scaled down, its aspect kept, never enlarged, so that
// each axis holds at most kSvgPixelsPerCell pixels per cell; 1 x 1 for a grid without cells.
QSize svgRenderSizeForGrid(QSize declared, std::int64_t gridWidth, std::int64_t gridHeight);

}  // namespace scrivolt::internal
