// SPDX-License-Identifier: MIT
// A text file's bytes through the line-break normalising, the code page codec and a text
// conversion. Checks what must hold for any input on the way.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/codepage.h"
#include "engine/errors.h"
#include "engine/line_breaks.h"
#include "engine/text_raster.h"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    require(scrivolt::encodeCodePage(scrivolt::decodeCodePage(bytes)) == bytes);

    const QByteArray text = scrivolt::normaliseLoadedText(bytes);
    require(!text.contains('\0'));
    require(scrivolt::normaliseLoadedText(text) == text);
    const std::vector<QByteArray> lines = scrivolt::splitCrLfLines(text);

    scrivolt::ConversionSettings settings;
    settings.width = 40;
    settings.height = 10;
    settings.pickMode = scrivolt::PickMode::InOrder;
    scrivolt::PickGenerator generator;
    int lineCount = 0;
    try {
        scrivolt::TextToArt(lines, scrivolt::TextFont{}, scrivolt::TextAlignment::Center, settings,
                            generator, [&](const QByteArray& line) {
                                require(line.size() == settings.width);
                                ++lineCount;
                            });
        require(lineCount == settings.height);
    } catch (const scrivolt::EOutOfResources&) {
    }
    return 0;
}
