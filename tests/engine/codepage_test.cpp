// SPDX-License-Identifier: MIT
#include "engine/codepage.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <random>
#include <vector>

namespace scrivolt {
namespace {

// All 256 byte values go through in one text: each byte must give exactly one UTF-16 unit, and
// encoding must bring the same bytes back, so no two bytes may share a character.
TEST(CodePage, EveryByteRoundTrips) {
    QByteArray bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int code = 0; code < 256; ++code) {
        bytes.append(static_cast<char>(code));
    }
    const QString text = decodeCodePage(bytes);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(encodeCodePage(text), bytes);
}

struct DecodedByte {
    unsigned char byte;
    char16_t character;
};

class CodePageByte : public testing::TestWithParam<DecodedByte> {};

// The two directions are compared with the table separately. Two wrong mappings that undo each
// other would pass the round trip above but fail here.
TEST_P(CodePageByte, DecodesToItsCharacterAndBack) {
    const QByteArray byte(1, static_cast<char>(GetParam().byte));
    EXPECT_EQ(decodeCodePage(byte), QString(QChar(GetParam().character)));
    EXPECT_EQ(encodeCodePage(QString(QChar(GetParam().character))), byte);
}

// 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in the code page and keep the C1 control of
// the same number. Their neighbours 0x80, 0x8A, 0x92 and 0x9F go to characters above U+00FF, and
// 0x00, 0x7F, 0xA0 and 0xFF are the ends of the ranges where byte and code point are equal.
INSTANTIATE_TEST_SUITE_P(Bytes, CodePageByte,
                         testing::Values(DecodedByte{0x00, 0x0000}, DecodedByte{0x41, 0x0041},
                                         DecodedByte{0x7F, 0x007F}, DecodedByte{0x80, 0x20AC},
                                         DecodedByte{0x81, 0x0081}, DecodedByte{0x8A, 0x0160},
                                         DecodedByte{0x8D, 0x008D}, DecodedByte{0x8F, 0x008F},
                                         DecodedByte{0x90, 0x0090}, DecodedByte{0x92, 0x2019},
                                         DecodedByte{0x9D, 0x009D}, DecodedByte{0x9F, 0x0178},
                                         DecodedByte{0xA0, 0x00A0}, DecodedByte{0xE9, 0x00E9},
                                         DecodedByte{0xFF, 0x00FF}));

TEST(CodePage, CharacterWithoutCodeBecomesQuestionMark) {
    // U+0080 and U+009F are C1 controls whose bytes Windows-1252 gives to other characters.
    const QString text = QStringLiteral("a\u0080\u009F\u0100\u4E2D\U0001F600b\u20AC");
    // Five characters stand between a and b and give five marks. U+1F600 is two UTF-16 units but
    // counts once, and the euro sign takes the byte 0x80 that U+0080 was refused.
    EXPECT_EQ(encodeCodePage(text), QByteArray("a?????b\x80"));
}

TEST(CodePage, LoneSurrogatesBecomeQuestionMarks) {
    // A high half followed by x and a low half with no high half before it form no pair, so each
    // is a character of its own: three units give three bytes.
    const QChar units[] = {QChar(0xD800), QChar(u'x'), QChar(0xDC00)};
    EXPECT_EQ(encodeCodePage(QStringView(units, 3)), QByteArray("?x?"));
}

TEST(CodePage, EmptyTextStaysEmpty) {
    // Default-made views have a null data pointer as well as size zero, so this covers both at
    // once.
    EXPECT_TRUE(decodeCodePage(QByteArrayView()).isEmpty());
    EXPECT_TRUE(encodeCodePage(QStringView()).isEmpty());
}

// A text box's text and its bytes: every line break as CR LF in bytes, '\n' in text.
struct LinesCase {
    // Becomes the suffix of the test's name, so it holds letters, digits and underscores and
    // differs from row to row.
    const char* name;
    QByteArray bytes;
    QString text;
    QByteArray encodedBack;  // the bytes of the text, every break written CR LF
};

class CodePageLines : public testing::TestWithParam<LinesCase> {};

// Decoding loses which break was used, hence the separate encodedBack: "un\rdeux" and "un\ndeux"
// both give "un\ndeux", which encodes as "un\r\ndeux".
TEST_P(CodePageLines, BreaksBecomeNewlinesAndBack) {
    EXPECT_EQ(decodeCodePageLines(GetParam().bytes), GetParam().text);
    EXPECT_EQ(encodeCodePageLines(GetParam().text), GetParam().encodedBack);
}

// A CR directly followed by LF is one break, and a CR or LF left over is one break each. So CR CR
// LF reads as a lone CR and a pair, two breaks, and LF CR is two breaks as well.
INSTANTIATE_TEST_SUITE_P(
    Breaks, CodePageLines,
    testing::Values(LinesCase{"empty", "", u""_qs, ""},
                    LinesCase{"crlf", "un\r\ndeux\r\n", u"un\ndeux\n"_qs, "un\r\ndeux\r\n"},
                    LinesCase{"lone_cr", "un\rdeux", u"un\ndeux"_qs, "un\r\ndeux"},
                    LinesCase{"lone_lf", "un\ndeux", u"un\ndeux"_qs, "un\r\ndeux"},
                    LinesCase{"cr_cr_lf", "a\r\r\nb", u"a\n\nb"_qs, "a\r\n\r\nb"},
                    LinesCase{"lf_cr", "a\n\rb", u"a\n\nb"_qs, "a\r\n\r\nb"},
                    LinesCase{"final_cr", "a\r", u"a\n"_qs, "a\r\n"},
                    LinesCase{"code_page", "\xE9\x80\r\n\x81", u"\u00E9\u20AC\n\u0081"_qs,
                              "\xE9\x80\r\n\x81"}),
    [](const auto& row) { return std::string(row.param.name); });

// A document holds its line breaks as separators; characters without a byte stay one '?'.
TEST(CodePageLines, SeparatorsAndUnencodableCharactersAreEncodedAsTheBoxShowsThem) {
    // Neither separator has a byte in the code page, yet each gives CR LF and not '?'.
    EXPECT_EQ(encodeCodePageLines(u"a\u2029b\u2028c"_qs), QByteArray("a\r\nb\r\nc"));
    // U+0153 shows that a character above U+00FF can have a byte, 0x9C, while U+0080 below it has
    // none.
    EXPECT_EQ(encodeCodePageLines(u"\u03A9\U0001F600\u0153\u0080"_qs), QByteArray("??\x9C?"));
}

// The strict reading names the first character that would become '?'.
TEST(CodePageStrict, FindsTheFirstCharacterWithoutCode) {
    // -1 means that nothing would be lost, so empty text gives it too.
    EXPECT_EQ(findCharacterWithoutCode(u""_qs), -1);
    // The text holds a real question mark, which has a code. Searching the encoded bytes for '?'
    // would report it by mistake.
    EXPECT_EQ(findCharacterWithoutCode(u"Été ? €\u0153\u00FF\u0081\t"_qs), -1);
    EXPECT_EQ(findCharacterWithoutCode(u"ab\u03A9"_qs), 2);
    // The index counts UTF-16 units and points at the high half of a pair. convertThroughQt relies
    // on this when it reads the unit after it.
    EXPECT_EQ(findCharacterWithoutCode(u"a\U0001F600"_qs), 1);
    EXPECT_EQ(findCharacterWithoutCode(u"a\u0080"_qs), 1);  // a C1 control that 0x80 is not
    const char16_t loneHalf[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(findCharacterWithoutCode(QStringView(loneHalf, 3)), 1);
}

// What Qt's own decoder and the strict encoding make of UTF-8 bytes: the conversion must give
// the same text, and refuse the same texts for the same reason.
Utf8Conversion convertThroughQt(const QByteArray& bytes, QByteArray& text) {
    // Stateless makes a sequence cut off at the end an error at once, where a stateful decoder
    // would keep its bytes for a next call. With no flag asking to keep it, a leading byte order
    // mark is dropped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder's call returns a lazy object and the decoding runs while the QString is built,
    // so hasError() has its answer only after this line.
    const QString decoded = decoder(bytes);
    // Cleared before either refusal can return, so a refused text is expected to come back empty
    // from convertUtf8ToCodePage too.
    text.clear();
    // Tested before the search for a character without code, so invalid bytes anywhere decide the
    // outcome, even after a character that could not be encoded.
    if (decoder.hasError()) {
        return {Utf8Conversion::Outcome::NotUtf8, 0};
    }
    const qsizetype at = findCharacterWithoutCode(decoded);
    if (at >= 0) {
        // The decoded text had no error, so a high half found here has its low half right after it
        // and at + 1 stays inside the text. F0 9F 98 80 decodes to D83D DE00 and is reported as
        // 0x1F600.
        return {Utf8Conversion::Outcome::CharacterWithoutCode,
                decoded[at].isHighSurrogate() ? QChar::surrogateToUcs4(decoded[at], decoded[at + 1])
                                              : decoded[at].unicode()};
    }
    text = encodeCodePage(decoded);
    return {};
}

void expectConvertsAsQt(const QByteArray& bytes) {
    QByteArray expected;
    const Utf8Conversion qt = convertThroughQt(bytes, expected);
    // The conversion works in place on this copy. The input itself is kept for the failure
    // messages, in hex because it may not be valid text.
    QByteArray text = bytes;
    const Utf8Conversion ours = convertUtf8ToCodePage(text);
    EXPECT_EQ(ours.outcome, qt.outcome) << bytes.toHex(' ').toStdString();
    EXPECT_EQ(ours.character, qt.character) << bytes.toHex(' ').toStdString();
    EXPECT_EQ(text, expected) << bytes.toHex(' ').toStdString();
}

TEST(CodePageUtf8, ConvertsAndRefusesAsQtsDecoder) {
    // QByteArray built from a plain literal stops at the first NUL, which is why the row with a
    // NUL inside gives its length, 3.
    for (const QByteArray& bytes : {
             QByteArray(""),
             QByteArray("abc"),
             QByteArray("\xEF\xBB\xBF"),
             QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9"),            // a byte order mark, skipped
             QByteArray("a\xEF\xBB\xBF"),                            // not first: U+FEFF
             QByteArray("\xE2\x82\xAC \xC5\x93 \xC3\xBF \xC2\x81"),  // euro, oe, y, a C1 kept
             QByteArray("\xC2\x80"),                                 // a C1 that 0x80 is not
             QByteArray("\xCE\xA9 \xF0\x9F\x98\x80"),                // omega first, then a smiley
             QByteArray("\xCE\xA9 \xFF"),                            // invalid later beats omega
             QByteArray("\xC3"),
             QByteArray("\xE2\x82"),
             QByteArray("\x80"),  // cut, stray
             QByteArray("\xC0\xAF"),
             QByteArray("\xE0\x80\xAF"),  // overlong
             QByteArray("\xED\xA0\x80"),
             QByteArray("\xF4\x90\x80\x80"),  // surrogate, too high
             QByteArray("\xF8\x88\x80\x80\x80"),
             QByteArray("\xEF\xBF\xBF"),
             QByteArray("a\0b", 3),
         }) {
        expectConvertsAsQt(bytes);
    }
}

// Random texts of well-formed, cut and stray sequences.
TEST(CodePageUtf8, RandomTextsConvertAsQtsDecoder) {
    // Pieces also join into new characters: C3 followed by 80 makes U+00C0, and E2 82 followed by
    // 80 makes U+2080, which has no code.
    const std::vector<QByteArray> pieces = {"a",
                                            " ",
                                            "\r\n",
                                            "?",
                                            "\xC3\xA9",
                                            "\xC2\xA0",
                                            "\xE2\x82\xAC",
                                            "\xC5\x93",
                                            "\xCE\xA9",
                                            "\xF0\x9F\x98\x80",
                                            "\xEF\xBB\xBF",
                                            "\xC3",
                                            "\x80",
                                            "\xBF",
                                            "\xE2\x82",
                                            "\xFE",
                                            "\xC1\xBF",
                                            "\xED\xBF\xBF",
                                            "\xF4\x8F\xBF\xBF",
                                            "\xE2\x80\x94",
                                            "\xC2\x9D"};
    // The seed is fixed and the C++ standard defines this generator's output. Taking remainders
    // instead of using a distribution keeps the same 5000 texts with any standard library.
    std::mt19937 random(1252);
    for (int n = 0; n < 5000; ++n) {
        QByteArray bytes;
        // From 0 to 11 pieces, so the empty text comes up as well.
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            bytes += pieces[random() % pieces.size()];
        }
        expectConvertsAsQt(bytes);
    }
}

}  // namespace
}  // namespace scrivolt
