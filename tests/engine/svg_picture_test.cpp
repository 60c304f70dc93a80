// SPDX-License-Identifier: MIT
// SVG pictures: hostile ones are refused at once with their reason, through the window's loader
// and the command line's conversion alike; the others are drawn as Qt's own reader drew them,
// and only as large as the grid needs.
#include "engine/internal/svg_picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/bitmap_to_text.h"
#include "engine/errors.h"
#include "engine/mask_picture.h"
#include "tests/engine/svg_fixture.h"

namespace scrivolt {
namespace {

using internal::SvgPicture;
using internal::svgRenderSizeForGrid;
using testing::artOfFile;
using testing::dataUri;
using testing::encodedPicture;
using testing::failureOf;
using testing::filledPicture;
using testing::gzipped;
using testing::imageElement;
using testing::joined;
using testing::svgDocument;
using testing::SvgFileTest;

// Builds SVG documents in memory, writes them to a temporary folder and checks what the loaders
// make of them. Refused documents go through both loadAnyPictureFile and PictureFileToArt, and the
// exception's text has to equal the expected message. Drawn documents are reduced to one-bit masks
// and compared with the mask of Qt's reader, with single pixels, or as art lines with a direct
// BitmapToText call. Further tests check the size a picture is drawn at for a grid, and run the
// command line as a separate process for its exit code and its two output channels.
constexpr QRgb kBlack = 0xFF000000;

// These messages are compared whole with the text of the exception, so a change of wording or of a
// bound in the reader has to be made here too.
const std::string kRefersToFile =
    "image SVG refusée : une image renvoie à un fichier (seules les images incluses en data: sont "
    "lues)";
const std::string kNotRaster =
    "image SVG refusée : une image incluse n'est pas une image PNG, JPEG, GIF ou BMP en base64";
const std::string kOutside =
    "image SVG refusée : une référence renvoie hors du fichier (seules les références #id "
    "internes sont suivies)";
const std::string kLoop = "image SVG refusée : ses références tournent en boucle";
// The bound counts an element again for each reference that reaches it, unlike the bound of
// 100000, which the row too_many_elements passes without any reference.
const std::string kTooMuchWork =
    "image SVG trop complexe (plus de 250000 éléments à dessiner, références comprises)";
const std::string kEntities =
    "image SVG trop complexe (ses entités la développeraient en plus de 64 Mio de texte)";

// A chain of n <use>, each naming the one before, every one of them drawn: n² / 2 of work.
QByteArray useChain(int links) {
    // u0 is the one real shape; each later link only points one step back, so drawing u3 goes
    // through u2 and u1 to u0.
    QByteArray body = "<defs><rect id=\"u0\" width=\"40\" height=\"30\"/>";
    for (int i = 1; i < links; ++i) {
        body += "<use id=\"u" + QByteArray::number(i) + "\" xlink:href=\"#u" +
                QByteArray::number(i - 1) + "\"/>";
    }
    // The uses that follow draw each link from outside <defs>. With 1000 links the definitions
    // alone count 1 + 2 + ... + 1000 = 500500, twice the bound of 250000, from a file of about
    // 2000 elements.
    body += "</defs>";
    for (int i = 0; i < links; ++i) {
        body += "<use xlink:href=\"#u" + QByteArray::number(i) + "\"/>";
    }
    return svgDocument(body);
}

// Groups of two <use> of the group before: the work doubles at each level.
QByteArray doublingUses(int levels) {
    // Counting an element as one plus what it refers to, g0 is 1, g1 is 1 + 2 × (1 + 1) = 5 and g2
    // is 13: level n comes to 4 × 2^n - 3. At 40 levels that is about 4.4 × 10^12 from a file of
    // 124 elements, so walking the references one by one would not end in useful time.
    QByteArray body = "<defs><rect id=\"g0\" width=\"1\" height=\"1\"/>";
    for (int i = 1; i <= levels; ++i) {
        const QByteArray before = "#g" + QByteArray::number(i - 1);
        body += "<g id=\"g" + QByteArray::number(i) + "\"><use xlink:href=\"" + before +
                "\"/><use xlink:href=\"" + before + "\"/></g>";
    }
    return svgDocument(body + "</defs><use xlink:href=\"#g" + QByteArray::number(levels) + "\"/>");
}

QByteArray repeated(const QByteArray& part, int count) {
    QByteArray all;
    all.reserve(part.size() * count);
    for (int i = 0; i < count; ++i) {
        all += part;
    }
    return all;
}

// The groups are opened and closed equally often, so the XML is well formed and the depth alone
// can be the reason for a refusal.
QByteArray nested(int depth) {
    return svgDocument(repeated("<g>", depth) + "<rect width=\"4\" height=\"4\"/>" +
                       repeated("</g>", depth));
}

// Each entity names the one before ten times, so lol1 holds 10 copies of the word and lol9 holds
// 10^9, or 3 × 10^9 characters. The bound of 64 Mio is passed at lol8, with 3 × 10^8.
QByteArray billionLaughs() {
    QByteArray entities = "<!ENTITY lol \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        // The base entity has no number, so the first level has to name it differently from the
        // others.
        const QByteArray before = i == 1 ? "&lol;" : "&lol" + QByteArray::number(i - 1) + ";";
        entities += "<!ENTITY lol" + QByteArray::number(i) + " \"" + repeated(before, 10) + "\">";
    }
    return "<?xml version=\"1.0\"?><!DOCTYPE svg [" + entities + "]>" +
           svgDocument("<title>&lol9;</title><rect width=\"4\" height=\"4\"/>");
}

// One entity of 4000 characters, under Qt's bound for one expansion, named 20,000 times:
// 80 million characters from a file of 100 kB.
QByteArray manyLargeExpansions() {
    // The total is what counts here: 20000 × 4000 = 80,000,000 characters is more than 64 Mio
    // (67,108,864), though no single expansion is large.
    return "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY big \"" + QByteArray(4000, 'x') +
           "\">]>" + svgDocument("<title>" + repeated("&big;", 20000) + "</title>");
}

// The files every hostile picture may name: a picture beside it, a pipe, a picture naming it.
struct Neighbours {
    QByteArray folder;
};

// A row holds a function rather than a finished document because the absolute paths depend on the
// temporary folder, known only once the test runs. It also means the documents of many megabytes
// are built one test at a time. The lambdas must stay without captures to convert to this pointer.
struct RefusedCase {
    const char* name;
    QByteArray (*document)(const Neighbours& around);
    std::string cause;
};

// SvgFileTest is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RefusedSvgTest : public SvgFileTest, public ::testing::WithParamInterface<RefusedCase> {};

// Neither loader crashes, blocks or reads another file: each gives the same reason at once.
TEST_P(RefusedSvgTest, IsRefusedWithItsReasonByBothLoaders) {
    // A readable picture really lies at the place the documents name, so a refusal cannot come
    // from a missing file.
    write(QStringLiteral("black.png"), encodedPicture(filledPicture(8, 8, kBlack), "png"));
    // Nothing ever writes to this pipe: a loader that opened it for reading in the usual way would
    // block, and the test would hang instead of passing.
    ASSERT_EQ(mkfifo(QFile::encodeName(pathOf(QStringLiteral("pipe"))).constData(), 0600), 0);
    // This file names picture.svg, the name the document under test gets below; together they
    // close the circle for images_naming_each_other.
    write(QStringLiteral("other.svg"), svgDocument(imageElement("picture.svg")));
    const Neighbours around{QFile::encodeName(mFolder.path())};
    const QString path = write(QStringLiteral("picture.svg"), GetParam().document(around));

    // failureOf gives an empty string when nothing is thrown, so a document that loads fails the
    // comparison as well. An exception of a type other than EPictureLoadError passes through it
    // and fails the test.
    EXPECT_EQ(failureOf([&] { loadAnyPictureFile(path); }), GetParam().cause);
    EXPECT_EQ(failureOf([&] { artOfFile(path, 10, 2); }), GetParam().cause);
}

// gtest makes the test names from the name field, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Hostile, RefusedSvgTest,
    ::testing::Values(
        RefusedCase{
            "image_absolute_path",
            [](const Neighbours& n) { return svgDocument(imageElement(n.folder + "/black.png")); },
            kRefersToFile},
        RefusedCase{"image_relative_path",
                    [](const Neighbours&) { return svgDocument(imageElement("black.png")); },
                    kRefersToFile},
        RefusedCase{"image_file_url",
                    [](const Neighbours& n) {
                        return svgDocument(imageElement("file://" + n.folder + "/black.png"));
                    },
                    kRefersToFile},
        RefusedCase{"image_href_without_namespace",
                    [](const Neighbours& n) {
                        // The href has no xlink prefix, so a check that looked at the namespaced
                        // attribute alone would let this path through.
                        return svgDocument("<image width=\"40\" height=\"30\" href=\"" + n.folder +
                                           "/black.png\"/>");
                    },
                    kRefersToFile},
        RefusedCase{"image_naming_itself",
                    [](const Neighbours&) { return svgDocument(imageElement("picture.svg")); },
                    kRefersToFile},
        RefusedCase{"images_naming_each_other",
                    [](const Neighbours&) { return svgDocument(imageElement("other.svg")); },
                    kRefersToFile},
        RefusedCase{"image_standard_input",
                    [](const Neighbours&) { return svgDocument(imageElement("/dev/stdin")); },
                    kRefersToFile},
        RefusedCase{
            "image_pipe",
            [](const Neighbours& n) { return svgDocument(imageElement(n.folder + "/pipe")); },
            kRefersToFile},
        RefusedCase{"style_sheet_from_a_pipe",
                    [](const Neighbours& n) {
                        // The instruction stands before the root element, and the drawing itself
                        // is harmless, so the refusal has to come from the prolog.
                        return "<?xml-stylesheet type=\"text/css\" href=\"" + n.folder +
                               "/pipe\"?>" + svgDocument("<rect width=\"4\" height=\"4\"/>");
                    },
                    "image SVG refusée : elle demande une feuille de style externe"},
        RefusedCase{"data_uri_of_an_svg",
                    [](const Neighbours&) {
                        // The inner SVG names a file, yet the expected reason is the one for the
                        // outer picture: the embedded data is refused for its kind, not for what
                        // it refers to.
                        return svgDocument(imageElement(
                            dataUri("image/svg+xml", svgDocument(imageElement("picture.svg")))));
                    },
                    kNotRaster},
        RefusedCase{"data_uri_not_in_base64",
                    [](const Neighbours&) {
                        // The markup in the URI is escaped to keep the outer document well formed;
                        // otherwise the XML itself would be at fault.
                        return svgDocument(imageElement("data:image/svg+xml,&lt;svg/&gt;"));
                    },
                    kNotRaster},
        RefusedCase{"data_uri_of_a_huge_png",
                    [](const Neighbours&) {
                        // 5000 × 5000 is 25,000,000 pixels, over the 16,777,216 allowed. At one
                        // bit per pixel and in a single colour the PNG stays far below 4 Mio, so
                        // the pixel count decides, not the size of the data.
                        QImage huge(5000, 5000, QImage::Format_Mono);
                        huge.fill(0);
                        return svgDocument(
                            imageElement(dataUri("image/png", encodedPicture(huge, "png"))));
                    },
                    "image SVG refusée : une image incluse est trop grande (plus de 4 Mio ou de "
                    "16777216 pixels)"},
        RefusedCase{
            "use_of_another_file",
            [](const Neighbours&) { return svgDocument("<use xlink:href=\"other.svg#a\"/>"); },
            kOutside},
        RefusedCase{"gradient_of_another_file",
                    [](const Neighbours& n) {
                        // No shape uses this gradient: the reference is refused even where nothing
                        // would be painted with it.
                        return svgDocument("<linearGradient id=\"g\" xlink:href=\"" + n.folder +
                                           "/other.svg#g\"/>");
                    },
                    kOutside},
        RefusedCase{
            "use_of_itself",
            [](const Neighbours&) { return svgDocument("<use id=\"u\" xlink:href=\"#u\"/>"); },
            kLoop},
        RefusedCase{"use_of_its_group",
                    [](const Neighbours&) {
                        return svgDocument(
                            "<g id=\"g\"><rect width=\"4\" height=\"4\"/>"
                            "<use xlink:href=\"#g\"/></g>");
                    },
                    kLoop},
        RefusedCase{"uses_of_each_other",
                    [](const Neighbours&) {
                        // The use at the end enters the circle from outside: a leads to b, and b
                        // back to a. Neither group contains itself directly, so comparing an
                        // element with its own ancestors in the file would miss it.
                        return svgDocument(
                            "<defs><g id=\"a\"><use xlink:href=\"#b\"/></g><g id=\"b\"><use "
                            "xlink:href=\"#a\"/></g></defs><use xlink:href=\"#a\"/>");
                    },
                    kLoop},
        RefusedCase{"gradients_of_each_other",
                    [](const Neighbours&) {
                        // Gradients inherit through href without any <use>, so loops have to be
                        // found along these references too.
                        return svgDocument(
                            "<defs><linearGradient id=\"a\" xlink:href=\"#b\"/><linearGradient "
                            "id=\"b\" xlink:href=\"#a\"/></defs><rect width=\"4\" height=\"4\" "
                            "fill=\"url(#a)\"/>");
                    },
                    kLoop},
        RefusedCase{"use_chain_past_the_bound", [](const Neighbours&) { return useChain(1000); },
                    kTooMuchWork},
        RefusedCase{"doubling_uses", [](const Neighbours&) { return doublingUses(40); },
                    kTooMuchWork},
        RefusedCase{"too_many_elements",
                    [](const Neighbours&) {
                        // One rectangle past the bound, even without the root. The work is about
                        // 100,000, below 250000, and the text about 2.8 MB, below 16 Mio, so
                        // neither of those bounds can answer first.
                        return svgDocument(repeated("<rect width=\"4\" height=\"4\"/>", 100'001));
                    },
                    "image SVG trop complexe (plus de 100000 éléments)"},
        RefusedCase{"nested_too_deep", [](const Neighbours&) { return nested(300); },
                    "image SVG trop complexe (plus de 256 niveaux d'imbrication)"},
        RefusedCase{"billion_laughs", [](const Neighbours&) { return billionLaughs(); }, kEntities},
        RefusedCase{"many_large_expansions",
                    [](const Neighbours&) { return manyLargeExpansions(); }, kEntities},
        RefusedCase{"external_entity",
                    [](const Neighbours& n) {
                        // The entity points at the pipe: resolving it would block, so the
                        // declaration itself has to be enough for the refusal.
                        return "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x SYSTEM \"" +
                               n.folder + "/pipe\">]>" + svgDocument("<title>&x;</title>");
                    },
                    "image SVG refusée : elle déclare une entité externe"},
        RefusedCase{"gzip_bomb",
                    [](const Neighbours&) {
                        // 40 Mio of spaces pass the bound of 32 Mio once unpacked, but shrink to a
                        // small file, well under the 16 Mio allowed on disk.
                        return gzipped(svgDocument("<!--" + QByteArray(40 << 20, ' ') + "-->"));
                    },
                    "image SVG trop grande une fois décompressée (plus de 32 Mio)"},
        RefusedCase{"gzip_cut",
                    [](const Neighbours&) {
                        const QByteArray whole =
                            gzipped(svgDocument(repeated("<rect width=\"4\" height=\"4\"/>", 100)));
                        // A gzip trailer is 8 bytes long, so cutting 12 also takes the last 4
                        // bytes of compressed data; the loss is more than a missing checksum.
                        return whole.left(whole.size() - 12);
                    },
                    "fichier tronqué"},
        RefusedCase{"file_too_large",
                    [](const Neighbours&) {
                        // The spaces alone make exactly 16 Mio; the markup around them takes the
                        // file over the bound.
                        return svgDocument("<!--" + QByteArray(16 << 20, ' ') + "-->");
                    },
                    "fichier SVG trop grand (plus de 16 Mio)"},
        RefusedCase{"cut_short",
                    [](const Neighbours&) {
                        // The first 60 bytes end inside the value of the xlink namespace, in the
                        // root's own start tag, so the XML breaks off before any element is
                        // complete.
                        return svgDocument("<rect width=\"4\" height=\"4\"/>").left(60);
                    },
                    "fichier tronqué"}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Pictures that are drawn ------------------------------------------------------------------

QImage maskOf(const QImage& picture) {
    // Comparisons are made after this reduction, so small differences of shade between two
    // drawings do not count unless they turn a pixel from black to white or back.
    return reduceToOneBit(picture);
}

// The mask Qt's own SVG reader drew of a file, before this program read SVG itself.
QImage maskFromQtsReader(const QString& path) {
    // This needs Qt's SVG image plugin where the tests run. Without it the read fails, and the
    // message shows the path.
    QImageReader reader(path);
    QImage picture;
    EXPECT_TRUE(reader.read(&picture)) << path.toStdString();
    return maskOf(picture);
}

// Unlike RefusedCase, the document is a finished value, since none of these names a file in the
// temporary folder.
struct PlainCase {
    const char* name;
    QByteArray document;
};

class PlainSvgTest : public SvgFileTest, public ::testing::WithParamInterface<PlainCase> {};

// Edges drawn half over a pixel, translucent paint, gradients and turns: every pixel of the
// mask as Qt's reader made it, and the art made at the declared size alike.
TEST_P(PlainSvgTest, DrawsAsQtsReaderDidAtTheDeclaredSize) {
    const QString path = write(QStringLiteral("plain.svg"), GetParam().document);
    const QImage expected = maskFromQtsReader(path);
    const QImage mask = maskOf(loadAnyPictureFile(path));
    EXPECT_EQ(mask, expected);

    // A grid of a cell per pixel draws the picture at the size it declares.
    std::vector<QByteArray> art;
    // With up to 8 pixels allowed per cell, a 40 x 30 grid would permit 320 x 240. Pictures are
    // not enlarged, so the drawing stays at 40 x 30 and can be compared with Qt's mask.
    ConversionSettings settings;
    settings.width = expected.width();
    settings.height = expected.height();
    PickGenerator generator;
    // The reference art skips the file loader and starts from Qt's mask. Each of the two
    // conversions gets a PickGenerator of its own, so neither starts from a state the other left.
    BitmapToText(expected, settings, generator,
                 [&art](const QByteArray& line) { art.push_back(line); });
    EXPECT_EQ(joined(artOfFile(path, expected.width(), expected.height())), joined(art));
}

INSTANTIATE_TEST_SUITE_P(
    Plain, PlainSvgTest,
    ::testing::Values(
        PlainCase{"shapes", svgDocument("<rect x=\"5\" y=\"5\" width=\"20\" height=\"10\" "
                                        "fill=\"black\"/><circle cx=\"30\" cy=\"20\" r=\"8\" "
                                        "fill=\"black\"/>")},
        PlainCase{"half_pixels_and_strokes",
                  svgDocument("<ellipse cx=\"20.5\" cy=\"14.3\" rx=\"13.7\" ry=\"9.2\" "
                              "fill=\"none\" stroke=\"#404040\" stroke-width=\"2.6\"/>"
                              "<path d=\"M1 29 C 10 1, 30 1, 39 29\" stroke=\"black\" "
                              "fill=\"none\"/>",
                              41, 29)},
        PlainCase{"translucent_paint",
                  svgDocument("<rect width=\"40\" height=\"30\" fill=\"#7f7f7f\" "
                              "fill-opacity=\"0.5\"/><circle cx=\"20\" cy=\"15\" r=\"11.3\" "
                              "fill=\"black\" opacity=\"0.55\"/><circle cx=\"12\" cy=\"9\" "
                              "r=\"6.6\" fill=\"#000\" fill-opacity=\"0.49\"/>")},
        PlainCase{"gradient_and_turn",
                  svgDocument("<defs><linearGradient id=\"g\"><stop offset=\"0\" "
                              "stop-color=\"white\"/><stop offset=\"1\" stop-color=\"black\"/>"
                              "</linearGradient></defs><g transform=\"rotate(17 20 15)\"><rect "
                              "x=\"4\" y=\"4\" width=\"32\" height=\"22\" fill=\"url(#g)\"/>"
                              "</g>")},
        PlainCase{"view_box_only",
                  QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 23 17\">"
                             "<polygon points=\"1,16 11.5,0.5 22,16\" fill=\"black\"/></svg>")}),
    [](const auto& row) { return std::string(row.param.name); });

class DrawnSvgTest : public SvgFileTest {};

// The file is closed when this returns, so the SvgPicture must not depend on it:
// ManyLargeShapesAreDrawnOnlyAsLargeAsTheGridNeeds renders from the result later.
SvgPicture readSvg(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return SvgPicture::read(file);
}

TEST_F(DrawnSvgTest, EmbeddedRasterPicturesAreDrawn) {
    for (const char* kind : {"png", "jpeg", "gif", "bmp"}) {
        // A format this Qt cannot write is skipped rather than failed, because the test could not
        // produce its data.
        if (!QImageWriter::supportedImageFormats().contains(kind)) {
            continue;  // Qt writes no GIF
        }
        // The URI is labelled image/x for each kind, so the picture has to be recognised by its
        // bytes and not by the declared media type.
        const QByteArray black = encodedPicture(filledPicture(8, 8, kBlack), kind);
        const QString path = write(QStringLiteral("embedded.svg"),
                                   svgDocument(imageElement(dataUri("image/x", black))));
        const QImage mask = maskOf(loadAnyPictureFile(path));
        // The size is asserted first because the pixels read below must lie inside the mask. They
        // are opposite corners, so the 8 x 8 picture has to fill the whole 40 x 30 area, its
        // proportions not kept.
        ASSERT_EQ(mask.size(), QSize(40, 30)) << kind;
        EXPECT_EQ(mask.pixel(0, 0), kBlack) << kind;
        EXPECT_EQ(mask.pixel(39, 29), kBlack) << kind;
    }
}

TEST_F(DrawnSvgTest, GzipDataIsDrawnAsThePlainDocument) {
    const QByteArray document = svgDocument("<circle cx=\"20\" cy=\"15\" r=\"9\" fill=\"black\"/>");
    const QString plain = write(QStringLiteral("plain.svg"), document);
    const QString compressed = write(QStringLiteral("compressed.svgz"), gzipped(document));
    EXPECT_EQ(maskOf(loadAnyPictureFile(compressed)), maskOf(loadAnyPictureFile(plain)));
    // The same pair goes through the conversion as well, since a file can be loaded by either
    // path.
    EXPECT_EQ(joined(artOfFile(compressed, 10, 2)), joined(artOfFile(plain, 10, 2)));
}

// References within the bound, and entities that name a namespace as drawing programs write.
TEST_F(DrawnSvgTest, ReferencesAndEntitiesWithinTheBoundsAreDrawn) {
    const QString chain = write(QStringLiteral("chain.svg"), useChain(100));
    // The centre lies within the 40 x 30 rectangle that the links lead to, so black shows that the
    // chain was followed to its end.
    EXPECT_EQ(maskOf(loadAnyPictureFile(chain)).pixel(20, 15), kBlack);
    // The root, <defs> with its rect and 99 links (link i counts i + 1), then 100 uses of them.
    EXPECT_EQ(readSvg(chain).work(), 1 + (1 + 5050) + (5050 + 100));

    // The root's namespace itself comes from an entity; left unexpanded, the element would not
    // belong to SVG at all. The second entity supplies a paint value.
    const QString entities = write(
        QStringLiteral("entities.svg"),
        "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY ns_svg "
        "\"http://www.w3.org/2000/svg\"><!ENTITY fill \"black\">]><svg xmlns=\"&ns_svg;\" "
        "width=\"40\" height=\"30\"><rect width=\"20\" height=\"30\" fill=\"&fill;\"/></svg>");
    const QImage mask = maskOf(loadAnyPictureFile(entities));
    // The rectangle covers the left 20 columns, so x = 5 is inside it and x = 35 outside: the
    // picture is neither empty nor black all over.
    EXPECT_EQ(mask.pixel(5, 5), kBlack);
    EXPECT_NE(mask.pixel(35, 5), kBlack);
}

TEST_F(DrawnSvgTest, TextIsDrawnWithAnApplicationObject) {
    const QString path =
        write(QStringLiteral("text.svg"),
              svgDocument("<text x=\"1\" y=\"26\" font-family=\"DejaVu Sans\" font-size=\"28\" "
                          "font-weight=\"bold\">HI</text>"));
    // Qt needs an application object to draw text with fonts, and this query tells a caller
    // beforehand that a file may need one.
    EXPECT_TRUE(pictureMayDrawText(path));
    const QImage mask = maskOf(loadAnyPictureFile(path));
    int inked = 0;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            inked += mask.pixel(x, y) == kBlack ? 1 : 0;
        }
    }
    // The count is a loose lower limit out of 1200 pixels, because the exact shapes depend on the
    // font the system provides.
    EXPECT_GT(inked, 40);
}

// --- The size a picture is drawn at for a grid ------------------------------------------------

struct RenderSizeCase {
    // The grid sides are 64-bit and signed, which lets the rows pass zero and negative values as
    // well as INT_MAX.
    const char* name;
    QSize declared;
    std::int64_t gridWidth;
    std::int64_t gridHeight;
    QSize drawn;
};

class RenderSizeTest : public ::testing::TestWithParam<RenderSizeCase> {};

TEST_P(RenderSizeTest, AtMostEightPixelsPerCellAspectKeptNeverEnlarged) {
    const RenderSizeCase& row = GetParam();
    EXPECT_EQ(svgRenderSizeForGrid(row.declared, row.gridWidth, row.gridHeight), row.drawn);
}

// The scale is the smallest of 1, 8 × columns / width and 8 × rows / height. For 40 x 300 on 80 x
// 25 the height gives 200 / 300, so the width becomes 26.7, drawn as 27. For 100 x 3 on one cell
// the scale of 0.08 would leave 0.24 of a row, so a side is kept at 1 or more. In the last row 8 ×
// INT_MAX no longer fits in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Grids, RenderSizeTest,
    ::testing::Values(
        RenderSizeCase{"height_sets_the_scale", {4000, 4000}, 10, 2, {16, 16}},
        RenderSizeCase{"width_sets_the_scale", {1000, 500}, 10, 100, {80, 40}},
        RenderSizeCase{"never_enlarged", {40, 30}, 80, 25, {40, 30}},
        RenderSizeCase{"one_side_at_its_declared_size", {40, 300}, 80, 25, {27, 200}},
        RenderSizeCase{"thin_side_kept_at_one_pixel", {100, 3}, 1, 1, {8, 1}},
        RenderSizeCase{"no_columns", {40, 30}, 0, 5, {1, 1}},
        RenderSizeCase{"negative_rows", {40, 30}, 7, -2, {1, 1}},
        RenderSizeCase{"largest_sides", {INT_MAX, INT_MAX}, INT_MAX, INT_MAX, {INT_MAX, INT_MAX}}),
    [](const auto& row) { return std::string(row.param.name); });

// 20,000 shapes of millions of pixels each, declared 4000 x 4000: the grid sees the declared
// size, and the art is that of a drawing of 16 x 16 pixels for 10 x 2 cells.
TEST_F(DrawnSvgTest, ManyLargeShapesAreDrawnOnlyAsLargeAsTheGridNeeds) {
    QByteArray body;
    for (int i = 0; i < 20000; ++i) {
        // Offsets stay below 1000, so each 3000 x 3000 shape lies wholly inside the picture: 9
        // million pixels each at the declared size, but about 12 x 12 on a 16 x 16 drawing. The
        // colours run from 0x100000 to 0xFFFFFE, so number() gives six digits without padding; i =
        // 1 gives 101eef.
        body += "<rect x=\"" + QByteArray::number(i % 1000) + "\" y=\"" +
                QByteArray::number(i % 997) + "\" width=\"3000\" height=\"3000\" fill=\"#" +
                QByteArray::number(0x100000 + (i * 7919) % 0xEFFFFF, 16) + "\"/>";
    }
    const QString path = write(QStringLiteral("shapes.svg"), svgDocument(body, 4000, 4000));
    const SvgPicture svg = readSvg(path);
    EXPECT_EQ(svg.declaredSize(), QSize(4000, 4000));
    // The 20000 rectangles and the root count one each, as there are no references.
    EXPECT_EQ(svg.work(), 20001);
    const QSize drawn = svgRenderSizeForGrid(svg.declaredSize(), 10, 2);
    EXPECT_EQ(drawn, QSize(16, 16));

    ConversionSettings settings;
    settings.width = 10;
    settings.height = 2;
    std::vector<QByteArray> expected;
    PickGenerator expectedPicks;
    // The expected art comes from an explicit 16 x 16 drawing, so a conversion that drew at
    // another size would show up as soon as its lines differ.
    BitmapToText(maskOf(svg.render(drawn)), settings, expectedPicks,
                 [&expected](const QByteArray& line) { expected.push_back(line); });
    std::vector<QByteArray> art;
    std::int64_t seenWidth = 0;
    std::int64_t seenHeight = 0;
    PickGenerator generator;
    // The last callback receives the picture's size before conversion. It must report the declared
    // 4000 x 4000 although the drawing is smaller; the variables start at 0, so a callback that is
    // not called fails too.
    PictureFileToArt(
        path, kDefaultWhiteFrom, settings, generator,
        [&art](const QByteArray& line) { art.push_back(line); },
        [&](std::int64_t width, std::int64_t height, ConversionSettings&) {
            seenWidth = width;
            seenHeight = height;
        });
    EXPECT_EQ(seenWidth, 4000);
    EXPECT_EQ(seenHeight, 4000);
    EXPECT_EQ(joined(art), joined(expected));
}

// --- Through the command line -----------------------------------------------------------------

struct CliRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Uses the same 10 x 2 grid as the refusal tests. The wait is limited to a minute, so a program
// stuck on a pipe makes the test fail instead of blocking the run.
CliRun runCli(const QString& mask) {
    QProcess cli;
    cli.start(QStringLiteral(SCRIVOLT_CLI),
              {QStringLiteral("--mask"), mask, QStringLiteral("--width"), QStringLiteral("10"),
               QStringLiteral("--height"), QStringLiteral("2")});
    EXPECT_TRUE(cli.waitForFinished(60'000));
    CliRun run;
    // QProcess has a valid exit code only after a normal exit; a crash is given as -1, which
    // matches neither the 0 nor the 1 the test expects.
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.output = cli.readAllStandardOutput();
    run.errors = cli.readAllStandardError();
    return run;
}

// Text is drawn (the command line makes its application object for it); a picture naming
// itself or a pipe is refused with its reason.
TEST_F(DrawnSvgTest, CommandLineDrawsTextAndRefusesReferencesToFiles) {
    const QString text = write(
        QStringLiteral("text.svg"),
        svgDocument("<text x=\"1\" y=\"26\" font-size=\"28\" font-weight=\"bold\">HI</text>"));
    const CliRun drawn = runCli(text);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errors.toStdString();
    // One line break per grid row: height 2 gives two lines.
    EXPECT_EQ(drawn.output.count('\n'), 2);

    ASSERT_EQ(mkfifo(QFile::encodeName(pathOf(QStringLiteral("pipe"))).constData(), 0600), 0);
    // Each round overwrites self.svg, so the first href names the very file being read and the
    // second the pipe beside it.
    for (const QByteArray& href :
         {QByteArray("self.svg"), QFile::encodeName(pathOf(QStringLiteral("pipe")))}) {
        const CliRun refused =
            runCli(write(QStringLiteral("self.svg"), svgDocument(imageElement(href))));
        EXPECT_EQ(refused.exitCode, 1) << href.toStdString();
        // Standard output must stay empty on a refusal, so that a caller who redirects it gets no
        // partial art; the reason goes to standard error, where other text may surround it.
        EXPECT_TRUE(refused.output.isEmpty());
        EXPECT_TRUE(refused.errors.contains(QByteArray::fromStdString(kRefersToFile)))
            << refused.errors.toStdString();
    }
}

}  // namespace
}  // namespace scrivolt
