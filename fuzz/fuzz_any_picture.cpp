// SPDX-License-Identifier: MIT
// A file of any picture kind through the command line's --mask path (a one-bit bitmap
// converted as it is read, any other loaded by content and reduced to one bit) at a few grid
// sizes, checked against loading the whole picture first: the two must fail alike or give the
// same art. The input is written to a temporary file without an extension, so only its content
// decides its kind.
#include <QBuffer>
#include <QImageReader>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/bitmap_to_text.h"
#include "engine/errors.h"
#include "engine/mask_picture.h"
#include "fuzz/convert_at_few_sizes.h"

namespace {

// Whether the picture announces more pixels than the fuzzer spends time on. The loader takes
// pictures of up to 256 MiB once decoded, which a small file can describe; those limits are
// tested elsewhere and would slow the search to a crawl.
bool announcesHugePicture(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize announced = reader.size();
    return announced.isValid() &&
           std::int64_t{announced.width()} * announced.height() > (std::int64_t{1} << 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (announcesHugePicture(data, size)) {
        return 0;
    }
    QTemporaryFile file(QStringLiteral("fuzz-any-XXXXXX"));
    if (!file.open()) {
        return 0;
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    const QString path = file.fileName();
    std::vector<QByteArray> streamed;
    std::vector<QByteArray> loaded;
    bool streamedFailed = false;
    bool loadedFailed = false;
    scrivolt::fuzzing::forFewSizes([&](const scrivolt::ConversionSettings& settings) {
        const auto collect = [](std::vector<QByteArray>& art) {
            return [&art](const QByteArray& line) { art.push_back(line); };
        };
        try {
            scrivolt::PickGenerator generator;
            scrivolt::PictureFileToArt(path, scrivolt::kDefaultWhiteFrom, settings, generator,
                                       collect(streamed));
        } catch (const scrivolt::EPictureLoadError&) {
            streamedFailed = true;
        } catch (const scrivolt::EOutOfResources&) {
            streamedFailed = true;
        }
        try {
            scrivolt::PickGenerator generator;
            scrivolt::BitmapToText(scrivolt::reduceToOneBit(scrivolt::loadAnyPictureFile(path)),
                                   settings, generator, collect(loaded));
        } catch (const scrivolt::EPictureLoadError&) {
            loadedFailed = true;
        } catch (const scrivolt::EOutOfResources&) {
            loadedFailed = true;
        }
    });
    if (streamedFailed != loadedFailed || (!streamedFailed && streamed != loaded)) {
        std::abort();
    }
    return 0;
}
