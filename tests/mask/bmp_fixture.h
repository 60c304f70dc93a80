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

// Builds BMP files in memory from a description whose fields may contradict each other. oneBitSpec
// and trueColourSpec turn readable rows into padded pixel bytes stored bottom row first; a test
// can then alter fields of the result before makeBmp serialises it and writeFile puts it on disk.
// makeBmp checks nothing: a false colour count, offset or header size goes into the file as given,
// which is how broken files are made.
struct BmpSpec {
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

// Low byte first, whatever the host's byte order. Bits above the sixteenth are dropped: 0x12345 is
// stored as 45 23.
inline void appendU16(QByteArray& bytes, std::uint32_t value) {
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
}

inline void appendU32(QByteArray& bytes, std::uint32_t value) {
    appendU16(bytes, value & 0xFFFF);
    appendU16(bytes, value >> 16);
}

inline QByteArray makeBmp(const BmpSpec& spec) {
    const std::uint32_t tableSize = static_cast<std::uint32_t>(spec.colours.size()) * 4;
    // The file header takes 14 bytes (2 + 4 + 4 + 4), so a 40-byte info header and two colours put
    // the pixels at 14 + 40 + 8 = 62.
    const std::uint32_t offset = spec.pixelOffset.value_or(14 + spec.infoSize + tableSize);
    QByteArray bytes;
    bytes.append("BM", 2);
    appendU32(bytes, offset + static_cast<std::uint32_t>(spec.pixels.size()));
    appendU32(bytes, 0);
    appendU32(bytes, offset);
    appendU32(bytes, spec.infoSize);
    appendU32(bytes, static_cast<std::uint32_t>(spec.width));
    appendU32(bytes, static_cast<std::uint32_t>(spec.height));
    appendU16(bytes, 1);
    appendU16(bytes, spec.bitCount);
    appendU32(bytes, spec.compression);
    appendU32(bytes, static_cast<std::uint32_t>(spec.pixels.size()));
    appendU32(bytes, 2835);
    appendU32(bytes, 2835);
    appendU32(bytes, spec.coloursUsed.value_or(static_cast<std::uint32_t>(spec.colours.size())));
    appendU32(bytes, 0);
    // The cast to a signed type comes before the subtraction, so an infoSize below 40 gives a
    // negative length, hence no padding, instead of wrapping to a huge one.
    bytes.append(QByteArray(static_cast<qsizetype>(spec.infoSize) - 40, '\0'));
    for (const QRgb colour : spec.colours) {
        bytes.append(static_cast<char>(qBlue(colour)));
        bytes.append(static_cast<char>(qGreen(colour)));
        bytes.append(static_cast<char>(qRed(colour)));
        bytes.append('\0');
    }
    // Fills the gap up to a pixelOffset beyond the table. A smaller one adds nothing: the pixels
    // still follow the table while the header states the smaller offset.
    while (static_cast<std::uint32_t>(bytes.size()) < offset) {
        bytes.append('\0');
    }
    bytes.append(spec.pixels);
    return bytes;
}

// A one-bit picture from rows of '0' and '1' (colour indexes), top row first.
inline BmpSpec oneBitSpec(const std::vector<std::string>& rows, QList<QRgb> colours) {
    BmpSpec spec;
    spec.width = static_cast<std::int32_t>(rows.at(0).size());
    spec.height = static_cast<std::int32_t>(rows.size());
    spec.bitCount = 1;
    spec.colours = std::move(colours);
    // Rows are padded to whole groups of 32 bits: 33 pixels take (33 + 31) / 32 * 4 = 8 bytes.
    const std::size_t rowBytes = (rows[0].size() + 31) / 32 * 4;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QByteArray stored(static_cast<qsizetype>(rowBytes), '\0');
        for (std::size_t x = 0; x < row->size(); ++x) {
            if ((*row)[x] == '1') {
                // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
                stored[static_cast<qsizetype>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
            }
        }
        spec.pixels.append(stored);
    }
    return spec;
}

// A 24-bit picture from its colours, row by row, top row first.
inline BmpSpec trueColourSpec(const std::vector<std::vector<QRgb>>& rows) {
    BmpSpec spec;
    spec.width = static_cast<std::int32_t>(rows.at(0).size());
    spec.height = static_cast<std::int32_t>(rows.size());
    spec.bitCount = 24;
    const std::size_t rowBytes = (rows[0].size() * 24 + 31) / 32 * 4;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QByteArray stored;
        for (const QRgb colour : *row) {
            stored.append(static_cast<char>(qBlue(colour)));
            stored.append(static_cast<char>(qGreen(colour)));
            stored.append(static_cast<char>(qRed(colour)));
        }
        // Three pixels give 9 colour bytes and 3 of padding, 12 in all.
        stored.append(QByteArray(static_cast<qsizetype>(rowBytes) - stored.size(), '\0'));
        spec.pixels.append(stored);
    }
    return spec;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace scrivolt::testing
