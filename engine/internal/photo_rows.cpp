// SPDX-License-Identifier: MIT
#include "engine/internal/photo_rows.h"

// jpeglib.h needs stdio.h first.
#include <cstdio>
// clang-format off
#include <jerror.h>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <QImage>
#include <QList>
#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/internal/light_over_white.h"
#include "engine/internal/streamed_rows.h"

namespace scrivolt::internal {

namespace {

constexpr PictureCause kTooManyPixels = PictureCause::PhotoTooManyPixels;
constexpr PictureCause kTooWide = PictureCause::PhotoTooWide;
constexpr PictureCause kTooManyBytes = PictureCause::TooManyDecodedBytes;
constexpr PictureCause kTooManyScans = PictureCause::PhotoTooManyScans;

static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

[[noreturn]] void failLoading(PictureCause cause) {
    throw EPictureLoadError(cause);
}

void checkPhotoSize(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        failLoading(PictureCause::Invalid);
    }
    if (width > kMaxPhotoWidth) {
        failLoading(kTooWide);
    }
    if (width * height > kMaxPhotoPixels) {
        failLoading(kTooManyPixels);
    }
}

// Whether qGray(red, green, blue) is below whiteFrom, without the division.
bool isDarkOpaque(unsigned red, unsigned green, unsigned blue, unsigned darkBelow) {
    return red * 11 + green * 16 + blue * 5 < darkBelow;
}

// packRow works out the flags of whole chunks of pixels: every row it reads is followed by at
// least this many pixels of padding, of any depth.
constexpr std::int64_t kChunkPixels = 512;
constexpr std::size_t kRowPaddingBytes = kChunkPixels * 8;

// Packs "dark" flags of a row into bits, most significant bit first. The flags of a chunk of
// pixels are worked out first, in a loop of a fixed count the compiler vectorises, then packed
// eight at a time: the product below moves flag i (byte i, 0 or 1) to bit 7 - i of the top
// byte, each to a bit of its own, with no carry.
template <typename IsDark>
void packRow(std::int64_t width, uchar* bits, IsDark isDark) {
    std::array<uchar, kChunkPixels> flags{};
    for (std::int64_t start = 0; start < width; start += kChunkPixels) {
        for (std::int64_t i = 0; i < kChunkPixels; ++i) {
            flags[static_cast<std::size_t>(i)] = static_cast<uchar>(isDark(start + i));
        }
        const std::int64_t count = std::min(kChunkPixels, width - start);
        std::fill(flags.begin() + count, flags.end(), uchar{0});
        uchar* out = bits + start / 8;
        for (std::int64_t i = 0; i < count; i += 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, flags.data() + i, sizeof eight);
            if constexpr (std::endian::native == std::endian::big) {
                eight = __builtin_bswap64(eight);
            }
            out[i / 8] = static_cast<uchar>((eight * 0x8040201008040201ull) >> 56);
        }
    }
}

// Rows of red, green, blue and a filler byte (padded for packRow) into one-bit rows, opaque:
// the colour photos' path. Read as whole words, the pixels vectorise.
void thresholdRgbx(const uchar* in, std::int64_t width, int whiteFrom, uchar* bits) {
    const auto darkBelow = static_cast<unsigned>(whiteFrom) * 32;
    packRow(width, bits, [in, darkBelow](std::int64_t x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, in + x * 4, sizeof pixel);
        if constexpr (std::endian::native == std::endian::big) {
            pixel = __builtin_bswap32(pixel);
        }
        return isDarkOpaque(pixel & 0xFF, pixel >> 8 & 0xFF, pixel >> 16 & 0xFF, darkBelow);
    });
}

// Rows of ARGB32 (or RGB32, opaque) colours, as Qt holds them, into one-bit rows (the colours
// padded for packRow).
void thresholdColours(const QRgb* colours, std::int64_t width, bool opaque, int whiteFrom,
                      uchar* bits) {
    if (opaque) {
        const auto darkBelow = static_cast<unsigned>(whiteFrom) * 32;
        packRow(width, bits, [colours, darkBelow](std::int64_t x) {
            const QRgb colour = colours[x];
            return isDarkOpaque(qRed(colour), qGreen(colour), qBlue(colour), darkBelow);
        });
    } else {
        packRow(width, bits, [colours, whiteFrom](std::int64_t x) {
            return !isLightOverWhite(colours[x], whiteFrom);
        });
    }
}

// qGray(red, green, blue).
uchar greyOf(unsigned red, unsigned green, unsigned blue) {
    return static_cast<uchar>((red * 11 + green * 16 + blue * 5) / 32);
}

// Rows of red, green, blue and a filler byte into greys, opaque.
void greysOfRgbx(const uchar* in, std::int64_t width, uchar* greys) {
    for (std::int64_t x = 0; x < width; ++x) {
        const uchar* pixel = in + x * 4;
        greys[x] = greyOf(pixel[0], pixel[1], pixel[2]);
    }
}

// Rows of ARGB32 (or RGB32, opaque) colours into greys over white.
void greysOfColours(const QRgb* colours, std::int64_t width, bool opaque, uchar* greys) {
    for (std::int64_t x = 0; x < width; ++x) {
        const QRgb colour = colours[x];
        greys[x] = opaque ? greyOf(qRed(colour), qGreen(colour), qBlue(colour))
                          : static_cast<uchar>(greyOverWhite(colour));
    }
}

// ---------------------------------------------------------------------------------------------
// JPEG, through libjpeg with the settings Qt's reader leaves (its default quality keeps
// libjpeg's defaults: the accurate integer DCT, smooth upsampling, block smoothing).

constexpr std::size_t kJpegInputBytes = 64 * 1024;

enum class JpegFailure { None, Error, Warning, TooManyScans };

struct JpegInput : jpeg_source_mgr {
    QFile* file = nullptr;
    bool reachedEnd = false;  // asked for bytes past the end of the file
    std::array<JOCTET, kJpegInputBytes> buffer{};
};

struct JpegErrors : jpeg_error_mgr {
    std::jmp_buf jump;
    JpegFailure failure = JpegFailure::None;
    int code = 0;
};

struct JpegProgress : jpeg_progress_mgr {
    JpegErrors* errors = nullptr;
    int allowedScans = kMaxJpegScans;
};

void initJpegInput(j_decompress_ptr) {}

boolean fillJpegInput(j_decompress_ptr info) {
    auto* input = static_cast<JpegInput*>(info->src);
    const qint64 got =
        input->file->read(reinterpret_cast<char*>(input->buffer.data()), kJpegInputBytes);
    input->next_input_byte = input->buffer.data();
    if (got <= 0) {
        // An end of image, as libjpeg asks; it warns that the file ended early.
        input->reachedEnd = true;
        input->buffer[0] = 0xFF;
        input->buffer[1] = JPEG_EOI;
        input->bytes_in_buffer = 2;
    } else {
        input->bytes_in_buffer = static_cast<std::size_t>(got);
    }
    return TRUE;
}

void skipJpegInput(j_decompress_ptr info, long count) {
    auto* input = static_cast<JpegInput*>(info->src);
    if (count <= 0) {
        return;
    }
    auto remaining = static_cast<std::size_t>(count);
    while (remaining > input->bytes_in_buffer) {
        remaining -= input->bytes_in_buffer;
        input->bytes_in_buffer = 0;
        if (!input->reachedEnd &&
            input->file->skip(static_cast<qint64>(remaining)) == static_cast<qint64>(remaining)) {
            remaining = 0;
        }
        fillJpegInput(info);
        if (input->reachedEnd) {
            return;
        }
    }
    input->next_input_byte += remaining;
    input->bytes_in_buffer -= remaining;
}

void termJpegInput(j_decompress_ptr) {}

[[noreturn]] void jumpOnJpegError(j_common_ptr info) {
    auto* errors = static_cast<JpegErrors*>(info->err);
    errors->failure = JpegFailure::Error;
    errors->code = errors->msg_code;
    std::longjmp(errors->jump, 1);
}

// libjpeg's warnings are corrupt or missing data it goes past: each one is a refusal, except
// those about the picture's labels, which change no pixel.
void jumpOnJpegWarning(j_common_ptr info, int level) {
    auto* errors = static_cast<JpegErrors*>(info->err);
    if (level >= 0) {
        return;  // trace messages
    }
    const int code = errors->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) {
        return;
    }
    errors->failure = JpegFailure::Warning;
    errors->code = code;
    std::longjmp(errors->jump, 1);
}

void silenceJpegMessage(j_common_ptr) {}

// Called as the scans are read: stops a file whose scans outnumber the bound before it costs
// more.
void checkJpegScans(j_common_ptr info) {
    auto* progress = static_cast<JpegProgress*>(info->progress);
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > progress->allowedScans) {
        progress->errors->failure = JpegFailure::TooManyScans;
        std::longjmp(progress->errors->jump, 1);
    }
}

// Runs a libjpeg call; false when libjpeg stopped (errors says why). No C++ object with a
// destructor lives between the setjmp and libjpeg's longjmp.
template <typename Call>
bool runJpeg(JpegErrors& errors, const Call& call) {
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    call();
    return true;
}

// Counts the scans of a JPEG file from its markers, stopping past the bound: libjpeg finds the
// same markers, segment by segment, then past each scan's data to the next marker.
class JpegScanCounter {
public:
    explicit JpegScanCounter(QFile& file) : mFile(file) {}

    bool exceeds(int bound) {
        if (!mFile.seek(0) || !readMarker()) {
            return false;
        }
        int scans = 0;
        while (readMarker()) {
            if (mMarker == JPEG_EOI) {
                return false;
            }
            if (mMarker == 0x01 || (mMarker >= 0xD0 && mMarker <= 0xD8)) {
                continue;  // no length
            }
            int high = 0;
            int low = 0;
            if (!readByte(high) || !readByte(low) || !skip((high << 8 | low) - 2)) {
                return false;
            }
            if (mMarker == 0xDA && ++scans > bound) {
                return true;
            }
        }
        return false;
    }

private:
    bool fill() {
        const qint64 got = mFile.read(mChunk.data(), static_cast<qint64>(mChunk.size()));
        mAt = 0;
        mEnd = got > 0 ? static_cast<std::size_t>(got) : 0;
        return mEnd > 0;
    }

    bool readByte(int& byte) {
        if (mAt == mEnd && !fill()) {
            return false;
        }
        byte = static_cast<unsigned char>(mChunk[mAt++]);
        return true;
    }

    bool skip(std::int64_t count) {
        if (count < 0) {
            return false;
        }
        while (count > 0) {
            if (mAt == mEnd && !fill()) {
                return false;
            }
            const auto step = std::min<std::int64_t>(count, static_cast<std::int64_t>(mEnd - mAt));
            mAt += static_cast<std::size_t>(step);
            count -= step;
        }
        return true;
    }

    // The next marker: past any bytes (scan data, with its stuffed 0xFF 0x00 and restart
    // markers) up to a 0xFF followed by a marker code.
    bool readMarker() {
        while (true) {
            if (mAt == mEnd && !fill()) {
                return false;
            }
            const void* found = std::memchr(mChunk.data() + mAt, 0xFF, mEnd - mAt);
            if (found == nullptr) {
                mAt = mEnd;
                continue;
            }
            mAt = static_cast<std::size_t>(static_cast<const char*>(found) - mChunk.data()) + 1;
            int code = 0xFF;
            while (code == 0xFF) {
                if (!readByte(code)) {
                    return false;
                }
            }
            if (code != 0x00 && !(code >= 0xD0 && code <= 0xD7)) {
                mMarker = code;
                return true;
            }
        }
    }

    QFile& mFile;
    std::array<char, 64 * 1024> mChunk{};
    std::size_t mAt = 0;
    std::size_t mEnd = 0;
    int mMarker = 0;
};

class JpegRows final : public StreamedRows {
public:
    JpegRows(QFile& file, RowPixels pixels, int whiteFrom)
        : StreamedRows(pixels), mFile(file), mWhiteFrom(whiteFrom) {}

    ~JpegRows() override {
        if (mCreated) {
            jpeg_destroy_decompress(&mInfo);
        }
    }

    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;

    // Reads the headers. Apart from the constructor, so that the destructor frees libjpeg's
    // memory whatever stops the reading.
    void open() {
        mInfo.err = jpeg_std_error(&mErrors);
        mErrors.error_exit = jumpOnJpegError;
        mErrors.emit_message = jumpOnJpegWarning;
        mErrors.output_message = silenceJpegMessage;
        // Destroying frees whatever memory libjpeg holds, none if creating failed early.
        mCreated = true;
        if (!runJpeg(mErrors, [this] { jpeg_create_decompress(&mInfo); })) {
            failLoading(PictureCause::OutOfMemory);
        }
        mInput->file = &mFile;
        mInput->init_source = initJpegInput;
        mInput->fill_input_buffer = fillJpegInput;
        mInput->skip_input_data = skipJpegInput;
        mInput->resync_to_restart = jpeg_resync_to_restart;
        mInput->term_source = termJpegInput;
        mInfo.src = mInput.get();
        mProgress.errors = &mErrors;
        mProgress.progress_monitor = checkJpegScans;
        mInfo.progress = &mProgress;
        // The whole-image buffer of a multi-scan file is the one large allocation.
        mInfo.mem->max_memory_to_use = static_cast<long>(kMaxPhotoCoefficientBytes);

        if (!runJpeg(mErrors, [this] {
                jpeg_read_header(&mInfo, TRUE);
                // The colours Qt asks for, with a filler byte that makes them quicker to read.
                if (mInfo.out_color_space == JCS_RGB) {
                    mInfo.out_color_space = JCS_EXT_RGBX;
                }
                jpeg_calc_output_dimensions(&mInfo);
            })) {
            throwFailure();
        }
        checkPhotoSize(mInfo.output_width, mInfo.output_height);
        if (mInfo.out_color_space != JCS_GRAYSCALE && mInfo.out_color_space != JCS_EXT_RGBX &&
            mInfo.out_color_space != JCS_CMYK) {
            failLoading(PictureCause::Invalid);
        }
        if (jpeg_has_multiple_scans(&mInfo)) {
            checkMultiScanCost();
        }
        setLayout(mInfo.output_width, mInfo.output_height, kOpaqueWhite, kOpaqueBlack);
    }

protected:
    void decodeRow(uchar* out) override {
        readScanline();
        if (givesGreys()) {
            greyScanline(out);
        } else {
            thresholdScanline(out);
        }
    }

    void skipRow() override { readScanline(); }

    void finishDecoding() override {
        if (!runJpeg(mErrors, [this] { jpeg_finish_decompress(&mInfo); })) {
            throwFailure();
        }
        // The end of image came from the file's end, not from the file: its last bytes are cut.
        if (mInput->reachedEnd) {
            failLoading(PictureCause::Truncated);
        }
    }

private:
    void thresholdScanline(uchar* bits) const {
        const std::int64_t w = width();
        const JSAMPLE* in = mScanline.data();
        const auto darkBelow = static_cast<unsigned>(mWhiteFrom) * 32;
        switch (mInfo.out_color_space) {
            case JCS_GRAYSCALE:
                // Qt's grey picture: qGray of (g, g, g) is g.
                packRow(w, bits,
                        [in, whiteFrom = mWhiteFrom](std::int64_t x) { return in[x] < whiteFrom; });
                break;
            case JCS_EXT_RGBX:
                thresholdRgbx(in, w, mWhiteFrom, bits);
                break;
            default:
                // Qt's reading of CMYK as libjpeg gives it: each of the first three times the
                // fourth, over 255.
                packRow(w, bits, [in, darkBelow](std::int64_t x) {
                    const JSAMPLE* pixel = in + x * 4;
                    const unsigned k = pixel[3];
                    return isDarkOpaque(k * pixel[0] / 255, k * pixel[1] / 255, k * pixel[2] / 255,
                                        darkBelow);
                });
                break;
        }
    }

    // The greys of Qt's picture: its grey picture's values, qGray of its colours.
    void greyScanline(uchar* greys) const {
        const std::int64_t w = width();
        const JSAMPLE* in = mScanline.data();
        switch (mInfo.out_color_space) {
            case JCS_GRAYSCALE:
                std::memcpy(greys, in, static_cast<std::size_t>(w));
                break;
            case JCS_EXT_RGBX:
                greysOfRgbx(in, w, greys);
                break;
            default:
                for (std::int64_t x = 0; x < w; ++x) {
                    const JSAMPLE* pixel = in + x * 4;
                    const unsigned k = pixel[3];
                    greys[x] = greyOf(k * pixel[0] / 255, k * pixel[1] / 255, k * pixel[2] / 255);
                }
                break;
        }
    }

    // A progressive file is read whole, scan by scan, into a buffer of every coefficient before
    // its first row: bound the buffer and the scans before that work starts.
    void checkMultiScanCost() {
        std::int64_t bytes = 0;
        for (int c = 0; c < mInfo.num_components; ++c) {
            const jpeg_component_info& component = mInfo.comp_info[c];
            const auto roundUp = [](std::int64_t value, std::int64_t step) {
                return (value + step - 1) / step * step;
            };
            bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                     roundUp(component.height_in_blocks, component.v_samp_factor) *
                     std::int64_t{sizeof(JBLOCK)};
        }
        if (bytes > kMaxPhotoCoefficientBytes) {
            failLoading(kTooManyBytes);
        }
        // Each scan walks the whole buffer: the larger the picture, the fewer scans it may have.
        const std::int64_t blocks = std::max<std::int64_t>(bytes / std::int64_t{sizeof(JBLOCK)}, 1);
        mProgress.allowedScans =
            static_cast<int>(std::min<std::int64_t>(kMaxJpegScans, kMaxJpegScanBlocks / blocks));
        const qint64 resumeAt = mFile.pos();
        const bool tooManyScans = JpegScanCounter(mFile).exceeds(mProgress.allowedScans);
        if (!mFile.seek(resumeAt)) {
            failLoading(PictureCause::Truncated);
        }
        if (tooManyScans) {
            failWithTooManyScans();
        }
    }

    // The count of scans this picture may have is the cause's part.
    [[noreturn]] void failWithTooManyScans() const {
        throw EPictureLoadError(kTooManyScans, {std::to_string(mProgress.allowedScans)});
    }

    void readScanline() {
        if (!mStarted) {
            mStarted = true;
            if (!runJpeg(mErrors, [this] { jpeg_start_decompress(&mInfo); })) {
                throwFailure();
            }
            mScanline.resize(static_cast<std::size_t>(mInfo.output_width) *
                                 static_cast<std::size_t>(mInfo.output_components) +
                             kRowPaddingBytes);
        }
        JSAMPROW row = mScanline.data();
        if (!runJpeg(mErrors, [this, &row] { jpeg_read_scanlines(&mInfo, &row, 1); })) {
            throwFailure();
        }
    }

    [[noreturn]] void throwFailure() const {
        if (mErrors.failure == JpegFailure::TooManyScans) {
            failWithTooManyScans();
        }
        if (mErrors.failure == JpegFailure::Error &&
            (mErrors.code == JERR_NO_BACKING_STORE || mErrors.code == JERR_OUT_OF_MEMORY)) {
            failLoading(kTooManyBytes);
        }
        // Only a file that stops is cut; a whole file whose scan lacks data before its end of
        // image (or any other marker) is broken.
        failLoading(mInput->reachedEnd ? PictureCause::Truncated : PictureCause::Invalid);
    }

    QFile& mFile;
    const int mWhiteFrom;
    jpeg_decompress_struct mInfo{};
    JpegErrors mErrors{};
    JpegProgress mProgress{};
    std::unique_ptr<JpegInput> mInput = std::make_unique<JpegInput>();
    std::vector<JSAMPLE> mScanline;
    bool mCreated = false;
    bool mStarted = false;
};

// ---------------------------------------------------------------------------------------------
// PNG, through libpng with the transformations Qt's reader asks for, so that each row is the
// row of Qt's picture.

enum class PngFailure { None, Error, Warning };
enum class PngPhase { Header, Rows, End };

struct PngState {
    QFile* file = nullptr;
    std::jmp_buf* jump = nullptr;
    bool reachedEnd = false;
    PngPhase phase = PngPhase::Header;
    PngFailure failure = PngFailure::None;
};

PngState& pngState(png_structp png) {
    return *static_cast<PngState*>(png_get_error_ptr(png));
}

void readPngInput(png_structp png, png_bytep data, std::size_t length) {
    PngState& state = pngState(png);
    while (length > 0) {
        const qint64 got =
            state.file->read(reinterpret_cast<char*>(data), static_cast<qint64>(length));
        if (got <= 0) {
            state.reachedEnd = true;
            png_error(png, "Read Error");
        }
        data += got;
        length -= static_cast<std::size_t>(got);
    }
}

[[noreturn]] void jumpOnPngError(png_structp png, png_const_charp) {
    PngState& state = pngState(png);
    state.failure = PngFailure::Error;
    std::longjmp(*state.jump, 1);
}

// Whether a libpng warning means pixels lost or changed: any while the rows are decoded; a
// dropped transparency anywhere (out of place, as one after the pixels, or its checksum wrong);
// past the rows, what concerns the pixel data (a palette index past the palette, data past the
// picture, pixel chunks after other chunks). The others are about labels Qt's reading ignores
// (a palette after the pixels of a colour picture, a chunk too large for libpng's bound, a
// label whose checksum is wrong, which libpng drops as Qt's reader does). A wrong checksum on
// a chunk of the picture itself (header, palette, pixels, end) is libpng's error, not a warning.
bool losesPixels(PngPhase phase, png_const_charp message) {
    const auto says = [message](const char* words) {
        return std::strstr(message, words) != nullptr;
    };
    return phase == PngPhase::Rows || says("tRNS") ||
           (phase == PngPhase::End &&
            (std::strncmp(message, "IDAT", 4) == 0 || says("image data") ||
             says("compressed data") || says("palette index")));
}

void jumpOnPngWarning(png_structp png, png_const_charp message) {
    PngState& state = pngState(png);
    if (losesPixels(state.phase, message)) {
        state.failure = PngFailure::Warning;
        std::longjmp(*state.jump, 1);
    }
}

template <typename Call>
bool runPng(std::jmp_buf& jump, const Call& call) {
    if (setjmp(jump) != 0) {
        return false;
    }
    call();
    return true;
}

// What libpng may hold of chunks: none are kept (see setPngLimits), so these bound only what a
// chunk the reader needs (a palette, a transparency) may take; the size is libpng's usual one,
// past which it warns of a chunk as Qt's reader sees it.
constexpr png_uint_32 kMaxPngCachedChunks = 16;
constexpr png_alloc_size_t kMaxPngChunkBytes = 8000000;

// How a row of Qt's picture becomes bits.
enum class PngRowKind {
    OneBit,     // Format_Mono: the bits as they are
    Indexed,    // Format_Indexed8 or Format_Grayscale8: a byte a pixel, through a table
    Colours,    // Format_RGB32 / Format_ARGB32: QRgb values
    Rgbx,       // Format_RGB32 without the swap of red and blue: the same colours
    Converted,  // 16 bits a channel: converted by Qt, as reduceToOneBit converts them
};

class PngRows final : public StreamedRows {
public:
    PngRows(QFile& file, RowPixels pixels, int whiteFrom)
        : StreamedRows(pixels), mWhiteFrom(whiteFrom) {
        mState.file = &file;
    }

    ~PngRows() override { png_destroy_read_struct(&mPng, &mInfo, nullptr); }

    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Reads the headers. Apart from the constructor, so that the destructor frees libpng's
    // memory whatever stops the reading.
    void open() {
        mState.jump = &mJump;
        mPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &mState, jumpOnPngError,
                                      jumpOnPngWarning);
        if (mPng == nullptr) {
            failLoading(PictureCause::OutOfMemory);
        }
        if (!runPng(mJump, [this] { mInfo = png_create_info_struct(mPng); }) || mInfo == nullptr) {
            failLoading(PictureCause::OutOfMemory);
        }
        png_set_read_fn(mPng, nullptr, readPngInput);
        setPngLimits();
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
        // As Qt's reader: accept streams that reach further back than their window says.
        png_set_option(mPng, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
        if (!runPng(mJump, [this] { png_read_info(mPng, mInfo); })) {
            throwFailure();
        }
        png_uint_32 w = 0;
        png_uint_32 h = 0;
        png_get_IHDR(mPng, mInfo, &w, &h, &mBitDepth, &mColourType, &mInterlace, nullptr, nullptr);
        checkPhotoSize(w, h);
        if (mInterlace != PNG_INTERLACE_NONE && wholeRowBytes(w) * h > kMaxInterlacedPhotoBytes) {
            failLoading(kTooManyBytes);
        }
    }

    // Asks libpng for the rows of Qt's picture and sets how they become bits.
    void setUp() {
        QRgb colour0 = kOpaqueWhite;
        QRgb colour1 = kOpaqueBlack;
        if (!runPng(mJump, [&] { chooseTransforms(colour0, colour1); })) {
            throwFailure();
        }
        if (mKind == PngRowKind::Indexed) {
            setIndexTables();
        }
        mOneBitGreys = {static_cast<uchar>(greyOverWhite(colour0)),
                        static_cast<uchar>(greyOverWhite(colour1))};
        mRowBytes = png_get_rowbytes(mPng, mInfo);
        mRow.resize(mRowBytes + kRowPaddingBytes);
        setLayout(png_get_image_width(mPng, mInfo), png_get_image_height(mPng, mInfo), colour0,
                  colour1,
                  mInterlace != PNG_INTERLACE_NONE ? RowOrder::InPasses : RowOrder::InOrder);
        mState.phase = PngPhase::Rows;
    }

protected:
    void decodeRow(uchar* out) override {
        readRow();
        convertRow(width(), out);
    }

    void skipRow() override {
        readRow();
    }

    // An interlaced picture's passes each hold pixels of rows all over the picture: each pass
    // row is converted as a row of its own and its bits (or greys) set in place in the whole
    // picture.
    void decodeAllRows(uchar* picture, std::int64_t stride) override {
        const auto w = static_cast<png_uint_32>(width());
        const auto h = static_cast<png_uint_32>(height());
        std::vector<uchar> passRow(static_cast<std::size_t>(stride));
        for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
            const png_uint_32 columns = PNG_PASS_COLS(w, pass);
            const png_uint_32 rows = PNG_PASS_ROWS(h, pass);
            // libpng skips an empty pass.
            for (png_uint_32 row = 0; columns != 0 && row < rows; ++row) {
                readRow();
                std::fill(passRow.begin(), passRow.end(), uchar{0});
                convertRow(columns, passRow.data());
                uchar* out = picture + std::int64_t{PNG_ROW_FROM_PASS_ROW(row, pass)} * stride;
                if (givesGreys()) {
                    spreadPassGreys(pass, columns, passRow.data(), out);
                } else {
                    spreadPassRow(pass, columns, passRow.data(), stride, out);
                }
            }
        }
    }

    void finishDecoding() override {
        mState.phase = PngPhase::End;
        // With the info, libpng reads each chunk left (without, it only checks their checksums):
        // a critical chunk it does not know is refused, as in Qt's reader.
        if (!runPng(mJump, [this] { png_read_end(mPng, mInfo); })) {
            throwFailure();
        }
    }

private:
    // The row libpng gave (w pixels of it) into bits or greys, as the row of Qt's picture.
    void convertRow(std::int64_t w, uchar* out) {
        if (givesGreys()) {
            greyRow(w, out);
        } else {
            thresholdRow(w, out);
        }
    }

    // The row's colours as Qt's reader converts them (16 bits a channel) to ARGB32, padded.
    const QRgb* convertedColours(std::int64_t w) {
        const QImage row(mRow.data(), static_cast<int>(w), 1, static_cast<qsizetype>(mRowBytes),
                         mQtFormat);
        const QImage colours = row.convertToFormat(QImage::Format_ARGB32);
        if (colours.isNull()) {
            failLoading(PictureCause::OutOfMemory);
        }
        mConverted.resize(static_cast<std::size_t>(w + kChunkPixels));
        std::memcpy(mConverted.data(), colours.constScanLine(0),
                    static_cast<std::size_t>(w) * sizeof(QRgb));
        return mConverted.data();
    }

    void greyRow(std::int64_t w, uchar* greys) {
        const uchar* in = mRow.data();
        switch (mKind) {
            case PngRowKind::OneBit:
                for (std::int64_t x = 0; x < w; ++x) {
                    greys[x] = mOneBitGreys[(in[x / 8] >> (7 - x % 8)) & 1];
                }
                break;
            case PngRowKind::Indexed:
                for (std::int64_t x = 0; x < w; ++x) {
                    greys[x] = mGreys[in[x]];
                }
                break;
            case PngRowKind::Colours:
                greysOfColours(reinterpret_cast<const QRgb*>(in), w, mOpaque, greys);
                break;
            case PngRowKind::Rgbx:
                greysOfRgbx(in, w, greys);
                break;
            case PngRowKind::Converted:
                greysOfColours(convertedColours(w), w, false, greys);
                break;
        }
    }

    // The row libpng gave (w pixels of it) into bits, as the row of Qt's picture.
    void thresholdRow(std::int64_t w, uchar* bits) {
        switch (mKind) {
            case PngRowKind::OneBit:
                std::memcpy(bits, mRow.data(), mRowBytes);
                break;
            case PngRowKind::Indexed: {
                const uchar* indexes = mRow.data();
                packRow(w, bits, [indexes, light = mLight.data()](std::int64_t x) {
                    return !light[indexes[x]];
                });
                break;
            }
            case PngRowKind::Colours:
                thresholdColours(reinterpret_cast<const QRgb*>(mRow.data()), w, mOpaque, mWhiteFrom,
                                 bits);
                break;
            case PngRowKind::Rgbx:
                thresholdRgbx(mRow.data(), w, mWhiteFrom, bits);
                break;
            case PngRowKind::Converted:
                thresholdColours(convertedColours(w), w, false, mWhiteFrom, bits);
                break;
        }
    }

    // Sets the bits of a pass row at their columns of the picture's row. The last pass holds
    // whole rows (half the pixels): their bytes are taken as they are.
    static void spreadPassRow(int pass, png_uint_32 columns, const uchar* passBits,
                              std::int64_t rowBytes, uchar* out) {
        if (PNG_PASS_START_COL(pass) == 0 && PNG_PASS_COL_SHIFT(pass) == 0) {
            for (std::int64_t i = 0; i < rowBytes; ++i) {
                out[i] = static_cast<uchar>(out[i] | passBits[i]);
            }
            return;
        }
        for (png_uint_32 i = 0; i < columns; ++i) {
            if ((passBits[i / 8] >> (7 - i % 8) & 1) != 0) {
                const png_uint_32 x = PNG_COL_FROM_PASS_COL(i, pass);
                out[x / 8] = static_cast<uchar>(out[x / 8] | 0x80 >> (x % 8));
            }
        }
    }

    // Sets the greys of a pass row at their columns of the picture's row.
    static void spreadPassGreys(int pass, png_uint_32 columns, const uchar* passGreys, uchar* out) {
        for (png_uint_32 i = 0; i < columns; ++i) {
            out[PNG_COL_FROM_PASS_COL(i, pass)] = passGreys[i];
        }
    }

    // libpng's own size limits (a million rows or columns by default) are lifted to the
    // format's, so that checkPhotoSize decides, with the engine's bounds and messages, before
    // libpng sizes a row. Every chunk but the header, palette, transparency, pixels and end is
    // passed over unread, checksum checked: nothing of the labels is kept (libpng would hold
    // each text, compressed ones decompressed), and an unknown critical chunk is refused.
    void setPngLimits() {
        png_set_user_limits(mPng, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        png_set_chunk_cache_max(mPng, kMaxPngCachedChunks);
        png_set_chunk_malloc_max(mPng, kMaxPngChunkBytes);
        png_set_keep_unknown_chunks(mPng, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        // A wrong checksum stops the reading on a chunk of the picture itself; an ancillary
        // chunk is dropped with a warning, which losesPixels weighs.
        png_set_crc_action(mPng, PNG_CRC_ERROR_QUIT, PNG_CRC_WARN_DISCARD);
    }

    void readRow() {
        if (!runPng(mJump, [this] { png_read_row(mPng, mRow.data(), nullptr); })) {
            throwFailure();
        }
    }

    // The greys and light entries of the colour table; indexes past it read as its first entry
    // (Qt's reader sets them to 0).
    void setIndexTables() {
        for (std::size_t i = 0; i < mLight.size(); ++i) {
            const auto index = static_cast<qsizetype>(i);
            const QRgb colour = mTable.value(index < mTable.size() ? index : 0);
            mGreys[i] = static_cast<uchar>(greyOverWhite(colour));
            mLight[i] = isLightOverWhite(colour, mWhiteFrom);
        }
    }

    // Runs under libpng's error jump, as the choices below: no local there has a destructor.
    // The branches are those of Qt's reader, in its order.
    void chooseTransforms(QRgb& colour0, QRgb& colour1) {
        const bool hasTrns = png_get_valid(mPng, mInfo, PNG_INFO_tRNS) != 0;
        png_colorp palette = nullptr;
        int paletteCount = 0;
        if (mColourType == PNG_COLOR_TYPE_GRAY) {
            chooseGreyTransforms(hasTrns, colour0, colour1);
        } else if (mColourType == PNG_COLOR_TYPE_PALETTE &&
                   png_get_PLTE(mPng, mInfo, &palette, &paletteCount) != 0 && paletteCount <= 256) {
            choosePaletteTransforms(palette, paletteCount, colour0, colour1);
        } else if (mBitDepth == 16 && (mColourType & PNG_COLOR_MASK_PALETTE) == 0) {
            chooseDeepColourTransforms(hasTrns);
        } else {
            chooseColourTransforms(hasTrns);
        }
        png_read_update_info(mPng, mInfo);
    }

    // Samples of 16 bits in the machine's order, as Qt holds them.
    void swapToNativeOrder() {
        if constexpr (std::endian::native == std::endian::little) {
            png_set_swap(mPng);
        }
    }

    void chooseGreyTransforms(bool hasTrns, QRgb& colour0, QRgb& colour1) {
        png_bytep transAlpha = nullptr;
        int transCount = 0;
        png_color_16p transColour = nullptr;
        const bool hasTransColour =
            png_get_tRNS(mPng, mInfo, &transAlpha, &transCount, &transColour) != 0 &&
            transColour != nullptr;
        if (mBitDepth == 1 && png_get_channels(mPng, mInfo) == 1) {
            // Format_Mono, white first: the bits inverted.
            png_set_invert_mono(mPng);
            mKind = PngRowKind::OneBit;
            if (hasTransColour && transColour->gray == 0) {
                colour1 = qRgba(0, 0, 0, 0);
            } else if (hasTransColour && transColour->gray == 1) {
                colour0 = qRgba(255, 255, 255, 0);
            }
        } else if (mBitDepth == 16) {
            if (hasTrns) {
                png_set_expand(mPng);
                png_set_gray_to_rgb(mPng);
            }
            mKind = PngRowKind::Converted;
            mQtFormat = hasTrns ? QImage::Format_RGBA64 : QImage::Format_Grayscale16;
            swapToNativeOrder();
        } else if (mBitDepth == 8 && !hasTrns) {
            // Format_Grayscale8, read through a table of its greys.
            mKind = PngRowKind::Indexed;
            for (int i = 0; i < 256; ++i) {
                mTable.append(qRgb(i, i, i));
            }
        } else {
            // Format_Indexed8: a grey a value, the transparent one transparent black.
            if (mBitDepth < 8) {
                png_set_packing(mPng);
            }
            const int colourCount = mBitDepth < 8 ? 1 << mBitDepth : 256;
            for (int i = 0; i < colourCount; ++i) {
                const int c = i * 255 / (colourCount - 1);
                mTable.append(qRgba(c, c, c, 0xFF));
            }
            if (hasTransColour && transColour->gray < colourCount) {
                mTable[transColour->gray] = 0;
            }
            mKind = PngRowKind::Indexed;
        }
    }

    void choosePaletteTransforms(png_colorp palette, int paletteCount, QRgb& colour0,
                                 QRgb& colour1) {
        if (mBitDepth != 1) {
            png_set_packing(mPng);
        }
        // No change to indexes, but as in Qt's reader it makes libpng check them against the
        // palette (it checks only rows it transforms).
        if constexpr (std::endian::native == std::endian::little) {
            png_set_bgr(mPng);
        }
        png_bytep transAlpha = nullptr;
        int transCount = 0;
        png_color_16p transColour = nullptr;
        const int alphaCount =
            png_get_tRNS(mPng, mInfo, &transAlpha, &transCount, &transColour) != 0 &&
                    transAlpha != nullptr
                ? transCount
                : 0;
        for (int i = 0; i < paletteCount; ++i) {
            const png_color& entry = palette[i];
            mTable.append(
                qRgba(entry.red, entry.green, entry.blue, i < alphaCount ? transAlpha[i] : 0xFF));
        }
        if (mBitDepth == 1) {
            // Qt's two-entry table: an entry the palette lacks keeps Qt's default for a one-bit
            // picture, white.
            mKind = PngRowKind::OneBit;
            colour0 = mTable.value(0, kOpaqueWhite);
            colour1 = mTable.value(1, kOpaqueWhite);
        } else {
            mKind = PngRowKind::Indexed;
        }
    }

    // Colours (or grey with alpha) of 16 bits a channel: Format_RGBA64, or RGBX64 when opaque.
    // A transparent colour becomes an alpha, as Qt's reader makes it of 8-bit colours: the
    // picture Qt's reader means (it takes Format_RGBA64 here without asking libpng for the
    // alpha, and leaves part of each row unset).
    void chooseDeepColourTransforms(bool hasTrns) {
        mQtFormat = QImage::Format_RGBA64;
        if ((mColourType & PNG_COLOR_MASK_ALPHA) == 0 && hasTrns) {
            png_set_tRNS_to_alpha(mPng);
        } else if ((mColourType & PNG_COLOR_MASK_ALPHA) == 0) {
            png_set_filler(mPng, 0xFFFF, PNG_FILLER_AFTER);
            mQtFormat = QImage::Format_RGBX64;
        }
        if ((mColourType & PNG_COLOR_MASK_COLOR) == 0) {
            png_set_gray_to_rgb(mPng);
        }
        mKind = PngRowKind::Converted;
        swapToNativeOrder();
    }

    // Eight bits a channel (or a palette without its table): Format_RGB32 or ARGB32.
    void chooseColourTransforms(bool hasTrns) {
        if (mColourType == PNG_COLOR_TYPE_RGB && mBitDepth == 8 && !hasTrns) {
            // Qt's reader adds an opaque alpha and swaps red and blue: the colours stay.
            png_set_filler(mPng, 0xFF, PNG_FILLER_AFTER);
            mKind = PngRowKind::Rgbx;
            return;
        }
        png_set_expand(mPng);
        if (mColourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_gray_to_rgb(mPng);
        }
        mOpaque = (mColourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTrns;
        if (mOpaque) {
            png_set_filler(
                mPng, 0xFF,
                std::endian::native == std::endian::big ? PNG_FILLER_BEFORE : PNG_FILLER_AFTER);
        }
        if constexpr (std::endian::native == std::endian::big) {
            png_set_swap_alpha(mPng);
        } else {
            png_set_bgr(mPng);
        }
        mKind = PngRowKind::Colours;
    }

    // Only a file that stops is cut: data that ends early in a whole file (the compressed
    // stream ended, or another chunk where pixels were due) is broken.
    [[noreturn]] void throwFailure() const {
        failLoading(mState.reachedEnd ? PictureCause::Truncated : PictureCause::Invalid);
    }

    const int mWhiteFrom;
    PngState mState;
    std::jmp_buf mJump{};
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;
    int mBitDepth = 0;
    int mColourType = 0;
    int mInterlace = 0;
    PngRowKind mKind = PngRowKind::Colours;
    bool mOpaque = false;
    QImage::Format mQtFormat = QImage::Format_Invalid;
    QList<QRgb> mTable;  // Qt's colour table, for rows of indexes
    std::array<bool, 256> mLight{};
    std::array<uchar, 256> mGreys{};      // the grey of each index
    std::array<uchar, 2> mOneBitGreys{};  // the greys of the bits 0 and 1
    std::size_t mRowBytes = 0;
    std::vector<uchar> mRow;       // a row as libpng gives it, then padding
    std::vector<QRgb> mConverted;  // a row converted by Qt, then padding
};

bool startsAsJpeg(QFile& file) {
    return file.peek(2) == QByteArrayLiteral("\xFF\xD8");
}

bool startsAsPng(QFile& file) {
    return file.peek(8) == QByteArrayLiteral("\x89PNG\r\n\x1A\n");
}

std::unique_ptr<StreamedRows> openStreamedPhoto(QFile& file, RowPixels pixels, int whiteFrom) {
    if (!file.seek(0)) {
        failLoading(PictureCause::Invalid);
    }
    if (startsAsJpeg(file)) {
        auto rows = std::make_unique<JpegRows>(file, pixels, whiteFrom);
        rows->open();
        return rows;
    }
    if (!startsAsPng(file)) {
        return nullptr;
    }
    auto rows = std::make_unique<PngRows>(file, pixels, whiteFrom);
    rows->open();
    rows->setUp();
    return rows;
}

}  // namespace

std::unique_ptr<PhotoRows> openPhotoRows(QFile& file, int whiteFrom) {
    return openStreamedPhoto(file, RowPixels::Bits, whiteFrom);
}

std::unique_ptr<PhotoGreys> openPhotoGreys(QFile& file) {
    return openStreamedPhoto(file, RowPixels::Greys, 0);
}

}  // namespace scrivolt::internal
