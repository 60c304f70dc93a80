// SPDX-License-Identifier: MIT
// The program's one 8-bit code page, Windows-1252. Every crossing between bytes and QString
// goes through these two functions, never through an implicit conversion.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace scrivolt {

// Each byte becomes its Windows-1252 character. The five codes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 control characters of the same
// value, so all 256 byte values round-trip.
QString decodeCodePage(QByteArrayView bytes);

// Each character becomes its Windows-1252 byte; a character without a code becomes '?'.
QByteArray encodeCodePage(QStringView text);

// The index of the first character of text that has no Windows-1252 byte, or -1 when every
// one has. A character beyond U+FFFF counts at its first half; a lone half has no byte.
qsizetype findCharacterWithoutCode(QStringView text);

// What convertUtf8ToCodePage found.
struct Utf8Conversion {
    enum class Outcome { Converted, NotUtf8, CharacterWithoutCode };
    Outcome outcome = Outcome::Converted;
    char32_t character = 0;  // with CharacterWithoutCode: the first one
};

// UTF-8 text converted to Windows-1252 in place, in one pass: no character's byte is longer
// than its UTF-8 form, so the text is never held twice. An initial byte order mark is skipped.
// Text that is not UTF-8 (a stray or missing continuation byte, an overlong form, a surrogate,
// a code point beyond U+10FFFF) is NotUtf8 wherever it is, before any character without a
// code. On either failure text is left empty.
Utf8Conversion convertUtf8ToCodePage(QByteArray& text);

// Text with CR LF line breaks as a text box holds it: decoded as decodeCodePage, each CR LF
// and each lone CR or LF becoming '\n'. One pass, linear in the bytes.
QString decodeCodePageLines(QByteArrayView bytes);

// A text box's text as bytes: encoded as encodeCodePage, each line break ('\n', or a
// paragraph or line separator as a text document holds them) becoming CR LF. Linear in the text.
QByteArray encodeCodePageLines(QStringView text);

// The same into out, which must hold 2 * text.size() bytes; returns the number written.
qsizetype encodeCodePageLinesInto(QStringView text, char* out);

}  // namespace scrivolt
