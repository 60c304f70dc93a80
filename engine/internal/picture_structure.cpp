// SPDX-License-Identifier: MIT
#include "engine/internal/picture_structure.h"

#include <QRegularExpression>
#include <algorithm>

namespace scrivolt::internal {

namespace {

// JPEG markers that stand alone, without a length: TEM and the restart markers.
bool isStandaloneMarker(unsigned char marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;

// Runs to the marker that ends a scan's entropy-coded data (0xFF followed by anything but a
// stuffed zero or a restart marker). False when the file ends first.
bool skipEntropyCodedData(ByteStream& stream, unsigned char& marker) {
    unsigned char byte = 0;
    while (stream.read(byte)) {
        if (byte != 0xFF) {
            continue;
        }
        do {
            if (!stream.read(byte)) {
                return false;
            }
        } while (byte == 0xFF);
        if (byte != 0x00 && !(byte >= 0xD0 && byte <= 0xD7)) {
            marker = byte;
            return true;
        }
    }
    return false;
}

// Skips GIF data sub-blocks up to their terminating empty block.
bool skipSubBlocks(ByteStream& stream) {
    unsigned char size = 0;
    do {
        if (!stream.read(size) || !stream.skip(size)) {
            return false;
        }
    } while (size != 0);
    return true;
}

// Skips a GIF colour table when the flags announce one.
bool skipColourTable(ByteStream& stream, unsigned char flags) {
    return (flags & 0x80) == 0 || stream.skip(std::int64_t{3} << ((flags & 0x07) + 1));
}

}  // namespace

bool ByteStream::read16(std::uint32_t& value) {
    unsigned char low = 0;
    unsigned char high = 0;
    if (!read(low) || !read(high)) {
        return false;
    }
    value = std::uint32_t{low} | std::uint32_t{high} << 8;
    return true;
}

bool ByteStream::skip(std::int64_t count) {
    const std::int64_t buffered = mBuffer.size() - mNext;
    if (count <= buffered) {
        mNext += static_cast<qsizetype>(count);
        return true;
    }
    count -= buffered;
    mBuffer.clear();
    mNext = 0;
    const qint64 target = mFile.pos() + count;
    return target <= mFile.size() && mFile.seek(target);
}

Structure walkJpeg(QFile& file) {
    if (!file.seek(0)) {
        return Structure::Invalid;
    }
    ByteStream stream(file);
    unsigned char byte = 0;
    if (!stream.read(byte) || byte != 0xFF || !stream.read(byte) || byte != kStartOfImage) {
        return Structure::Invalid;
    }
    unsigned char marker = 0;
    bool markerPending = false;
    while (true) {
        if (!markerPending) {
            // Bytes between segments are skipped, as decoders do, up to the next 0xFF.
            do {
                if (!stream.read(byte)) {
                    return Structure::Truncated;
                }
            } while (byte != 0xFF);
            do {
                if (!stream.read(marker)) {
                    return Structure::Truncated;
                }
            } while (marker == 0xFF);
        }
        markerPending = false;
        if (marker == kEndOfImage) {
            return Structure::Whole;
        }
        if (marker == 0x00 || marker == kStartOfImage || isStandaloneMarker(marker)) {
            continue;
        }
        // A segment: a big-endian length that counts itself.
        unsigned char high = 0;
        unsigned char low = 0;
        if (!stream.read(high) || !stream.read(low)) {
            return Structure::Truncated;
        }
        const std::int64_t length = std::int64_t{high} << 8 | low;
        if (length < 2) {
            return Structure::Invalid;
        }
        if (!stream.skip(length - 2)) {
            return Structure::Truncated;
        }
        if (marker == kStartOfScan) {
            if (!skipEntropyCodedData(stream, marker)) {
                return Structure::Truncated;
            }
            markerPending = true;
        }
    }
}

Structure walkGif(QFile& file) {
    if (!file.seek(0)) {
        return Structure::Invalid;
    }
    ByteStream stream(file);
    // Signature and version, then the logical screen: width, height, flags, background,
    // aspect.
    if (!stream.skip(6 + 4)) {
        return Structure::Truncated;
    }
    unsigned char flags = 0;
    if (!stream.read(flags) || !stream.skip(2) || !skipColourTable(stream, flags)) {
        return Structure::Truncated;
    }
    while (true) {
        unsigned char block = 0;
        if (!stream.read(block)) {
            return Structure::Truncated;
        }
        switch (block) {
            case 0x3B:  // trailer
                return Structure::Whole;
            case 0x21:  // extension: a label, then sub-blocks
                if (!stream.skip(1) || !skipSubBlocks(stream)) {
                    return Structure::Truncated;
                }
                break;
            case 0x2C:  // image: left, top, width, height, flags; table; code size; data
                if (!stream.skip(8) || !stream.read(flags) || !skipColourTable(stream, flags) ||
                    !stream.skip(1) || !skipSubBlocks(stream)) {
                    return Structure::Truncated;
                }
                break;
            default:
                return Structure::Invalid;
        }
    }
}

Structure walkPng(QFile& file) {
    if (!file.seek(0)) {
        return Structure::Invalid;
    }
    ByteStream stream(file);
    if (!stream.skip(8)) {
        return Structure::Truncated;
    }
    while (true) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        // A big-endian length, then the type, the data and a checksum.
        if (!stream.read16(high) || !stream.read16(low)) {
            return Structure::Truncated;
        }
        const auto swap = [](std::uint32_t v) { return (v & 0xFF) << 8 | v >> 8; };
        const std::uint32_t length = swap(high) << 16 | swap(low);
        if (length > 0x7FFFFFFFu) {
            return Structure::Invalid;
        }
        char type[4] = {};
        for (char& letter : type) {
            unsigned char byte = 0;
            if (!stream.read(byte)) {
                return Structure::Truncated;
            }
            letter = static_cast<char>(byte);
        }
        if (!stream.skip(std::int64_t{length} + 4)) {
            return Structure::Truncated;
        }
        if (QByteArrayView(type, 4) == "IEND") {
            return Structure::Whole;
        }
    }
}

namespace {

// The text before an X bitmap's or pixmap's array, at most a few kilobytes.
bool readUpToArray(ByteStream& stream, QByteArray& head) {
    constexpr qsizetype kMostHeadBytes = 64 * 1024;
    unsigned char byte = 0;
    while (head.size() < kMostHeadBytes) {
        if (!stream.read(byte)) {
            return false;
        }
        if (byte == '{') {
            return true;
        }
        head.append(static_cast<char>(byte));
    }
    return false;
}

std::int64_t definedNumber(const QByteArray& head, const char* suffix) {
    const QRegularExpression pattern(
        QStringLiteral("#define\\s+\\S*%1\\s+(\\d+)").arg(QString::fromLatin1(suffix)));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(head));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

}  // namespace

Structure walkXbm(QFile& file) {
    if (!file.seek(0)) {
        return Structure::Invalid;
    }
    ByteStream stream(file);
    QByteArray head;
    if (!readUpToArray(stream, head)) {
        return Structure::Truncated;
    }
    const std::int64_t width = definedNumber(head, "_width");
    const std::int64_t height = definedNumber(head, "_height");
    if (width <= 0 || height <= 0) {
        return Structure::Invalid;
    }
    // Every value is written 0x.., so the values are counted by their "0x".
    const std::int64_t wanted = (width + 7) / 8 * height;
    std::int64_t values = 0;
    unsigned char previous = 0;
    unsigned char byte = 0;
    while (stream.read(byte)) {
        if (byte == '}') {
            return values >= wanted ? Structure::Whole : Structure::Truncated;
        }
        if ((byte == 'x' || byte == 'X') && previous == '0') {
            ++values;
        }
        previous = byte;
    }
    return Structure::Truncated;
}

Structure walkXpm(QFile& file) {
    // The array ends with a closing brace, after which only white space, a semicolon or a
    // comment may follow: look at the file's last bytes.
    constexpr qint64 kTailBytes = 4096;
    const qint64 size = file.size();
    if (!file.seek(std::max<qint64>(0, size - kTailBytes))) {
        return Structure::Invalid;
    }
    QByteArray tail = file.read(kTailBytes).trimmed();
    if (tail.endsWith("*/")) {
        const qsizetype comment = tail.lastIndexOf("/*");
        tail = comment < 0 ? QByteArray() : tail.left(comment).trimmed();
    }
    if (tail.endsWith(';')) {
        tail.chop(1);
        tail = tail.trimmed();
    }
    return tail.endsWith('}') ? Structure::Whole : Structure::Truncated;
}

}  // namespace scrivolt::internal
