// SPDX-License-Identifier: MIT
#include "engine/internal/gif_rows.h"

#include <QList>
#include <QRgb>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/internal/light_over_white.h"
#include "engine/internal/picture_structure.h"
#include "engine/internal/streamed_rows.h"

namespace scrivolt::internal {

namespace {

// What Qt's reader gives an index past the colour table, and keeps of the transparent one's
// colour: white, with no alpha.
constexpr QRgb kQtTransparent = 0x00FFFFFF;

// Qt's decoder stacks a code's pixels before it draws them, and stops past this many.
constexpr int kQtStackLimit = 2 * kLzwCodeLimit;
// Qt's reader reads the file in chunks of this many bytes: when its decoder stops inside the
// last one, it keeps what it drew.
constexpr std::int64_t kQtChunkBytes = 4096;

[[noreturn]] void failLoading(PictureCause cause) {
    throw EPictureLoadError(cause);
}

bool readColourTable(ByteStream& input, uchar flags, QList<QRgb>& colours) {
    const int count = 2 << (flags & 0x07);
    for (int i = 0; i < count; ++i) {
        std::array<uchar, 3> rgb{};
        for (uchar& channel : rgb) {
            if (!input.read(channel)) {
                return false;
            }
        }
        colours.append(qRgb(rgb[0], rgb[1], rgb[2]));
    }
    return true;
}

// What the file says before the first image's codes.
struct GifLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool interlaced = false;
    int rootBits = 0;
    int transparentIndex = -1;
    int colourCount = 0;  // Qt's count of the colour table in use, present or not
    bool hasTable = false;
    QList<QRgb> table;  // the local table, or else the global one
};

// The colour Qt's reader gives a palette index of the first image.
QRgb qtColourOf(const GifLayout& layout, int index) {
    if (index > layout.colourCount) {
        return kQtTransparent;
    }
    QRgb colour = 0;
    if (layout.hasTable) {
        colour = index < layout.table.size() ? layout.table[index] : kQtTransparent;
    }
    return index == layout.transparentIndex ? colour & kQtTransparent : colour;
}

// The pixel of each index in Qt's picture: opaque colours (Format_RGB32) without a transparent
// index, with their alpha (Format_ARGB32) with one.
QRgb qtPixelOf(const GifLayout& layout, int index) {
    const QRgb colour = qtColourOf(layout, index);
    return layout.transparentIndex < 0 ? colour | kOpaqueBlack : colour;
}

// What each index becomes in a row: 1 for dark, 0 for light, as reduceToOneBit thresholds Qt's
// picture; or, for greys, its grey over white.
std::array<uchar, 256> indexValues(const GifLayout& layout, RowPixels pixels, int whiteFrom) {
    std::array<uchar, 256> values{};
    for (int i = 0; i < 256; ++i) {
        const QRgb colour = qtPixelOf(layout, i);
        values[static_cast<std::size_t>(i)] = pixels == RowPixels::Greys
                                                  ? static_cast<uchar>(greyOverWhite(colour))
                                                  : (isLightOverWhite(colour, whiteFrom) ? 0 : 1);
    }
    return values;
}

enum class Reading { Taken, Declined };

// An extension before the first image: a Graphic Control Extension sets the transparent index.
// Qt reads the first block of a control or application extension whatever its size, where the
// structure walk takes an empty one as the end: such extensions are left to Qt's path.
Reading readExtension(ByteStream& input, GifLayout& layout) {
    uchar label = 0;
    if (!input.read(label)) {
        return Reading::Declined;
    }
    if (label == 0xF9 || label == 0xFF) {
        uchar size = 0;
        if (!input.read(size) || size == 0 || (label == 0xF9 && size < 4)) {
            return Reading::Declined;
        }
        std::array<uchar, 4> control{};
        for (int i = 0; i < size; ++i) {
            uchar byte = 0;
            if (!input.read(byte)) {
                return Reading::Declined;
            }
            if (i < 4) {
                control[static_cast<std::size_t>(i)] = byte;
            }
        }
        if (label == 0xF9) {
            layout.transparentIndex = (control[0] & 0x01) != 0 ? control[3] : -1;
        }
    }
    return skipSubBlocks(input) ? Reading::Taken : Reading::Declined;
}

// The first image's descriptor, its table and code size; declined unless the image covers the
// whole screen.
Reading readImageDescriptor(ByteStream& input, std::uint32_t screenWidth,
                            std::uint32_t screenHeight, GifLayout& layout) {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    uchar flags = 0;
    if (!input.read16(left) || !input.read16(top) || !input.read16(width) ||
        !input.read16(height) || !input.read(flags)) {
        return Reading::Declined;
    }
    // Qt takes an empty screen as the image's extent.
    const std::uint32_t screenW = screenWidth != 0 ? screenWidth : left + width;
    const std::uint32_t screenH = screenHeight != 0 ? screenHeight : top + height;
    if (left != 0 || top != 0 || width != screenW || height != screenH || width == 0 ||
        height == 0) {
        return Reading::Declined;
    }
    layout.width = width;
    layout.height = height;
    layout.interlaced = (flags & 0x40) != 0;
    if (layout.interlaced && height < 5) {
        return Reading::Declined;
    }
    if ((flags & 0x80) != 0) {
        layout.table.clear();
        layout.hasTable = true;
        layout.colourCount = 2 << (flags & 0x07);
        if (!readColourTable(input, flags, layout.table)) {
            return Reading::Declined;
        }
    }
    uchar rootBits = 0;
    if (!input.read(rootBits) || rootBits < 1 || rootBits >= kLzwLongestCode) {
        return Reading::Declined;
    }
    layout.rootBits = rootBits;
    return Reading::Taken;
}

// Reads the header, the screen, its table and the blocks up to the first image's codes.
std::optional<GifLayout> readLayout(ByteStream& input) {
    std::array<char, 6> signature{};
    for (char& letter : signature) {
        uchar byte = 0;
        if (!input.read(byte)) {
            return std::nullopt;
        }
        letter = static_cast<char>(byte);
    }
    const std::string_view version(signature.data(), signature.size());
    if (version != "GIF87a" && version != "GIF89a") {
        return std::nullopt;
    }
    std::uint32_t screenWidth = 0;
    std::uint32_t screenHeight = 0;
    uchar flags = 0;
    if (!input.read16(screenWidth) || !input.read16(screenHeight) || !input.read(flags) ||
        !input.skip(2)) {
        return std::nullopt;
    }
    GifLayout layout;
    layout.colourCount = 2 << (flags & 0x07);
    layout.hasTable = (flags & 0x80) != 0;
    if (layout.hasTable && !readColourTable(input, flags, layout.table)) {
        return std::nullopt;
    }
    while (true) {
        uchar block = 0;
        if (!input.read(block)) {
            return std::nullopt;
        }
        Reading reading = Reading::Declined;
        if (block == 0x21) {
            reading = readExtension(input, layout);
        } else if (block == 0x2C) {
            if (readImageDescriptor(input, screenWidth, screenHeight, layout) == Reading::Taken) {
                return layout;
            }
        }
        if (reading == Reading::Declined) {
            return std::nullopt;
        }
    }
}

// The blocks after the first image, to the trailer, as the structure walk reads them.
void walkBlocksAfterFirstImage(ByteStream& input) {
    const Structure blocks = walkGifBlocks(input, GifCodes::None).structure;
    if (blocks != Structure::Whole) {
        failLoading(blocks == Structure::Invalid ? PictureCause::Invalid : PictureCause::Truncated);
    }
}

// Packs flags (0 or 1 a pixel) into bits, most significant bit first: the product moves flag i
// (byte i) to bit 7 - i of the top byte, each to a bit of its own.
void packFlags(const uchar* flags, std::int64_t count, uchar* bits) {
    const std::int64_t whole = count / 8;
    for (std::int64_t i = 0; i < whole; ++i) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, flags + i * 8, sizeof eight);
        if constexpr (std::endian::native == std::endian::big) {
            eight = __builtin_bswap64(eight);
        }
        bits[i] = static_cast<uchar>((eight * 0x8040201008040201ull) >> 56);
    }
    uchar last = 0;
    for (std::int64_t x = whole * 8; x < count; ++x) {
        last = static_cast<uchar>(last | flags[x] << (7 - x % 8));
    }
    if (whole * 8 < count) {
        bits[whole] = last;
    }
}

class GifRows final : public StreamedRows {
public:
    GifRows(QFile& file, RowPixels pixels, int whiteFrom)
        : StreamedRows(pixels),
          mFile(file),
          mInput(std::make_unique<ByteStream>(file)),
          mWhiteFrom(whiteFrom) {}

    // Reads the layout; false for a file left to Qt's path.
    bool open() {
        std::optional<GifLayout> layout = readLayout(*mInput);
        if (!layout) {
            return false;
        }
        mLayout = std::move(*layout);
        if (mLayout.width * mLayout.height > kMaxPhotoPixels) {
            failLoading(PictureCause::PhotoTooManyPixels);
        }
        if (mLayout.interlaced &&
            wholeRowBytes(mLayout.width) * mLayout.height > kMaxInterlacedPhotoBytes) {
            failLoading(PictureCause::TooManyDecodedBytes);
        }
        setLayout(mLayout.width, mLayout.height, kOpaqueWhite, kOpaqueBlack,
                  mLayout.interlaced ? RowOrder::InPasses : RowOrder::InOrder);
        mData = std::make_unique<SubBlockBytes>(*mInput);
        startCodes(indexValues(mLayout, rowPixels(), mWhiteFrom));
        return true;
    }

protected:
    void decodeRow(uchar* out) override { decodeNextRow(out); }
    void skipRow() override { decodeNextRow(nullptr); }

    // The passes of an interlaced image, each row set in place in the whole picture.
    void decodeAllRows(uchar* picture, std::int64_t stride) override {
        constexpr std::array<std::array<int, 2>, 4> kPasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
        for (const auto& [start, rowStep] : kPasses) {
            for (std::int64_t y = start; y < height(); y += rowStep) {
                decodeNextRow(picture + y * stride);
            }
        }
    }

    void finishDecoding() override { checkAfterLastPixel(); }

private:
    // ---- The codes of the first image, into rows of dark flags or greys.

    void startCodes(const std::array<uchar, 256>& indexValues) {
        mClearCode = 1 << mLayout.rootBits;
        for (int code = 0; code < mClearCode; ++code) {
            const auto at = static_cast<std::size_t>(code);
            // Qt's reader takes a root past 255 as its low byte.
            mSuffix[at] = indexValues[at & 0xFF];
            mFirst[at] = mSuffix[at];
            mLength[at] = 1;
        }
        resetCodes();
        mPixels.assign(static_cast<std::size_t>(width() + kLzwCodeLimit + 8), 0);
    }

    void resetCodes() {
        mCodeBits = mLayout.rootBits + 1;
        mNextCode = mClearCode + 2;
        mPrevious = -1;
    }

    // Decodes the next row, into out when given.
    void decodeNextRow(uchar* out) {
        while (mPending < width()) {
            decodeCode();
        }
        if (out != nullptr && givesGreys()) {
            std::memcpy(out, mPixels.data(), static_cast<std::size_t>(width()));
        } else if (out != nullptr) {
            packFlags(mPixels.data(), width(), out);
        }
        ++mRowsDecoded;
        mPending -= width();
        if (mRowsDecoded < height()) {
            std::memmove(mPixels.data(), mPixels.data() + width(),
                         static_cast<std::size_t>(mPending));
        }
    }

    int readCode() {
        while (mBitCount < mCodeBits) {
            uchar byte = 0;
            if (!mData->read(byte)) {
                // The file stops, or the data ends before the last pixel.
                failLoading(PictureCause::Truncated);
            }
            mBits |= std::uint32_t{byte} << mBitCount;
            mBitCount += 8;
        }
        const int code = static_cast<int>(mBits & ((1u << mCodeBits) - 1));
        mBits >>= mCodeBits;
        mBitCount -= mCodeBits;
        return code;
    }

    // One code's pixels after those pending, as the structure walk checks them.
    void decodeCode() {
        const int code = readCode();
        if (code == mClearCode) {
            resetCodes();
            return;
        }
        if (code == mClearCode + 1) {
            failLoading(PictureCause::Truncated);  // the end, before the last pixel
        }
        uchar* out = mPixels.data() + mPending;
        uchar first = 0;
        if (code < mNextCode) {
            writeString(code, out);
            first = mFirst[static_cast<std::size_t>(code)];
            mPending += mLength[static_cast<std::size_t>(code)];
        } else if (code == mNextCode && mPrevious >= 0) {
            // The previous string and its first pixel.
            const auto previous = static_cast<std::size_t>(mPrevious);
            writeString(mPrevious, out);
            first = mFirst[previous];
            out[mLength[previous]] = first;
            mPending += mLength[previous] + 1;
        } else {
            failLoading(PictureCause::Invalid);
        }
        if (mPrevious >= 0 && mNextCode < kLzwCodeLimit) {
            const auto next = static_cast<std::size_t>(mNextCode);
            const auto previous = static_cast<std::size_t>(mPrevious);
            mPrefix[next] = static_cast<std::uint16_t>(mPrevious);
            mSuffix[next] = first;
            mFirst[next] = mFirst[previous];
            mLength[next] = static_cast<std::uint16_t>(mLength[previous] + 1);
            ++mNextCode;
            // Once the next code needs another bit: with a code size of 1, whose table starts
            // full, at the first code defined.
            if (mNextCode >= 1 << mCodeBits && mCodeBits < kLzwLongestCode) {
                ++mCodeBits;
            }
        }
        mPrevious = code;
    }

    // A code's string, written from its last pixel back to its first.
    void writeString(int code, uchar* out) const {
        auto at = static_cast<std::size_t>(code);
        for (int i = mLength[at] - 1; i >= 0; --i) {
            out[i] = mSuffix[at];
            at = mPrefix[at];
        }
    }

    // ---- After the last pixel.

    // The structure walk skips the image's data after its last pixel, then reads the blocks to
    // the trailer. Qt's decoder goes on through the codes there, and its reader fails when the
    // decoder stops on one, unless the chunk it had read was the file's last.
    void checkAfterLastPixel() {
        const std::optional<std::int64_t> qtStop = runQtDecoderToDataEnd();
        if (!mData->skipRest()) {
            failLoading(PictureCause::Truncated);
        }
        walkBlocksAfterFirstImage(*mInput);
        if (qtStop && (*qtStop / kQtChunkBytes + 1) * kQtChunkBytes < mFile.size()) {
            failLoading(PictureCause::Invalid);
        }
    }

    // The codes left in the image's data, through the checks of Qt's decoder (whose table is
    // the one built here until the last pixel): where in the file it stops, if it does.
    std::optional<std::int64_t> runQtDecoderToDataEnd() {
        QtDecoderState qt{mCodeBits, mNextCode, mPrevious < 0, mPrevious};
        // Codes already whole in the bits held came with the last byte read.
        std::int64_t at = mData->lastPosition();
        while (true) {
            while (mBitCount >= qt.codeBits) {
                const int code = static_cast<int>(mBits & ((1u << qt.codeBits) - 1));
                mBits >>= qt.codeBits;
                mBitCount -= qt.codeBits;
                const QtStep step = stepQtDecoder(qt, code);
                if (step == QtStep::Stopped) {
                    return at;
                }
                if (step == QtStep::Ended) {
                    return std::nullopt;
                }
            }
            uchar byte = 0;
            if (!mData->read(byte)) {
                return std::nullopt;
            }
            at = mData->lastPosition();
            mBits |= std::uint32_t{byte} << mBitCount;
            mBitCount += 8;
        }
    }

    struct QtDecoderState {
        int codeBits;
        int nextCode;
        bool needFirst;
        int previous;
    };

    enum class QtStep { Going, Ended, Stopped };

    // One code as Qt's decoder takes it: a code past the table repeats the previous one, and
    // the decoder stops on a string that loops or runs past its stack.
    QtStep stepQtDecoder(QtDecoderState& qt, int code) {
        if (code == mClearCode) {
            if (!qt.needFirst) {
                qt.codeBits = mLayout.rootBits + 1;
                qt.nextCode = mClearCode + 2;
            }
            qt.needFirst = true;
            return QtStep::Going;
        }
        if (code == mClearCode + 1) {
            return QtStep::Ended;
        }
        if (qt.needFirst) {
            qt.previous = code;
            qt.needFirst = false;
            return QtStep::Going;
        }
        const int incoming = code;
        int stacked = 0;
        if (code >= qt.nextCode) {
            ++stacked;
            code = qt.previous;
        }
        while (code >= mClearCode + 2) {
            if (code >= qt.nextCode) {
                return QtStep::Stopped;
            }
            ++stacked;
            const int prefix = mPrefix[static_cast<std::size_t>(code)];
            if (code == prefix || stacked >= kQtStackLimit) {
                return QtStep::Stopped;
            }
            code = prefix;
        }
        if (qt.nextCode < kLzwCodeLimit) {
            mPrefix[static_cast<std::size_t>(qt.nextCode)] =
                static_cast<std::uint16_t>(qt.previous);
            ++qt.nextCode;
            if (qt.nextCode >= 1 << qt.codeBits && qt.codeBits < kLzwLongestCode) {
                ++qt.codeBits;
            }
        }
        qt.previous = incoming;
        return QtStep::Going;
    }

    QFile& mFile;
    std::unique_ptr<ByteStream> mInput;
    std::unique_ptr<SubBlockBytes> mData;
    GifLayout mLayout;
    const int mWhiteFrom;
    std::int64_t mRowsDecoded = 0;

    // The code table: each code's last pixel (a dark flag or a grey), the code before it, its
    // first pixel and its length.
    std::array<uchar, kLzwCodeLimit> mSuffix{};
    std::array<std::uint16_t, kLzwCodeLimit> mPrefix{};
    std::array<uchar, kLzwCodeLimit> mFirst{};
    std::array<std::uint16_t, kLzwCodeLimit> mLength{};
    int mClearCode = 0;
    int mCodeBits = 0;
    int mNextCode = 0;
    int mPrevious = -1;  // none after a clear code
    std::uint32_t mBits = 0;
    int mBitCount = 0;
    // The flags (or greys) of the row being decoded, then those of the rows after it that the
    // last code gave.
    std::vector<uchar> mPixels;
    std::int64_t mPending = 0;
};

}  // namespace

namespace {

std::unique_ptr<StreamedRows> openStreamedGif(QFile& file, RowPixels pixels, int whiteFrom) {
    if (!file.seek(0)) {
        failLoading(PictureCause::Invalid);
    }
    if (!file.peek(4).startsWith("GIF8")) {
        return nullptr;
    }
    auto rows = std::make_unique<GifRows>(file, pixels, whiteFrom);
    if (!rows->open()) {
        if (!file.seek(0)) {
            failLoading(PictureCause::Invalid);
        }
        return nullptr;
    }
    return rows;
}

}  // namespace

std::unique_ptr<PhotoRows> openGifRows(QFile& file, int whiteFrom) {
    return openStreamedGif(file, RowPixels::Bits, whiteFrom);
}

std::unique_ptr<PhotoGreys> openGifGreys(QFile& file) {
    return openStreamedGif(file, RowPixels::Greys, 0);
}

}  // namespace scrivolt::internal
