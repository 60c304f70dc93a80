// SPDX-License-Identifier: MIT
#include "engine/internal/picture_structure.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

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

// Runs the LZW decoder over an image's data and counts the pixels it gives, keeping none of
// them: the length of each code's string is all the table holds. Qt's reader draws what it
// decoded up to a bad code or the end of the data and reports success, so a code outside the
// table makes the picture invalid and data that stops before the frame is full makes it cut.
// The data after the frame's last pixel is not decoded.
Structure walkImageData(ByteStream& stream, std::int64_t pixelsWanted) {
    unsigned char rootBits = 0;
    if (!stream.read(rootBits)) {
        return Structure::Truncated;
    }
    if (rootBits < 1 || rootBits >= kLzwLongestCode) {
        return Structure::Invalid;
    }
    const int clearCode = 1 << rootBits;
    const int endCode = clearCode + 1;
    std::array<std::uint16_t, kLzwCodeLimit> lengths{};
    std::fill_n(lengths.begin(), clearCode, std::uint16_t{1});
    int codeBits = rootBits + 1;
    int nextCode = clearCode + 2;
    int previous = -1;  // none after a clear code
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::int64_t pixels = 0;
    SubBlockBytes data(stream);
    while (pixels < pixelsWanted) {
        while (bitCount < codeBits) {
            unsigned char byte = 0;
            if (!data.read(byte)) {
                return Structure::Truncated;
            }
            bits |= std::uint32_t{byte} << bitCount;
            bitCount += 8;
        }
        const int code = static_cast<int>(bits & ((1u << codeBits) - 1));
        bits >>= codeBits;
        bitCount -= codeBits;
        if (code == clearCode) {
            codeBits = rootBits + 1;
            nextCode = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode) {
            return Structure::Truncated;
        }
        // A known code, or the one about to be defined: the previous string and its first
        // pixel.
        if (code < nextCode) {
            pixels += lengths[static_cast<std::size_t>(code)];
        } else if (code == nextCode && previous >= 0) {
            pixels += lengths[static_cast<std::size_t>(previous)] + 1;
        } else {
            return Structure::Invalid;
        }
        // The codes widen once the next code needs another bit, as Qt's decoder widens them.
        // With a code size of 1 the table starts full: the first code defined widens them.
        if (previous >= 0 && nextCode < kLzwCodeLimit) {
            lengths[static_cast<std::size_t>(nextCode)] =
                static_cast<std::uint16_t>(lengths[static_cast<std::size_t>(previous)] + 1);
            ++nextCode;
            if (nextCode >= 1 << codeBits && codeBits < kLzwLongestCode) {
                ++codeBits;
            }
        }
        previous = code;
    }
    return data.skipRest() ? Structure::Whole : Structure::Truncated;
}

// One image block after its introducer: left, top, width, height, flags, its colour table,
// then its code size and data, decoded when decodeCodes asks for it, else skipped.
Structure walkGifImage(ByteStream& stream, bool decodeCodes) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned char flags = 0;
    if (!stream.skip(4) || !stream.read16(width) || !stream.read16(height) || !stream.read(flags) ||
        !skipColourTable(stream, flags)) {
        return Structure::Truncated;
    }
    if (decodeCodes) {
        return walkImageData(stream, std::int64_t{width} * std::int64_t{height});
    }
    return stream.skip(1) && skipSubBlocks(stream) ? Structure::Whole : Structure::Truncated;
}

}  // namespace

bool skipSubBlocks(ByteStream& stream) {
    unsigned char size = 0;
    do {
        if (!stream.read(size) || !stream.skip(size)) {
            return false;
        }
    } while (size != 0);
    return true;
}

bool skipColourTable(ByteStream& stream, unsigned char flags) {
    return (flags & 0x80) == 0 || stream.skip(std::int64_t{3} << ((flags & 0x07) + 1));
}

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

GifWalk walkGifImages(QFile& file, GifCodes decoded) {
    if (!file.seek(0)) {
        return {Structure::Invalid};
    }
    ByteStream stream(file);
    // Signature and version, then the logical screen: width, height, flags, background,
    // aspect, and its colour table.
    unsigned char flags = 0;
    if (!stream.skip(6 + 4) || !stream.read(flags) || !stream.skip(2) ||
        !skipColourTable(stream, flags)) {
        return {Structure::Truncated};
    }
    return walkGifBlocks(stream, decoded);
}

GifWalk walkGifBlocks(ByteStream& stream, GifCodes decoded) {
    GifWalk walk;
    while (true) {
        unsigned char block = 0;
        if (!stream.read(block)) {
            return {Structure::Truncated, walk.images};
        }
        switch (block) {
            case 0x3B:  // trailer
                return walk;
            case 0x21:  // extension: a label, then sub-blocks
                if (!stream.skip(1) || !skipSubBlocks(stream)) {
                    return {Structure::Truncated, walk.images};
                }
                break;
            case 0x2C: {
                const bool decodeCodes = decoded == GifCodes::EveryImage ||
                                         (decoded == GifCodes::FirstImage && walk.images == 0);
                const Structure image = walkGifImage(stream, decodeCodes);
                if (image != Structure::Whole) {
                    return {image, walk.images};
                }
                ++walk.images;
                break;
            }
            default:
                return {Structure::Invalid, walk.images};
        }
    }
}

Structure walkGif(QFile& file) {
    // Qt's reader draws the first image only: its data is decoded, the others' skipped.
    return walkGifImages(file, GifCodes::FirstImage).structure;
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

namespace {

// Qt's X bitmap reader takes the file a line at a time in pieces of at most this many bytes,
// and reads a value only when its "0x" lies in one piece, before the piece's last three bytes:
// a value across the end of a piece of a long line is lost, and the picture drawn shifted.
constexpr int kXbmPieceBytes = 299;

// Follows the pieces Qt's reader cuts the file into, and whether it takes each value.
class XbmPieces {
public:
    // The next byte of the file; true when it settles that Qt's reader misses a value.
    bool advance(unsigned char byte) {
        const int at = mLength++;
        bool missed = false;
        if ((byte == 'x' || byte == 'X') && mPrevious == '0') {
            // A value after another in the same piece: the earlier one is taken.
            mPending = -1;
            // Its '0' ended the previous piece, or Qt looks for a small "0x" only.
            if (at == 0 || byte == 'X') {
                missed = true;
            } else {
                mPending = at - 1;
            }
        }
        mPrevious = byte;
        if (byte == '\n' || mLength == kXbmPieceBytes) {
            missed = resolvePending() || missed;
            mLength = 0;
        }
        return missed;
    }

    // The value whose fate is not yet known, if any: the piece ended at its present length.
    bool resolvePending() {
        const bool missed = mPending >= 0 && mPending >= mLength - 3;
        mPending = -1;
        return missed;
    }

private:
    int mLength = 0;    // bytes of the current piece so far
    int mPending = -1;  // where a value starts in it, until the piece is long enough
    unsigned char mPrevious = 0;
};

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
    XbmPieces pieces;
    for (const char byte : head + '{') {
        pieces.advance(static_cast<unsigned char>(byte));
    }
    // Every value is written 0x.., so the values are counted by their "0x".
    const std::int64_t wanted = (width + 7) / 8 * height;
    std::int64_t values = 0;
    unsigned char previous = 0;
    unsigned char byte = 0;
    while (stream.read(byte)) {
        if (byte == '}') {
            if (pieces.resolvePending() && values <= wanted) {
                return Structure::Invalid;
            }
            return values >= wanted ? Structure::Whole : Structure::Truncated;
        }
        if ((byte == 'x' || byte == 'X') && previous == '0') {
            ++values;
        }
        // A value lost before the picture is full leaves the rest of it out of place.
        if (pieces.advance(byte) && values <= wanted) {
            return Structure::Invalid;
        }
        previous = byte;
    }
    return Structure::Truncated;
}

namespace {

// Reads the next text between double quotes, as Qt's X pixmap reader takes its strings (it
// knows no comments or escapes): its length, and its first bytes into start when given. False
// when the file ends first.
bool readQuotedString(ByteStream& stream, std::int64_t& length, QByteArray* start = nullptr) {
    constexpr qsizetype kMostStartBytes = 256;
    unsigned char byte = 0;
    do {
        if (!stream.read(byte)) {
            return false;
        }
    } while (byte != '"');
    length = 0;
    while (stream.read(byte)) {
        if (byte == '"') {
            return true;
        }
        if (start != nullptr && start->size() < kMostStartBytes) {
            start->append(static_cast<char>(byte));
        }
        ++length;
    }
    return false;
}

// Reads the numbers of an X pixmap's first string as sscanf's "%d" does, as many as wanted;
// false when one is missing.
bool readLeadingNumbers(const QByteArray& text, std::int64_t* numbers, int wanted) {
    constexpr std::int64_t kLargest = std::int64_t{1} << 40;
    qsizetype at = 0;
    for (int i = 0; i < wanted; ++i) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
            ++at;
        }
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            ++at;
        }
        const qsizetype digitsFrom = at;
        std::int64_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = std::min(kLargest, value * 10 + (text[at] - '0'));
            ++at;
        }
        if (at == digitsFrom) {
            return false;
        }
        numbers[i] = negative ? -value : value;
    }
    return true;
}

// Whether an X pixmap's array is closed after its last row: only white space, a semicolon or a
// comment may follow its closing brace.
bool endsWithClosedArray(QFile& file) {
    constexpr qint64 kTailBytes = 4096;
    const qint64 size = file.size();
    if (!file.seek(std::max<qint64>(0, size - kTailBytes))) {
        return false;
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
    return tail.endsWith('}');
}

}  // namespace

Structure walkXpm(QFile& file) {
    if (!file.seek(0)) {
        return Structure::Invalid;
    }
    ByteStream stream(file);
    // The values: width, height, colours, characters a pixel, within the bounds Qt's reader
    // takes; then a string per colour and one per row.
    QByteArray valuesText;
    std::int64_t length = 0;
    if (!readQuotedString(stream, length, &valuesText)) {
        return Structure::Truncated;
    }
    std::int64_t values[4] = {};
    if (!readLeadingNumbers(valuesText, values, 4)) {
        return Structure::Invalid;
    }
    const auto [width, height, colours, charsPerPixel] = values;
    if (width <= 0 || width > 32767 || height <= 0 || height > 32767 || colours <= 0 ||
        colours > 64 * 64 * 64 * 64 || charsPerPixel <= 0 || charsPerPixel > 15) {
        return Structure::Invalid;
    }
    for (std::int64_t colour = 0; colour < colours; ++colour) {
        if (!readQuotedString(stream, length)) {
            return Structure::Truncated;
        }
    }
    // Qt's reader draws the pixels missing from a short row in the first colour.
    for (std::int64_t row = 0; row < height; ++row) {
        if (!readQuotedString(stream, length)) {
            return Structure::Truncated;
        }
        if (length < width * charsPerPixel) {
            return Structure::Invalid;
        }
    }
    return endsWithClosedArray(file) ? Structure::Whole : Structure::Truncated;
}

namespace {

std::uint32_t readU32(ByteStream& stream, bool& ok) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    ok = ok && stream.read16(low) && stream.read16(high);
    return low | high << 16;
}

}  // namespace

Structure walkIcon(QFile& file) {
    if (!file.seek(0)) {
        return Structure::Invalid;
    }
    ByteStream stream(file);
    // Reserved, kind (icon or cursor), then the number of images, each a 16-byte entry.
    std::uint32_t count = 0;
    if (!stream.skip(4) || !stream.read16(count)) {
        return Structure::Truncated;
    }
    const qint64 size = file.size();
    // An image starts after the directory: one that starts inside it would draw its entries.
    const std::int64_t directoryEnd = 6 + std::int64_t{16} * count;
    bool startsInsideDirectory = false;
    for (std::uint32_t image = 0; image < count; ++image) {
        // Width, height, colours, reserved, planes or hot spot x, depth or hot spot y; then
        // the image's bytes and where they start.
        bool ok = stream.skip(8);
        const std::uint32_t bytes = readU32(stream, ok);
        const std::uint32_t offset = readU32(stream, ok);
        if (!ok || std::int64_t{offset} + bytes > size) {
            return Structure::Truncated;
        }
        startsInsideDirectory = startsInsideDirectory || offset < directoryEnd;
    }
    return startsInsideDirectory ? Structure::Invalid : Structure::Whole;
}

namespace {

bool isNetpbmSpace(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' ||
           byte == '\f';
}

// Reads the stream's next number of a Netpbm header, past white space and comments; its byte
// after the number is left in next. Truncated when the file ends first, Invalid when something
// else than a number comes or it passes the limit.
Structure readNetpbmNumber(ByteStream& stream, std::int64_t limit, std::int64_t& number,
                           unsigned char& next) {
    unsigned char byte = 0;
    for (;;) {
        if (!stream.read(byte)) {
            return Structure::Truncated;
        }
        if (byte == '#') {
            while (byte != '\n' && byte != '\r') {
                if (!stream.read(byte)) {
                    return Structure::Truncated;
                }
            }
        } else if (!isNetpbmSpace(byte)) {
            break;
        }
    }
    if (byte < '0' || byte > '9') {
        return Structure::Invalid;
    }
    number = 0;
    while (byte >= '0' && byte <= '9') {
        number = number * 10 + (byte - '0');
        if (number > limit) {
            return Structure::Invalid;
        }
        if (!stream.read(byte)) {
            return Structure::Truncated;
        }
    }
    next = byte;
    return Structure::Whole;
}

// The plain samples after the header, up to wanted: each digit for a plain bitmap (its bits
// need no space between them), each number for the other plain kinds, white space between.
// Truncated when the file ends first; Invalid at any other byte.
Structure walkPlainSamples(ByteStream& stream, bool bitmap, unsigned char first,
                           std::int64_t wanted) {
    std::int64_t samples = 0;
    bool inNumber = false;
    unsigned char byte = first;
    do {
        const bool digit = byte >= '0' && byte <= '9';
        if (!digit && !isNetpbmSpace(byte)) {
            return Structure::Invalid;
        }
        if (digit && (bitmap || !inNumber)) {
            ++samples;
        }
        inNumber = digit;
    } while (samples < wanted && stream.read(byte));
    return samples == wanted ? Structure::Whole : Structure::Truncated;
}

}  // namespace

Structure walkNetpbm(QFile& file) {
    if (!file.seek(0)) {
        return Structure::Invalid;
    }
    ByteStream stream(file);
    unsigned char magic = 0;
    unsigned char kind = 0;
    if (!stream.read(magic) || !stream.read(kind)) {
        return Structure::Truncated;
    }
    if (magic != 'P' || kind < '1' || kind > '6') {
        return Structure::Invalid;
    }
    const bool bitmap = kind == '1' || kind == '4';
    const bool raw = kind >= '4';
    const int channels = kind == '3' || kind == '6' ? 3 : 1;
    constexpr std::int64_t kLargestSide = std::int64_t{1} << 31;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t largestSample = 1;
    unsigned char next = 0;
    Structure header = readNetpbmNumber(stream, kLargestSide, width, next);
    if (header == Structure::Whole) {
        header = readNetpbmNumber(stream, kLargestSide, height, next);
    }
    if (header == Structure::Whole && !bitmap) {
        header = readNetpbmNumber(stream, 65535, largestSample, next);
    }
    if (header != Structure::Whole) {
        return header;
    }
    if (width == 0 || height == 0 || largestSample == 0 || !isNetpbmSpace(next)) {
        return Structure::Invalid;
    }
    // The sides are at most 2^31 and a row's bytes below 2^35: a count past what a file can
    // hold is a cut file's.
    constexpr std::int64_t kLargestCount = std::numeric_limits<std::int64_t>::max();
    if (raw) {
        const std::int64_t sampleBytes = largestSample < 256 ? 1 : 2;
        const std::int64_t rowBytes = bitmap ? (width + 7) / 8 : width * channels * sampleBytes;
        return rowBytes <= kLargestCount / height && stream.skip(rowBytes * height)
                   ? Structure::Whole
                   : Structure::Truncated;
    }
    if (width * channels > kLargestCount / height) {
        return Structure::Truncated;
    }
    const std::int64_t wanted = width * height * channels;
    return walkPlainSamples(stream, bitmap, next, wanted);
}

}  // namespace scrivolt::internal
