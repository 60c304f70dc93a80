// SPDX-License-Identifier: MIT
// A file of any picture kind through the command line's --mask path (a one-bit bitmap or a photo
// converted as it is read, an SVG drawn as large as the grid needs, any other loaded by content
// and reduced to one bit) at a few grid sizes, checked against loading the whole picture first:
// the two must fail alike or give the same art. The input is written to a temporary file
// without an extension, so only its content decides its kind. An application object exists, as
// in the command line when a picture may draw text.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryFile>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/bitmap_to_text.h"
#include "engine/errors.h"
#include "engine/internal/svg_picture.h"
#include "engine/mask_picture.h"
#include "fuzz/convert_at_few_sizes.h"

namespace {

// Pictures up to this many pixels are converted at every grid size.
constexpr std::int64_t kFewPixels = std::int64_t{1} << 22;
// Pictures from here to the loader's bounds (16384 x 16384 pixels, 256 MiB decoded) would
// decode hundreds of megabytes for each input, slowing the search to a crawl: skipped. Beyond
// the bounds they are refused at once, and converted.
constexpr std::int64_t kSlowPixelsFrom = std::int64_t{1} << 24;
constexpr std::int64_t kRefusedPixelsFrom = std::int64_t{16384} * 16384 + 1;
// The most a whole decode may take.
constexpr std::int64_t kWholeDecodeBytes = std::int64_t{256} << 20;

// The pixels a raster picture announces, through Qt's reader (never for an SVG, which only the
// engine's own reader may read).
std::int64_t announcedRasterPixels(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize announced = reader.size();
    return announced.isValid() ? std::int64_t{announced.width()} * announced.height() : 0;
}

// Whether the data is a 16-bit colour PNG with a transparent colour (a tRNS chunk before its
// pixels), which Qt's reader lays out wrongly (6-byte pixels as 8-byte ones, the end of each
// row unset): the engine decodes it itself, and Qt's picture is no reference for it.
bool qtMisreadsPng(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n") || size < 26 || data[24] != 16 || data[25] != 2) {
        return false;
    }
    const qsizetype transparency = bytes.indexOf("tRNS");
    const qsizetype pixels = bytes.indexOf("IDAT");
    return transparency >= 0 && (pixels < 0 || transparency < pixels);
}

// The size an SVG declares, when it is read at all.
std::optional<QSize> declaredSvgSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    try {
        return scrivolt::internal::SvgPicture::read(file).declaredSize();
    } catch (const scrivolt::EPictureLoadError&) {
        return std::nullopt;
    }
}

using Art = std::vector<QByteArray>;

// The art of the conversion, or nothing when it fails with a load or a resource error.
template <typename Convert>
std::optional<Art> artOf(Convert convert) {
    Art art;
    try {
        convert([&art](const QByteArray& line) { art.push_back(line); });
    } catch (const scrivolt::EPictureLoadError&) {
        return std::nullopt;
    } catch (const scrivolt::EOutOfResources&) {
        return std::nullopt;
    }
    return art;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    // Lives as long as the process, as the command line's does.
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray head = QByteArray::fromRawData(
        reinterpret_cast<const char*>(data),
        static_cast<qsizetype>(std::min<std::size_t>(size, scrivolt::internal::kSvgSniffBytes)));
    const bool svg = scrivolt::internal::startsAsSvg(head);
    const bool photo = head.startsWith("\xFF\xD8") || head.startsWith("\x89PNG");
    // A GIF is read a row at a time too, when its first image fills its screen.
    const bool gif = head.startsWith("GIF8");
    QTemporaryFile file(QStringLiteral("fuzz-any-XXXXXX"));
    if (!file.open()) {
        return 0;
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    const QString path = file.fileName();

    // An SVG is drawn whole at its declared size by the loader, and only as large as the grid
    // needs by the conversion: both are compared where the two sizes agree, or when it is
    // refused.
    std::optional<QSize> declared;
    std::int64_t pixels = 0;
    if (svg) {
        declared = declaredSvgSize(path);
        pixels = declared ? std::int64_t{declared->width()} * declared->height() : 0;
    } else {
        pixels = announcedRasterPixels(data, size);
        if (pixels >= kSlowPixelsFrom && pixels < kRefusedPixelsFrom) {
            return 0;
        }
    }
    const bool fewPixels = pixels <= kFewPixels;
    scrivolt::fuzzing::forFewSizes([&](const scrivolt::ConversionSettings& settings) {
        if (!fewPixels && settings.width != 7) {
            return;  // one small grid for large pictures
        }
        const std::optional<Art> streamed = artOf([&](const scrivolt::LineSink& sink) {
            scrivolt::PickGenerator generator;
            scrivolt::PictureFileToArt(path, scrivolt::kDefaultWhiteFrom, settings, generator,
                                       sink);
        });
        const bool drawnAtDeclaredSize =
            !svg || !declared ||
            (fewPixels && scrivolt::internal::svgRenderSizeForGrid(*declared, settings.width,
                                                                   settings.height) == *declared);
        if (!drawnAtDeclaredSize) {
            return;
        }
        const std::optional<Art> loaded = artOf([&](const scrivolt::LineSink& sink) {
            scrivolt::PickGenerator generator;
            scrivolt::BitmapToText(scrivolt::reduceToOneBit(scrivolt::loadAnyPictureFile(path)),
                                   settings, generator, sink);
        });
        if (streamed && loaded && *streamed != *loaded && !qtMisreadsPng(data, size)) {
            std::abort();
        }
        // A photo is read a row at a time by its decoder, which refuses what Qt's reader lets
        // pass (every decoder warning about the pixels), and takes photos larger than a whole
        // decode may be. A GIF's streamed rows refuse what Qt's path refuses, no more, and
        // take GIFs larger than a whole decode.
        const bool stricter = photo && !streamed && loaded;
        const bool larger = (photo || gif) && streamed && !loaded && pixels * 4 > kWholeDecodeBytes;
        if (streamed.has_value() != loaded.has_value() && !stricter && !larger) {
            std::abort();
        }
    });
    return 0;
}
