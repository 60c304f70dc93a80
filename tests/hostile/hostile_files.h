// SPDX-License-Identifier: MIT
// Hostile input files written at test time: malformed bitmaps and oversized texts. Large files
// are written in pieces, so that making them does not weigh on the memory of the program that
// reads them.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

namespace scrivolt::testing {

// A BMP file header and a 40-byte info header, little-endian, then a grey colour table of
// paletteEntries entries.
inline QByteArray bmpHeaders(qint32 width, qint32 height, quint16 bitsPerPixel,
                             quint32 paletteEntries, quint32 pixelBytes, quint32 declaredColours) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 offset = 14 + 40 + 4 * paletteEntries;
    out.writeRawData("BM", 2);
    out << quint32(offset + pixelBytes) << quint16(0) << quint16(0) << offset;
    out << quint32(40) << width << height << quint16(1) << bitsPerPixel << quint32(0) << pixelBytes
        << qint32(2835) << qint32(2835) << declaredColours << quint32(0);
    for (quint32 i = 0; i < paletteEntries; ++i) {
        out << quint32(i * 0x010101u);
    }
    return bytes;
}

inline QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& byte : bytes) {
        byte = static_cast<char>(generator.bounded(256));
    }
    return bytes;
}

// A 100 x 100 24-bit bitmap cut in the middle of its pixels.
inline QByteArray truncatedBitmap() {
    const QByteArray whole = bmpHeaders(100, 100, 24, 0, 100 * 300, 0) + QByteArray(30000, '\x80');
    return whole.left(whole.size() / 2);
}

// The bytes 0 to 255, in order.
inline QByteArray everyByteValue() {
    QByteArray bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

// Writes head, then body repeated until the file holds at least totalBytes bytes (or just head
// when body is empty). Returns the SHA-1 of everything written, or an empty array on failure.
inline QByteArray writeRepeated(const QString& path, const QByteArray& head, const QByteArray& body,
                                qint64 totalBytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    auto put = [&file, &hash](const QByteArray& bytes) {
        hash.addData(bytes);
        return file.write(bytes) == bytes.size();
    };
    if (!put(head)) {
        return {};
    }
    qint64 written = head.size();
    if (!body.isEmpty()) {
        // About a mebibyte of whole bodies at a time.
        const QByteArray piece = body.repeated(std::max<qsizetype>(1, (1 << 20) / body.size()));
        while (written < totalBytes) {
            const QByteArray& next =
                totalBytes - written >= piece.size()
                    ? piece
                    : body.repeated((totalBytes - written + body.size() - 1) / body.size());
            if (!put(next)) {
                return {};
            }
            written += next.size();
        }
    }
    return file.flush() ? hash.result() : QByteArray();
}

// A side x side one-bit bitmap (side a multiple of 32), black and white stripes of four
// pixels; returns the SHA-1 of the file as writeRepeated does.
inline QByteArray writeOneBitBitmap(const QString& path, qint32 side) {
    const quint32 stride = static_cast<quint32>(side) / 8;
    QByteArray head = bmpHeaders(side, side, 1, 2, stride * static_cast<quint32>(side), 2);
    head.replace(54, 8, QByteArray("\0\0\0\0\xff\xff\xff\0", 8));
    return writeRepeated(path, head, QByteArray(stride, '\xF0'),
                         head.size() + qint64{stride} * side);
}

// Lines of French text ending in CR LF, at least totalBytes bytes in all.
inline QByteArray writeLinesOfText(const QString& path, qint64 totalBytes) {
    return writeRepeated(path, {},
                         QByteArrayLiteral("Bonjour le monde, ceci est une ligne de texte.\r\n"),
                         totalBytes);
}

}  // namespace scrivolt::testing
