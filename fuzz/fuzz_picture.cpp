// A picture file through the loader, its reduction to one bit and a conversion at a few grid
// sizes. The input is written to a temporary .bmp file, as the window would open it.
#include <QGuiApplication>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "engine/bitmap_to_text.h"
#include "engine/errors.h"
#include "engine/mask_picture.h"

namespace {

void convertAtFewSizes(const QImage& mask) {
    static constexpr std::int32_t kSizes[][2] = {{1, 1}, {7, 3}, {80, 25}, {0, 4}, {-3, 2}};
    for (const auto& size : kSizes) {
        scrivolt::ConversionSettings settings;
        settings.width = size[0];
        settings.height = size[1];
        scrivolt::PickGenerator generator;
        std::size_t cells = 0;
        scrivolt::BitmapToText(mask, settings, generator,
                               [&](const QByteArray& line) { cells += line.size(); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTemporaryFile file(QStringLiteral("fuzz-XXXXXX.bmp"));
    if (!file.open()) {
        return 0;
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    try {
        const QImage mask = scrivolt::reduceToOneBit(scrivolt::loadBitmapFile(file.fileName()));
        convertAtFewSizes(mask);
    } catch (const scrivolt::EPictureLoadError&) {
    } catch (const scrivolt::EOutOfResources&) {
    }
    return 0;
}
