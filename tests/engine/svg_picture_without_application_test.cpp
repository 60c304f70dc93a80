// SPDX-License-Identifier: MIT
// SVG pictures in a process without an application object, as the command line runs for most
// pictures: text, which Qt's fonts cannot draw there (they abort the process), is refused with
// its reason; every other picture is drawn.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "engine/mask_picture.h"
#include "tests/engine/svg_fixture.h"

namespace scrivolt {
namespace {

using testing::artOfFile;
using testing::dataUri;
using testing::encodedPicture;
using testing::failureOf;
using testing::filledPicture;
using testing::imageElement;
using testing::svgDocument;

// Writes SVG files and feeds them to the picture loader while no QCoreApplication exists. The
// parameterised suite wants one exact refusal for several forms of text, both from the bare load
// and from the conversion to art. The plain tests cover the other side: a picture without text is
// drawn, and pictureMayDrawText decides by what a file holds. All of them rest on the precondition
// that the fixture asserts in SetUp.
constexpr QRgb kBlack = 0xFF000000;

class SvgWithoutApplicationTest : public testing::SvgFileTest {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so in a program that has an
    // application object these tests fail at once.
    void SetUp() override { ASSERT_EQ(QCoreApplication::instance(), nullptr); }
};

struct TextCase {
    const char* name;
    QByteArray body;
};

class SvgTextWithoutApplicationTest : public SvgWithoutApplicationTest,
                                      public ::testing::WithParamInterface<TextCase> {};

TEST_P(SvgTextWithoutApplicationTest, IsRefusedInsteadOfAborting) {
    const QString path = write(QStringLiteral("text.svg"), svgDocument(GetParam().body));
    EXPECT_TRUE(pictureMayDrawText(path));
    const std::string cause =
        "image SVG avec du texte : les polices ne sont pas disponibles pour le dessiner";
    EXPECT_EQ(failureOf([&] { loadAnyPictureFile(path); }), cause);
    EXPECT_EQ(failureOf([&] { artOfFile(path, 10, 2); }), cause);
}

// The last row's text sits in defs and is reached through a use element: it counts as text
// although it is not drawn where it stands.
INSTANTIATE_TEST_SUITE_P(
    Text, SvgTextWithoutApplicationTest,
    ::testing::Values(TextCase{"text", "<text x=\"2\" y=\"20\" font-size=\"20\">Hi</text>"},
                      TextCase{"text_span", "<text x=\"2\" y=\"20\"><tspan>Hi</tspan></text>"},
                      TextCase{"text_area",
                               "<textArea x=\"0\" y=\"0\" width=\"40\" height=\"30\">Hi"
                               "<tbreak/>there</textArea>"},
                      TextCase{"text_kept_for_later",
                               "<defs><text id=\"t\">Hi</text></defs>"
                               "<use xlink:href=\"#t\"/>"}),
    [](const auto& row) { return std::string(row.param.name); });

// Shapes, font properties on shapes and embedded pictures need no fonts.
TEST_F(SvgWithoutApplicationTest, PicturesWithoutTextAreDrawn) {
    const QByteArray black = encodedPicture(filledPicture(8, 8, kBlack), "png");
    const QString path = write(QStringLiteral("shapes.svg"),
                               svgDocument("<g font-family=\"Serif\" font-size=\"20\">" +
                                           imageElement(dataUri("image/png", black)) + "</g>"));
    const QImage mask = reduceToOneBit(loadAnyPictureFile(path));
    // Black at this point shows that the embedded PNG was really painted, not just that the load
    // succeeded.
    EXPECT_EQ(mask.pixel(20, 15), kBlack);
    EXPECT_EQ(artOfFile(path, 3, 1), std::vector<QByteArray>{QByteArray(3, ' ')});
}

TEST_F(SvgWithoutApplicationTest, OnlySvgContentMayDrawText) {
    const QString gzip = write(QStringLiteral("picture.svgz"), testing::gzipped(svgDocument("")));
    // PNG bytes under an .svg name set the content against the extension.
    const QString png =
        write(QStringLiteral("picture.svg"), encodedPicture(filledPicture(2, 2, kBlack), "png"));
    const QString padded = write(QStringLiteral("padded"), "\xef\xbb\xbf \n\t<svg/>");
    EXPECT_TRUE(pictureMayDrawText(gzip));
    EXPECT_TRUE(pictureMayDrawText(padded));
    EXPECT_FALSE(pictureMayDrawText(png));
    // A missing file and a folder answer false instead of throwing.
    EXPECT_FALSE(pictureMayDrawText(pathOf(QStringLiteral("missing.svg"))));
    EXPECT_FALSE(pictureMayDrawText(mFolder.path()));
}

}  // namespace
}  // namespace scrivolt
