// SPDX-License-Identifier: MIT
// Small BMP files written byte by byte, good or deliberately broken, for the loader's tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scrivolt::testing {

// Describes a BMP file field by field and turns the description into bytes. The two picture
// helpers fill a layout from rows given top first, makeBmp lays out headers, colour table, gap and
// pixels in that order, and writeFile stores the result. The derived values (colour count, pixel
// offset) are computed only when the layout leaves them unset, so a test can override one and keep
// the rest consistent. Width, height and bit count are not compared with the pixel data.
struct BmpLayout {
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: rows stored top row first
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t infoSize = 40;
    QList<QRgb> colours;                       // the stored colour table
    std::optional<std::uint32_t> coloursUsed;  // the header's count; colours.size() if unset
    std::optional<std::uint32_t> pixelOffset;  // right after the table if unset
    QByteArray pixels;                         // the pixel data as stored
};

inline void appendU16(QByteArray& bytes, std::uint32_t value) {
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, and each half low byte first, so 54 is stored as 36 00 00 00.
inline void appendU32(QByteArray& bytes, std::uint32_t value) {
    appendU16(bytes, value & 0xFFFF);
    appendU16(bytes, value >> 16);
}

inline QByteArray makeBmp(const BmpLayout& layout) {
    const std::uint32_t tableSize = static_cast<std::uint32_t>(layout.colours.size()) * 4;
    const std::uint32_t offset = layout.pixelOffset.value_or(14 + layout.infoSize + tableSize);
    QByteArray bytes;
    bytes.append("BM", 2);
    // The stated file size is derived from the offset, not from the bytes written: offset 54 with
    // 16 pixel bytes gives 70.
    appendU32(bytes, offset + static_cast<std::uint32_t>(layout.pixels.size()));
    appendU32(bytes, 0);
    appendU32(bytes, offset);
    appendU32(bytes, layout.infoSize);
    appendU32(bytes, static_cast<std::uint32_t>(layout.width));
    // The cast keeps the two's complement bits, so a height of -2 is stored as FE FF FF FF and
    // reads back as negative.
    appendU32(bytes, static_cast<std::uint32_t>(layout.height));
    appendU16(bytes, 1);
    appendU16(bytes, layout.bitCount);
    appendU32(bytes, layout.compression);
    appendU32(bytes, static_cast<std::uint32_t>(layout.pixels.size()));
    appendU32(bytes, 2835);
    appendU32(bytes, 2835);
    appendU32(bytes,
              layout.coloursUsed.value_or(static_cast<std::uint32_t>(layout.colours.size())));
    appendU32(bytes, 0);
    bytes.append(QByteArray(static_cast<qsizetype>(layout.infoSize) - 40, '\0'));
    // Each entry takes four bytes, blue, green, red and a zero, which is why tableSize counts four
    // per colour; the alpha of the QRgb is not stored.
    for (const QRgb colour : layout.colours) {
        bytes.append(static_cast<char>(qBlue(colour)));
        bytes.append(static_cast<char>(qGreen(colour)));
        bytes.append(static_cast<char>(qRed(colour)));
        bytes.append('\0');
    }
    while (static_cast<std::uint32_t>(bytes.size()) < offset) {
        bytes.append('\0');
    }
    bytes.append(layout.pixels);
    return bytes;
}

// A one-bit picture from rows of '0' and '1' (colour indexes), top row first.
inline BmpLayout oneBitLayout(const std::vector<std::string>& rows, QList<QRgb> colours) {
    BmpLayout layout;
    // at() throws on an empty list, before rows[0] is used below. The first row sets the width, so
    // the others should have the same length.
    layout.width = static_cast<std::int32_t>(rows.at(0).size());
    layout.height = static_cast<std::int32_t>(rows.size());
    layout.bitCount = 1;
    layout.colours = std::move(colours);
    const std::size_t rowBytes = (rows[0].size() + 31) / 32 * 4;
    // The height is positive, which means bottom row first, so the rows are walked backwards.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QByteArray stored(static_cast<qsizetype>(rowBytes), '\0');
        for (std::size_t x = 0; x < row->size(); ++x) {
            // Any character other than '1' leaves its bit at zero, as '0' does.
            if ((*row)[x] == '1') {
                stored[static_cast<qsizetype>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
            }
        }
        layout.pixels.append(stored);
    }
    return layout;
}

// A 24-bit picture from its colours, row by row, top row first.
inline BmpLayout trueColourLayout(const std::vector<std::vector<QRgb>>& rows) {
    BmpLayout layout;
    layout.width = static_cast<std::int32_t>(rows.at(0).size());
    layout.height = static_cast<std::int32_t>(rows.size());
    layout.bitCount = 24;
    // Two pixels are 48 bits: (48 + 31) / 32 * 4 = 8 bytes, of which 6 hold colours.
    const std::size_t rowBytes = (rows[0].size() * 24 + 31) / 32 * 4;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QByteArray stored;
        for (const QRgb colour : *row) {
            stored.append(static_cast<char>(qBlue(colour)));
            stored.append(static_cast<char>(qGreen(colour)));
            stored.append(static_cast<char>(qRed(colour)));
        }
        stored.append(QByteArray(static_cast<qsizetype>(rowBytes) - stored.size(), '\0'));
        layout.pixels.append(stored);
    }
    return layout;
}

// Replaces the content of an existing file. A failed open or a short write gives false.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace scrivolt::testing
