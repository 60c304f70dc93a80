// SPDX-License-Identifier: MIT
#include "engine/mask_picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/bitmap_to_text.h"
#include "engine/errors.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/unwritable.h"

namespace scrivolt {
namespace {

using testing::BmpLayout;
using testing::loadBitmapFile;
using testing::makeBmp;
using testing::oneBitLayout;
using testing::trueColourLayout;
using testing::writeFile;

// Opaque colours as 0xAARRGGBB. Navy and ivory are dark and light without being black or white, so
// a palette test can tell a stored colour that was kept from one that was replaced by plain black
// or white.
constexpr QRgb kNavy = 0xFF000080;
constexpr QRgb kIvory = 0xFFFFFFF0;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// Gives each test a folder of its own and ways to put files in it. Several tests write again under
// a name already used and expect the later load to see the new bytes.
class MaskPictureTest : public ::testing::Test {
protected:
    // Builds a path without looking at the disk, so it also serves to name files that must be
    // missing.
    QString pathOf(const QString& name) const { return mFolder.filePath(name); }

    // Uses EXPECT and not ASSERT because the method returns a value: the fatal assertions of
    // GoogleTest return nothing and compile only in void functions. After a failed write the path
    // still comes back and the load that follows reports its own failure.
    QString write(const QString& name, const QByteArray& bytes) const {
        const QString path = pathOf(name);
        EXPECT_TRUE(writeFile(path, bytes)) << name.toStdString();
        return path;
    }

    static QByteArray pngBytes(const QImage& picture) {
        QByteArray bytes;
        // The buffer writes through a pointer to the array, so the array is declared first and
        // outlives it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(QImageWriter(&buffer, "png").write(picture));
        return bytes;
    }

    // Made when the fixture is constructed, before any SetUp runs, so a subclass that changes
    // TMPDIR there does not move this folder. Its destructor removes the folder and what the test
    // left inside.
    QTemporaryDir mFolder;
};

// The cause of a failed load, or "" when it loads.
std::string loadFailure(const std::function<QImage()>& load) {
    // Turns the exception into a string so that success and failure are compared with the same
    // EXPECT_EQ. Just EPictureLoadError is caught: another exception escapes and fails the test. A
    // callable that returns a null picture without throwing also records a failure, so one that
    // has no picture to give must return some non-null image.
    try {
        const QImage picture = load();
        EXPECT_FALSE(picture.isNull());
        return {};
    } catch (const EPictureLoadError& error) {
        return error.what();
    }
}

// Rows are listed from top to bottom, while the file stores the last one first. With headers of 14
// and 40 bytes, two colours of 4 bytes and two rows padded to 4 bytes, the file takes 54 + 8 + 8 =
// 70 bytes; the cuts at 30 and 58 bytes further down are counted on that layout.
const BmpLayout kTinyMask = oneBitLayout({"0110", "1001"}, {kBlack, kWhite});

// --- Names: the bitmap loader takes .bmp alone, loadAnyPictureFile any -----------------------

struct NameCase {
    // Serves twice: as the name of the file on disk and, once cleaned, as the suffix of the test's
    // name.
    const char* name;
    // Speaks of loadBitmapFile alone; loadAnyPictureFile is expected to take the file in both
    // cases.
    bool loads;
};

// Joins the folder helpers of the fixture with GetParam(), which TEST_P needs.
class BitmapNameTest : public MaskPictureTest, public ::testing::WithParamInterface<NameCase> {};

// The bytes are the same good bitmap for each row, so the name is the sole thing that can change
// the outcome.
TEST_P(BitmapNameTest, TakesOnlyTheBmpExtensionInAnyCase) {
    const QString path = write(QString::fromUtf8(GetParam().name), makeBmp(kTinyMask));
    const std::string failure = loadFailure([&] { return loadBitmapFile(path); });
    if (GetParam().loads) {
        EXPECT_EQ(failure, "");
    } else {
        EXPECT_EQ(failure, "extension non reconnue (seuls les fichiers .bmp sont lus)");
        // loadAnyPictureFile goes by content and takes it.
        EXPECT_EQ(loadFailure([&] { return loadAnyPictureFile(path); }), "");
    }
}

// The refused names include "bmp", which has no dot and so no extension, and "trailing_dot.bmp.",
// whose last dot is followed by nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, BitmapNameTest,
    ::testing::Values(NameCase{"lower.bmp", true}, NameCase{"CAPITALS.BMP", true},
                      NameCase{"mixed.bMp", true}, NameCase{"two.dots.bmp", true},
                      NameCase{"bitmap.png", false}, NameCase{"icon.ico", false},
                      NameCase{"metafile.wmf", false}, NameCase{"metafile.emf", false},
                      NameCase{"no_extension", false}, NameCase{"bmp", false},
                      NameCase{"trailing_dot.bmp.", false}),
    [](const auto& row) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, and wants
        // the names distinct. "two.dots.bmp" becomes "two_dots_bmp".
        std::string name = row.param.name;
        for (char& c : name) {
            // The cast matters because std::isalnum is undefined for a negative char.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// The same PNG bytes go under three names. Under .bmp the strict loader gets past the extension
// and fails on the content; under .png it stops at the extension. The other loader must read the
// three of them alike.
TEST_F(MaskPictureTest, PngIsReadOnlyByTheLoaderOfAnyKind) {
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // A single black pixel away from the corner shows that the pixels were decoded, beyond the
    // size being right.
    picture.setPixel(1, 1, qRgb(0, 0, 0));
    const QByteArray png = pngBytes(picture);
    const QString renamed = write(QStringLiteral("png_renamed.bmp"), png);
    const QString named = write(QStringLiteral("picture.png"), png);
    const QString unnamed = write(QStringLiteral("picture"), png);

    EXPECT_EQ(loadFailure([&] { return loadBitmapFile(renamed); }), "image illisible ou invalide");
    EXPECT_EQ(loadFailure([&] { return loadBitmapFile(named); }),
              "extension non reconnue (seuls les fichiers .bmp sont lus)");
    for (const QString& path : {renamed, named, unnamed}) {
        const QImage loaded = loadAnyPictureFile(path);
        EXPECT_EQ(loaded.size(), QSize(3, 2));
        // The alpha byte is masked off, so the check holds whether or not the decoded format
        // carries alpha.
        EXPECT_EQ(loaded.pixel(1, 1) & 0xFFFFFF, 0u);
        EXPECT_EQ(loaded.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    }
}

// --- Files that must not load -----------------------------------------------------------------

BmpLayout withPixels(BmpLayout layout, QByteArray pixels) {
    // The layout is taken by value, so the caller's copy, often the shared kTinyMask, keeps its
    // own pixels.
    layout.pixels = std::move(pixels);
    return layout;
}

// Drops bytes from the end of a copy. Asking for more than there are leaves an empty array.
QByteArray cut(QByteArray bytes, qsizetype removed) {
    bytes.chop(removed);
    return bytes;
}

// An 8-bit run-length coded picture of 4 x 2 pixels.
BmpLayout runLengthLayout(QByteArray codes) {
    // The codes become the pixel data as given, with no check that they match the size. Callers
    // change width, height or colours afterwards to describe pictures that the codes do not fill.
    BmpLayout layout;
    layout.width = 4;
    layout.height = 2;
    layout.bitCount = 8;
    // Compression 1 is RLE8 in a BMP header and goes with 8 bits per pixel, hence the bit count
    // above.
    layout.compression = 1;
    layout.colours = {kBlack, kWhite};
    layout.pixels = std::move(codes);
    return layout;
}

// Pairs of a count and a colour index, with a zero count introducing an escape: 04 01 is four
// pixels of index 1, 00 00 ends the row, 02 00 and 02 01 are two pixels of index 0 and two of
// index 1, and 00 01 ends the picture. The first six bytes alone stop in the middle of the second
// row.
const QByteArray kRunLengthRows = QByteArray::fromHex("0401 0000 0200 0201 0001");

// A pixel offset inside the headers, for a picture stored whole right after them.
BmpLayout withOffset(BmpLayout layout, std::uint32_t offset) {
    layout.pixelOffset = offset;
    return layout;
}

QByteArray sampleFile(const char* name) {
    // SCRIVOLT_TEST_DATA must be a string literal given by the build, since it is pasted to the
    // "/" at compile time. If the file cannot be opened, the failure is recorded and an empty
    // array comes back.
    QFile file(QStringLiteral(SCRIVOLT_TEST_DATA "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The sample GIF of 16 x 8 pixels holds its LZW data in one sub-block.
constexpr qsizetype kCheckerGifDataAt = 39;
// Both numbers describe the sample file itself: replacing checker.gif means measuring them again,
// or the GIF cases will cut and patch the wrong bytes.
constexpr qsizetype kCheckerGifDataBytes = 73;

QByteArray checkerGifData() {
    return sampleFile("checker.gif").mid(kCheckerGifDataAt, kCheckerGifDataBytes);
}

// The sample GIF with other LZW data, framed in whole sub-blocks, then the terminating block
// and the trailer.
QByteArray checkerGifWithData(const QByteArray& data) {
    // Stops one byte before the data because that byte is the old sub-block's length, which the
    // loop writes anew for the new data.
    QByteArray bytes = sampleFile("checker.gif").left(kCheckerGifDataAt - 1);
    // A sub-block's length is one byte, so it holds at most 255 bytes: 300 bytes of data would go
    // out as blocks of 255 and 45. Empty data writes no block here, and the zero length that ends
    // the list follows at once.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        bytes.append(static_cast<char>(block.size()));
        bytes.append(block);
    }
    // The size is given because the literal starts with a NUL, at which the constructor from a
    // plain string would stop.
    return bytes + QByteArray("\0;", 2);
}

// Flips the bits set in the mask by exclusive or, in a copy. The position must lie inside the
// array.
QByteArray withBitFlipped(QByteArray bytes, qsizetype at, unsigned char bit) {
    bytes[at] = static_cast<char>(bytes[at] ^ bit);
    return bytes;
}

// An X bitmap of 40 x 30 pixels whose values are written on one line: Qt's reader takes a line
// in pieces of 299 bytes and loses the value across the end of the second piece.
QByteArray xbmOnOneLine() {
    // Rows of 40 pixels take 5 bytes, so there are 150 values of 5 characters each. The first
    // piece of 299 ends right after "0x0f", the value whole with its comma left over; the second
    // ends at character 598, three characters into the 120th value, which is split into "0x0" and
    // "f".
    const QByteArray values = QByteArrayLiteral("0x0f,").repeated(5 * 30);
    return "#define line_width 40\n#define line_height 30\nstatic char line_bits[] = {\n" +
           values.chopped(1) + "};\n";
}

// An icon whose directory lists a second image, at a mebibyte from the start of the file.
QByteArray iconListingAnImageBeyondItsEnd() {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray icon;
    QBuffer buffer(&icon);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "ico").write(picture));
    // An icon file starts with a 6-byte header, followed by one 16-byte entry per image; the last
    // four bytes of an entry, at 12, give the place of its image in the file.
    constexpr qsizetype kEntryBytes = 16;
    constexpr qsizetype kOffsetInEntry = 12;
    // Copies the icon's first entry and changes just its offset, so the entry it makes still
    // announces the same size and depth.
    const auto entryWithOffset = [&icon](quint32 offset) {
        QByteArray entry = icon.mid(6, kEntryBytes);
        qToLittleEndian(offset, entry.data() + kOffsetInEntry);
        return entry;
    };
    // Adding an entry pushes the image data 16 bytes further, so the first offset must grow as
    // much. For an image right after a one-entry directory, 22 becomes 38.
    const quint32 firstImage = qFromLittleEndian<quint32>(icon.constData() + 6 + kOffsetInEntry);
    // The new header reads, as little-endian words, 0, type 1 for an icon, and 2 images. The first
    // entry stays correct, which leaves the second one, pointing at 1 MiB, as the file's only
    // fault.
    return QByteArray::fromHex("0000 0100 0200") + entryWithOffset(firstImage + kEntryBytes) +
           entryWithOffset(1u << 20) + icon.mid(6 + kEntryBytes);
}

// An icon of one image whose directory says it starts inside the icon's own header.
QByteArray iconWithItsImageInsideItsHeader() {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray icon;
    QBuffer buffer(&icon);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "ico").write(picture));
    constexpr qsizetype kOffsetOfFirstImage = 6 + 12;
    // The type of the value decides how many bytes are written: quint32 covers the whole 4-byte
    // field. Offset 2 falls within the 6-byte header.
    qToLittleEndian(quint32{2}, icon.data() + kOffsetOfFirstImage);
    return icon;
}

// One faulty file and what each loader must say of it.
struct BadFileCase {
    const char* name;  // the file, named after its fault
    // A function and not the bytes themselves: it runs inside the test, so files are built when
    // needed and an EXPECT that fails while building one counts against the right case.
    std::function<QByteArray()> bytes;
    // The exact message of loadBitmapFile, and of loadAnyPictureFile too unless the next field is
    // set.
    const char* cause;
    // What loadAnyPictureFile says, when it differs: it takes other kinds than BMP.
    const char* anyKindCause = nullptr;
};

class BadBitmapTest : public MaskPictureTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadBitmapTest, FailsWithItsCauseInBothLoaders) {
    // The file is named .bmp whatever it holds, so that loadBitmapFile gets past the extension and
    // judges the content.
    const QString path =
        write(QString::fromUtf8(GetParam().name) + QStringLiteral(".bmp"), GetParam().bytes());
    EXPECT_EQ(loadFailure([&] { return loadBitmapFile(path); }), GetParam().cause);
    EXPECT_EQ(loadFailure([&] { return loadAnyPictureFile(path); }),
              GetParam().anyKindCause != nullptr ? GetParam().anyKindCause : GetParam().cause);
}

// The messages are compared whole, accents included, so a change of wording in the loaders has to
// be repeated here.
const char* const kInvalid = "image illisible ou invalide";
const char* const kTruncated = "fichier tronqué";
const char* const kUnknownKind = "image illisible ou format inconnu";
// The bound is on the number of pixels, 16384 × 16384 = 268435456, not on each side: a later case
// of 1 × 268435456 passes it and is refused for another reason.
const char* const kTooLarge = "image trop grande (plus de 16384 × 16384 pixels)";

INSTANTIATE_TEST_SUITE_P(
    Faults, BadBitmapTest,
    ::testing::Values(
        BadFileCase{"empty", [] { return QByteArray(); }, kInvalid, kUnknownKind},
        BadFileCase{"text", [] { return QByteArrayLiteral("Bonjour, ceci est du texte.\n"); },
                    kInvalid, kUnknownKind},
        BadFileCase{"garbage_after_signature",
                    [] { return QByteArray("BM") + QByteArray(200, '\xA5'); }, kInvalid},
        BadFileCase{"signature_only", [] { return QByteArrayLiteral("BM"); }, kTruncated},
        BadFileCase{"truncated_info_header", [] { return makeBmp(kTinyMask).left(30); },
                    kTruncated},
        BadFileCase{"truncated_colour_table", [] { return makeBmp(kTinyMask).left(58); },
                    kTruncated},
        BadFileCase{"truncated_half_rows", [] { return cut(makeBmp(kTinyMask), 4); }, kTruncated},
        BadFileCase{
            "truncated_last_byte",
            [] {
                // At 24 bits a row of two pixels takes 6 bytes and is padded to 8, so the byte
                // removed is padding. The file still counts as truncated.
                return cut(makeBmp(trueColourLayout({{kWhite, kBlack}, {kBlack, kWhite}})), 1);
            },
            kTruncated},
        BadFileCase{"offset_beyond_end",
                    [] {
                        BmpLayout layout = kTinyMask;
                        // The cut to 200 bytes below keeps the file shorter than this offset,
                        // whatever makeBmp puts between the headers and the pixels.
                        layout.pixelOffset = 4000;
                        return makeBmp(layout).left(200);
                    },
                    kTruncated},
        BadFileCase{"no_colour_table",
                    [] {
                        // The table it should have is taken from the pixels, which then lack
                        // eight bytes.
                        BmpLayout layout = kTinyMask;
                        layout.colours = {};
                        // A count of zero stands for the full table of the depth, two entries at
                        // one bit. They take 4 bytes each, which makes the eight bytes missing.
                        layout.coloursUsed = 0;
                        return makeBmp(layout);
                    },
                    kTruncated},
        BadFileCase{"truncated_rle8",
                    [] { return makeBmp(runLengthLayout(kRunLengthRows.left(6))); }, kTruncated},
        BadFileCase{"rle8_without_data", [] { return makeBmp(runLengthLayout({})); }, kTruncated},
        BadFileCase{"huge_60000x60000",
                    [] {
                        // 60000 × 60000 is 3600000000, more than a signed 32-bit integer holds: a
                        // product made in int would typically wrap to a negative number and pass
                        // under the limit.
                        BmpLayout layout = kTinyMask;
                        layout.width = 60000;
                        layout.height = 60000;
                        return makeBmp(layout);
                    },
                    kTooLarge},
        BadFileCase{"huge_16385x16384",
                    [] {
                        // One column past the bound: 16385 × 16384 is 268451840, or 16384 pixels
                        // too many. The file stays small because the size is refused before the
                        // codes matter.
                        BmpLayout layout = runLengthLayout(kRunLengthRows);
                        layout.width = 16385;
                        layout.height = 16384;
                        return makeBmp(layout);
                    },
                    kTooLarge},
        BadFileCase{"colour_table_300_entries",
                    [] {
                        BmpLayout layout = kTinyMask;
                        layout.bitCount = 8;
                        // An 8-bit pixel can reach 256 entries, so 300 is more than the depth
                        // allows. The message says so, unlike the plain "invalide" of the
                        // neighbouring cases.
                        layout.colours = QList<QRgb>(300, kWhite);
                        // Four pixels of one byte make a row of 4 bytes, and two rows make 8: the
                        // pixel data is complete and the table is the one thing wrong.
                        return makeBmp(withPixels(layout, QByteArray(8, '\0')));
                    },
                    "image illisible ou invalide (table de couleurs de plus de 256 entrées)"},
        BadFileCase{"zero_width",
                    [] {
                        BmpLayout layout = kTinyMask;
                        layout.width = 0;
                        return makeBmp(layout);
                    },
                    kInvalid},
        BadFileCase{"zero_height",
                    [] {
                        BmpLayout layout = kTinyMask;
                        // A negative height is allowed and means that rows are stored from the
                        // top; zero is not.
                        layout.height = 0;
                        return makeBmp(layout);
                    },
                    kInvalid},
        BadFileCase{"depth_7_bits",
                    [] {
                        BmpLayout layout = kTinyMask;
                        // BMP knows depths of 1, 4, 8, 16, 24 and 32 bits, so 7 has no meaning.
                        layout.bitCount = 7;
                        return makeBmp(layout);
                    },
                    kInvalid},
        BadFileCase{"rle8_on_24_bits",
                    [] {
                        BmpLayout layout = trueColourLayout({{kWhite}});
                        // RLE8 codes are indexes of one byte and cannot describe 24-bit pixels.
                        layout.compression = 1;
                        return makeBmp(layout);
                    },
                    kInvalid},
        BadFileCase{"jpeg_compression",
                    [] {
                        BmpLayout layout = trueColourLayout({{kWhite}});
                        // Compression 4 means that a JPEG stream stands in place of the pixels,
                        // which the loaders refuse.
                        layout.compression = 4;
                        return makeBmp(layout);
                    },
                    kInvalid},
        BadFileCase{"info_header_of_56_bytes",
                    [] {
                        BmpLayout layout = kTinyMask;
                        layout.infoSize = 56;
                        return makeBmp(layout);
                    },
                    kInvalid},
        // Pixels stored whole after the headers, the offset pointing before their end.
        BadFileCase{"offset_inside_file_header", [] { return makeBmp(withOffset(kTinyMask, 2)); },
                    kInvalid},
        BadFileCase{"offset_inside_colour_table", [] { return makeBmp(withOffset(kTinyMask, 58)); },
                    kInvalid},
        BadFileCase{"offset_negative",
                    [] {
                        QByteArray bytes = makeBmp(kTinyMask);
                        // The pixel offset is the 4-byte field at 10 in the file header. Read as a
                        // signed number, 0xFFFFFFF0 is -16, hence the case's name; the expected
                        // cause is an invalid file, not a truncated one.
                        qToLittleEndian(0xFFFFFFF0u, bytes.data() + 10);
                        return bytes;
                    },
                    kInvalid},
        BadFileCase{"offset_inside_headers_24_bits",
                    [] {
                        // The info header covers bytes 14 to 53, so an offset of 40 points into
                        // the middle of it.
                        return makeBmp(
                            withOffset(trueColourLayout({{kWhite, kBlack}, {kBlack, kWhite}}), 40));
                    },
                    kInvalid},
        BadFileCase{"offset_inside_headers_8_bits",
                    [] {
                        BmpLayout layout = kTinyMask;
                        layout.bitCount = 8;
                        return makeBmp(withOffset(withPixels(layout, QByteArray(8, '\1')), 20));
                    },
                    kInvalid},
        BadFileCase{"offset_inside_headers_rle8",
                    [] { return makeBmp(withOffset(runLengthLayout(kRunLengthRows), 14)); },
                    kInvalid},
        // Three literal pixels and the end of the row, the byte that pads the literal to an
        // even length missing.
        BadFileCase{"run_length_literal_without_its_pad_byte",
                    [] {
                        // Bytes 00 03 announce three literal indexes, 01 02 03. A reader then
                        // takes the first of the two zeros as padding, which leaves a single zero
                        // where an escape needs two bytes.
                        BmpLayout layout = runLengthLayout(QByteArray::fromHex("0003 010203 0000"));
                        layout.width = 3;
                        layout.height = 1;
                        // Four colours put indexes 1 to 3 inside the table, so the missing pad
                        // byte is the only thing wrong.
                        layout.colours = {kBlack, kWhite, kNavy, kIvory};
                        return makeBmp(layout);
                    },
                    kTruncated},
        // Other kinds, well framed, whose data is broken: loadAnyPictureFile reads them.
        BadFileCase{
            "gif_lzw_data_cut_in_half",
            [] { return checkerGifWithData(checkerGifData().left(kCheckerGifDataBytes / 2)); },
            kInvalid, kTruncated},
        BadFileCase{"gif_code_outside_the_table",
                    [] { return checkerGifWithData(withBitFlipped(checkerGifData(), 37, 0x04)); },
                    kInvalid},
        BadFileCase{"gif_end_code_before_the_frame_is_full",
                    [] { return checkerGifWithData(QByteArray::fromHex("4401")); }, kInvalid,
                    kTruncated},
        BadFileCase{"xpm_row_shorter_than_the_width",
                    [] {
                        // The header "4 3 2 1" means 4 wide, 3 high, 2 colours and 1 character per
                        // pixel. The second row has two characters where four are due.
                        return QByteArrayLiteral(
                            "/* XPM */\nstatic char *short_row[]={\n\"4 3 2 1\",\n"
                            "\". c #ffffff\",\n\"# c #000000\",\n"
                            "\"#..#\",\n\"#.\",\n\"..##\"};\n");
                    },
                    kInvalid},
        BadFileCase{"xbm_value_across_two_line_pieces", xbmOnOneLine, kInvalid},
        // Rows of 9 pixels take two bytes each: three values leave the last row short.
        BadFileCase{"xbm_row_of_two_bytes_short_of_one",
                    [] {
                        return QByteArrayLiteral(
                            "#define cut_width 9\n#define cut_height 2\n"
                            "static char cut_bits[] = {\n0x01, 0x00, 0x01};\n");
                    },
                    kInvalid, kTruncated},
        BadFileCase{"ico_image_beyond_the_end", iconListingAnImageBeyondItsEnd, kInvalid,
                    kTruncated},
        BadFileCase{"ico_image_inside_its_header", iconWithItsImageInsideItsHeader, kInvalid},
        // Netpbm: a broken header or sample is invalid, a file that stops early truncated.
        BadFileCase{"netpbm_greys_with_a_letter_among_them",
                    [] { return QByteArrayLiteral("P2\n3 1\n255\n0 x 255\n"); }, kInvalid},
        BadFileCase{"netpbm_largest_sample_not_a_number",
                    [] { return QByteArrayLiteral("P5\n2 1\nmax\n\x00\xff"); }, kInvalid},
        BadFileCase{"netpbm_header_cut_before_its_height",
                    [] { return QByteArrayLiteral("P6\n2 "); }, kInvalid, kTruncated},
        BadFileCase{"netpbm_raw_colours_one_byte_short",
                    [] { return QByteArrayLiteral("P6\n2 1\n255\n\x00\x00\x00\xff\xff"); },
                    kInvalid, kTruncated},
        BadFileCase{"netpbm_plain_bits_one_short",
                    [] { return QByteArrayLiteral("P1\n# two rows\n3 2\n101\n01\n"); }, kInvalid,
                    kTruncated}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MaskPictureTest, MissingFilesAndFoldersAreNamedAsSuch) {
    // The two loaders share a signature, so pointers to them go through the same checks. Both
    // names end in .bmp, which keeps the extension from being the reason for the refusal.
    for (const auto load : {&loadBitmapFile, &loadAnyPictureFile}) {
        EXPECT_EQ(loadFailure([&] { return load(pathOf(QStringLiteral("missing.bmp"))); }),
                  "fichier introuvable");
        // The second turn of the loop finds the folder already made and mkdir returns false, so
        // the existence check lets that turn go on.
        ASSERT_TRUE(QDir(mFolder.path()).mkdir(QStringLiteral("folder.bmp")) ||
                    QDir(pathOf(QStringLiteral("folder.bmp"))).exists());
        EXPECT_EQ(loadFailure([&] { return load(pathOf(QStringLiteral("folder.bmp"))); }),
                  "c'est un dossier, pas une image");
    }
}

// The limit of QImageReader is static and belongs to the whole process: a loader that left it
// raised would change how later pictures are read elsewhere. One load here ends by an exception,
// the way out on which a plain reset at the end of a function would be skipped.
TEST_F(MaskPictureTest, AllocationLimitIsPutBackAfterEveryLoad) {
    // Read at run time and not written as a number, since Qt's default can be changed by the
    // environment.
    const int before = QImageReader::allocationLimit();
    const QString good = write(QStringLiteral("good.bmp"), makeBmp(kTinyMask));
    const QString bad = write(QStringLiteral("bad.bmp"), cut(makeBmp(kTinyMask), 1));
    const QString png =
        write(QStringLiteral("good.png"), pngBytes(QImage(2, 2, QImage::Format_RGB32)));
    EXPECT_EQ(loadFailure([&] { return loadBitmapFile(good); }), "");
    EXPECT_EQ(loadFailure([&] { return loadAnyPictureFile(png); }), "");
    EXPECT_NE(loadFailure([&] { return loadBitmapFile(bad); }), "");
    EXPECT_EQ(QImageReader::allocationLimit(), before);
}

// --- Files that load --------------------------------------------------------------------------

TEST_F(MaskPictureTest, RunLengthPicturesLoadWithOrWithoutTheirEndCode) {
    // Row 0 (stored last): four white pixels; row 1: two black, two white.
    const QByteArray ended = kRunLengthRows;
    // The same rows with the final 00 01 replaced by an end of row, 00 00. The loader must accept
    // this once the rows are full.
    const QByteArray rowsOnly = QByteArray::fromHex("0401 0000 0200 0201 0000");
    for (const QByteArray& codes : {ended, rowsOnly}) {
        const QString path = write(QStringLiteral("rle8.bmp"), makeBmp(runLengthLayout(codes)));
        const QImage mask = reduceToOneBit(loadBitmapFile(path));
        ASSERT_EQ(mask.size(), QSize(4, 2));
        // Rows are coded from the bottom up: the run of four white pixels, coded first, lands on
        // the bottom row, so the list starts with the row coded second.
        const std::vector<QRgb> expected = {kBlack, kBlack, kWhite, kWhite,
                                            kWhite, kWhite, kWhite, kWhite};
        // Walks the eight pixels row by row: i = 5 is column 1 of row 1.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(mask.pixel(i % 4, i / 4), expected[static_cast<std::size_t>(i)]) << i;
        }
    }
}

TEST_F(MaskPictureTest, PixelsSkippedByRunLengthCodesTakeTheFirstColour) {
    // A move three pixels right on the bottom row, one black pixel, then the end.
    BmpLayout layout = runLengthLayout(QByteArray::fromHex("0002 0300 0101 0001"));
    layout.width = 300;  // larger than a byte's count, so the memory is Qt's own allocation
    layout.height = 40;
    // Skipped pixels must take index 0, white here. The single black pixel is the one the codes
    // draw.
    layout.colours = {kWhite, kBlack};
    const QImage mask =
        reduceToOneBit(loadBitmapFile(write(QStringLiteral("rle_skips.bmp"), makeBmp(layout))));
    ASSERT_EQ(mask.size(), QSize(300, 40));
    // Counts over the whole picture because memory left unset could show black anywhere, not just
    // near the drawn pixel.
    int black = 0;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            black += mask.pixel(x, y) == kBlack ? 1 : 0;
        }
    }
    EXPECT_EQ(black, 1);
    EXPECT_EQ(mask.pixel(3, 39), kBlack);  // three right of the bottom row's start
}

// Both pixels checked are 1 if the rows are in place and 0 if the picture is upside down, so a
// flip cannot pass unnoticed.
TEST_F(MaskPictureTest, TopDownPictureLoadsTheRightWayUp) {
    BmpLayout layout = kTinyMask;
    layout.height = -2;  // the first stored row is now the top one
    const QImage mask = loadBitmapFile(write(QStringLiteral("top_down.bmp"), makeBmp(layout)));
    EXPECT_EQ(mask.pixelIndex(0, 0), 1);  // stored first: "1001"
    EXPECT_EQ(mask.pixelIndex(1, 1), 1);  // stored second: "0110"
}

// Large enough for the picture's memory to be asked for in huge pages, and read in many chunks.
TEST_F(MaskPictureTest, LargeOneBitPictureKeepsEveryRowInPlace) {
    // 8200 bits are 1025 bytes, rounded up to a multiple of 4.
    constexpr int kWidth = 8200;  // rows of 1028 bytes, padding bits included
    constexpr int kHeight = 4500;
    constexpr qsizetype kRowBytes = 1028;
    // The pattern moves by 7 from one row to the next, modulo 256, so two rows are equal only when
    // they are a multiple of 256 rows apart. A row put one place off, or a chunk boundary slipped
    // by a few bytes, gives a mismatch.
    const auto storedByte = [](qsizetype row, qsizetype column) {
        return static_cast<char>((row * 7 + column * 13) & 0xFF);
    };
    BmpLayout layout;
    layout.width = kWidth;
    layout.bitCount = 1;
    layout.colours = {kIvory, kNavy};
    layout.pixels.resize(kRowBytes * kHeight);
    for (qsizetype row = 0; row < kHeight; ++row) {
        for (qsizetype column = 0; column < kRowBytes; ++column) {
            layout.pixels[row * kRowBytes + column] = storedByte(row, column);
        }
    }
    for (const bool topDown : {false, true}) {
        layout.height = topDown ? -kHeight : kHeight;
        const QImage mask = loadBitmapFile(write(QStringLiteral("large.bmp"), makeBmp(layout)));
        ASSERT_EQ(mask.size(), QSize(kWidth, kHeight));
        // QImage also pads its rows to 4 bytes by default. The comparison below reads 1028 bytes a
        // row and would run past the line if this did not hold, hence the ASSERT.
        ASSERT_EQ(mask.bytesPerLine(), kRowBytes);
        EXPECT_EQ(mask.colorTable(), (QList<QRgb>{kIvory, kNavy}));
        int wrongRows = 0;
        for (qsizetype row = 0; row < kHeight; ++row) {
            // Finds where a stored row must appear: stored from the bottom, row 0 is at y = 4499;
            // stored from the top, it is at y = 0.
            const qsizetype y = topDown ? row : kHeight - 1 - row;
            const auto* line =
                reinterpret_cast<const char*>(mask.constScanLine(static_cast<int>(y)));
            // Goes over the padding bytes too, so the stored rows must come through bit for bit,
            // beyond the 8200 pixels that show.
            for (qsizetype column = 0; column < kRowBytes; ++column) {
                if (line[column] != storedByte(row, column)) {
                    ++wrongRows;
                    // One count per wrong row is enough; the total then tells a single misplaced
                    // row from a picture shifted throughout.
                    break;
                }
            }
        }
        EXPECT_EQ(wrongRows, 0) << (topDown ? "top down" : "bottom up");
    }
}

// A one-bit BMP converted as it is read gives the art of the picture loaded whole: bottom up
// and top down, rows read across many buffers, grids that shrink and enlarge each axis. Other
// files, and their failures, take the loading path.
TEST_F(MaskPictureTest, PictureConvertedAsItIsReadGivesTheArtOfTheLoadedPicture) {
    // 1100 bits take 138 bytes, rounded up to 140.
    constexpr int kWidth = 1100;  // rows of 140 bytes, padding bits included
    constexpr int kHeight = 2500;
    constexpr qsizetype kRowBytes = 140;
    BmpLayout layout;
    layout.width = kWidth;
    layout.bitCount = 1;
    layout.colours = {kWhite, kBlack};
    layout.pixels.resize(kRowBytes * kHeight);
    for (qsizetype row = 0; row < kHeight; ++row) {
        for (qsizetype column = 0; column < kRowBytes; ++column) {
            // Blocks of each colour, with a few lone pixels: cells of one, the other and both.
            const bool block = (row / 170 + column / 9) % 2 == 0;
            // One bit set at scattered places. The exclusive or below turns that pixel to the
            // opposite of its block, white in black or black in white.
            const char lone = (row * 31 + column * 7) % 97 == 0 ? '\x10' : '\0';
            layout.pixels[row * kRowBytes + column] = static_cast<char>(block ? 0xFF : 0) ^ lone;
        }
    }
    const auto artOf =
        [](const std::function<void(const ConversionSettings&, PickGenerator&, const LineSink&)>&
               convert,
           const ConversionSettings& settings) {
            // A new generator with the same seed for each conversion: both ways must then draw the
            // same picks in the same order, and a path that draws one pick more or less gives
            // different art.
            PickGenerator generator(7);
            std::vector<QByteArray> art;
            convert(settings, generator, [&art](const QByteArray& line) { art.push_back(line); });
            return art;
        };
    // 80 x 25 shrinks both axes, 2300 x 40 enlarges the width alone and 30 x 5100 the height
    // alone; 1100 x 2500 maps cell to pixel, and 1 x 1 puts the whole picture into one cell. A
    // width of zero must also give the same result both ways.
    const std::pair<int, int> grids[] = {{80, 25},   {7, 3}, {kWidth, kHeight}, {1, 1}, {2300, 40},
                                         {30, 5100}, {0, 3}};
    for (const bool topDown : {false, true}) {
        layout.height = topDown ? -kHeight : kHeight;
        const QString path = write(QStringLiteral("masque.bmp"), makeBmp(layout));
        for (const auto& [width, height] : grids) {
            for (const bool inverse : {true, false}) {
                SCOPED_TRACE(::testing::Message() << (topDown ? "top down " : "bottom up ") << width
                                                  << "x" << height << (inverse ? " inverse" : ""));
                ConversionSettings settings;
                settings.width = width;
                settings.height = height;
                settings.inverse = inverse;
                const auto streamed = artOf(
                    [&](const ConversionSettings& s, PickGenerator& g, const LineSink& sink) {
                        // The path that reads rows and converts them as it goes.
                        PictureFileToArt(path, kDefaultWhiteFrom, s, g, sink);
                    },
                    settings);
                const auto loaded = artOf(
                    [&](const ConversionSettings& s, PickGenerator& g, const LineSink& sink) {
                        // The reference: the picture loaded whole, reduced, then converted.
                        BitmapToText(reduceToOneBit(loadAnyPictureFile(path)), s, g, sink);
                    },
                    settings);
                // A plain comparison, since EXPECT_EQ would print both arts on a mismatch and some
                // grids have thousands of lines. The trace above names the grid.
                EXPECT_TRUE(streamed == loaded);
            }
        }
    }
    const ConversionSettings settings;
    const QString colour = write(QStringLiteral("couleur.bmp"),
                                 makeBmp(trueColourLayout({{kWhite, kBlack}, {kBlack, kWhite}})));
    EXPECT_EQ(artOf(
                  [&](const ConversionSettings& s, PickGenerator& g, const LineSink& sink) {
                      PictureFileToArt(colour, kDefaultWhiteFrom, s, g, sink);
                  },
                  settings),
              artOf(
                  [&](const ConversionSettings& s, PickGenerator& g, const LineSink& sink) {
                      BitmapToText(reduceToOneBit(loadAnyPictureFile(colour)), s, g, sink);
                  },
                  settings));
    // The loop leaves the layout top down; this puts it back to bottom up before the truncated
    // file is made.
    layout.height = kHeight;
    const QString cutFile = write(QStringLiteral("coupe.bmp"), cut(makeBmp(layout), 1));
    PickGenerator generator;
    EXPECT_EQ(loadFailure([&] {
                  PictureFileToArt(cutFile, kDefaultWhiteFrom, settings, generator,
                                   [](const QByteArray&) {});
                  // Reached only if the conversion did not throw. The null picture then makes
                  // loadFailure record a failure, so a truncated file cannot pass as converted.
                  return QImage();
              }),
              loadFailure([&] { return loadAnyPictureFile(cutFile); }));
}

struct PaletteCase {
    const char* name;
    QList<QRgb> stored;
    // Empty leaves the count as the layout has it by default; a value is set as the layout's
    // count, even when it disagrees with the number of colours stored.
    std::optional<std::uint32_t> coloursUsed;
    // The table expected after loading, which has two entries in each case, whatever the file
    // holds.
    QList<QRgb> loaded;
};

class OneBitPaletteTest : public MaskPictureTest,
                          public ::testing::WithParamInterface<PaletteCase> {};

// Checks index and colour separately: a reader that swaps the two palette entries and inverts the
// bits shows the same colours, and only the indexes give it away.
TEST_P(OneBitPaletteTest, EveryPixelKeepsItsStoredIndexAndColour) {
    // Five pixels a row leave three unused bits in the byte, and the last row is all index 0.
    // Together they catch an inversion or a reversed bit order.
    const std::vector<std::string> rows = {"01101", "10011", "00000"};
    BmpLayout layout = oneBitLayout(rows, GetParam().stored);
    layout.coloursUsed = GetParam().coloursUsed;
    const QString path = write(QStringLiteral("palette.bmp"), makeBmp(layout));
    // The same file as loaded, as reduced, and through the general loader: the three must agree,
    // so reducing a one-bit picture must change nothing.
    for (const QImage& mask :
         {loadBitmapFile(path), reduceToOneBit(loadBitmapFile(path)), loadAnyPictureFile(path)}) {
        // Asserted before the pixel loop, because indexing the colours supposes a one-bit picture
        // with the expected table.
        ASSERT_TRUE(isOneBit(mask));
        ASSERT_EQ(mask.colorTable(), GetParam().loaded);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Turns the digit of the layout's row, '0' or '1', into the palette index the
                // pixel must have.
                const int index =
                    rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] - '0';
                EXPECT_EQ(mask.pixelIndex(x, y), index) << x << "," << y;
                EXPECT_EQ(mask.pixel(x, y), GetParam().loaded[index]) << x << "," << y;
            }
        }
    }
}

// The cases cover both orders of light and dark, equal colours, and counts that differ from two.
// With a single stored colour, pixels of index 1 must show black, the entry that completes the
// table; with three, the third is dropped.
INSTANTIATE_TEST_SUITE_P(
    Palettes, OneBitPaletteTest,
    ::testing::Values(
        // Qt's reader puts the lighter colour first and inverts the bits: undone.
        PaletteCase{"DarkFirst", {kNavy, kIvory}, std::nullopt, {kNavy, kIvory}},
        PaletteCase{"LightFirst", {kIvory, kNavy}, std::nullopt, {kIvory, kNavy}},
        PaletteCase{"BlackWhite", {kBlack, kWhite}, std::nullopt, {kBlack, kWhite}},
        PaletteCase{"SameColourTwice", {kNavy, kNavy}, std::nullopt, {kNavy, kNavy}},
        PaletteCase{"CountZeroMeansTwo", {kNavy, kIvory}, 0u, {kNavy, kIvory}},
        PaletteCase{"OneColourGetsBlack", {kIvory}, 1u, {kIvory, kBlack}},
        PaletteCase{"ThreeColoursKeepTwo", {kNavy, kIvory, kWhite}, 3u, {kNavy, kIvory}}),
    [](const auto& row) { return std::string(row.param.name); });

// The same eight colours are stored as true colour, with a table of eight and with a table of 256;
// the three must reduce alike. Grey 128 turns white and 127 black, and pure green, at 255 × 16 /
// 32 = 127, falls just on the black side.
TEST_F(MaskPictureTest, DeeperBitmapsAreReducedAtGreyValue128) {
    const std::vector<std::vector<QRgb>> colours = {
        {0xFF808080, 0xFF7F7F7F, kWhite, kBlack},
        {0xFFFFFF00, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
    };
    const std::vector<std::vector<QRgb>> expected = {
        {kWhite, kBlack, kWhite, kBlack},
        {kWhite, kBlack, kBlack, kBlack},  // qGray: 215, 87, 127, 39
    };
    BmpLayout indexed;
    indexed.width = 4;
    indexed.height = 2;
    indexed.bitCount = 8;
    for (const auto& row : colours) {
        indexed.colours.append(QList<QRgb>(row.begin(), row.end()));
    }
    // The bottom row is stored first, so indexes 4 to 7, the second row of colours, come before 0
    // to 3.
    indexed.pixels = QByteArray::fromHex("04050607 00010203");
    // A full table of 256 colours, its count left to the depth as ordinary files do.
    BmpLayout fullTable = indexed;
    while (fullTable.colours.size() < 256) {
        // Fills the unused entries. No pixel refers to them, so the expected mask stays the same.
        fullTable.colours.append(kNavy);
    }
    // At 8 bits, a count of zero means 256 entries.
    fullTable.coloursUsed = 0;
    for (const BmpLayout& layout : {trueColourLayout(colours), indexed, fullTable}) {
        const QImage loaded = loadBitmapFile(write(QStringLiteral("deep.bmp"), makeBmp(layout)));
        // Loading keeps the depth of the file; the reduction is a separate step that the caller
        // asks for.
        EXPECT_FALSE(isOneBit(loaded));
        const QImage mask = reduceToOneBit(loaded);
        ASSERT_TRUE(isOneBit(mask));
        ASSERT_EQ(mask.colorCount(), 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(mask.pixel(x, y), expected[y][x])
                    << layout.bitCount << " " << x << "," << y;
            }
        }
    }
}

// A 16384 x 16384 picture of 8 bits needs 256 MiB, twice Qt's default limit.
TEST_F(MaskPictureTest, LargestPictureLoads) {
    constexpr int kSide = 16384;
    QByteArray codes;
    QByteArray row;
    // A run holds at most 255 pixels: 16384 is 64 runs of 255, or 16320 pixels, and a last run of
    // 64. With the end of row, that is 132 bytes a row, so the file stays near 2 MiB while the
    // decoded picture takes 256.
    for (int left = kSide; left > 0; left -= 255) {
        row.append(static_cast<char>(std::min(left, 255)));
        row.append('\x01');
    }
    row.append(QByteArray::fromHex("0000"));
    for (int y = 0; y < kSide; ++y) {
        codes.append(row);
    }
    BmpLayout layout = runLengthLayout(codes);
    layout.width = kSide;
    layout.height = kSide;
    const QImage loaded = loadBitmapFile(write(QStringLiteral("largest.bmp"), makeBmp(layout)));
    ASSERT_EQ(loaded.size(), QSize(kSide, kSide));
    EXPECT_EQ(loaded.pixel(kSide - 1, kSide - 1), kWhite);
}

// --- Pictures that are not whole, of every kind the command line reads ---------------------

// A picture with some detail in it, so that every kind stores more than its headers.
QImage detailedPicture() {
    QImage picture(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // No channel overflows: x * 6 reaches 234, y * 8 reaches 232, and the product is taken
            // modulo 256.
            picture.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
        }
    }
    return picture;
}

// The detailed picture as a plain Netpbm file of the kind ("pbm", "pgm" or "ppm"): its samples
// as numbers, a row a line. Its last pixel is black, so that the last sample is one digit and
// a cut of two bytes loses it whole (a number cut short is still a number).
QByteArray plainNetpbm(std::string_view kind) {
    QImage picture = detailedPicture();
    picture.setPixel(picture.width() - 1, picture.height() - 1, qRgb(0, 0, 0));
    // Netpbm numbers its plain kinds 1 to 3 for bits, greys and colours. A kind that is neither
    // "pbm" nor "pgm" is written as colours.
    const char magic = kind == "pbm" ? '1' : kind == "pgm" ? '2' : '3';
    // Puts a comment line in the header, which readers must pass over. The line with the largest
    // sample, 255, belongs to greys and colours; a bitmap has none.
    QByteArray bytes = QByteArray("P") + magic + "\n# plain\n" +
                       QByteArray::number(picture.width()) + " " +
                       QByteArray::number(picture.height()) + (magic == '1' ? "\n" : "\n255\n");
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = picture.pixel(x, y);
            if (magic == '1') {
                // In a Netpbm bitmap 1 is black, the reverse of a grey sample.
                bytes += qGray(colour) < 128 ? "1 " : "0 ";
            } else if (magic == '2') {
                bytes += QByteArray::number(qGray(colour)) + ' ';
            } else {
                bytes += QByteArray::number(qRed(colour)) + ' ' +
                         QByteArray::number(qGreen(colour)) + ' ' +
                         QByteArray::number(qBlue(colour)) + ' ';
            }
        }
        bytes += '\n';
    }
    return bytes;
}

// Gives the bytes of a whole picture of the kind, which is also used as the file's extension. The
// special kinds return early; the rest fall through to Qt's writer, which takes the kind as its
// format name.
QByteArray encoded(const char* kind) {
    if (std::strcmp(kind, "gif") == 0) {  // Qt writes no GIF: a fixture made for the tests
        QFile file(QStringLiteral(SCRIVOLT_TEST_DATA "/checker.gif"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    if (std::strcmp(kind, "gif_code_size_1") == 0) {
        // A two-colour GIF of 24 x 16 pixels (a disc and a bar) of LZW code size 1: its codes
        // start at 2 bits and widen to 3 at the first code defined, as Qt's decoder reads them.
        return QByteArray::fromHex(
            "47494638396118001000800000ffffff0000002c0000000018001000000134427d84d84877d6de2c"
            "7146792cc44b33aef32a30114b05354e74fbd85525e1397bc57844d8ccddf19ced274be92821e1f1"
            "661800003b");
    }
    if (std::strcmp(kind, "svg") == 0) {
        return QByteArrayLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
            "<rect x=\"5\" y=\"5\" width=\"20\" height=\"10\" fill=\"black\"/>"
            "<circle cx=\"30\" cy=\"20\" r=\"8\" fill=\"black\"/></svg>\n");
    }
    if (std::strncmp(kind, "plain_", 6) == 0) {  // Qt writes the raw Netpbm kinds only
        // Skips the six characters of "plain_", leaving "ppm", "pgm" or "pbm".
        return plainNetpbm(kind + 6);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage picture = detailedPicture();
    // These two kinds hold one bit per pixel, so the picture is brought to that depth before it is
    // written.
    if (std::strcmp(kind, "pbm") == 0 || std::strcmp(kind, "xbm") == 0) {
        picture = picture.convertToFormat(QImage::Format_Mono);
    }
    EXPECT_TRUE(QImageWriter(&buffer, kind).write(picture)) << kind;
    return bytes;
}

class CutPictureTest : public MaskPictureTest, public ::testing::WithParamInterface<const char*> {};

// One whole file and two cuts of it for each kind. The general loader must name the fault as a
// truncation, while loadMaskFile is only asked to fail.
TEST_P(CutPictureTest, WholeFileLoadsAndEveryCutIsRefused) {
    const QByteArray whole = encoded(GetParam());
    // Keeps both cuts meaningful: with a file this long, half of it and the end less two bytes are
    // positive sizes shorter than the whole.
    ASSERT_GT(whole.size(), 8);
    const QString name = QStringLiteral("picture.") + QString::fromLatin1(GetParam());
    const QString wholePath = write(name, whole);
    EXPECT_EQ(loadFailure([&] { return loadAnyPictureFile(wholePath); }), "");
    // The window's mask (photos decoded a row at a time) is the loaded picture reduced.
    EXPECT_TRUE(loadMaskFile(wholePath) == reduceToOneBit(loadAnyPictureFile(wholePath)));
    // Text kinds may end in white space and a semicolon, which hold nothing of the picture.
    const qsizetype end = whole.trimmed().size();
    // The second cut is counted from the last byte that is not white space. An XBM ends in "};"
    // and a newline: dropping just the newline and the semicolon would lose nothing, while this
    // cut also takes the closing brace.
    for (const qsizetype kept : {whole.size() / 2, end - 2}) {
        // Written over the whole file under the same name, so the extension stays right for the
        // kind.
        const QString path = write(name, whole.left(kept));
        EXPECT_EQ(loadFailure([&] { return loadAnyPictureFile(path); }), "fichier tronqué")
            << GetParam() << " cut to " << kept << " of " << whole.size() << " bytes";
        EXPECT_NE(loadFailure([&] { return loadMaskFile(path); }), "")
            << GetParam() << " cut to " << kept << " of " << whole.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CutPictureTest,
                         ::testing::Values("png", "jpg", "gif", "gif_code_size_1", "bmp", "ppm",
                                           "pgm", "pbm", "plain_ppm", "plain_pgm", "plain_pbm",
                                           "xpm", "xbm", "ico", "svg"),
                         [](const auto& row) { return std::string(row.param); });

// CRC-32 of a PNG chunk's type and data.
quint32 pngChecksum(const QByteArray& bytes) {
    // The register starts with all bits set and is inverted at the end, as PNG asks. For the four
    // letters IEND, without data, the result is 0xAE426082, the checksum in the last bytes that
    // the next test looks for.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // Handles one bit without a branch: 0 - 1 in unsigned arithmetic is a mask of ones,
            // which applies the polynomial when the bit shifted out is set, and 0 - 0 leaves the
            // register just shifted.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// The structure walk skips the 8-byte signature, then reads in buffers of 64 KiB: PNG files
// whose last checksum begins around the end of the first buffer, placed so by a private chunk
// before IEND.
TEST_F(MaskPictureTest, PngEndingAcrossTheReadBufferLoads) {
    constexpr qsizetype kFirstBufferEnd = 8 + 64 * 1024;
    constexpr qsizetype kChunkFrameBytes = 12;  // length, type, checksum
    const QByteArray png = pngBytes(detailedPicture());
    // The whole IEND chunk: a length of zero, the type, and its checksum, 12 bytes in all.
    const QByteArray end = QByteArray::fromHex("0000000049454E44AE426082");
    ASSERT_TRUE(png.endsWith(end));
    const QByteArray body = png.chopped(end.size());
    // Nine positions, from 65540 to 65548, so the 4-byte checksum falls entirely before the end of
    // the buffer, across it at each possible split, and after it.
    for (qsizetype checksumAt = kFirstBufferEnd - 4; checksumAt <= kFirstBufferEnd + 4;
         ++checksumAt) {
        // IEND's length and type come right before its checksum.
        const qsizetype dataBytes = checksumAt - 8 - body.size() - kChunkFrameBytes;
        // In a PNG type a small first letter marks a chunk that readers may ignore and a small
        // second letter a private one, so decoding is not affected.
        const QByteArray typeAndData = "prVt" + QByteArray(dataBytes, 'p');
        QByteArray length(4, '\0');
        // PNG writes its numbers with the high byte first, unlike BMP and ICO.
        qToBigEndian(static_cast<quint32>(dataBytes), length.data());
        QByteArray checksum(4, '\0');
        // The checksum covers the type and the data but not the length.
        qToBigEndian(pngChecksum(typeAndData), checksum.data());
        const QByteArray padded = body + length + typeAndData + checksum + end;
        // Confirms the arithmetic: the signature and other chunks, the 12 bytes that frame the
        // added chunk, its data, and the 8 bytes of IEND's length and type must end exactly where
        // the checksum is wanted.
        ASSERT_EQ(padded.size() - 4, checksumAt);
        const QString path = write(QStringLiteral("padded.png"), padded);
        EXPECT_EQ(loadFailure([&] { return loadAnyPictureFile(path); }), "") << checksumAt;
    }
}

TEST_F(MaskPictureTest, JpegHeaderAloneIsRefused) {
    // The start-of-image marker and the first byte of the next one: enough to be recognised as a
    // JPEG, with no picture behind it.
    const QString path = write(QStringLiteral("three_bytes.jpg"), QByteArray::fromHex("FFD8FF"));
    EXPECT_NE(loadFailure([&] { return loadAnyPictureFile(path); }), "");
}

// What follows the end-of-image marker is no part of the picture, so a file padded with zeros must
// not be taken for a broken one.
TEST_F(MaskPictureTest, JpegWithBytesAfterItsEndLoads) {
    const QString path = write(QStringLiteral("padded.jpg"), encoded("jpg") + QByteArray(64, '\0'));
    EXPECT_EQ(loadFailure([&] { return loadAnyPictureFile(path); }), "");
}

// A run-length file of a few kilobytes may describe a picture of a gigabyte: its cost is
// counted in decoded bytes, rows padded, and the message names the limit it passes.
struct CostCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    const char* cause;
};

class PictureCostTest : public MaskPictureTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(PictureCostTest, RunLengthPictureBeyondALimitIsRefusedAtOnce) {
    // The data is just the end-of-picture code, so the size in the header is all there is to
    // judge. Both loaders must give the same cause.
    BmpLayout layout = runLengthLayout(QByteArray::fromHex("0001"));
    layout.width = GetParam().width;
    layout.height = GetParam().height;
    const QString path = write(QStringLiteral("cost.bmp"), makeBmp(layout));
    EXPECT_EQ(loadFailure([&] { return loadBitmapFile(path); }), GetParam().cause);
    EXPECT_EQ(loadFailure([&] { return loadAnyPictureFile(path); }), GetParam().cause);
}

// The first case has exactly 16384 × 16384 pixels, which the pixel bound allows, but rows of one
// pixel are padded to 4 bytes and make 1 GiB. In the second, 67108865 rows of 4 bytes are
// 268435460, four bytes past 256 MiB. In the third, a row of 268435455 pads to exactly 256 MiB and
// is refused by the limit on width.
INSTANTIATE_TEST_SUITE_P(
    Limits, PictureCostTest,
    ::testing::Values(CostCase{"one_pixel_wide", 1, 268435456,
                               "image trop grande (plus de 256 Mio une fois décodée)"},
                      // Rows padded to four bytes: one row past 256 MiB.
                      CostCase{"one_row_past_the_decoded_bound", 1, 67108865,
                               "image trop grande (plus de 256 Mio une fois décodée)"},
                      CostCase{"widest_row", 268435455, 1,
                               "image trop large (plus de 268435452 pixels par ligne à 8 bits)"},
                      CostCase{"many_pixels", 16385, 16384,
                               "image trop grande (plus de 16384 × 16384 pixels)"}),
    [](const auto& row) { return std::string(row.param.name); });

// Pictures Qt's readers decode whole are counted at the depth they are decoded to: one bit for
// a PBM, eight for a PGM, 32 for a PPM; Qt's own limit counts them all at 32 bits. The larger
// ones are left black and right white; header-only files are refused before any pixel is read.
struct NetpbmCostCase {
    const char* name;
    const char* header;
    // Zero means that the file is its header alone, for the cases refused on their size; otherwise
    // the number of bytes to write after the header.
    qsizetype pixelBytes;
    const char* cause;  // "" when it loads
};

class NetpbmCostTest : public MaskPictureTest,
                       public ::testing::WithParamInterface<NetpbmCostCase> {};

QByteArray leftBlackPixels(const QByteArray& header, qsizetype pixelBytes) {
    int width = 0;
    int height = 0;
    char magic[3] = {};
    // The size is read back from the header, so a case states it once. The format takes at most
    // two characters for the magic number, which with the closing NUL fills the array of three.
    EXPECT_EQ(std::sscanf(header.constData(), "%2s %d %d", magic, &width, &height), 3);
    // Works for both kinds because it starts from the byte count: 18000000 bytes over 12000 rows
    // is 1500, or 12000 pixels of one bit.
    const qsizetype rowBytes = pixelBytes / height;
    const bool oneBit = std::strcmp(magic, "P4") == 0;  // a set bit is black
    // Black is a set bit in P4 but a zero sample in P5, so the two halves are filled the opposite
    // way round.
    const QByteArray row = QByteArray(rowBytes / 2, oneBit ? '\xFF' : '\0') +
                           QByteArray(rowBytes - rowBytes / 2, oneBit ? '\0' : '\xFF');
    return header + row.repeated(height);
}

// Each file goes through the loader and then through the direct conversion, which must refuse the
// same pictures with the same words.
TEST_P(NetpbmCostTest, CountedAtItsOwnDepth) {
    const NetpbmCostCase& row = GetParam();
    const QString path = write(
        QStringLiteral("cost.pnm"),
        row.pixelBytes == 0 ? QByteArray(row.header) : leftBlackPixels(row.header, row.pixelBytes));
    EXPECT_EQ(loadFailure([&] { return loadAnyPictureFile(path); }), row.cause);
    ConversionSettings settings;
    settings.width = 80;
    settings.height = 25;
    PickGenerator generator(7);
    std::vector<QByteArray> art;
    EXPECT_EQ(loadFailure([&] {
                  PictureFileToArt(path, kDefaultWhiteFrom, settings, generator,
                                   [&art](const QByteArray& line) { art.push_back(line); });
                  // Stands for success: loadFailure expects a picture that is not null, and the
                  // conversion gives none.
                  return QImage(1, 1, QImage::Format_Mono);
              }),
              row.cause);
    if (std::strlen(row.cause) == 0) {
        ASSERT_EQ(art.size(), 25u);
        // Characters are drawn where the picture is white.
        for (const QByteArray& line : art) {
            ASSERT_EQ(line.size(), 80);
            EXPECT_EQ(line.at(0), ' ');
            EXPECT_NE(line.at(79), ' ');
        }
    }
}

// The one-bit picture past the pixel bound would decode to about 32 MiB, so it is the number of
// pixels that stops it. The colour one has a quarter of the pixels allowed, but 8192 × 8193 at 4
// bytes is 32768 bytes more than 256 MiB.
INSTANTIATE_TEST_SUITE_P(
    Depths, NetpbmCostTest,
    ::testing::Values(
        // 17 MiB at one bit, 549 MB at 32.
        NetpbmCostCase{"one_bit_12000_square", "P4\n12000 12000\n", qsizetype{1500} * 12000, ""},
        // 64 MiB at eight bits, past 256 MiB at 32.
        NetpbmCostCase{"eight_bits_8200_square", "P5\n8200 8200\n255\n", qsizetype{8200} * 8200,
                       ""},
        NetpbmCostCase{"one_bit_past_the_pixel_bound", "P4\n16385 16384\n", 0,
                       "image trop grande (plus de 16384 × 16384 pixels)"},
        NetpbmCostCase{"eight_bits_past_the_pixel_bound", "P5\n16384 16385\n255\n", 0,
                       "image trop grande (plus de 16384 × 16384 pixels)"},
        NetpbmCostCase{"colour_one_row_past_the_decoded_bound", "P6\n8192 8193\n255\n", 0,
                       "image trop grande (plus de 256 Mio une fois décodée)"}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Reduction of pictures in memory ----------------------------------------------------------

// The grey level from which a pixel is white: at, just above and at the ends of the range; a
// one-bit picture is taken as it is whatever the level.
// --- Pictures read from a stream ---------------------------------------------------------------

// A stream that gives zeros without end, or fails every read.
class EndlessStream : public QIODevice {
public:
    // Opens itself, because QIODevice gives out data only once it is open.
    explicit EndlessStream(bool failing) : mFailing(failing) { open(QIODevice::ReadOnly); }
    // Presents the stream as a pipe: no size to ask for and no way to seek, so a copy finds its
    // length only by reading.
    bool isSequential() const override { return true; }
    // Counts what the device handed to QIODevice, which may be more than the reader took, since
    // QIODevice reads ahead into a buffer.
    qint64 given() const { return mGiven; }

protected:
    qint64 readData(char* data, qint64 size) override {
        if (mFailing) {
            // The value by which QIODevice reports an error, as opposed to 0, for no data at the
            // moment.
            return -1;
        }
        std::memset(data, 0, static_cast<std::size_t>(size));
        mGiven += size;
        return size;
    }
    // QIODevice declares this pure virtual, so it has to exist; it refuses, as the stream is for
    // reading.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool mFailing;
    qint64 mGiven = 0;
};

// The copies of streamed pictures go to a folder of the test's own, looked into afterwards.
class StreamedPictureTest : public MaskPictureTest {
protected:
    void SetUp() override {
        // The old state is saved before the assertion below. GoogleTest calls TearDown even when
        // SetUp fails, so what it restores must already be there.
        mPreviousTemp = qgetenv("TMPDIR");
        // Kept apart from the value because qgetenv returns an empty array both for a variable
        // that is unset and for one that is empty, and TearDown has to put back the right one.
        mHadTemp = qEnvironmentVariableIsSet("TMPDIR");
        ASSERT_TRUE(QDir(mFolder.path()).mkdir(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(tempFolder()));
    }
    // The environment is shared by the whole process, so without this later tests would look for a
    // temporary folder that is gone.
    void TearDown() override {
        if (mHadTemp) {
            qputenv("TMPDIR", mPreviousTemp);
        } else {
            qunsetenv("TMPDIR");
        }
    }
    QString tempFolder() const { return pathOf(QStringLiteral("tmp")); }
    QStringList copiesLeft() const {
        // Hidden files are asked for as well: without that flag a leftover copy whose name starts
        // with a dot would not be listed, and the checks for an empty folder would pass.
        return QDir(tempFolder()).entryList(QDir::Files | QDir::Hidden);
    }

    // The cause of a failed copy, or "" when it is made.
    static std::string copyFailure(QIODevice& input) {
        try {
            // The copy is made by the constructor, so building the object is the whole attempt. It
            // is destroyed at the end of the block, before the caller looks into the folder.
            const StreamedPicture picture(input);
            return {};
        } catch (const EPictureLoadError& error) {
            return error.what();
        }
    }

private:
    QByteArray mPreviousTemp;
    bool mHadTemp = false;
};

TEST_F(StreamedPictureTest, ConvertsAsTheFileItCopiesAndGoesWithIt) {
    const QString path = write(QStringLiteral("masque.bmp"), makeBmp(kTinyMask));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    {
        // The inner block sets the lifetime of the object: the copy must exist inside it and be
        // gone right after.
        const StreamedPicture picture(file);
        EXPECT_TRUE(picture.filePath().startsWith(tempFolder()))
            << picture.filePath().toStdString();
        EXPECT_EQ(copiesLeft().size(), 1);
        // Compares the decoded pictures, so the copy must hold what the file held and not merely
        // exist.
        EXPECT_EQ(loadAnyPictureFile(picture.filePath()), loadAnyPictureFile(path));
    }
    EXPECT_EQ(copiesLeft(), QStringList());
}

// What the command line says of its standard input: empty, unreadable, endless.
TEST_F(StreamedPictureTest, RefusesWhatIsNoPictureAndLeavesNoCopy) {
    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    {
        // An empty input is copied without complaint; it is the loading of the empty copy that
        // fails.
        const StreamedPicture picture(empty);
        EXPECT_EQ(loadFailure([&] { return loadAnyPictureFile(picture.filePath()); }),
                  "image illisible ou format inconnu");
    }
    EndlessStream failing(true);
    EXPECT_EQ(copyFailure(failing), "erreur de lecture");
    // Refused once it gives one byte more than the limit, not read further.
    EndlessStream endless(false);
    EXPECT_EQ(copyFailure(endless), "image trop grande (plus de 256 Mio)");
    EXPECT_GT(endless.given(), kMaxStreamedPicture);
    // Leaves one mebibyte for the size of the reads and for buffering, while still showing that
    // reading stopped soon after the limit.
    EXPECT_LE(endless.given(), kMaxStreamedPicture + (qint64{1} << 20));
    // The two failing copies threw from the constructor, in which case the object's own destructor
    // does not run, so the partial files must have been removed some other way.
    EXPECT_EQ(copiesLeft(), QStringList());
}

TEST_F(StreamedPictureTest, TemporaryFolderThatRefusesTheCopyIsNamed) {
    const QString folder = pathOf(QStringLiteral("fige"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A local object, so it is destroyed before the fixture's folder has to be removed.
    testing::UnwritableGuard guard(folder);
    if (!guard.active()) {
        // Where the folder cannot be locked the refusal never comes, so the test is skipped
        // instead of failing.
        GTEST_SKIP() << "this file system cannot make a folder immutable (chattr +i)";
    }
    // Replaces the folder set by SetUp; TearDown puts back the value from before either of them.
    qputenv("TMPDIR", QFile::encodeName(folder));
    QBuffer input;
    input.setData(makeBmp(kTinyMask));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const QString refusal = QString::fromStdString(copyFailure(input));
    // Only the start is compared, since what follows the colon is the reason and may vary with the
    // system.
    EXPECT_TRUE(refusal.startsWith(
        QStringLiteral("impossible de créer sa copie temporaire dans « %1 » : ").arg(folder)))
        << refusal.toStdString();
}

// $TMPDIR that names no folder (missing, or a file) is passed over for /tmp, as the C library
// does, never for the current folder.
TEST_F(StreamedPictureTest, TemporaryFolderThatIsNoFolderIsPassedOver) {
    // An absolute path to an ordinary file, then one to nothing at all.
    for (const QByteArray& named : {QFile::encodeName(write(QStringLiteral("fichier"), "x")),
                                    QByteArray("/absent-folder-of-scrivolt")}) {
        qputenv("TMPDIR", named);
        QBuffer input;
        input.setData(makeBmp(kTinyMask));
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        const StreamedPicture picture(input);
        // Checked on the path itself, which a copy made in the current folder would not pass.
        EXPECT_TRUE(picture.filePath().startsWith(QStringLiteral("/tmp/")))
            << picture.filePath().toStdString();
    }
}

TEST(ReduceToOneBitTest, WhiteFromTheGivenGreyLevel) {
    QImage grey(3, 1, QImage::Format_RGB32);
    grey.setPixel(0, 0, qRgb(100, 100, 100));
    grey.setPixel(1, 0, qRgb(0, 0, 0));
    grey.setPixel(2, 0, qRgb(255, 255, 255));
    // Reduces the three pixels, grey 100, black and white, and writes their indexes side by side,
    // so one short string shows the effect of a level.
    const auto whites = [&grey](int whiteFrom) {
        const QImage mask = reduceToOneBit(grey, whiteFrom);
        return QString::number(mask.pixelIndex(0, 0)) + QString::number(mask.pixelIndex(1, 0)) +
               QString::number(mask.pixelIndex(2, 0));
    };
    // Index 0 is white, 1 black.
    EXPECT_EQ(whites(kDefaultWhiteFrom), QStringLiteral("110"));
    // The level itself counts as white: grey 100 is white from 100 and black from 101. From 0 even
    // black turns white, and at 255 pure white still does.
    EXPECT_EQ(whites(100), QStringLiteral("010"));
    EXPECT_EQ(whites(101), QStringLiteral("110"));
    EXPECT_EQ(whites(0), QStringLiteral("000"));
    EXPECT_EQ(whites(255), QStringLiteral("110"));
    QImage oneBit(2, 1, QImage::Format_Mono);
    oneBit.setColorTable({kBlack, kWhite});
    oneBit.setPixel(0, 0, 0);
    oneBit.setPixel(1, 0, 1);
    // The two ends of the range would turn a picture reduced by its greys all white, or nearly all
    // black; the one-bit picture must keep its indexes and its table at both.
    for (int whiteFrom : {0, 255}) {
        const QImage mask = reduceToOneBit(oneBit, whiteFrom);
        EXPECT_EQ(mask.pixelIndex(0, 0), 0);
        EXPECT_EQ(mask.pixelIndex(1, 0), 1);
        EXPECT_EQ(mask.colorTable(), oneBit.colorTable());
    }
}

TEST(ReduceToOneBitTest, OneBitPicturesComeBackAsTheyAre) {
    // The two formats differ in the order of bits within a byte, and neither may be converted to
    // the other.
    for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
        QImage picture(9, 3, format);
        picture.setColorTable({kIvory, kNavy});
        picture.fill(0);
        // The ninth pixel of the last row is in the second byte of its row, beyond the part that a
        // one-byte row would cover.
        picture.setPixel(8, 2, 1);
        const QImage mask = reduceToOneBit(picture);
        // Equal addresses prove that the result shares the picture's memory and no pixel was
        // copied. constBits is needed here, since bits() would detach the shared data and change
        // the address.
        EXPECT_EQ(mask.constBits(), picture.constBits());
        EXPECT_EQ(mask.format(), format);
        EXPECT_EQ(mask.colorTable(), picture.colorTable());
        EXPECT_TRUE(isOneBit(mask));
    }
}

TEST(ReduceToOneBitTest, OneBitPictureWithoutTwoColoursKeepsItsBits) {
    QImage picture(4, 1, QImage::Format_Mono);
    // A single entry, although the pixel written below has index 1. The reduction must complete
    // the table with black and leave the bits as they are.
    picture.setColorTable({kIvory});
    picture.fill(0);
    *picture.scanLine(0) = static_cast<uchar>(0x40);  // second pixel: index 1
    const QImage mask = reduceToOneBit(picture);
    EXPECT_EQ(mask.colorTable(), (QList<QRgb>{kIvory, kBlack}));
    EXPECT_EQ(mask.pixel(0, 0), kIvory);
    EXPECT_EQ(mask.pixel(1, 0), kBlack);
}

// Transparency is blended with white before the level applies: alpha 127 over white leaves 255 -
// 127 = 128, which is white, and alpha 128 leaves 127, which is black.
TEST(ReduceToOneBitTest, TranslucentPixelsAreSeenOverWhite) {
    QImage picture(4, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, 0x00000000);  // transparent black: the white page shows
    picture.setPixel(1, 0, 0x7F000000);  // less than half black: grey 128
    picture.setPixel(2, 0, 0x80000000);  // half black: grey 127
    picture.setPixel(3, 0, 0xFF000000);
    // The formats differ in byte order and in whether the colour is already multiplied by alpha,
    // yet the same four pixels must come out of each.
    for (const QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888}) {
        const QImage mask = reduceToOneBit(picture.convertToFormat(format));
        EXPECT_EQ(mask.pixel(0, 0), kWhite) << format;
        EXPECT_EQ(mask.pixel(1, 0), kWhite) << format;
        EXPECT_EQ(mask.pixel(2, 0), kBlack) << format;
        EXPECT_EQ(mask.pixel(3, 0), kBlack) << format;
    }
}

TEST(ReduceToOneBitTest, OtherFormatsAreReducedBandByBand) {
    // More rows than one band, each row's grey just above or below the threshold.
    QImage picture(3, 150, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y) {
        // White and black rows alternate, so a band that starts one row off gives the wrong colour
        // at once.
        std::memset(picture.scanLine(y), y % 2 == 0 ? 128 : 127, 3);
    }
    const QImage mask = reduceToOneBit(picture);
    ASSERT_EQ(mask.size(), picture.size());
    for (int y = 0; y < picture.height(); ++y) {
        EXPECT_EQ(mask.pixel(2, y), y % 2 == 0 ? kWhite : kBlack) << y;
    }
}

TEST(ReduceToOneBitTest, IndexBeyondTheColourTableIsBlack) {
    QImage picture(2, 1, QImage::Format_Indexed8);
    picture.setColorTable({kWhite});
    picture.scanLine(0)[0] = 0;
    // Written straight into the row, because setPixel refuses an index beyond the colour table.
    // Files can hold such pixels, and the reduction must not read past the table for them.
    picture.scanLine(0)[1] = 200;
    const QImage mask = reduceToOneBit(picture);
    EXPECT_EQ(mask.pixel(0, 0), kWhite);
    EXPECT_EQ(mask.pixel(1, 0), kBlack);
}

TEST(ReduceToOneBitTest, PictureWithoutPixelsStaysEmpty) {
    // A null picture goes in and comes out without an error, so callers get an empty mask and not
    // an exception.
    EXPECT_TRUE(reduceToOneBit(QImage()).isNull());
    EXPECT_FALSE(isOneBit(QImage()));
    EXPECT_FALSE(isOneBit(QImage(2, 2, QImage::Format_RGB32)));
}

}  // namespace
}  // namespace scrivolt
