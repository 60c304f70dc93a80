// SPDX-License-Identifier: MIT
#include "engine/codepage.h"

#include <QtAlgorithms>
#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scrivolt {

namespace {

// The characters of the bytes 0x80..0x9F; every other byte is the character of its own value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// Fills all 256 entries with their own value, then overwrites 0x80..0x9F, so the order of the two
// loops matters: entry 0x80 is first 0x0080 and ends as 0x20AC.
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
    // 27 is the 32 entries of kHighControls less the five that hold their own value; a change to
    // that table must keep this size in step.
    std::array<Encoding, 27> table{};
    std::size_t count = 0;
    for (unsigned k = 0; k < kHighControls.size(); ++k) {
        if (kHighControls[k] > 0xFF) {
            table[count++] = Encoding{kHighControls[k], static_cast<std::uint8_t>(0x80 + k)};
        }
    }
    // Byte order is not character order (0x80 is U+20AC, 0x83 is U+0192), and the binary search in
    // encodeCharacter needs the latter.
    std::sort(table.begin(), table.end(),
              [](const Encoding& a, const Encoding& b) { return a.character < b.character; });
    return table;
}

constexpr std::array<Encoding, 27> kEncodeTable = makeEncodeTable();

// Returns '?' both for the question mark itself and for a character without a byte, so a caller
// that must tell them apart has to look at the character too.
char encodeCharacter(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<char>(character);
    }
    if (character <= 0xFF) {
        // A C1 control: only the five that Windows-1252 leaves undefined have a byte.
        return kDecodeTable[character] == character ? static_cast<char>(character) : '?';
    }
    // U+20AC finds its entry and gives 0x80. U+2023 stops at the next larger entry, U+2026, so the
    // equality test is needed; above U+2122 the search reaches the end, which must be tested
    // before the entry is read.
    const auto found =
        std::lower_bound(kEncodeTable.begin(), kEncodeTable.end(), character,
                         [](const Encoding& entry, char16_t c) { return entry.character < c; });
    return found != kEncodeTable.end() && found->character == character
               ? static_cast<char>(found->byte)
               : '?';
}

bool isLineBreak(char16_t unit) {
    return unit == u'\n' || unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator;
}

// encodeCodePageLines sizes its buffer from this count, so the vector and scalar loops must accept
// exactly the units isLineBreak accepts; a break missed here would let the encoder write past the
// end.
qsizetype countLineBreaks(QStringView text) {
    const char16_t* in = text.utf16();
    qsizetype breaks = 0;
    qsizetype k = 0;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi16(u'\n');
    // U+2028 and U+2029 differ in their last bit only.
    const __m128i separators = _mm_set1_epi16(static_cast<short>(QChar::LineSeparator));
    const __m128i lastBitCleared = _mm_set1_epi16(static_cast<short>(0xFFFE));
    for (; k + 8 <= text.size(); k += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        const __m128i found =
            _mm_or_si128(_mm_cmpeq_epi16(units, newline),
                         _mm_cmpeq_epi16(_mm_and_si128(units, lastBitCleared), separators));
        // Breaks are rare: the bit count (a call without POPCNT) only for blocks that hold one.
        if (const auto mask = static_cast<quint32>(_mm_movemask_epi8(found)); mask != 0) {
            // Each matching 16-bit unit sets two bits of the byte mask: breaks at units 0 and 3
            // give 0xC3, four bits, hence two breaks.
            breaks += qPopulationCount(mask) / 2;
        }
    }
#endif
    // Takes the last units, fewer than eight, after the vector loop, or the whole text without
    // SSE2.
    for (; k < text.size(); ++k) {
        breaks += isLineBreak(in[k]) ? 1 : 0;
    }
    return breaks;
}

// The code point of the UTF-8 sequence at bytes[at], its length in length; false when the
// bytes there are no well-formed sequence.
bool decodeUtf8Sequence(const unsigned char* bytes, qsizetype size, qsizetype at,
                        char32_t& character, qsizetype& length) {
    const unsigned char lead = bytes[at];
    // The lowest code point that needs this length. It rejects overlong forms: 0xC0 0xAF decodes
    // to 0x2F, which is below 0x80.
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        character = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        character = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        character = lead & 0x07;
        smallest = 0x10000;
    } else {
        return false;  // a continuation byte, or 0xF8 and above
    }
    // Tested before any continuation byte is read, so the loop below stays inside the buffer.
    if (length > size - at) {
        return false;
    }
    for (qsizetype k = 1; k < length; ++k) {
        const unsigned char next = bytes[at + k];
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        // Each continuation byte adds six bits: 0xE2 0x82 0xAC goes from 0x02 to 0x82 to 0x20AC.
        character = character << 6 | (next & 0x3F);
    }
    return character >= smallest && character <= 0x10FFFF &&
           !(character >= 0xD800 && character <= 0xDFFF);
}

}  // namespace

QString decodeCodePage(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
        out[k] = QChar(kDecodeTable[static_cast<unsigned char>(bytes[k])]);
    }
    return text;
}

QByteArray encodeCodePage(QStringView text) {
    // One byte per UTF-16 unit is the upper limit; each surrogate pair yields one byte for two
    // units, and the truncation below drops the surplus.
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

qsizetype findCharacterWithoutCode(QStringView text) {
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t unit = text[k].unicode();
        // A '?' from encodeCharacter means failure only when the unit was not itself a question
        // mark.
        if (QChar::isSurrogate(unit) || (unit != u'?' && encodeCharacter(unit) == '?')) {
            return k;
        }
    }
    return -1;
}

// Reading and writing share one buffer. This works because written never passes read: an ASCII
// byte moves both by one, and a longer sequence of two to four bytes writes only one.
Utf8Conversion convertUtf8ToCodePage(QByteArray& text) {
    Utf8Conversion result;
    const qsizetype size = text.size();
    auto* bytes = reinterpret_cast<unsigned char*>(text.data());
    qsizetype read = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype written = 0;
    while (read < size) {
        const unsigned char byte = bytes[read];
        if (byte < 0x80) {
            bytes[written++] = byte;
            ++read;
            continue;
        }
        char32_t character = 0;
        qsizetype length = 0;
        if (!decodeUtf8Sequence(bytes, size, read, character, length)) {
            text.clear();
            return {Utf8Conversion::Outcome::NotUtf8, 0};
        }
        read += length;
        // The range is tested before the narrowing cast, which would otherwise turn U+10041 into
        // U+0041 and encode it as 'A'.
        const char code =
            character <= 0xFFFF ? encodeCharacter(static_cast<char16_t>(character)) : '?';
        // A real question mark took the ASCII branch above, so '?' here always means no code. Only
        // the first such character is kept, and the loop goes on because malformed bytes further
        // along must still give NotUtf8.
        if (code == '?' && result.outcome == Utf8Conversion::Outcome::Converted) {
            result = {Utf8Conversion::Outcome::CharacterWithoutCode, character};
        }
        bytes[written++] = static_cast<unsigned char>(code);
    }
    if (result.outcome != Utf8Conversion::Outcome::Converted) {
        text.clear();
    } else {
        text.truncate(written);
    }
    return result;
}

QString decodeCodePageLines(QByteArrayView bytes) {
    // The result is never longer than the input: the four bytes of "a\r\nb" give three characters.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    qsizetype length = 0;
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const auto byte = static_cast<unsigned char>(bytes[k]);
        if (byte == '\r') {
            if (k + 1 < bytes.size() && bytes[k + 1] == '\n') {
                ++k;
            }
            out[length++] = u'\n';
        } else {
            out[length++] = QChar(kDecodeTable[byte]);
        }
    }
    text.truncate(length);
    return text;
}

// Each pass either packs a whole plain block or handles one special unit after the plain ones
// before it. A line break is the only unit that writes two bytes, hence the limit of twice the
// text's size.
qsizetype encodeCodePageLinesInto(QStringView text, char* out) {
    const char16_t* in = text.utf16();
    const qsizetype size = text.size();
    qsizetype length = 0;
    qsizetype k = 0;
    while (k < size) {
#if defined(__SSE2__)
        // Eight units at a time: a text box's file is mostly plain ASCII, and a block of it is
        // packed to its bytes at once; a block that holds a break or a character above U+007F
        // gives its plain units, then its first special one below.
        if (k + 8 <= size) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
            const __m128i notAscii = _mm_xor_si128(
                _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                _mm_setzero_si128()),
                _mm_set1_epi16(static_cast<short>(0xFFFF)));
            const __m128i special =
                _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'\n')), notAscii);
            const auto mask = static_cast<quint32>(_mm_movemask_epi8(special));
            if (mask == 0) {
                // Every unit is at most 0x7F here, so the saturating pack changes no value. Only
                // the low eight bytes are stored, which keeps the write within the room those
                // units account for.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + length),
                                 _mm_packus_epi16(units, units));
                length += 8;
                k += 8;
                continue;
            }
            // Two mask bits stand for one unit: in "abc\nefgh" the mask is 0xC0, its six trailing
            // zeros give three plain units, and k stops on the break. That unit lies within the
            // block, so the read below needs no new bounds check.
            for (const qsizetype plain = k + qCountTrailingZeroBits(mask) / 2; k < plain; ++k) {
                out[length++] = static_cast<char>(in[k]);
            }
        }
#endif
        const char16_t unit = in[k++];
        if (unit < 0x80 && unit != u'\n') {
            out[length++] = static_cast<char>(unit);
        } else if (isLineBreak(unit)) {
            out[length++] = '\r';
            out[length++] = '\n';
        } else {
            // A character beyond U+FFFF (a surrogate pair) has no byte and gives one '?'.
            if (QChar::isHighSurrogate(unit) && k < size && QChar::isLowSurrogate(in[k])) {
                ++k;
            }
            out[length++] = encodeCharacter(unit);
        }
    }
    return length;
}

QByteArray encodeCodePageLines(QStringView text) {
    // One byte per unit plus one more per break: "a\nb" needs 3 + 1 = 4. Surrogate pairs need
    // less, so the buffer is cut to the length actually written.
    QByteArray bytes(text.size() + countLineBreaks(text), Qt::Uninitialized);
    bytes.truncate(encodeCodePageLinesInto(text, bytes.data()));
    return bytes;
}

}  // namespace scrivolt
