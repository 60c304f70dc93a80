#include "engine/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace scrivolt {

namespace {

// The characters of the bytes 0x80..0x9F; every other byte is the character of its own value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr std::array<char16_t, 256> makeDecodeTable() {
    std::array<char16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        table[byte] = static_cast<char16_t>(byte);
    }
    for (unsigned k = 0; k < kHighControls.size(); ++k) {
        table[0x80 + k] = kHighControls[k];
    }
    return table;
}

constexpr std::array<char16_t, 256> kDecodeTable = makeDecodeTable();

struct Encoding {
    char16_t character;
    std::uint8_t byte;
};

// The characters of 0x80..0x9F that lie above U+00FF, sorted by character for a binary search.
constexpr std::array<Encoding, 27> makeEncodeTable() {
    std::array<Encoding, 27> table{};
    std::size_t count = 0;
    for (unsigned k = 0; k < kHighControls.size(); ++k) {
        if (kHighControls[k] > 0xFF) {
            table[count++] = Encoding{kHighControls[k], static_cast<std::uint8_t>(0x80 + k)};
        }
    }
    std::sort(table.begin(), table.end(),
              [](const Encoding& a, const Encoding& b) { return a.character < b.character; });
    return table;
}

constexpr std::array<Encoding, 27> kEncodeTable = makeEncodeTable();

char encodeCharacter(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<char>(character);
    }
    if (character <= 0xFF) {
        // A C1 control: only the five that Windows-1252 leaves undefined have a byte.
        return kDecodeTable[character] == character ? static_cast<char>(character) : '?';
    }
    const auto found =
        std::lower_bound(kEncodeTable.begin(), kEncodeTable.end(), character,
                         [](const Encoding& entry, char16_t c) { return entry.character < c; });
    return found != kEncodeTable.end() && found->character == character
               ? static_cast<char>(found->byte)
               : '?';
}

}  // namespace

QString decodeCodePage(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        out[k] = QChar(kDecodeTable[static_cast<unsigned char>(bytes[k])]);
    }
    return text;
}

QByteArray encodeCodePage(QStringView text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    qsizetype length = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t unit = text[k].unicode();
        // A character beyond U+FFFF (a surrogate pair) has no byte and gives one '?'.
        if (QChar::isHighSurrogate(unit) && k + 1 < text.size() &&
            QChar::isLowSurrogate(text[k + 1].unicode())) {
            ++k;
        }
        out[length++] = encodeCharacter(unit);
    }
    bytes.truncate(length);
    return bytes;
}

}  // namespace scrivolt
