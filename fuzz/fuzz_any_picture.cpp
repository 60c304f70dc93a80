// A file of any picture kind through the command line's --mask path: the loader that goes by
// content, the reduction to one bit and a conversion at a few grid sizes. The input is written
// to a temporary file without an extension, so only its content decides its kind.
#include <QBuffer>
#include <QImageReader>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>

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
    try {
        const QImage mask = scrivolt::reduceToOneBit(scrivolt::loadAnyPictureFile(file.fileName()));
        scrivolt::fuzzing::convertAtFewSizes(mask);
    } catch (const scrivolt::EPictureLoadError&) {
    } catch (const scrivolt::EOutOfResources&) {
    }
    return 0;
}
