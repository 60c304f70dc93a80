// SPDX-License-Identifier: MIT
// Streamed photo rows beside Qt's whole decode and beside the decoders' floor. One process a
// measure, so that each peak of resident memory is its own (bench/photo_bench.sh runs them):
//
//   photo_bench make jpeg|png|progressive|scans|gif WIDTH HEIGHT FILE   writes a photo-like
//                               picture ("scans": grey, progressive in 684 scans; "gif": two
//                               colours, discs on white, LZW-compressed)
//   photo_bench streamed FILE   openPhotoRows or openGifRows, every row read (what the
//                               conversion reads)
//   photo_bench qt FILE         loadAnyPictureFile + reduceToOneBit (the path of today)
//   photo_bench floor FILE      libjpeg to grey (or libpng's rows as stored; a GIF's bytes read
//                               and summed), nothing else
//   photo_bench floor-rgb FILE  libjpeg to RGB as Qt asks for it (PNG: as floor)
//
// Each measure prints: its name, milliseconds, peak resident KiB above the start, and a
// checksum of what it made.
#include <sys/resource.h>

// jpeglib.h needs stdio.h first.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <QFile>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/errors.h"
#include "engine/internal/gif_rows.h"
#include "engine/internal/photo_rows.h"
#include "engine/mask_picture.h"

namespace {

// The second field of statm counts resident pages, and the factor 4 turns pages of 4 KiB into KiB.
// When the file cannot be opened or parsed the result is 0, so main then reports the whole peak
// instead of its rise.
std::int64_t residentKib() {
    std::FILE* status = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (status != nullptr) {
        if (std::fscanf(status, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(status);
    }
    return resident * 4;
}

// ru_maxrss is the process's high-water mark, in KiB on Linux, and it never falls again. Main can
// therefore read it after the decoders have freed their memory.
std::int64_t peakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A smooth gradient with mild noise in each channel, as a photo.
void photoRow(int y, int width, int height, int channels, std::mt19937& random,
              std::vector<unsigned char>& row) {
    // The caller's row must hold at least width * channels bytes; it is overwritten from its
    // start.
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < channels; ++c) {
            // The sum wraps at 256, so the gradient has sharp steps. Halfway across the top row of
            // a picture 100 wide, channel 2 gives 127 + 0 + 140 = 267, which becomes 11.
            const int smooth = (x * 255 / width + y * 255 / height + c * 70) % 256;
            // The noise lies between -8 and 8, so a value can reach -8 or 263 and has to be
            // clamped before it is stored in a byte.
            const int value = smooth + static_cast<int>(random() % 17) - 8;
            row[static_cast<std::size_t>(x * channels + c)] =
                static_cast<unsigned char>(value < 0     ? 0
                                           : value > 255 ? 255
                                                         : value);
        }
    }
}

// A grey progressive script of 684 scans, past the bound of 500: the DC scan, then each AC
// coefficient alone, refined bit by bit.
std::vector<jpeg_scan_info> manyScans() {
    // The fields of each entry are the number of components, their indexes, the first and last
    // coefficient, then the previous and the present bit position (Ah, Al). The count is 1 + 62 *
    // 11 + 1 = 684.
    std::vector<jpeg_scan_info> script;
    script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int coefficient = 1; coefficient < 63; ++coefficient) {
        for (int al = 10; al >= 0; --al) {
            // The scan at Al 10 is the coefficient's first, so its Ah is 0. Each later one must
            // name the position just before it, as in Ah 10 with Al 9, down to Al 0, because a
            // refinement scan adds exactly one bit.
            script.push_back(
                {1, {0, 0, 0, 0}, coefficient, coefficient, al == 10 ? 0 : al + 1, al});
        }
    }
    // The last coefficient goes out whole in one scan, with no refinement.
    script.push_back({1, {0, 0, 0, 0}, 63, 63, 0, 0});
    return script;
}

// Returns 1 only when the file cannot be opened. libjpeg's standard error manager prints its
// message and exits the process, so no later step needs a check.
int makeJpeg(const char* path, int width, int height, bool progressive, bool scans) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return 1;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // an error through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = scans ? 1 : 3;
    info.in_color_space = scans ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so they come after it; quality and progression then
    // change those defaults and must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    // libjpeg keeps only the pointer to the script, so the vector has to live until the
    // compression is finished and cannot move inside the block below.
    const std::vector<jpeg_scan_info> script = manyScans();
    if (scans) {
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    // A fixed seed gives the same noise in every run, so a picture of a given size and kind can be
    // made again.
    std::mt19937 random(1);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        photoRow(y, width, height, info.input_components, random, row);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
    return 0;
}

int makePng(const char* path, int width, int height) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns a non-zero
    // value. It has to be set before the first call that writes.
    if (setjmp(png_jmpbuf(png)) != 0) {
        std::fclose(out);
        return 1;
    }
    png_init_io(png, out);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::mt19937 random(1);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        photoRow(y, width, height, 3, random, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return 0;
}

// LZW codes, least significant bit first, written out in data sub-blocks.
class GifCodeWriter {
public:
    explicit GifCodeWriter(std::FILE* out) : mOut(out) {}

    // Places the code above the bits still waiting. Fewer than 8 remain after each call, so a
    // 12-bit code needs at most 19 of the 32 bits. Codes 4, 1 and 6 of 3 bits each make 0x18C:
    // byte 0x8C goes out and a single 1 bit waits.
    void put(int code, int bits) {
        mBits |= static_cast<std::uint32_t>(code) << mCount;
        mCount += bits;
        while (mCount >= 8) {
            putByte(static_cast<unsigned char>(mBits & 0xFF));
            mBits >>= 8;
            mCount -= 8;
        }
    }

    // To be called once, after the last code: the waiting bits go out padded with zeros, then the
    // short block, then the zero length that ends the image data.
    void close() {
        if (mCount > 0) {
            putByte(static_cast<unsigned char>(mBits & 0xFF));
        }
        flushBlock();
        std::fputc(0, mOut);
    }

private:
    void putByte(unsigned char byte) {
        mBlock[mBlockSize++] = byte;
        // A block's length is stored in one byte, so 255 is the most it can hold.
        if (mBlockSize == 255) {
            flushBlock();
        }
    }

    void flushBlock() {
        // An empty block must not be written, since a length of 0 would mark the end of the data.
        if (mBlockSize > 0) {
            std::fputc(mBlockSize, mOut);
            std::fwrite(mBlock, 1, static_cast<std::size_t>(mBlockSize), mOut);
            mBlockSize = 0;
        }
    }

    // Borrowed: makeGif opens and closes it.
    std::FILE* mOut;
    std::uint32_t mBits = 0;
    int mCount = 0;
    unsigned char mBlock[255] = {};
    int mBlockSize = 0;
};

// A two-colour GIF (code size 2): black discs on white, compressed with a full code table,
// cleared when it fills.
int makeGif(const char* path, int width, int height) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return 1;
    }
    // The GIF header, a global table with white as 0 and black as 1, the image descriptor and the
    // code size. Sides are stored in 16 bits, low byte first: 300 becomes 0x2C, 0x01. A side above
    // 65535 does not fit.
    const unsigned char screen[] = {'G',
                                    'I',
                                    'F',
                                    '8',
                                    '9',
                                    'a',
                                    static_cast<unsigned char>(width & 0xFF),
                                    static_cast<unsigned char>(width >> 8),
                                    static_cast<unsigned char>(height & 0xFF),
                                    static_cast<unsigned char>(height >> 8),
                                    0x80,
                                    0,
                                    0,
                                    255,
                                    255,
                                    255,
                                    0,
                                    0,
                                    0,
                                    0x2C,
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<unsigned char>(width & 0xFF),
                                    static_cast<unsigned char>(width >> 8),
                                    static_cast<unsigned char>(height & 0xFF),
                                    static_cast<unsigned char>(height >> 8),
                                    0,
                                    2};
    std::fwrite(screen, 1, sizeof screen, out);
    // With code size 2, codes 0 to 3 are for colours, 4 clears the table and 5 ends the data, so
    // the first free code is 6.
    constexpr int kClear = 4;
    GifCodeWriter writer(out);
    std::unordered_map<std::uint32_t, int> table;
    int next = kClear + 2;
    // Gives the code width from next, which must not be raised before the code is written. With
    // next at 8 the highest code in the table is 7 and 3 bits suffice; at 9, code 8 may appear and
    // the width becomes 4. It stops at 12, the format's limit.
    const auto bits = [&next] {
        int b = 3;
        while (next > (1 << b) && b < 12) {
            ++b;
        }
        return b;
    };
    writer.put(kClear, bits());
    const int discs = 9;
    const auto pixel = [&](std::int64_t x, std::int64_t y) {
        // A picture 900 wide gives cells of 101 with their centre at 50, and a radius of about 45
        // (the square root of 2040), so neighbouring discs do not touch.
        const std::int64_t cell = std::max(width, height) / discs + 1;
        const std::int64_t dx = x % cell - cell / 2;
        const std::int64_t dy = y % cell - cell / 2;
        return dx * dx + dy * dy < cell * cell / 5 ? 1 : 0;
    };
    int prefix = pixel(0, 0);
    // The product is taken in 64 bits because the pixel count of a large picture can exceed an
    // int.
    for (std::int64_t i = 1; i < std::int64_t{width} * height; ++i) {
        const int value = pixel(i % width, i / width);
        // The pixel takes the lowest bit and the prefix the rest, so no two pairs share a key:
        // prefix 6 with pixel 1 gives 13.
        const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 1 | value;
        // A string already in the table is extended and nothing is written; a code goes out only
        // once the string stops matching.
        if (const auto found = table.find(key); found != table.end()) {
            prefix = found->second;
            continue;
        }
        table[key] = next;
        writer.put(prefix, bits());
        ++next;
        prefix = value;
        if (next == 4096) {
            // The clear code still goes out at the old width of 12 bits, so it must be written
            // before next is reset.
            writer.put(kClear, bits());
            table.clear();
            next = kClear + 2;
        }
    }
    writer.put(prefix, bits());
    // The reader counts one more entry after the last code, so next moves on too; otherwise the
    // end code could be written one bit too narrow.
    ++next;
    writer.put(kClear + 1, bits());
    writer.close();
    std::fputc(';', out);
    std::fclose(out);
    return 0;
}

// One step of FNV-1a. The result depends on the order of the values, so swapped bytes or rows
// change the sum.
std::uint64_t mix(std::uint64_t sum, std::uint64_t value) {
    return (sum ^ value) * 0x100000001B3ull;
}

// A file that cannot be opened, or that neither reader accepts, gives 0; main still prints its
// line and returns 0.
std::uint64_t readStreamed(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The 128 has to stay the same here, for GIF and in readWithQt, or the checksums of the two
    // paths could not be compared.
    std::unique_ptr<scrivolt::internal::PhotoRows> rows =
        scrivolt::internal::openPhotoRows(file, 128);
    if (rows == nullptr) {
        rows = scrivolt::internal::openGifRows(file, 128);
    }
    if (rows == nullptr) {
        std::fprintf(stderr, "not streamed\n");
        return 0;
    }
    std::uint64_t sum = 14695981039346656037ull;
    const std::int64_t rowBytes = (rows->width() + 7) / 8;
    for (std::int64_t y = 0; y < rows->height();) {
        const uchar* first = nullptr;
        std::int64_t step = 0;
        // A call may return fewer rows than asked for, so y moves on by the count received. The
        // loop ends only if each call gives at least one row.
        const std::int64_t count = rows->readRows(y, rows->height() - y, first, step);
        for (std::int64_t i = 0; i < count; ++i) {
            for (std::int64_t b = 0; b < rowBytes; ++b) {
                // Rows lie step bytes apart from first. The unused bits of a row's last byte enter
                // the sum as well when the width is no multiple of 8.
                sum = mix(sum, first[i * step + b]);
            }
        }
        y += count;
    }
    rows->finish();
    return sum;
}

std::uint64_t readWithQt(const char* path) {
    const QImage mask =
        scrivolt::reduceToOneBit(scrivolt::loadAnyPictureFile(QString::fromLocal8Bit(path)), 128);
    std::uint64_t sum = 14695981039346656037ull;
    // QImage pads its rows to 4 bytes; only the bytes that hold pixels are summed, in the same
    // order and from the same start as in readStreamed.
    const std::int64_t rowBytes = (mask.width() + 7) / 8;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        for (std::int64_t b = 0; b < rowBytes; ++b) {
            sum = mix(sum, row[b]);
        }
    }
    return sum;
}

std::uint64_t floorJpeg(std::FILE* in, bool grey) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    if (grey) {
        // Has to be set between reading the header and starting the decompression. For the usual
        // YCbCr file libjpeg then needs only the brightness channel and skips the colour
        // conversion.
        info.out_color_space = JCS_GRAYSCALE;
    }
    jpeg_start_decompress(&info);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(info.output_width) *
                             static_cast<std::size_t>(info.output_components));
    std::uint64_t sum = 0;
    while (info.output_scanline < info.output_height) {
        JSAMPROW pointer = row.data();
        jpeg_read_scanlines(&info, &pointer, 1);
        // One sample a row keeps the result in use at almost no cost. output_scanline has already
        // moved on, so the first row adds its byte 1. This sum cannot be compared with those of
        // the other modes.
        sum += row[info.output_scanline % row.size()];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return sum;
}

std::uint64_t floorPng(std::FILE* in) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in libpng, such as a wrong signature, lands here and gives 0.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return 0;
    }
    png_init_io(png, in);
    png_read_info(png, info);
    // No transformation is asked for, so this is the row's size at the file's own depth and
    // channels.
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    std::uint64_t sum = 0;
    const png_uint_32 height = png_get_image_height(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        sum += row[y % row.size()];
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return sum;
}

// A GIF's floor: its bytes read, each added in.
std::uint64_t floorBytes(std::FILE* in) {
    std::vector<unsigned char> chunk(std::size_t{1} << 16);
    std::uint64_t sum = 0;
    std::size_t got = 0;
    // fread gives 0 at the end of the file and on an error alike, and both end the loop.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            sum += chunk[i];
        }
    }
    return sum;
}

// Chooses the decoder by the file's first bytes, not its name. Whatever is neither JPEG nor GIF,
// even a file under 3 bytes, goes to libpng. Only the JPEG path uses grey.
std::uint64_t readFloor(const char* path, bool grey) {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        return 0;
    }
    unsigned char magic[3] = {};
    const bool read = std::fread(magic, 1, 3, in) == 3;
    const bool jpeg = read && magic[0] == 0xFF && magic[1] == 0xD8;
    const bool gif = read && std::memcmp(magic, "GIF", 3) == 0;
    // The decoders need the signature that was just read, so they must start again from byte 0.
    std::rewind(in);
    const std::uint64_t sum = jpeg ? floorJpeg(in, grey) : gif ? floorBytes(in) : floorPng(in);
    std::fclose(in);
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 6) {
        const std::string kind = argv[2];
        const int width = std::atoi(argv[3]);
        const int height = std::atoi(argv[4]);
        if (kind == "gif") {
            return makeGif(argv[5], width, height);
        }
        // A kind that is not listed here, "jpeg" included, gives a plain colour JPEG without
        // progression.
        return kind == "png"
                   ? makePng(argv[5], width, height)
                   : makeJpeg(argv[5], width, height, kind == "progressive", kind == "scans");
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: see the top of bench/photo_bench.cpp\n");
        return 2;
    }
    // Taken before any picture is opened, so that the memory of the program and its libraries is
    // subtracted from the peak.
    const std::int64_t startKib = residentKib();
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t sum = 0;
    try {
        if (mode == "streamed") {
            sum = readStreamed(argv[2]);
        } else if (mode == "qt") {
            sum = readWithQt(argv[2]);
        } else if (mode == "floor" || mode == "floor-rgb") {
            sum = readFloor(argv[2], mode == "floor");
        } else {
            return 2;
        }
    } catch (const scrivolt::EPictureLoadError& error) {
        std::printf("%s refused: %s\n", mode.c_str(), error.what());
        return 1;
    }
    // The time covers opening, decoding and the checksum together, but not the printing.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%s %lld ms %lld KiB %016llx\n", mode.c_str(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
                static_cast<long long>(peakKib() - startKib), static_cast<unsigned long long>(sum));
    return 0;
}
