// SPDX-License-Identifier: MIT
// The rows of a streamed photo hold, bit for bit, what the engine's whole-picture path gives:
// Qt's reader, then reduceToOneBit; their greys, byte for byte, Qt's picture's greys over white,
// so that the dithered art is the same. The pictures are written here with libpng and libjpeg (and
// Qt's writers), so that every layout the formats allow is covered.
#include "engine/internal/photo_rows.h"

#include <gtest/gtest.h>

// jpeglib.h needs stdio.h first.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRgba64>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/mask_picture.h"
#include "tests/support/streamed_rows_check.h"

namespace scrivolt {
namespace {

using internal::openPhotoGreys;
using internal::openPhotoRows;
using internal::PhotoGreys;
using internal::PhotoRows;
using test_rows::bitAt;
using test_rows::ditheredArt;
using test_rows::expectSameDitheredArtAsQt;
using test_rows::PictureCase;
using test_rows::RefusalCase;

// ------------------------------------------------------------------------------------------
// Writers.

struct PngLayout {
    int width = 61;
    int height = 37;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    int paletteSize = 0;          // palette pictures: entries, random colours
    std::vector<int> alphas;      // palette pictures: the tRNS alphas
    std::vector<int> trnsColour;  // grey (one value) or RGB (three): the transparent colour
    int sampleLimit = 0;          // when not 0, every sample is below it
    double gamma = 0;             // a gAMA chunk, when not 0 (Qt's reader labels, never converts)
    // 16 bits: the samples (and the transparent colour) of the same picture at 8 bits, each
    // times 257, so that Qt's scaling to 8 bits gives that picture back.
    bool widened = false;
    std::vector<int> samples;  // when not empty, each row's samples, instead of random ones
};

void writeToByteArray(png_structp png, png_bytep data, std::size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void flushNothing(png_structp) {}

int channelsOf(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

// Random samples (a fixed seed per picture), every value of the depth reachable; a few of the
// samples take the transparent colour's values so that tRNS matters.
QByteArray makePng(const PngLayout& layout) {
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        ADD_FAILURE() << "libpng could not write the picture";
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, writeToByteArray, flushNothing);
    if (layout.paletteSize != 0 && layout.sampleLimit > layout.paletteSize) {
        png_set_check_for_invalid_index(png, 0);  // write indexes past the palette
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const int sampleDepth = layout.widened ? 8 : layout.bitDepth;
    const int scale = layout.widened ? 257 : 1;
    std::mt19937 random(static_cast<unsigned>(layout.width * 131 + layout.colourType * 17 +
                                              sampleDepth + layout.paletteSize * 7));
    std::vector<png_color> palette(static_cast<std::size_t>(layout.paletteSize));
    for (png_color& entry : palette) {
        entry = {static_cast<png_byte>(random()), static_cast<png_byte>(random()),
                 static_cast<png_byte>(random())};
    }
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), layout.paletteSize);
    }
    std::vector<png_byte> alphas(layout.alphas.begin(), layout.alphas.end());
    png_color_16 trns{};
    if (!layout.trnsColour.empty()) {
        if (layout.trnsColour.size() == 1) {
            trns.gray = static_cast<png_uint_16>(layout.trnsColour[0] * scale);
        } else {
            trns.red = static_cast<png_uint_16>(layout.trnsColour[0] * scale);
            trns.green = static_cast<png_uint_16>(layout.trnsColour[1] * scale);
            trns.blue = static_cast<png_uint_16>(layout.trnsColour[2] * scale);
        }
    }
    if (!alphas.empty() || !layout.trnsColour.empty()) {
        png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(),
                     static_cast<int>(alphas.size()), layout.trnsColour.empty() ? nullptr : &trns);
    }
    if (layout.gamma != 0) {
        png_set_gAMA(png, info, layout.gamma);
    }
    png_write_info(png, info);

    const int channels = channelsOf(layout.colourType);
    const int limit = layout.sampleLimit != 0 ? layout.sampleLimit : 1 << sampleDepth;
    const std::size_t rowBytes =
        (static_cast<std::size_t>(layout.width) * channels * layout.bitDepth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(layout.height),
                                            std::vector<png_byte>(rowBytes, 0));
    for (auto& row : rows) {
        for (int x = 0; x < layout.width; ++x) {
            const bool transparent =
                layout.samples.empty() && !layout.trnsColour.empty() && random() % 5 == 0;
            for (int c = 0; c < channels; ++c) {
                const std::size_t index = static_cast<std::size_t>(x) * channels + c;
                const int sample =
                    !layout.samples.empty() ? layout.samples[index % layout.samples.size()]
                    : transparent
                        ? layout.trnsColour[static_cast<std::size_t>(c) %
                                            layout.trnsColour.size()] *
                              scale
                        : static_cast<int>(random() % static_cast<unsigned>(limit)) * scale;
                if (layout.bitDepth == 16) {
                    row[index * 2] = static_cast<png_byte>(sample >> 8);
                    row[index * 2 + 1] = static_cast<png_byte>(sample);
                } else if (layout.bitDepth == 8) {
                    row[index] = static_cast<png_byte>(sample);
                } else {
                    const std::size_t bit = index * layout.bitDepth;
                    const int shift = 8 - layout.bitDepth - static_cast<int>(bit % 8);
                    row[bit / 8] |= static_cast<png_byte>(sample << shift);
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) {
        pointers.push_back(row.data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

enum class JpegKind { Grey, Colour420, Colour444, Colour422, Cmyk, CmykPlain, Ycck };

struct JpegLayout {
    int width = 83;
    int height = 45;
    JpegKind kind = JpegKind::Colour420;
    bool progressive = false;
    int quality = 85;
    int restartRows = 0;
    bool arithmetic = false;
    int exifOrientation = 0;            // an EXIF orientation label, when not 0
    std::vector<jpeg_scan_info> scans;  // a scan script of its own, when not empty
};

// An APP1 segment's data: EXIF, little-endian, one entry: the orientation.
QByteArray exifWithOrientation(int orientation) {
    QByteArray data("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    data.append(static_cast<char>(orientation));
    data.append(QByteArray(7, '\0'));
    return data;
}

struct JpegWriteBuffer {
    jpeg_destination_mgr manager{};
    QByteArray* bytes = nullptr;
    std::vector<JOCTET> chunk = std::vector<JOCTET>(4096);
};

void startJpegOutput(j_compress_ptr info) {
    auto* buffer = reinterpret_cast<JpegWriteBuffer*>(info->dest);
    buffer->manager.next_output_byte = buffer->chunk.data();
    buffer->manager.free_in_buffer = buffer->chunk.size();
}

boolean emptyJpegOutput(j_compress_ptr info) {
    auto* buffer = reinterpret_cast<JpegWriteBuffer*>(info->dest);
    buffer->bytes->append(reinterpret_cast<const char*>(buffer->chunk.data()),
                          static_cast<qsizetype>(buffer->chunk.size()));
    startJpegOutput(info);
    return TRUE;
}

void endJpegOutput(j_compress_ptr info) {
    auto* buffer = reinterpret_cast<JpegWriteBuffer*>(info->dest);
    buffer->bytes->append(
        reinterpret_cast<const char*>(buffer->chunk.data()),
        static_cast<qsizetype>(buffer->chunk.size() - buffer->manager.free_in_buffer));
}

// A smooth picture with noise, as a photo: every sample from dark to light.
QByteArray makeJpeg(const JpegLayout& layout) {
    QByteArray bytes;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    JpegWriteBuffer buffer;
    buffer.bytes = &bytes;
    buffer.manager.init_destination = startJpegOutput;
    buffer.manager.empty_output_buffer = emptyJpegOutput;
    buffer.manager.term_destination = endJpegOutput;
    info.dest = &buffer.manager;
    info.image_width = static_cast<JDIMENSION>(layout.width);
    info.image_height = static_cast<JDIMENSION>(layout.height);
    const bool grey = layout.kind == JpegKind::Grey;
    const bool fourChannels = layout.kind == JpegKind::Cmyk || layout.kind == JpegKind::CmykPlain ||
                              layout.kind == JpegKind::Ycck;
    info.input_components = grey ? 1 : fourChannels ? 4 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : fourChannels ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, layout.quality, TRUE);
    if (layout.kind == JpegKind::Cmyk || layout.kind == JpegKind::CmykPlain) {
        jpeg_set_colorspace(&info, JCS_CMYK);
        info.write_Adobe_marker = layout.kind == JpegKind::Cmyk ? TRUE : FALSE;
    } else if (layout.kind == JpegKind::Ycck) {
        jpeg_set_colorspace(&info, JCS_YCCK);
    }
    if (layout.kind == JpegKind::Colour444) {
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    } else if (layout.kind == JpegKind::Colour422) {
        info.comp_info[0].h_samp_factor = 2;
        info.comp_info[0].v_samp_factor = 1;
    }
    info.restart_in_rows = layout.restartRows;
    info.arith_code = layout.arithmetic ? TRUE : FALSE;
    if (layout.progressive) {
        jpeg_simple_progression(&info);
    }
    if (!layout.scans.empty()) {
        info.scan_info = layout.scans.data();
        info.num_scans = static_cast<int>(layout.scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    if (layout.exifOrientation != 0) {
        const QByteArray exif = exifWithOrientation(layout.exifOrientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()),
                          static_cast<unsigned>(exif.size()));
    }
    std::mt19937 random(static_cast<unsigned>(layout.width + layout.height * 3 +
                                              static_cast<int>(layout.kind) * 101));
    std::vector<JSAMPLE> row(static_cast<std::size_t>(layout.width * info.input_components));
    for (int y = 0; y < layout.height; ++y) {
        for (int x = 0; x < layout.width; ++x) {
            for (int c = 0; c < info.input_components; ++c) {
                const int smooth =
                    (x * 255 / layout.width + y * 255 / layout.height + c * 80) % 256;
                const int noisy = smooth + static_cast<int>(random() % 61) - 30;
                row[static_cast<std::size_t>(x * info.input_components + c)] =
                    static_cast<JSAMPLE>(std::clamp(noisy, 0, 255));
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return bytes;
}

// ------------------------------------------------------------------------------------------
// Comparison with the whole-picture path.

class PhotoRowsTest : public test_rows::PictureFolderTest {
protected:
    // Reads every row (or every rowStep-th row, the others skipped) and holds it, bit by bit,
    // to the engine's whole-picture path at the same threshold.
    static void expectSameAsQt(const QString& path, int whiteFrom, std::int64_t rowStep = 1) {
        test_rows::expectSameBitsAsQt(openPhotoRows, path, whiteFrom, rowStep, false);
    }

    static void expectSameGreysAsQt(const QString& path, std::int64_t rowStep = 1) {
        test_rows::expectSameGreysAsQt(openPhotoGreys, path, rowStep);
    }

    // The cause openPhotoRows or reading the rows gives, or "" when the picture reads whole.
    static std::string causeOfReading(const QString& path) {
        return test_rows::causeOfStreaming(openPhotoRows, path);
    }

    // An RGB picture at 8 bits with a dark transparent colour, written; then its twin at 16
    // bits, plain and interlaced, each given to check(twin, eightBits).
    void forEachDeepTwin(const std::function<void(const QString&, const QString&)>& check);
};

PngLayout png(int colourType, int bitDepth) {
    PngLayout layout;
    layout.colourType = colourType;
    layout.bitDepth = bitDepth;
    return layout;
}

PngLayout palette(int bitDepth, int entries, std::vector<int> alphas = {}) {
    PngLayout layout = png(PNG_COLOR_TYPE_PALETTE, bitDepth);
    layout.paletteSize = entries;
    layout.sampleLimit = entries;
    layout.alphas = std::move(alphas);
    return layout;
}

PngLayout withTransparent(PngLayout layout, std::vector<int> colour) {
    layout.trnsColour = std::move(colour);
    return layout;
}

PngLayout withGamma(PngLayout layout, double gamma) {
    layout.gamma = gamma;
    return layout;
}

// A PNG of each layout, plain and interlaced: the passes go through the same transformations.
struct PngCase {
    std::string name;
    PngLayout layout;
    std::function<QByteArray(QByteArray)> edit;  // when set, applied to the written file
};

PngCase pngCase(std::string name, PngLayout layout) {
    return {std::move(name), std::move(layout), {}};
}

void addPlainAndInterlaced(const std::vector<PngCase>& cases, std::vector<PictureCase>& pictures) {
    for (const PngCase& png : cases) {
        for (const bool interlaced : {false, true}) {
            PngLayout layout = png.layout;
            layout.interlaced = interlaced;
            pictures.push_back({png.name + (interlaced ? "_interlaced" : ""), [layout, png] {
                                    const QByteArray bytes = makePng(layout);
                                    return png.edit ? png.edit(bytes) : bytes;
                                }});
        }
    }
}

PictureCase jpegCase(std::string name, JpegLayout layout) {
    return {std::move(name), [layout] { return makeJpeg(layout); }};
}

JpegLayout jpeg(JpegKind kind, bool progressive = false) {
    JpegLayout layout;
    layout.kind = kind;
    layout.progressive = progressive;
    return layout;
}

QByteArray writtenByQt(const char* format, QImage::Format pixels) {
    QImage picture(97, 41, pixels);
    std::mt19937 random(5);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixelColor(
                x, y,
                QColor::fromRgb(static_cast<int>(random() % 256), (x * 5 + y) % 256, (y * 7) % 256,
                                static_cast<int>(random() % 256)));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

QByteArray withShortTimeAfterPixels(const QByteArray& bytes);

std::vector<PictureCase> comparedPictures() {
    const int g = PNG_COLOR_TYPE_GRAY;
    const int ga = PNG_COLOR_TYPE_GRAY_ALPHA;
    const int rgb = PNG_COLOR_TYPE_RGB;
    const int rgba = PNG_COLOR_TYPE_RGB_ALPHA;
    PngLayout wide = png(g, 8);
    wide.width = 4003;
    wide.height = 700;  // more rows than one band holds
    JpegLayout restarts = jpeg(JpegKind::Colour420);
    restarts.restartRows = 1;
    JpegLayout lowQuality = jpeg(JpegKind::Colour420);
    lowQuality.quality = 20;
    JpegLayout arithmetic = jpeg(JpegKind::Colour420);
    arithmetic.arithmetic = true;
    // Qt's reader does not turn the picture by its label (its autoTransform is off).
    JpegLayout turned = jpeg(JpegKind::Colour420);
    turned.exifOrientation = 6;
    JpegLayout largeColour = jpeg(JpegKind::Colour420);
    largeColour.width = 1203;
    largeColour.height = 517;
    std::vector<PictureCase> pictures;
    addPlainAndInterlaced(
        {
            pngCase("grey_1", png(g, 1)),
            pngCase("grey_1_black_transparent", withTransparent(png(g, 1), {0})),
            pngCase("grey_1_white_transparent", withTransparent(png(g, 1), {1})),
            pngCase("grey_2", png(g, 2)),
            pngCase("grey_4", png(g, 4)),
            pngCase("grey_4_transparent", withTransparent(png(g, 4), {9})),
            pngCase("grey_8", png(g, 8)),
            pngCase("grey_8_transparent", withTransparent(png(g, 8), {200})),
            pngCase("grey_8_wide", wide),
            pngCase("grey_16", png(g, 16)),
            pngCase("grey_16_transparent", withTransparent(png(g, 16), {40000})),
            pngCase("grey_alpha_8", png(ga, 8)),
            pngCase("grey_alpha_16", png(ga, 16)),
            pngCase("rgb_8", png(rgb, 8)),
            pngCase("rgb_8_transparent", withTransparent(png(rgb, 8), {10, 200, 30})),
            pngCase("rgba_8", png(rgba, 8)),
            pngCase("rgb_16", png(rgb, 16)),
            pngCase("rgba_16", png(rgba, 16)),
            pngCase("rgb_8_gamma", withGamma(png(rgb, 8), 0.8)),
            pngCase("rgb_16_gamma", withGamma(png(rgb, 16), 0.8)),
            pngCase("palette_1", palette(1, 2)),
            pngCase("palette_1_one_entry", palette(1, 1)),
            pngCase("palette_1_transparent", palette(1, 2, {0})),
            pngCase("palette_2_transparent", palette(2, 4, {0, 128})),
            pngCase("palette_4_short", palette(4, 11)),
            pngCase("palette_8", palette(8, 256)),
            pngCase("palette_8_transparent", palette(8, 200, {0, 50, 100, 150, 255, 3})),
            {"png_label_dropped_after_pixels", png(rgb, 8), withShortTimeAfterPixels},
        },
        pictures);
    std::vector<PictureCase> others = {
        {"qt_png_argb", [] { return writtenByQt("png", QImage::Format_ARGB32); }},
        jpegCase("jpeg_grey", jpeg(JpegKind::Grey)),
        jpegCase("jpeg_colour_420", jpeg(JpegKind::Colour420)),
        jpegCase("jpeg_colour_444", jpeg(JpegKind::Colour444)),
        jpegCase("jpeg_colour_422", jpeg(JpegKind::Colour422)),
        jpegCase("jpeg_colour_large", largeColour),
        jpegCase("jpeg_colour_restarts", restarts),
        jpegCase("jpeg_colour_low_quality", lowQuality),
        jpegCase("jpeg_colour_arithmetic", arithmetic),
        jpegCase("jpeg_colour_exif_turned", turned),
        jpegCase("jpeg_grey_progressive", jpeg(JpegKind::Grey, true)),
        jpegCase("jpeg_colour_progressive", jpeg(JpegKind::Colour420, true)),
        jpegCase("jpeg_cmyk_adobe", jpeg(JpegKind::Cmyk)),
        jpegCase("jpeg_cmyk_plain", jpeg(JpegKind::CmykPlain)),
        jpegCase("jpeg_ycck", jpeg(JpegKind::Ycck)),
        jpegCase("jpeg_cmyk_progressive", jpeg(JpegKind::Cmyk, true)),
        {"qt_jpeg", [] { return writtenByQt("jpeg", QImage::Format_RGB32); }},
    };
    pictures.insert(pictures.end(), others.begin(), others.end());
    return pictures;
}

class SameAsQtTest : public PhotoRowsTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(SameAsQtTest, EveryBitAtEveryThreshold) {
    const QString path = write(QString::fromStdString(GetParam().name), GetParam().make());
    for (const int whiteFrom : {1, 128, 255}) {
        expectSameAsQt(path, whiteFrom);
    }
    // Rows skipped by the conversion are decoded and dropped; the others stay right.
    expectSameAsQt(path, 128, 3);
}

TEST_P(SameAsQtTest, EveryGreyAndTheDitheredArt) {
    const QString path = write(QString::fromStdString(GetParam().name), GetParam().make());
    expectSameGreysAsQt(path);
    expectSameGreysAsQt(path, 3);
    expectSameDitheredArtAsQt(path);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SameAsQtTest, ::testing::ValuesIn(comparedPictures()),
                         [](const auto& test) { return test.param.name; });

// ------------------------------------------------------------------------------------------
// What is left to Qt's path, and the size known before any row.

TEST_F(PhotoRowsTest, LeavesOtherKindsToQtAtTheStart) {
    const std::vector<QByteArray> declined = {
        QByteArrayLiteral("GIF89a\x01\x00\x01\x00\x00\x00\x00;"),
        QByteArrayLiteral("BM not a photo"),
        QByteArray(),
    };
    for (const QByteArray& bytes : declined) {
        const QString path = write(QStringLiteral("declined"), bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(openPhotoRows(file, 128), nullptr);
        EXPECT_EQ(file.pos(), 0);
    }
}

TEST_F(PhotoRowsTest, SizeIsKnownBeforeAnyRowIsDecoded) {
    for (const QByteArray& whole :
         {makePng(png(PNG_COLOR_TYPE_RGB, 8)), makeJpeg(jpeg(JpegKind::Colour420, true))}) {
        // Cut well inside the pixels: the header still gives the size.
        const QString path = write(QStringLiteral("cut"), whole.left(whole.size() * 2 / 3));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::unique_ptr<PhotoRows> rows = openPhotoRows(file, 128);
        ASSERT_NE(rows, nullptr);
        EXPECT_GT(rows->width(), 0);
        EXPECT_GT(rows->height(), 0);
        const uchar* first = nullptr;
        std::int64_t step = 0;
        try {
            for (std::int64_t y = 0; y < rows->height(); ++y) {
                rows->readRows(y, 1, first, step);
            }
            ADD_FAILURE() << "a cut file read whole";
        } catch (const EPictureLoadError& error) {
            EXPECT_STREQ(error.what(), kPictureTruncated);
        }
        // The decoder stopped where the data did: asked again, it gives the same cause.
        EXPECT_THROW(rows->readRows(rows->height() - 1, 1, first, step), EPictureLoadError);
        try {
            rows->finish();
            ADD_FAILURE() << "a cut file finished";
        } catch (const EPictureLoadError& error) {
            EXPECT_STREQ(error.what(), kPictureTruncated);
        }
    }
}

// ------------------------------------------------------------------------------------------
// 16-bit colours with a transparent colour: Qt's reader leaves part of each row unset, so the
// rows are held to the same picture at 8 bits, which Qt reads right, and to bits by hand.

// Every row's bits of two files, read through openPhotoRows, are the same.
void expectSameRows(const QString& path, const QString& expectedPath, int whiteFrom) {
    SCOPED_TRACE(whiteFrom);
    QFile file(path);
    QFile expectedFile(expectedPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    const std::unique_ptr<PhotoRows> rows = openPhotoRows(file, whiteFrom);
    const std::unique_ptr<PhotoRows> expected = openPhotoRows(expectedFile, whiteFrom);
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(rows->width(), expected->width());
    ASSERT_EQ(rows->height(), expected->height());
    int differences = 0;
    for (std::int64_t y = 0; y < rows->height(); ++y) {
        const uchar* first = nullptr;
        const uchar* expectedFirst = nullptr;
        std::int64_t step = 0;
        ASSERT_GE(rows->readRows(y, 1, first, step), 1);
        ASSERT_GE(expected->readRows(y, 1, expectedFirst, step), 1);
        for (std::int64_t x = 0; x < rows->width(); ++x) {
            if (bitAt(first, x, true) != bitAt(expectedFirst, x, true) && ++differences <= 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y << " differs";
            }
        }
    }
    EXPECT_EQ(differences, 0);
    rows->finish();
    expected->finish();
}

void PhotoRowsTest::forEachDeepTwin(
    const std::function<void(const QString&, const QString&)>& check) {
    // The transparent colour is dark: drawn over white it turns white at 128 and 255.
    const PngLayout eightBits = withTransparent(png(PNG_COLOR_TYPE_RGB, 8), {10, 200, 30});
    const QString expected = write(QStringLiteral("eight_bits"), makePng(eightBits));
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        PngLayout deep = eightBits;
        deep.bitDepth = 16;
        deep.widened = true;
        deep.interlaced = interlaced;
        check(write(QStringLiteral("deep"), makePng(deep)), expected);
    }
}

TEST_F(PhotoRowsTest, DeepColourWithTransparentColourReadsAsTheSamePictureAtEightBits) {
    forEachDeepTwin([](const QString& path, const QString& expected) {
        for (const int whiteFrom : {1, 128, 255}) {
            expectSameRows(path, expected, whiteFrom);
        }
    });
}

TEST_F(PhotoRowsTest, DeepColourWithTransparentColourDithersAsTheSamePictureAtEightBits) {
    forEachDeepTwin([](const QString& path, const QString& expected) {
        EXPECT_EQ(ditheredArt(path, 150, 97), ditheredArt(expected, 150, 97));
        EXPECT_EQ(ditheredArt(path, 23, 9), ditheredArt(expected, 23, 9));
    });
}

// A 16-bit RGB picture of four pixels a row, dark ones: the transparent colour, then the same
// colour one step off in the low byte of its blue, then of its red; then light grey. Only the
// first is transparent, so white.
PngLayout fourDeepPixelsOneTransparent() {
    PngLayout layout = withTransparent(png(PNG_COLOR_TYPE_RGB, 16), {0x1234, 0x0567, 0x0089});
    layout.width = 4;
    layout.height = 9;
    layout.samples = {0x1234, 0x0567, 0x0089, 0x1234, 0x0567, 0x008A,
                      0x1235, 0x0567, 0x0089, 0xC000, 0xC000, 0xC000};
    return layout;
}

TEST_F(PhotoRowsTest, DeepTransparentColourIsMatchedOnAllSixteenBits) {
    PngLayout layout = fourDeepPixelsOneTransparent();
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        layout.interlaced = interlaced;
        QFile file(write(QStringLiteral("deep"), makePng(layout)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::unique_ptr<PhotoRows> rows = openPhotoRows(file, 128);
        ASSERT_NE(rows, nullptr);
        for (std::int64_t y = 0; y < rows->height(); ++y) {
            const uchar* first = nullptr;
            std::int64_t step = 0;
            ASSERT_GE(rows->readRows(y, 1, first, step), 1);
            // Bit 1 is black: white, black, black, white.
            EXPECT_EQ(first[0] & 0xF0, 0x60) << "row " << y;
        }
        rows->finish();
    }
}

TEST_F(PhotoRowsTest, DeepTransparentColourGivesEachPixelsGrey) {
    PngLayout layout = fourDeepPixelsOneTransparent();
    // The transparent colour shows the white page; the others are opaque, at 8 bits.
    const auto opaqueGrey = [](unsigned red, unsigned green, unsigned blue) {
        return qGray(QRgba64::fromRgba64(red, green, blue, 0xFFFF).toArgb32());
    };
    const std::vector<int> expected = {255, opaqueGrey(0x1234, 0x0567, 0x008A),
                                       opaqueGrey(0x1235, 0x0567, 0x0089),
                                       opaqueGrey(0xC000, 0xC000, 0xC000)};
    EXPECT_EQ(expected, (std::vector<int>{255, 8, 8, 191}));
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        layout.interlaced = interlaced;
        QFile file(write(QStringLiteral("deep"), makePng(layout)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::unique_ptr<PhotoGreys> greys = openPhotoGreys(file);
        ASSERT_NE(greys, nullptr);
        for (std::int64_t y = 0; y < greys->height(); ++y) {
            const uchar* first = nullptr;
            std::int64_t step = 0;
            ASSERT_GE(greys->readRows(y, 1, first, step), 1);
            EXPECT_EQ(std::vector<int>(first, first + 4), expected) << "row " << y;
        }
        greys->finish();
    }
}

// Every cut short of the whole file is a cut file, wherever it falls: in the header, the
// pixels, the chunks or segments after them.
TEST_F(PhotoRowsTest, FileCutAtAnyByteIsTruncated) {
    PngLayout smallPng = png(PNG_COLOR_TYPE_RGB, 8);
    smallPng.width = 9;
    smallPng.height = 7;
    PngLayout smallInterlaced = withTransparent(png(PNG_COLOR_TYPE_RGB, 16), {1, 2, 3});
    smallInterlaced.width = 9;
    smallInterlaced.height = 7;
    smallInterlaced.interlaced = true;
    JpegLayout smallJpeg = jpeg(JpegKind::Colour420);
    smallJpeg.width = 16;
    smallJpeg.height = 16;
    JpegLayout smallProgressive = smallJpeg;
    smallProgressive.progressive = true;
    for (const QByteArray& whole : {makePng(smallPng), makePng(smallInterlaced),
                                    makeJpeg(smallJpeg), makeJpeg(smallProgressive)}) {
        ASSERT_EQ(causeOfReading(write(QStringLiteral("whole"), whole)), "");
        const qsizetype signature = whole.startsWith("\x89PNG") ? 8 : 2;
        for (qsizetype size = signature; size < whole.size(); ++size) {
            ASSERT_EQ(causeOfReading(write(QStringLiteral("cut"), whole.left(size))),
                      kPictureTruncated)
                << "cut at " << size << " of " << whole.size();
        }
    }
}

// ------------------------------------------------------------------------------------------
// Refusals.

std::uint32_t crcOf(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

void putBigEndian32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
    }
}

// A PNG whose header says another size, its checksum right.
QByteArray withPngSize(QByteArray bytes, std::uint32_t width, std::uint32_t height) {
    // Signature (8), length (4), "IHDR", width, height at 16 and 20.
    putBigEndian32(bytes, 16, width);
    putBigEndian32(bytes, 20, height);
    putBigEndian32(bytes, 8 + 8 + 13, crcOf(bytes.mid(12, 4 + 13)));
    return bytes;
}

// Where the first chunk of this type starts (its length field), or -1.
qsizetype pngChunk(const QByteArray& bytes, const char* type) {
    return bytes.indexOf(type) - 4;
}

// A PNG with a text chunk before its pixels, its checksum wrong.
QByteArray withBrokenTextChunk(const QByteArray& bytes) {
    QByteArray chunk("\x00\x00\x00\x05tEXtab\x00xyBAD!", 17);
    const qsizetype idat = pngChunk(bytes, "IDAT");
    return bytes.left(idat) + chunk + bytes.mid(idat);
}

// A chunk, its length and checksum right.
QByteArray pngChunkOf(const QByteArray& type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    putBigEndian32(chunk, 0, static_cast<std::uint32_t>(data.size()));
    chunk += type + data + QByteArray(4, '\0');
    putBigEndian32(chunk, chunk.size() - 4, crcOf(type + data));
    return chunk;
}

// A time label after the pixels, too short: libpng warns and drops it.
QByteArray withShortTimeAfterPixels(const QByteArray& bytes) {
    const qsizetype end = pngChunk(bytes, "IEND");
    return bytes.left(end) + pngChunkOf("tIME", QByteArray(3, '\x07')) + bytes.mid(end);
}

// A PNG whose first chunk of this type has a wrong checksum.
QByteArray withChecksumBroken(QByteArray bytes, const char* type) {
    const qsizetype at = pngChunk(bytes, type);
    const auto length = static_cast<qsizetype>(static_cast<unsigned char>(bytes[at + 2]) << 8 |
                                               static_cast<unsigned char>(bytes[at + 3]));
    const qsizetype crc = at + 8 + length;
    bytes[crc] = static_cast<char>(bytes[crc] ^ 0x55);
    return bytes;
}

QByteArray withByteFlipped(QByteArray bytes, qsizetype at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

// Where a JPEG's first scan data starts.
qsizetype scanDataStart(const QByteArray& bytes) {
    const qsizetype sos = bytes.indexOf("\xFF\xDA");
    const auto length = static_cast<unsigned char>(bytes[sos + 2]) << 8 |
                        static_cast<unsigned char>(bytes[sos + 3]);
    return sos + 2 + length;
}

QByteArray withScanDataCut(const QByteArray& bytes) {
    const qsizetype start = scanDataStart(bytes);
    return bytes.left(start + (bytes.size() - start) / 2) + QByteArrayLiteral("\xFF\xD9");
}

QByteArray withScanDataOverwritten(QByteArray bytes) {
    const qsizetype start = scanDataStart(bytes);
    for (qsizetype i = 0; i < 64; ++i) {
        bytes[start + (bytes.size() - start) / 3 + i] = static_cast<char>(0xFE);
    }
    return bytes;
}

QByteArray withBytesBeforeScan(const QByteArray& bytes) {
    const qsizetype sos = bytes.indexOf("\xFF\xDA");
    return bytes.left(sos) + QByteArrayLiteral("\x12\x34\x56") + bytes.mid(sos);
}

QByteArray withFrameMarker(QByteArray bytes, unsigned char marker) {
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    bytes[sof + 1] = static_cast<char>(marker);
    return bytes;
}

// A JPEG whose frame header says another size (the scan then stops early).
QByteArray withJpegSize(QByteArray bytes, int width, int height) {
    qsizetype sof = bytes.indexOf("\xFF\xC2");
    if (sof < 0) {
        sof = bytes.indexOf("\xFF\xC0");
    }
    // Marker, length (2), precision (1), height (2), width (2).
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width);
    return bytes;
}

// A progressive grey script of exactly this many scans: the DC scan, then single coefficients
// refined bit by bit (up to 11 scans each), the rest of the band in one scan.
std::vector<jpeg_scan_info> progressiveScript(int scans) {
    std::vector<jpeg_scan_info> script;
    script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    int coefficient = 1;
    // Up to the last scan, which takes the rest of the band.
    while (static_cast<int>(script.size()) < scans - 1 && coefficient < 63) {
        const int left = scans - static_cast<int>(script.size());
        // Keep a scan for each coefficient still to come.
        const int refinements = std::min(10, std::max(0, left - (63 - coefficient) - 1));
        for (int al = refinements; al >= 0; --al) {
            const int ah = al == refinements ? 0 : al + 1;
            script.push_back({1, {0, 0, 0, 0}, coefficient, coefficient, ah, al});
        }
        ++coefficient;
    }
    script.push_back({1, {0, 0, 0, 0}, coefficient, 63, 0, 0});
    return script;
}

// The picture with these chunks just before its end.
QByteArray withChunkAfterPixels(const QByteArray& bytes, const QByteArray& chunk) {
    const qsizetype end = pngChunk(bytes, "IEND");
    return bytes.left(end) + chunk + bytes.mid(end);
}

// A zlib stream of these bytes, as IDAT holds it.
QByteArray zlibStream(const QByteArray& bytes) {
    return qCompress(bytes).mid(4);  // past Qt's length prefix
}

// A PNG of its pixel data split in two chunks, with a text chunk between them.
QByteArray withTextBetweenPixelChunks(const QByteArray& bytes) {
    const qsizetype idat = pngChunk(bytes, "IDAT");
    const auto length = static_cast<qsizetype>(static_cast<unsigned char>(bytes[idat]) << 24 |
                                               static_cast<unsigned char>(bytes[idat + 1]) << 16 |
                                               static_cast<unsigned char>(bytes[idat + 2]) << 8 |
                                               static_cast<unsigned char>(bytes[idat + 3]));
    const QByteArray data = bytes.mid(idat + 8, length);
    return bytes.left(idat) + pngChunkOf("IDAT", data.left(length / 2)) +
           pngChunkOf("tEXt", QByteArray("k\0v", 3)) + pngChunkOf("IDAT", data.mid(length / 2)) +
           bytes.mid(idat + 12 + length);
}

// A grey picture one pixel wide, of this many rows, all mid-grey.
QByteArray tallGreyPng(std::uint32_t height) {
    QByteArray header(13, '\0');
    putBigEndian32(header, 0, 1);
    putBigEndian32(header, 4, height);
    header[8] = 8;  // depth; colour type, compression, filter and interlace 0
    QByteArray rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.append("\0\x80", 2);
    }
    return QByteArrayLiteral("\x89PNG\r\n\x1A\n") + pngChunkOf("IHDR", header) +
           pngChunkOf("IDAT", zlibStream(rows)) + pngChunkOf("IEND", {});
}

JpegLayout withScans(int scans) {
    JpegLayout layout = jpeg(JpegKind::Grey, true);
    layout.width = 64;
    layout.height = 64;
    layout.scans = progressiveScript(scans);
    EXPECT_EQ(static_cast<int>(layout.scans.size()), scans);
    return layout;
}

class RefusalTest : public PhotoRowsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, GivesItsCause) {
    const QString path = write(QStringLiteral("refused"), GetParam().make());
    EXPECT_EQ(causeOfReading(path), GetParam().cause);
}

std::vector<RefusalCase> refusals() {
    const std::string truncated = kPictureTruncated;
    const std::string invalid = kPictureInvalid;
    const auto rgbPng = [] { return makePng(png(PNG_COLOR_TYPE_RGB, 8)); };
    const auto interlacedPng = [] {
        PngLayout layout = png(PNG_COLOR_TYPE_RGB, 8);
        layout.interlaced = true;
        return makePng(layout);
    };
    const auto colourJpeg = [] { return makeJpeg(jpeg(JpegKind::Colour420)); };
    const auto progressiveGrey = [] {
        JpegLayout layout = jpeg(JpegKind::Grey, true);
        layout.width = 16;
        layout.height = 16;
        return makeJpeg(layout);
    };
    return {
        {"png_cut_in_pixels", [=] { return rgbPng().left(rgbPng().size() / 2); }, truncated},
        {"png_cut_before_end", [=] { return rgbPng().chopped(6); }, truncated},
        // A whole file whose pixel data ends early (its stream ended, or another chunk came
        // where pixels were due) is broken, not cut.
        {"png_too_few_rows", [=] { return withPngSize(rgbPng(), 61, 80); }, invalid},
        {"png_text_between_pixel_chunks", [=] { return withTextBetweenPixelChunks(rgbPng()); },
         invalid},
        {"png_pixels_checksum",
         [=] {
             const QByteArray bytes = rgbPng();
             return withByteFlipped(bytes, pngChunk(bytes, "IDAT") + 20);
         },
         invalid},
        // A wrong checksum: on a label, libpng drops the label and Qt's reader reads the
        // picture; on a chunk of the picture itself or its transparency, pixels would be lost.
        {"png_text_checksum", [=] { return withBrokenTextChunk(rgbPng()); }, ""},
        {"png_header_checksum", [=] { return withChecksumBroken(rgbPng(), "IHDR"); }, invalid},
        {"png_pixel_chunk_checksum", [=] { return withChecksumBroken(rgbPng(), "IDAT"); }, invalid},
        {"png_palette_checksum", [] { return withChecksumBroken(makePng(palette(8, 7)), "PLTE"); },
         invalid},
        {"png_transparency_checksum",
         [] { return withChecksumBroken(makePng(palette(8, 7, {90})), "tRNS"); }, invalid},
        {"png_colour_transparency_checksum",
         [] {
             return withChecksumBroken(
                 makePng(withTransparent(png(PNG_COLOR_TYPE_RGB, 8), {10, 200, 30})), "tRNS");
         },
         invalid},
        {"png_more_rows_than_header", [=] { return withPngSize(rgbPng(), 61, 20); }, invalid},
        {"png_4_bit_palette_index_past_palette",
         [] {
             PngLayout layout = palette(4, 4);
             layout.sampleLimit = 6;
             return makePng(layout);
         },
         invalid},
        {"png_8_bit_palette_index_past_palette",
         [] {
             PngLayout layout = palette(8, 7, {90});
             layout.sampleLimit = 40;
             return makePng(layout);
         },
         invalid},
        // Warnings in the passes of an interlaced picture, and passes that end early.
        {"png_interlaced_palette_index_past_palette",
         [] {
             PngLayout layout = palette(4, 4);
             layout.sampleLimit = 6;
             layout.interlaced = true;
             return makePng(layout);
         },
         invalid},
        {"png_interlaced_too_few_rows", [=] { return withPngSize(interlacedPng(), 61, 80); },
         invalid},
        {"png_interlaced_cut_in_pixels",
         [=] { return interlacedPng().left(interlacedPng().size() / 2); }, truncated},
        // Held whole at one bit a pixel: a narrow picture of many rows passes the pixels'
        // bound but not the bytes'.
        {"png_interlaced_past_bytes_bound",
         [=] { return withPngSize(interlacedPng(), 1, 300000000); },
         "image trop grande (plus de 256 Mio une fois décodée)"},
        {"png_too_many_pixels", [=] { return withPngSize(rgbPng(), 50000, 50000); },
         "image trop grande (plus de 2147483648 pixels)"},
        {"png_too_wide", [=] { return withPngSize(rgbPng(), 300000, 1); },
         "image trop large (plus de 262144 pixels par ligne)"},
        // Past libpng's own limit of a million columns: the engine's bound speaks.
        {"png_wider_than_a_million", [=] { return withPngSize(rgbPng(), 1000001, 1); },
         "image trop large (plus de 262144 pixels par ligne)"},
        {"png_taller_than_a_million", [] { return tallGreyPng(1500000); }, ""},
        // What libpng reads after the pixels.
        {"png_unknown_critical_chunk_after_pixels",
         [=] { return withChunkAfterPixels(rgbPng(), pngChunkOf("ABCD", "xyz")); }, invalid},
        {"png_transparency_after_pixels",
         [=] { return withChunkAfterPixels(rgbPng(), pngChunkOf("tRNS", QByteArray(6, '\1'))); },
         invalid},
        {"png_pixels_after_a_label_after_pixels",
         [=] {
             return withChunkAfterPixels(rgbPng(), pngChunkOf("tEXt", QByteArray("k\0v", 3)) +
                                                       pngChunkOf("IDAT", zlibStream("\0\0")));
         },
         invalid},
        {"png_unknown_chunk_type_after_pixels",
         [=] { return withChunkAfterPixels(rgbPng(), QByteArray("\0\0\0\1a#c!x1234", 13)); },
         invalid},
        {"png_end_checksum", [=] { return rgbPng().chopped(4) + QByteArrayLiteral("BAD!"); },
         invalid},
        // A palette after the pixels of a colour picture (a suggestion, too late), an unknown
        // label and a chunk past the end: ignored, as Qt's reader ignores them.
        {"png_palette_after_pixels",
         [=] { return withChunkAfterPixels(rgbPng(), pngChunkOf("PLTE", "\1\2\3")); }, ""},
        {"png_unknown_label_after_pixels",
         [=] { return withChunkAfterPixels(rgbPng(), pngChunkOf("abCD", "xyz")); }, ""},
        {"png_chunk_after_end",
         [=] { return rgbPng() + pngChunkOf("tEXt", QByteArray("k\0v", 3)); }, ""},
        {"jpeg_cut_in_scan", [=] { return colourJpeg().left(colourJpeg().size() / 2); }, truncated},
        {"jpeg_cut_in_header", [=] { return colourJpeg().left(100); }, truncated},
        // The file is whole: its scan lacks data.
        {"jpeg_scan_ends_at_end_of_image", [=] { return withScanDataCut(colourJpeg()); }, invalid},
        {"jpeg_corrupt_huffman_data", [=] { return withScanDataOverwritten(colourJpeg()); },
         invalid},
        {"jpeg_bytes_between_segments", [=] { return withBytesBeforeScan(colourJpeg()); }, invalid},
        {"jpeg_arithmetic_frame_over_huffman_data",
         [=] { return withFrameMarker(colourJpeg(), 0xC9); }, invalid},
        {"jpeg_too_many_pixels", [=] { return withJpegSize(colourJpeg(), 65000, 65000); },
         "image trop grande (plus de 2147483648 pixels)"},
        {"jpeg_progressive_coefficients_past_bound",
         [=] { return withJpegSize(progressiveGrey(), 12000, 12000); },
         "image trop grande (plus de 256 Mio une fois décodée)"},
        {"jpeg_progressive_501_scans", [] { return makeJpeg(withScans(501)); },
         "image illisible ou invalide (plus de 500 passes)"},
        {"jpeg_progressive_500_scans", [] { return makeJpeg(withScans(500)); }, ""},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, RefusalTest, ::testing::ValuesIn(refusals()),
                         [](const auto& test) { return test.param.name; });

// A file of a few pixels and 120 compressed texts of 7.9 MB each, under a megabyte. Qt's reader
// decompresses every text, 950 MB in all: seconds for this file through the command line. Here
// the texts are passed over unread: the command line converts it at once in the memory of its
// start-up (16 MiB).
QByteArray withManyLargeTexts(const QByteArray& bytes) {
    const QByteArray text = QByteArray("k\0\0", 3) + zlibStream(QByteArray(7900000, '\0'));
    const QByteArray chunk = pngChunkOf("zTXt", text);
    QByteArray chunks;
    for (int i = 0; i < 120; ++i) {
        chunks += chunk;
    }
    const qsizetype idat = pngChunk(bytes, "IDAT");
    return bytes.left(idat) + chunks + bytes.mid(idat);
}

TEST_F(PhotoRowsTest, InterlacedPictureWithLargeTextsReadsAsItsPlainTwin) {
    PngLayout layout = png(PNG_COLOR_TYPE_RGB, 8);
    const QString plain = write(QStringLiteral("plain"), makePng(layout));
    layout.interlaced = true;
    const QByteArray bomb = withManyLargeTexts(makePng(layout));
    EXPECT_LT(bomb.size(), 1000000);
    const QString path = write(QStringLiteral("texts"), bomb);
    for (const int whiteFrom : {1, 128, 255}) {
        expectSameRows(path, plain, whiteFrom);
    }
}

// Each scan costs a walk of every block: a large picture may have fewer scans. The pictures
// are small ones whose frame says a large size, refused before any pixel is decoded; the
// cause's part is the count of scans the size allows.
TEST_F(PhotoRowsTest, ScansAreBoundedByThePictureSize) {
    struct ScansCase {
        int side;
        int scans;
        std::string allowed;  // empty: the scans pass the bound
    };
    // 8192² grey: 2^20 blocks, 64 scans; 11000²: 35.
    for (const ScansCase& scans : {ScansCase{8192, 64, ""}, ScansCase{8192, 65, "64"},
                                   ScansCase{11000, 36, "35"}, ScansCase{2048, 500, ""}}) {
        SCOPED_TRACE(std::to_string(scans.side) + " " + std::to_string(scans.scans));
        QFile file(write(QStringLiteral("scans"),
                         withJpegSize(makeJpeg(withScans(scans.scans)), scans.side, scans.side)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        try {
            const std::unique_ptr<PhotoRows> rows = openPhotoRows(file, 128);
            ASSERT_NE(rows, nullptr);
            EXPECT_EQ(scans.allowed, "");
            // Past the bound, the scans lack the rows the frame says.
            const uchar* first = nullptr;
            std::int64_t step = 0;
            EXPECT_THROW(rows->readRows(0, 1, first, step), EPictureLoadError);
        } catch (const EPictureLoadError& error) {
            ASSERT_EQ(error.cause(), PictureCause::PhotoTooManyScans) << error.what();
            EXPECT_EQ(error.parts(), std::vector<std::string>{scans.allowed});
        }
    }
}

}  // namespace
}  // namespace scrivolt
