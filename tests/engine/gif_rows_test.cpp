// SPDX-License-Identifier: MIT
// The rows of a streamed GIF hold, bit for bit, what the engine's whole-picture path gives: Qt's
// reader, then reduceToOneBit; their greys, byte for byte, Qt's picture's greys over white, so
// that the dithered art is the same; a file cut or broken anywhere gives the cause that path gives.
// The pictures are written here by a small encoder (plain codes, or compressed with the code
// table), and a few real files made by another program are in data/.
#include "engine/internal/gif_rows.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/mask_picture.h"
#include "tests/support/streamed_rows_check.h"

namespace scrivolt {
namespace {

using internal::openGifGreys;
using internal::openGifRows;
using test_rows::expectSameDitheredArtAsQt;
using test_rows::PictureCase;
using test_rows::RefusalCase;

// ------------------------------------------------------------------------------------------
// The encoder.

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int localBits = 0;  // a local table of 2^localBits colours, when not 0
    bool interlaced = false;
    std::vector<int> indexes;  // row by row, as shown
};

struct GifLayout {
    int width = 53;
    int height = 29;
    int globalBits = 8;  // a global table of 2^globalBits colours, none when 0
    int indexLimit = 256;
    int rootBits = 8;
    int transparent = -1;  // a Graphic Control Extension's index, when not -1
    bool compressed = true;
    int clearEvery = 0;  // plain codes: a clear code after so many, when not 0
    bool interlaced = false;
    int localBits = 0;
    int frames = 1;
    int extraCodes = 0;   // codes past the table after the last pixel, before the end code
    int pixelsCoded = 0;  // when not 0, the data ends after so many pixels
    bool endCode = true;
    std::uint32_t seed = 1;
};

// Codes, least significant bit first, into data sub-blocks.
class CodeWriter {
public:
    void put(int code, int bits) {
        mBits |= static_cast<std::uint64_t>(code) << mCount;
        mCount += bits;
        while (mCount >= 8) {
            mBytes.append(static_cast<char>(mBits & 0xFF));
            mBits >>= 8;
            mCount -= 8;
        }
    }

    QByteArray blocks() {
        if (mCount > 0) {
            mBytes.append(static_cast<char>(mBits & 0xFF));
            mCount = 0;
        }
        QByteArray out;
        for (qsizetype at = 0; at < mBytes.size(); at += 255) {
            const QByteArray block = mBytes.mid(at, 255);
            out.append(static_cast<char>(block.size()));
            out.append(block);
        }
        out.append('\0');
        return out;
    }

private:
    QByteArray mBytes;
    std::uint64_t mBits = 0;
    int mCount = 0;
};

// The codes of the pixels. The decoder defines a code with each code after the first, one
// behind the encoder, so a code is as wide as the encoder's next code needs; but Qt's decoder
// widens only as it defines a code, so with a code size of 1 (whose table starts full) the
// second code after a clear is as wide as the first, and is a root code: the string the first
// code defined does not fit in it. (Other decoders widen there; such files are cut for Qt.)
QByteArray encodePixels(const std::vector<int>& pixels, const GifLayout& layout) {
    const int clear = 1 << layout.rootBits;
    CodeWriter writer;
    int next = clear + 2;
    std::unordered_map<std::uint32_t, int> table;
    const auto width = [&next, clear, &layout] {
        int bits = layout.rootBits + 1;
        while (next >= clear + 4 && next > (1 << bits) && bits < 12) {
            ++bits;
        }
        return bits;
    };
    const auto restart = [&] {
        writer.put(clear, width());
        next = clear + 2;
        table.clear();
    };
    const auto putCode = [&](int code) {
        writer.put(code, width());
        if (next < 4096) {
            ++next;
        }
    };
    restart();
    int prefix = pixels[0];
    int emitted = 0;
    const std::size_t count =
        layout.pixelsCoded != 0 ? static_cast<std::size_t>(layout.pixelsCoded) : pixels.size();
    for (std::size_t i = 1; i < count; ++i) {
        const int pixel = pixels[i];
        const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 12 | pixel;
        if (const auto found = table.find(key);
            layout.compressed && found != table.end() && found->second < 1 << width()) {
            prefix = found->second;
            continue;
        }
        if (next < 4096) {
            table[key] = next;
        }
        putCode(prefix);
        prefix = pixel;
        if (next == 4096 || (layout.clearEvery != 0 && ++emitted % layout.clearEvery == 0)) {
            restart();
        }
    }
    putCode(prefix);
    for (int i = 0; i < layout.extraCodes; ++i) {
        putCode((1 << width()) - 1);
    }
    if (layout.endCode) {
        writer.put(clear + 1, width());
    }
    return writer.blocks();
}

void put16(QByteArray& bytes, int value) {
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>(value >> 8 & 0xFF));
}

void putTable(QByteArray& bytes, int bits, std::mt19937& random) {
    for (int i = 0; i < 3 << bits; ++i) {
        bytes.append(static_cast<char>(random() & 0xFF));
    }
}

// The rows in the order an interlaced image stores them.
std::vector<int> storedOrder(const GifFrame& frame) {
    if (!frame.interlaced) {
        return frame.indexes;
    }
    std::vector<int> stored;
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = start; y < frame.height; y += step) {
            stored.insert(stored.end(), frame.indexes.begin() + y * frame.width,
                          frame.indexes.begin() + (y + 1) * frame.width);
        }
    }
    return stored;
}

void putFrame(QByteArray& bytes, const GifFrame& frame, const GifLayout& layout,
              std::mt19937& random) {
    bytes.append(',');
    put16(bytes, frame.left);
    put16(bytes, frame.top);
    put16(bytes, frame.width);
    put16(bytes, frame.height);
    const int tableFlags = frame.localBits != 0 ? 0x80 | (frame.localBits - 1) : 0;
    bytes.append(static_cast<char>(tableFlags | (frame.interlaced ? 0x40 : 0)));
    if (frame.localBits != 0) {
        putTable(bytes, frame.localBits, random);
    }
    bytes.append(static_cast<char>(layout.rootBits));
    bytes.append(encodePixels(storedOrder(frame), layout));
}

// Random indexes below indexLimit, in runs, so that compressed codes hold long strings.
std::vector<int> randomIndexes(int count, const GifLayout& layout, std::mt19937& random) {
    std::vector<int> indexes;
    while (static_cast<int>(indexes.size()) < count) {
        const int index = static_cast<int>(random() % static_cast<unsigned>(layout.indexLimit));
        const int run = 1 + static_cast<int>(random() % 9);
        indexes.insert(indexes.end(), static_cast<std::size_t>(run), index);
    }
    indexes.resize(static_cast<std::size_t>(count));
    return indexes;
}

QByteArray makeGif(const GifLayout& layout, std::vector<GifFrame> frames = {}) {
    std::mt19937 random(layout.seed);
    if (frames.empty()) {
        for (int i = 0; i < layout.frames; ++i) {
            frames.push_back(
                {0, 0, layout.width, layout.height, layout.localBits, layout.interlaced, {}});
        }
    }
    QByteArray bytes("GIF89a");
    put16(bytes, layout.width);
    put16(bytes, layout.height);
    bytes.append(static_cast<char>(layout.globalBits != 0 ? 0x80 | (layout.globalBits - 1) : 0));
    bytes.append('\x03');  // the background index
    bytes.append('\0');
    if (layout.globalBits != 0) {
        putTable(bytes, layout.globalBits, random);
    }
    if (layout.transparent >= 0) {
        bytes.append("\x21\xF9\x04\x01\x00\x00", 6);
        bytes.append(static_cast<char>(layout.transparent));
        bytes.append('\0');
    }
    for (GifFrame& frame : frames) {
        if (frame.indexes.empty()) {
            frame.indexes = randomIndexes(frame.width * frame.height, layout, random);
        }
        putFrame(bytes, frame, layout, random);
    }
    bytes.append(';');
    return bytes;
}

// ------------------------------------------------------------------------------------------
// Comparison with the whole-picture path.

class GifRowsTest : public test_rows::PictureFolderTest {
protected:
    static void expectSameAsQt(const QString& path, int whiteFrom, std::int64_t rowStep = 1) {
        test_rows::expectSameBitsAsQt(openGifRows, path, whiteFrom, rowStep, true);
    }

    static void expectSameGreysAsQt(const QString& path, std::int64_t rowStep) {
        test_rows::expectSameGreysAsQt(openGifGreys, path, rowStep);
    }

    // The cause openGifRows or reading the rows gives, "declined", or "" when it reads whole.
    static std::string causeOfStreaming(const QString& path) {
        return test_rows::causeOfStreaming(openGifRows, path);
    }

    // The cause Qt's path gives, or "" when it reads the picture.
    static std::string causeOfLoading(const QString& path) {
        try {
            loadAnyPictureFile(path);
        } catch (const EPictureLoadError& error) {
            return error.what();
        }
        return "";
    }
};

GifLayout layoutWith(const std::function<void(GifLayout&)>& change) {
    GifLayout layout;
    change(layout);
    return layout;
}

PictureCase gifCase(std::string name, const std::function<void(GifLayout&)>& change) {
    const GifLayout layout = layoutWith(change);
    return {std::move(name), [layout] { return makeGif(layout); }};
}

QByteArray dataFile(const char* name) {
    QFile file(QStringLiteral(SCRIVOLT_TEST_DATA "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<PictureCase> comparedPictures() {
    std::vector<PictureCase> pictures = {
        gifCase("two_colours",
                [](GifLayout& l) { l.globalBits = 1, l.rootBits = 2, l.indexLimit = 2; }),
        gifCase("colours_256", [](GifLayout&) {}),
        gifCase("colours_256_plain", [](GifLayout& l) { l.compressed = false; }),
        gifCase("local_table", [](GifLayout& l) { l.localBits = 5, l.indexLimit = 32; }),
        gifCase("local_table_without_global",
                [](GifLayout& l) { l.globalBits = 0, l.localBits = 3, l.indexLimit = 8; }),
        gifCase("no_table",
                [](GifLayout& l) { l.globalBits = 0, l.rootBits = 2, l.indexLimit = 4; }),
        gifCase("no_table_transparent",
                [](GifLayout& l) {
                    l.globalBits = 0, l.rootBits = 2, l.indexLimit = 4, l.transparent = 1;
                }),
        // Indexes past the table: Qt's reader makes them transparent white.
        gifCase("indexes_past_table", [](GifLayout& l) { l.globalBits = 2; }),
        gifCase("transparent", [](GifLayout& l) { l.transparent = 7; }),
        gifCase("transparent_local",
                [](GifLayout& l) {
                    l.transparent = 2, l.localBits = 2, l.indexLimit = 4, l.rootBits = 2;
                }),
        gifCase("transparent_past_table",
                [](GifLayout& l) { l.transparent = 200, l.globalBits = 3; }),
        gifCase("interlaced", [](GifLayout& l) { l.interlaced = true; }),
        gifCase("interlaced_transparent",
                [](GifLayout& l) { l.interlaced = true, l.transparent = 4; }),
        gifCase("interlaced_five_rows", [](GifLayout& l) { l.interlaced = true, l.height = 5; }),
        gifCase("clear_codes_mid_stream",
                [](GifLayout& l) { l.compressed = false, l.clearEvery = 37; }),
        // Codes of 2 bits until the first code defined after each clear, then wider (seed 9:
        // one colour light, one dark at 128).
        gifCase("code_size_1_clear_codes_mid_stream",
                [](GifLayout& l) {
                    l.rootBits = 1, l.globalBits = 1, l.indexLimit = 2, l.compressed = false,
                    l.clearEvery = 5, l.seed = 9;
                }),
        gifCase("code_size_1_table_filled_again",
                [](GifLayout& l) {
                    l.rootBits = 1, l.globalBits = 1, l.indexLimit = 2, l.width = 400,
                    l.height = 300, l.seed = 9;
                }),
        // Past 4096 codes the table is full: the encoder clears it.
        gifCase("table_filled_again", [](GifLayout& l) { l.width = 211, l.height = 190; }),
        gifCase("one_by_one", [](GifLayout& l) { l.width = 1, l.height = 1; }),
        gifCase("one_row_65535_wide", [](GifLayout& l) { l.width = 65535, l.height = 1; }),
        gifCase("one_column", [](GifLayout& l) { l.width = 1, l.height = 300; }),
        gifCase("several_frames", [](GifLayout& l) { l.frames = 3; }),
        // Root codes past 255: Qt's reader takes their low byte.
        gifCase("code_size_10", [](GifLayout& l) { l.rootBits = 10, l.indexLimit = 1024; }),
        // Codes after the last pixel that Qt's decoder stops on, in a file read in one chunk.
        gifCase("stop_after_last_pixel_small_file", [](GifLayout& l) { l.extraCodes = 2; }),
        gifCase("no_end_code", [](GifLayout& l) { l.endCode = false; }),
        {"data_checker", [] { return dataFile("checker.gif"); }},
        {"data_two_colours", [] { return dataFile("shapes-2.gif"); }},
        {"data_256_colours", [] { return dataFile("plasma-256.gif"); }},
        {"data_interlaced", [] { return dataFile("plasma-7-interlaced.gif"); }},
        {"data_transparent", [] { return dataFile("disc-transparent.gif"); }},
    };
    for (int bits = 1; bits <= 8; ++bits) {
        pictures.push_back(gifCase("code_size_" + std::to_string(bits), [bits](GifLayout& l) {
            l.rootBits = bits, l.globalBits = bits, l.indexLimit = 1 << bits, l.seed = 10 + bits;
        }));
    }
    return pictures;
}

class SameAsQtTest : public GifRowsTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(SameAsQtTest, EveryBitAtEveryThreshold) {
    const QByteArray bytes = GetParam().make();
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = write(QString::fromStdString(GetParam().name), bytes);
    for (const int whiteFrom : {1, 128, 255}) {
        expectSameAsQt(path, whiteFrom);
    }
    // Rows skipped by the conversion are decoded and dropped; the others stay right.
    expectSameAsQt(path, 128, 3);
}

TEST_P(SameAsQtTest, EveryGreyAndTheDitheredArt) {
    const QByteArray bytes = GetParam().make();
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = write(QString::fromStdString(GetParam().name), bytes);
    expectSameGreysAsQt(path, 1);
    expectSameGreysAsQt(path, 3);
    expectSameDitheredArtAsQt(path);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SameAsQtTest, ::testing::ValuesIn(comparedPictures()),
                         [](const auto& test) { return test.param.name; });

// ------------------------------------------------------------------------------------------
// What is left to Qt's path.

TEST_F(GifRowsTest, LeavesWhatItWouldNotDrawAsQtToQtsPath) {
    const GifLayout plain;
    GifLayout shortInterlaced;
    shortInterlaced.interlaced = true;
    shortInterlaced.height = 4;
    const std::vector<std::pair<std::string, QByteArray>> declined = {
        // Qt draws the codes past a smaller image's end outside it.
        {"smaller_frame", makeGif(plain, {{0, 0, 40, 20, 0, false, {}}})},
        {"frame_off_corner", makeGif(plain, {{3, 2, 50, 27, 0, false, {}}})},
        {"interlaced_four_rows", makeGif(shortInterlaced)},
        {"empty_control_block",
         [] {
             QByteArray bytes = makeGif(GifLayout{});
             return bytes.insert(13 + 3 * 256, QByteArray("\x21\xF9\x00", 3));
         }()},
        {"jpeg", QByteArray("\xFF\xD8\xFF\xE0", 4)},
        {"header_cut", QByteArray("GIF89a\x10", 7)},
        {"gif_without_image", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)},
    };
    for (const auto& [name, bytes] : declined) {
        SCOPED_TRACE(name);
        const QString path = write(QString::fromStdString(name), bytes);
        EXPECT_EQ(causeOfStreaming(path), "declined");
    }
}

// ------------------------------------------------------------------------------------------
// Refusals: the cause of Qt's path (the structure walk, then Qt's reader).

TEST_F(GifRowsTest, FileCutAtAnyByteGivesTheCauseOfQtsPath) {
    GifLayout small;
    small.width = 23;
    small.height = 11;
    small.globalBits = 2;
    small.indexLimit = 4;
    small.rootBits = 2;
    GifLayout interlaced = small;
    interlaced.interlaced = true;
    GifLayout twoFrames = small;
    twoFrames.frames = 2;
    twoFrames.transparent = 1;
    for (const QByteArray& whole :
         {makeGif(small), makeGif(interlaced), makeGif(twoFrames), dataFile("shapes-2.gif")}) {
        const QString wholePath = write(QStringLiteral("whole"), whole);
        ASSERT_EQ(causeOfStreaming(wholePath), "");
        int streamed = 0;
        for (qsizetype size = 6; size < whole.size(); ++size) {
            const QString path = write(QStringLiteral("cut"), whole.left(size));
            const std::string cause = causeOfStreaming(path);
            ASSERT_EQ(causeOfLoading(path), kPictureTruncated) << "cut at " << size;
            if (cause != "declined") {
                ASSERT_EQ(cause, kPictureTruncated) << "cut at " << size << " of " << whole.size();
                ++streamed;
            }
        }
        // Every cut from the first image's codes on is streamed.
        EXPECT_GT(streamed, whole.size() / 2);
    }
}

class RefusalTest : public GifRowsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, GivesTheCauseOfQtsPath) {
    const QString path = write(QStringLiteral("refused"), GetParam().make());
    EXPECT_EQ(causeOfLoading(path), GetParam().cause);
    EXPECT_EQ(causeOfStreaming(path), GetParam().cause);
}

// A comment extension of so many bytes before the trailer.
QByteArray withCommentBeforeTrailer(QByteArray bytes, int size) {
    QByteArray comment("\x21\xFE", 2);
    for (int left = size; left > 0; left -= 255) {
        const int block = std::min(left, 255);
        comment.append(static_cast<char>(block));
        comment.append(QByteArray(block, 'c'));
    }
    comment.append('\0');
    return bytes.insert(bytes.size() - 1, comment);
}

std::vector<RefusalCase> refusals() {
    const std::string truncated = kPictureTruncated;
    const std::string invalid = kPictureInvalid;
    return {
        {"code_past_table",
         [] {
             // After the clear code (9 bits), a code of 511: far past the table.
             QByteArray bytes = makeGif(GifLayout{});
             const int at = 13 + 3 * 256 + 10 + 1 + 1;  // header, table, descriptor, sizes
             bytes[at + 1] = static_cast<char>(bytes[at + 1] | 0xFE);
             bytes[at + 2] = static_cast<char>(bytes[at + 2] | 0x03);
             return bytes;
         },
         invalid},
        {"end_code_before_last_pixel",
         [] { return makeGif(layoutWith([](GifLayout& l) { l.pixelsCoded = 700; })); }, truncated},
        {"data_ends_before_last_row",
         [] {
             return makeGif(
                 layoutWith([](GifLayout& l) { l.pixelsCoded = 700, l.endCode = false; }));
         },
         truncated},
        {"unknown_block_after_image",
         [] {
             QByteArray bytes = makeGif(GifLayout{});
             return bytes.insert(bytes.size() - 1, '\x99');
         },
         invalid},
        {"second_image_cut",
         [] {
             GifLayout layout;
             layout.frames = 2;
             QByteArray bytes = makeGif(layout);
             return bytes.left(bytes.size() - 40);
         },
         truncated},
        // Qt's reader fails when its decoder stops before the chunk it read was the file's last.
        {"stop_after_last_pixel_large_file",
         [] {
             GifLayout layout;
             layout.extraCodes = 2;
             return withCommentBeforeTrailer(makeGif(layout), 5000);
         },
         invalid},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, RefusalTest, ::testing::ValuesIn(refusals()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace scrivolt
