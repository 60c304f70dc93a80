// SPDX-License-Identifier: MIT
#include "engine/mask_picture.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QList>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>

#include <vector>
#endif

#include "engine/bitmap_to_text.h"
#include "engine/errors.h"
#include "engine/internal/gif_rows.h"
#include "engine/internal/light_over_white.h"
#include "engine/internal/one_bit_rows.h"
#include "engine/internal/photo_rows.h"
#include "engine/internal/picture_reading.h"
#include "engine/internal/picture_structure.h"
#include "engine/internal/svg_picture.h"
#include "engine/text_files.h"

namespace scrivolt {

namespace {

using internal::ByteStream;
using internal::kOpaqueBlack;
using internal::kOpaqueWhite;
using internal::openPictureFile;
using internal::Structure;

// Qt's BMP reader refuses more pixels than this; every reader here does the same.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{16384} * 16384;
constexpr std::int64_t kMebibyte = std::int64_t{1} << 20;
// What a picture may cost once decoded, its rows padded as they are held: a small file (run
// lengths, PNG, JPEG) can describe a picture far larger than itself.
constexpr std::int64_t kMaxDecodedBytes = 256 * kMebibyte;

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;

constexpr PictureCause kTooManyPixels = PictureCause::TooManyPixels;
constexpr PictureCause kTooManyBytes = PictureCause::TooManyDecodedBytes;
constexpr PictureCause kInvalid = PictureCause::Invalid;
constexpr PictureCause kTruncated = PictureCause::Truncated;

[[noreturn]] void failLoading(PictureCause cause, std::vector<std::string> parts = {},
                              std::optional<int> systemError = std::nullopt) {
    throw EPictureLoadError(cause, std::move(parts), systemError);
}

// Fails unless a picture of this size, decoded at this many bits a pixel, is within the
// limits: the pixel count, the longest row a QImage can hold, and the decoded bytes.
void checkDecodedCost(std::int64_t width, std::int64_t height, int bitsPerPixel) {
    if (width * height > kMaxPicturePixels) {
        failLoading(kTooManyPixels);
    }
    const std::int64_t widestRow = (std::int64_t{INT_MAX} - 31) / bitsPerPixel;
    if (width > widestRow) {
        failLoading(PictureCause::RowTooWide,
                    {std::to_string(widestRow), std::to_string(bitsPerPixel)});
    }
    const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    if (rowBytes * height > kMaxDecodedBytes) {
        failLoading(kTooManyBytes);
    }
}

// Qt's reader allocation limit is process-wide (a static of QImageReader): raise it for one
// read only, then put the previous value back.
class ScopedAllocationLimit {
public:
    explicit ScopedAllocationLimit(std::int64_t bytes)
        : mPrevious(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(static_cast<int>((bytes + kMebibyte - 1) / kMebibyte));
    }
    ~ScopedAllocationLimit() { QImageReader::setAllocationLimit(mPrevious); }
    ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
    ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;

private:
    int mPrevious;
};

std::uint32_t readU16(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}

std::uint32_t readU32(const QByteArray& bytes, qsizetype at) {
    return readU16(bytes, at) | readU16(bytes, at + 2) << 16;
}

// What a BMP file's headers promise, read the way Qt's BMP reader reads them.
struct BitmapLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows, whatever the storing order
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kCompressionNone;
    std::int64_t dataStart = 0;  // where the reader starts reading the pixels
    QList<QRgb> storedColours;   // the colour table as stored (pictures of 8 bits or fewer)
    bool topDown = false;        // rows stored top row first (a negative height)
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
    // The stored pixel offset points before the end of the headers and colour table.
    bool offsetInsideHeaders = false;
};

// Reads count colours of entrySize bytes (blue, green, red[, unused]) from head at position;
// returns where the table ends.
std::int64_t readColourTable(const QByteArray& head, std::int64_t position, std::int64_t count,
                             int entrySize, std::int64_t fileSize, QList<QRgb>& colours) {
    if (count > 256) {
        failLoading(PictureCause::ColourTableTooLarge);
    }
    const std::int64_t tableEnd = position + count * entrySize;
    // Qt also wants at least one byte after the table.
    if (tableEnd >= fileSize || tableEnd > head.size()) {
        failLoading(kTruncated);
    }
    const auto* table = reinterpret_cast<const unsigned char*>(head.constData()) + position;
    for (std::int64_t i = 0; i < count; ++i) {
        const unsigned char* entry = table + i * entrySize;
        colours.append(qRgb(entry[2], entry[1], entry[0]));
    }
    return tableEnd;
}

BitmapLayout readBitmapLayout(QFile& file) {
    // The largest headers Qt reads: the file header, a version 5 info header, three colour
    // masks and a table of 256 colours.
    constexpr qsizetype kMostHeaderBytes = kFileHeaderSize + 124 + 12 + 256 * 4;
    const QByteArray head = file.read(kMostHeaderBytes);
    const std::int64_t fileSize = file.size();
    if (head.size() < 2 || head[0] != 'B' || head[1] != 'M') {
        failLoading(kInvalid);
    }
    if (head.size() < kFileHeaderSize + 4) {
        failLoading(kTruncated);
    }
    // Taken as a signed number, as Qt's reader does.
    const auto offset = static_cast<std::int32_t>(readU32(head, 10));
    const std::uint32_t infoSize = readU32(head, kFileHeaderSize);
    const bool coreHeader = infoSize == 12;
    if (!coreHeader && infoSize != 40 && infoSize != 64 && infoSize != 108 && infoSize != 124) {
        failLoading(kInvalid);
    }
    const qsizetype infoEnd = kFileHeaderSize + static_cast<qsizetype>(infoSize);
    if (head.size() < infoEnd) {
        failLoading(kTruncated);
    }

    BitmapLayout layout;
    std::int64_t signedHeight = 0;
    std::uint32_t planes = 0;
    std::uint32_t colourCount = 0;
    if (coreHeader) {
        layout.width = static_cast<std::int16_t>(readU16(head, 18));
        signedHeight = static_cast<std::int16_t>(readU16(head, 20));
        planes = readU16(head, 22);
        layout.bitCount = readU16(head, 24);
    } else {
        layout.width = static_cast<std::int32_t>(readU32(head, 18));
        signedHeight = static_cast<std::int32_t>(readU32(head, 22));
        planes = readU16(head, 26);
        layout.bitCount = readU16(head, 28);
        layout.compression = readU32(head, 30);
        layout.dotsPerMeterX = static_cast<std::int32_t>(readU32(head, 38));
        layout.dotsPerMeterY = static_cast<std::int32_t>(readU32(head, 42));
        colourCount = readU32(head, 46);
    }
    const std::uint32_t bits = layout.bitCount;
    const std::uint32_t compression = layout.compression;
    const bool knownDepth =
        bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool knownCompression =
        compression == kCompressionNone || (bits == 4 && compression == kCompressionRle4) ||
        (bits == 8 && compression == kCompressionRle8) ||
        ((bits == 16 || bits == 32) && compression == kCompressionBitFields);
    if (!knownDepth || planes != 1 || !knownCompression || layout.width <= 0 || signedHeight == 0 ||
        signedHeight == INT32_MIN) {
        failLoading(kInvalid);
    }
    layout.topDown = signedHeight < 0;
    layout.height = layout.topDown ? -signedHeight : signedHeight;
    // One bit is read as it is; 4 and 8 bits (run lengths too) decode to 8, the rest to 32.
    checkDecodedCost(layout.width, layout.height, bits == 1 ? 1 : bits <= 8 ? 8 : 32);

    // Qt reads the masks and the colour table right after the info header, then skips to the
    // pixel offset only when it lies further on. An offset inside the headers (or negative)
    // says the file is not what its headers claim; it is refused once the file is known to
    // hold every byte they promise.
    std::int64_t position = infoEnd;
    if (compression == kCompressionBitFields && infoSize < 108) {
        position += 12;
    }
    if (bits <= 8) {
        const std::int64_t count = colourCount != 0 ? colourCount : std::int64_t{1} << bits;
        position = readColourTable(head, position, count, coreHeader ? 3 : 4, fileSize,
                                   layout.storedColours);
    }
    layout.dataStart = std::max<std::int64_t>(position, offset);
    layout.offsetInsideHeaders = offset < position;
    return layout;
}

// Whether the run-length coded pixels end (end of picture, or every row closed) before the end
// of the file. The walk consumes the bytes exactly as Qt's decoder does, its clamping of runs
// that overflow the picture included, so it agrees with it on every file.
bool isRunLengthDataComplete(QFile& file, const BitmapLayout& layout) {
    if (!file.seek(layout.dataStart)) {
        return false;
    }
    const bool fourBits = layout.compression == kCompressionRle4;
    const std::int64_t w = layout.width;
    const std::int64_t h = layout.height;
    const std::int64_t rowBytes = (w + 3) / 4 * 4;  // an 8-bit row of the decoded picture
    const std::int64_t end = (h - 1) * rowBytes + w;
    std::int64_t at = (h - 1) * rowBytes;
    std::int64_t x = 0;
    std::int64_t y = 0;

    ByteStream stream(file);
    const auto readByte = [&stream](unsigned char& byte) { return stream.read(byte); };
    const auto skipBytes = [&stream](std::int64_t count) { return stream.skip(count); };

    while (y < h) {
        unsigned char count = 0;
        if (!readByte(count)) {
            return false;
        }
        if (count != 0) {  // a run of one value
            const std::int64_t run = std::min<std::int64_t>(count, end - at);
            if (!skipBytes(1)) {
                return false;
            }
            x += run;
            at += run;
            continue;
        }
        unsigned char escape = 0;
        if (!readByte(escape)) {
            return false;
        }
        if (escape == 1) {  // end of picture
            return true;
        }
        if (escape == 0) {  // end of row
            x = 0;
            ++y;
            at = (h - y - 1) * rowBytes;
        } else if (escape == 2) {  // move right and down
            unsigned char dx = 0;
            unsigned char dy = 0;
            if (!readByte(dx) || !readByte(dy)) {
                return false;
            }
            x = std::min(x + dx, w - 1);
            y = std::min(y + dy, h - 1);
            at = (h - y - 1) * rowBytes + x;
        } else {  // literal pixels
            std::int64_t run = std::min<std::int64_t>(escape, end - at);
            std::int64_t bytes = 0;
            if (fourBits) {
                bytes = (run + 1) / 2 + ((((run & 3) + 1) & 2) == 2 ? 1 : 0);
            } else {
                bytes = run + (run & 1);
            }
            if (!skipBytes(bytes)) {
                return false;
            }
            x += run;
            at += run;
        }
    }
    return true;
}

// Qt's reader fills the rows missing from a short file with black and reports success: check
// that the file holds every byte its headers promise.
void checkBitmapComplete(QFile& file, const BitmapLayout& layout) {
    if (layout.compression == kCompressionRle4 || layout.compression == kCompressionRle8) {
        if (!isRunLengthDataComplete(file, layout)) {
            failLoading(kTruncated);
        }
    } else {
        const std::int64_t rowBytes = (layout.width * layout.bitCount + 31) / 32 * 4;
        if (layout.dataStart + rowBytes * layout.height > file.size()) {
            failLoading(kTruncated);
        }
    }
    // Qt's reader would take the pixels from right after the headers whatever the offset says.
    if (layout.offsetInsideHeaders) {
        failLoading(kInvalid);
    }
}

// A table of exactly two colours: the first two, a missing one black.
QList<QRgb> twoColours(QList<QRgb> table) {
    table.resize(std::min<qsizetype>(table.size(), 2));
    while (table.size() < 2) {
        table.append(kOpaqueBlack);
    }
    return table;
}

// Pixel memory for a one-bit picture. A large one is asked for in huge pages where the system
// offers them, so that an 8000 x 8000 mask costs a handful of page faults instead of two
// thousand (a large part of a whole command-line run).
QImage allocateOneBitPicture(std::int64_t width, std::int64_t height) {
    const auto w = static_cast<int>(width);
    const auto h = static_cast<int>(height);
    const std::int64_t rowBytes = (width + 31) / 32 * 4;
    const std::int64_t bytes = rowBytes * height;
    constexpr std::int64_t kHugePage = std::int64_t{2} << 20;
    if (bytes < 2 * kHugePage) {
        return QImage(w, h, QImage::Format_Mono);
    }
    const auto rounded = static_cast<std::size_t>((bytes + kHugePage - 1) / kHugePage * kHugePage);
    void* memory = std::aligned_alloc(static_cast<std::size_t>(kHugePage), rounded);
    if (memory == nullptr) {
        return QImage();
    }
#ifdef MADV_HUGEPAGE
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return QImage(
        static_cast<uchar*>(memory), w, h, static_cast<qsizetype>(rowBytes), QImage::Format_Mono,
        [](void* block) { std::free(block); }, memory);
}

// A one-bit BMP holds exactly the rows of a Format_Mono picture, bottom row first unless its
// height is negative: read them straight into place, with the stored colour table. (Qt's
// reader would put the lighter colour first and invert every bit, then the bits would have to
// be inverted back: two passes over the picture and a copy for nothing.)
QImage readOneBitPixels(QFile& file, const BitmapLayout& layout) {
    QImage picture = allocateOneBitPicture(layout.width, layout.height);
    if (picture.isNull()) {
        failLoading(PictureCause::OutOfMemory);
    }
    picture.setColorTable(twoColours(layout.storedColours));
    picture.setDotsPerMeterX(layout.dotsPerMeterX);
    picture.setDotsPerMeterY(layout.dotsPerMeterY);
    const qsizetype rowBytes = picture.bytesPerLine();
    const qsizetype rows = picture.height();
    uchar* const pixels = picture.bits();
    const auto place = [&](qsizetype stored, const uchar* row) {
        const qsizetype y = layout.topDown ? stored : rows - 1 - stored;
        std::memcpy(pixels + y * rowBytes, row, static_cast<std::size_t>(rowBytes));
    };
    if (!file.seek(layout.dataStart)) {
        failLoading(kTruncated);
    }
    constexpr qsizetype kChunkBytes = qsizetype{256} * 1024;
    const qsizetype chunkRows = std::max<qsizetype>(1, kChunkBytes / rowBytes);
    QByteArray chunk(chunkRows * rowBytes, Qt::Uninitialized);
    for (qsizetype stored = 0; stored < rows;) {
        const qsizetype count = std::min(chunkRows, rows - stored);
        const qint64 wanted = count * rowBytes;
        if (file.read(chunk.data(), wanted) != wanted) {
            failLoading(kTruncated);
        }
        for (qsizetype i = 0; i < count; ++i) {
            place(stored + i, reinterpret_cast<const uchar*>(chunk.constData()) + i * rowBytes);
        }
        stored += count;
    }
    return picture;
}

// The rows of a one-bit BMP file, read into a small buffer as the conversion asks for them:
// rows stored bottom up are read backwards, a buffer at a time, so that the conversion still
// goes top down. Each byte of the file is read once, with no picture in between.
class BitmapFileRows final : public internal::OneBitRows {
public:
    BitmapFileRows(QFile& file, const BitmapLayout& layout)
        : mFile(file),
          mLayout(layout),
          mColours(twoColours(layout.storedColours)),
          mRowBytes((layout.width + 31) / 32 * 4),
          mBufferRows(std::max<std::int64_t>(1, kBufferBytes / mRowBytes)) {
        mBuffer.resize(static_cast<std::size_t>(std::min(mBufferRows, layout.height) * mRowBytes));
    }

    std::int64_t width() const override { return mLayout.width; }
    std::int64_t height() const override { return mLayout.height; }
    bool msbFirst() const override { return true; }
    QRgb colour(int bit) const override { return mColours.value(bit); }

    std::int64_t readRows(std::int64_t y, std::int64_t count, const uchar*& first,
                          std::int64_t& step) override {
        const std::int64_t stored = mLayout.topDown ? y : mLayout.height - 1 - y;
        if (stored < mFirstStored || stored >= mFirstStored + mStoredCount) {
            // The buffer ends at the row in the order the conversion goes.
            const std::int64_t start =
                mLayout.topDown ? stored : std::max<std::int64_t>(0, stored - mBufferRows + 1);
            mStoredCount = std::min(mBufferRows,
                                    mLayout.topDown ? mLayout.height - stored : stored - start + 1);
            mFirstStored = start;
            readStoredRows();
        }
        first = mBuffer.data() + (stored - mFirstStored) * mRowBytes;
        step = mLayout.topDown ? mRowBytes : -mRowBytes;
        const std::int64_t available =
            mLayout.topDown ? mFirstStored + mStoredCount - stored : stored - mFirstStored + 1;
        return std::min(count, available);
    }

private:
    static constexpr std::int64_t kBufferBytes = std::int64_t{256} << 10;

    void readStoredRows() {
        const std::int64_t bytes = mStoredCount * mRowBytes;
        if (!mFile.seek(mLayout.dataStart + mFirstStored * mRowBytes) ||
            mFile.read(reinterpret_cast<char*>(mBuffer.data()), bytes) != bytes) {
            failLoading(kTruncated);
        }
    }

    QFile& mFile;
    const BitmapLayout& mLayout;
    const QList<QRgb> mColours;
    const std::int64_t mRowBytes;
    const std::int64_t mBufferRows;
    std::vector<uchar> mBuffer;
    std::int64_t mFirstStored = 0;  // the rows the buffer holds, in the file's order
    std::int64_t mStoredCount = 0;
};

// The pixels of a bitmap of more than one bit a pixel whose layout has been read and checked.
QImage readDeeperBitmapPixels(QFile& file, const BitmapLayout& layout) {
    if (!file.seek(0)) {
        failLoading(kInvalid);
    }
    QImage picture;
    if (layout.compression == kCompressionRle4 || layout.compression == kCompressionRle8) {
        // Run-length codes may skip pixels (a move, an early end), which Qt's reader leaves as
        // the memory held them: start from colour index 0 everywhere. The reader fills a
        // picture of the right size and format in place.
        picture = QImage(static_cast<int>(layout.width), static_cast<int>(layout.height),
                         QImage::Format_Indexed8);
        if (picture.isNull()) {
            failLoading(PictureCause::OutOfMemory);
        }
        picture.fill(0);
    }
    // Every other depth is read into at most 32 bits a pixel.
    const ScopedAllocationLimit limit(kMaxDecodedBytes);
    QImageReader reader(&file, QByteArrayLiteral("bmp"));
    if (!reader.read(&picture)) {
        failLoading(kInvalid);
    }
    return picture;
}

QImage readBitmap(QFile& file) {
    const BitmapLayout layout = readBitmapLayout(file);
    checkBitmapComplete(file, layout);
    return layout.bitCount == 1 ? readOneBitPixels(file, layout)
                                : readDeeperBitmapPixels(file, layout);
}

bool startsAsBitmap(QFile& file) {
    return file.peek(2) == QByteArrayLiteral("BM");
}

bool startsAsSvg(QFile& file) {
    return internal::startsAsSvg(file.peek(internal::kSvgSniffBytes));
}

// An SVG picture drawn whole, at the size it declares, within the decoded cost.
QImage readSvgPicture(QFile& file) {
    const internal::SvgPicture svg = internal::SvgPicture::read(file);
    const QSize size = svg.declaredSize();
    checkDecodedCost(size.width(), size.height(), 32);
    return svg.render(size);
}

// Qt's JPEG, GIF and X bitmap readers report success on a cut file, drawing what they could
// read, and its PNG and X pixmap readers on a file cut after the last pixel; its GIF, X bitmap
// and X pixmap readers also draw broken data (bad codes, lost values, short rows), and its icon
// reader takes a directory listing images beyond the file's end: the file's own structure says
// whether it is whole. The other kinds fail to read when cut or broken.
void checkStructureComplete(QFile& file, const QByteArray& kind) {
    Structure structure = Structure::Whole;
    if (kind == "jpeg" || kind == "jpg") {
        structure = internal::walkJpeg(file);
    } else if (kind == "gif") {
        structure = internal::walkGif(file);
    } else if (kind == "png") {
        structure = internal::walkPng(file);
    } else if (kind == "xbm") {
        structure = internal::walkXbm(file);
    } else if (kind == "xpm") {
        structure = internal::walkXpm(file);
    } else if (kind == "ico" || kind == "cur") {
        structure = internal::walkIcon(file);
    }
    internal::failUnlessWhole(structure);
    if (!file.seek(0)) {
        failLoading(kInvalid);
    }
}

// Qt's readers count every picture at 32 bits a pixel against their allocation limit, whatever
// the depth they decode it to.
std::int64_t qtCountedBytes(std::int64_t width, std::int64_t height) {
    return width * height * 4;
}

// The bits a pixel Qt's reader holds the picture at: one for a one-bit picture, eight for an
// indexed or grey one, 32 for the rest. The icon reader announces 8 but gives 32.
int decodedBitsPerPixel(const QByteArray& kind, QImage::Format announced) {
    if (announced == QImage::Format_Mono || announced == QImage::Format_MonoLSB) {
        return 1;
    }
    const bool eightBits =
        announced == QImage::Format_Indexed8 || announced == QImage::Format_Grayscale8;
    return eightBits && kind != "ico" && kind != "cur" ? 8 : 32;
}

QImage readWithinDecodedCost(QImageReader& reader, const QByteArray& kind);

// Qt's Netpbm reader fails alike on a cut file and on a broken one: the file's header tells
// which, for the message.
[[noreturn]] void failReadingPicture(QImageReader& reader, const QByteArray& kind) {
    auto* file = qobject_cast<QFile*>(reader.device());
    if (file != nullptr && (kind == "pbm" || kind == "pgm" || kind == "ppm")) {
        internal::failUnlessWhole(internal::walkNetpbm(*file));
    }
    failLoading(kInvalid);
}

// Any kind but BMP, through Qt's reader for it, chosen by content.
QImage readOtherPicture(QFile& file) {
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    {
        // The X bitmap reader decodes the whole picture to recognise it: allow the largest
        // one-bit picture within the pixel bound.
        const ScopedAllocationLimit limit(qtCountedBytes(1, kMaxPicturePixels));
        if (!reader.canRead()) {
            failLoading(PictureCause::UnreadableOrUnknownKind);
        }
    }
    const QByteArray kind = reader.format();
    if (kind == "svg" || kind == "svgz") {
        // Never through Qt's reader, which would follow the picture's references.
        return readSvgPicture(file);
    }
    checkStructureComplete(file, kind);
    return readWithinDecodedCost(reader, kind);
}

// The reader's next picture, held to the decoded cost: the size and depth it announces, when
// it announces them, then the picture it gave.
QImage readWithinDecodedCost(QImageReader& reader, const QByteArray& kind) {
    // The size and depth in the header, when the reader gives them: the picture is counted at
    // its depth, and Qt's limit for this read lets exactly that picture through.
    const QSize announced = reader.size();
    const bool announcedValid = announced.isValid() && !announced.isEmpty();
    std::int64_t readerLimit = kMaxDecodedBytes;
    if (announcedValid) {
        checkDecodedCost(announced.width(), announced.height(),
                         decodedBitsPerPixel(kind, reader.imageFormat()));
        readerLimit = std::max(readerLimit, qtCountedBytes(announced.width(), announced.height()));
    }
    QImage picture;
    {
        const ScopedAllocationLimit limit(readerLimit);
        if (!reader.read(&picture)) {
            failReadingPicture(reader, kind);
        }
    }
    // A reader that gave another size or depth than it announced is held to what it gave.
    checkDecodedCost(picture.width(), picture.height(), picture.depth());
    return picture;
}

void setMonoPixel(uchar* line, int x) {
    line[x >> 3] |= static_cast<uchar>(0x80u >> (x & 7));
}

// Rows of ARGB32 (or RGB32, opaque) colours into rows of the one-bit result.
void thresholdColourRows(const QImage& rows, bool opaque, int whiteFrom, QImage& result,
                         int firstRow) {
    for (int y = 0; y < rows.height(); ++y) {
        const auto* colours = reinterpret_cast<const QRgb*>(rows.constScanLine(y));
        uchar* line = result.scanLine(firstRow + y);
        for (int x = 0; x < rows.width(); ++x) {
            const QRgb colour = opaque ? (colours[x] | kOpaqueBlack) : colours[x];
            if (!internal::isLightOverWhite(colour, whiteFrom)) {
                setMonoPixel(line, x);
            }
        }
    }
}

void thresholdIndexed(const QImage& picture, int whiteFrom, QImage& result) {
    // An index beyond the colour table reads as black.
    std::array<bool, 256> light{};
    const QList<QRgb> table = picture.colorTable();
    for (qsizetype i = 0; i < std::min<qsizetype>(table.size(), 256); ++i) {
        light[static_cast<std::size_t>(i)] = internal::isLightOverWhite(table[i], whiteFrom);
    }
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* indexes = picture.constScanLine(y);
        uchar* line = result.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            if (!light[indexes[x]]) {
                setMonoPixel(line, x);
            }
        }
    }
}

// The folder of a streamed picture's copy: $TMPDIR when it names a folder, else /tmp, as the C
// library's rule goes (Qt's own choice is the current folder when $TMPDIR is missing).
QString temporaryFolder() {
    const QByteArray named = qgetenv("TMPDIR");
    struct stat status {};
    if (!named.isEmpty() && ::stat(named.constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
        return QFile::decodeName(named);
    }
    return QStringLiteral("/tmp");
}

// The copy of a streamed picture could not be made: the step, the folder, the system's reason.
[[noreturn]] void failCopying(PictureCause step, int systemError) {
    failLoading(step, {temporaryFolder().toStdString()}, systemError);
}

// Appends the stream to its end to the open copy, refused past kMaxStreamedPicture bytes.
void copyStream(QIODevice& input, QTemporaryFile& copy) {
    QByteArray piece(qsizetype{1} << 16, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 read = input.read(piece.data(), piece.size());
        if (read < 0) {
            failLoading(PictureCause::ReadError);
        }
        if (read == 0) {
            break;
        }
        total += read;
        if (total > kMaxStreamedPicture) {
            failLoading(PictureCause::StreamTooLarge, {std::to_string(kMaxStreamedPicture >> 20)});
        }
        errno = 0;
        if (copy.write(piece.constData(), read) != read) {
            failCopying(PictureCause::CannotWriteCopy, errno);
        }
    }
    errno = 0;
    if (!copy.flush()) {
        failCopying(PictureCause::CannotWriteCopy, errno);
    }
}

QImage loadAnyPictureFile(QFile& file) {
    QImage picture = startsAsBitmap(file) ? readBitmap(file)
                     : startsAsSvg(file)  ? readSvgPicture(file)
                                          : readOtherPicture(file);
    if (isOneBit(picture) && picture.colorCount() != 2) {
        picture.setColorTable(twoColours(picture.colorTable()));
    }
    return picture;
}

}  // namespace

namespace internal {

void openPictureFile(QFile& file) {
    const QFileInfo info(file.fileName());
    if (!info.exists()) {
        failLoading(PictureCause::Missing);
    }
    if (info.isDir()) {
        failLoading(PictureCause::Folder);
    }
    // A pipe or a device has no size to check and may never end.
    if (!info.isFile()) {
        failLoading(PictureCause::NotAFile);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        failLoading(PictureCause::CannotOpen);
    }
}

void failUnlessWhole(Structure structure) {
    if (structure == Structure::Truncated) {
        failLoading(kTruncated);
    }
    if (structure == Structure::Invalid) {
        failLoading(kInvalid);
    }
}

void checkPictureStructure(QFile& file, const QByteArray& kind) {
    checkStructureComplete(file, kind);
}

QImage readPictureWithinCost(QImageReader& reader, const QByteArray& kind) {
    return readWithinDecodedCost(reader, kind);
}

}  // namespace internal

QImage loadAnyPictureFile(const QString& path) {
    QFile file(path);
    openPictureFile(file);
    return loadAnyPictureFile(file);
}

StreamedPicture::StreamedPicture(QIODevice& input) : mCopy(std::make_unique<QTemporaryFile>()) {
    mCopy->setFileTemplate(QDir(temporaryFolder()).filePath(QStringLiteral("scrivolt-cli-XXXXXX")));
    errno = 0;
    if (!mCopy->open()) {
        failCopying(PictureCause::CannotCreateCopy, errno);
    }
    copyStream(input, *mCopy);
}

StreamedPicture readStandardInputPicture() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        failLoading(PictureCause::ReadError);
    }
    return StreamedPicture(input);
}

namespace {

// A picture the engine decodes a row at a time: a JPEG or PNG photo, or a GIF; null for any
// other, left to Qt's readers.
std::unique_ptr<internal::PhotoRows> openStreamedRows(QFile& file, int whiteFrom) {
    if (std::unique_ptr<internal::PhotoRows> photo = internal::openPhotoRows(file, whiteFrom)) {
        return photo;
    }
    return internal::openGifRows(file, whiteFrom);
}

// The same pictures' greys, for the dithered conversion.
std::unique_ptr<internal::PhotoGreys> openStreamedGreys(QFile& file) {
    if (std::unique_ptr<internal::PhotoGreys> photo = internal::openPhotoGreys(file)) {
        return photo;
    }
    return internal::openGifGreys(file);
}

// A photo's one-bit rows gathered into a picture held whole, as reduceToOneBit would give it.
QImage gatherPhotoRows(internal::PhotoRows& photo) {
    if (photo.width() > INT_MAX || photo.height() > INT_MAX) {
        failLoading(kTooManyBytes);
    }
    QImage mask(static_cast<int>(photo.width()), static_cast<int>(photo.height()),
                photo.msbFirst() ? QImage::Format_Mono : QImage::Format_MonoLSB);
    if (mask.isNull()) {
        throw EOutOfResources();
    }
    mask.setColorTable({photo.colour(0), photo.colour(1)});
    const auto rowBytes = static_cast<std::size_t>((photo.width() + 7) / 8);
    for (std::int64_t y = 0; y < photo.height();) {
        const uchar* first = nullptr;
        std::int64_t step = 0;
        const std::int64_t rows = photo.readRows(y, photo.height() - y, first, step);
        for (std::int64_t row = 0; row < rows; ++row) {
            std::memcpy(mask.scanLine(static_cast<int>(y + row)), first + row * step, rowBytes);
        }
        y += rows;
    }
    photo.finish();
    return mask;
}

}  // namespace

QImage loadMaskFile(const QString& path, int whiteFrom) {
    QFile file(path);
    openPictureFile(file);
    if (const std::unique_ptr<internal::PhotoRows> photo = openStreamedRows(file, whiteFrom)) {
        return gatherPhotoRows(*photo);
    }
    return reduceToOneBit(loadAnyPictureFile(file), whiteFrom);
}

QImage reduceToOneBit(const QImage& picture, int whiteFrom) {
    if (picture.isNull()) {
        return picture;
    }
    if (isOneBit(picture)) {
        if (picture.colorCount() == 2) {
            return picture;
        }
        QImage mask = picture;
        mask.setColorTable(twoColours(picture.colorTable()));
        return mask;
    }
    QImage result(picture.size(), QImage::Format_Mono);
    if (result.isNull()) {
        throw EOutOfResources();
    }
    result.setColorTable({kOpaqueWhite, kOpaqueBlack});
    result.fill(0);
    result.setDotsPerMeterX(picture.dotsPerMeterX());
    result.setDotsPerMeterY(picture.dotsPerMeterY());

    switch (picture.format()) {
        case QImage::Format_Indexed8:
            thresholdIndexed(picture, whiteFrom, result);
            break;
        case QImage::Format_RGB32:
            thresholdColourRows(picture, true, whiteFrom, result, 0);
            break;
        case QImage::Format_ARGB32:
            thresholdColourRows(picture, false, whiteFrom, result, 0);
            break;
        default: {
            // Any other format is converted a band of rows at a time, so memory stays small
            // whatever the picture's size.
            constexpr int kBandRows = 64;
            for (int y = 0; y < picture.height(); y += kBandRows) {
                const int rows = std::min(kBandRows, picture.height() - y);
                QImage band = picture.copy(0, y, picture.width(), rows);
                band.convertTo(QImage::Format_ARGB32);
                if (band.isNull()) {
                    throw EOutOfResources();
                }
                thresholdColourRows(band, false, whiteFrom, result, y);
            }
            break;
        }
    }
    return result;
}

bool pictureMayDrawText(const QString& path) {
    // The loaders refuse anything but a regular file, and opening a pipe could block.
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && startsAsSvg(file);
}

bool isOneBit(const QImage& picture) {
    return !picture.isNull() &&
           (picture.format() == QImage::Format_Mono || picture.format() == QImage::Format_MonoLSB);
}

void PictureFileToArt(const QString& path, int whiteFrom, const ConversionSettings& wanted,
                      PickGenerator& generator, const LineSink& sink, const GridFitter& fitGrid) {
    ConversionSettings settings = wanted;
    QFile file(path);
    openPictureFile(file);
    QImage picture;
    if (startsAsBitmap(file)) {
        // The layout is read and checked once, for either way of reading the pixels.
        const BitmapLayout layout = readBitmapLayout(file);
        checkBitmapComplete(file, layout);
        if (layout.bitCount == 1) {
            if (fitGrid) {
                fitGrid(layout.width, layout.height, settings);
            }
            BitmapFileRows rows(file, layout);
            internal::BitmapToText(rows, settings, generator, sink);
            return;
        }
        picture = readDeeperBitmapPixels(file, layout);
    } else if (startsAsSvg(file)) {
        // Drawn only as large as the grid needs; the declared size sets the grid's sides.
        const internal::SvgPicture svg = internal::SvgPicture::read(file);
        const QSize declared = svg.declaredSize();
        if (fitGrid) {
            fitGrid(declared.width(), declared.height(), settings);
        }
        const QSize size =
            internal::svgRenderSizeForGrid(declared, settings.width, settings.height);
        checkDecodedCost(size.width(), size.height(), 32);
        const QImage drawing = svg.render(size);
        BitmapToText(settings.dither ? drawing : reduceToOneBit(drawing, whiteFrom), settings,
                     generator, sink);
        return;
    } else if (const std::unique_ptr<internal::PhotoGreys> greys =
                   settings.dither ? openStreamedGreys(file) : nullptr) {
        // Dithered, the same decoders give each pixel's grey, a row at a time.
        if (fitGrid) {
            fitGrid(greys->width(), greys->height(), settings);
        }
        internal::BitmapToText(*greys, settings, generator, sink);
        greys->finish();
        return;
    } else if (const std::unique_ptr<internal::PhotoRows> photo =
                   settings.dither ? nullptr : openStreamedRows(file, whiteFrom)) {
        // A photo or a GIF is decoded a row at a time as the conversion reads it, never held
        // whole.
        if (fitGrid) {
            fitGrid(photo->width(), photo->height(), settings);
        }
        internal::BitmapToText(*photo, settings, generator, sink);
        photo->finish();
        return;
    } else {
        picture = loadAnyPictureFile(file);
    }
    // Dithering reads the picture's greys, not its reduction to one bit.
    const QImage mask = settings.dither ? picture : reduceToOneBit(picture, whiteFrom);
    if (fitGrid) {
        fitGrid(mask.width(), mask.height(), settings);
    }
    BitmapToText(mask, settings, generator, sink);
}

}  // namespace scrivolt
