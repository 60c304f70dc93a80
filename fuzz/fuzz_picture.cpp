// SPDX-License-Identifier: MIT
// A BMP file through the engine's bitmap reader alone (tests/support/bitmap_file.h), its
// reduction to one bit and a conversion at a few grid sizes. The input is written to a
// temporary .bmp file.
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "engine/errors.h"
#include "engine/mask_picture.h"
#include "fuzz/convert_at_few_sizes.h"
#include "tests/support/bitmap_file.h"

namespace {

// Whether a BMP info header claims more pixels than the fuzzer spends time on. The loader takes
// pictures up to 16384 x 16384, which a small RLE file can describe; those are tested elsewhere
// and would slow the search to a crawl.
bool claimsHugePicture(const std::uint8_t* data, std::size_t size) {
    if (size < 26) {
        return false;
    }
    auto readInt32 = [data](std::size_t at) {
        return static_cast<std::int32_t>(
            std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
            std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24);
    };
    const std::int64_t width = std::abs(std::int64_t{readInt32(18)});
    const std::int64_t height = std::abs(std::int64_t{readInt32(22)});
    return width * height > (std::int64_t{1} << 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (claimsHugePicture(data, size)) {
        return 0;
    }
    QTemporaryFile file(QStringLiteral("fuzz-XXXXXX.bmp"));
    if (!file.open()) {
        return 0;
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    try {
        const QImage mask =
            scrivolt::reduceToOneBit(scrivolt::testing::loadBitmapFile(file.fileName()));
        scrivolt::fuzzing::convertAtFewSizes(mask);
    } catch (const scrivolt::EPictureLoadError&) {
    } catch (const scrivolt::EOutOfResources&) {
    }
    return 0;
}
