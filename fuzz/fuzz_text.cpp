// SPDX-License-Identifier: MIT
// A text file's bytes through the line-break normalising, the code page codec, the command
// line's UTF-8 reading and a text conversion. Checks what must hold for any input on the way.
#include <QGuiApplication>
#include <QStringDecoder>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/codepage.h"
#include "engine/errors.h"
#include "engine/internal/line_breaks.h"
#include "engine/text_raster.h"
#include "tests/support/crlf_lines.h"

namespace {

// Aborts instead of throwing, so a failed check ends the process even in a build without
// assertions and no catch handler can swallow it.
void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Set before the application is constructed, which is when Qt picks its platform plugin;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, so the one application serves every input: drawing text in a font needs it.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    require(scrivolt::encodeCodePage(scrivolt::decodeCodePage(bytes)) == bytes);

    // The UTF-8 reading refuses what Qt's decoder refuses and otherwise gives its text.
    QByteArray converted = bytes.toByteArray();
    // Converts in place, hence the deep copy above: bytes must stay as it was for Qt's decoder to
    // read.
    const scrivolt::Utf8Conversion conversion = scrivolt::convertUtf8ToCodePage(converted);
    // Stateless makes a sequence cut off by the end of the input an error, not a rest kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this conversion to QString, so hasError() means something only after it.
    const QString decoded = decoder(bytes);
    require((conversion.outcome == scrivolt::Utf8Conversion::Outcome::NotUtf8) ==
            decoder.hasError());
    require(conversion.outcome != scrivolt::Utf8Conversion::Outcome::CharacterWithoutCode ||
            scrivolt::findCharacterWithoutCode(decoded) >= 0);
    if (conversion.outcome == scrivolt::Utf8Conversion::Outcome::Converted) {
        require(converted == scrivolt::encodeCodePage(decoded));
    }

    const QByteArray text = scrivolt::normaliseLoadedText(bytes);
    require(!text.contains('\0'));
    // Normalising twice must change nothing more: a CR LF already in place stays one break.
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
        // No grid fitter is passed, so 40 x 10 holds whatever the text, even an empty one. The
        // count is checked only when nothing was thrown.
        require(lineCount == settings.height);
    } catch (const scrivolt::EOutOfResources&) {
    }
    return 0;
}
