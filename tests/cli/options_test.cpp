// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <string>
#include <vector>

namespace scrivolt::cli {
namespace {

using Outcome = ParsedCommandLine::Outcome;

// Builds the list that parseCommandLine takes, without a program name: the first literal is
// already the first argument. The literals are decoded as UTF-8, which the cases with "é", "€" or
// a full-width digit need. An empty literal still adds an element, so "" reaches the parser as an
// empty argument instead of vanishing; the cases on empty words, empty sets of characters and
// empty file names depend on that.
QStringList argumentsOf(std::initializer_list<const char*> arguments) {
    QStringList list;
    for (const char* argument : arguments) {
        list.append(QString::fromUtf8(argument));
    }
    return list;
}

// A single word and no option, so what is read back here, apart from the source and its words,
// comes from the defaults. Other cases lean on these values to show that an option was not read,
// as DoubleDashEndsOptions does with the width of 80; a changed default has to be changed there
// too.
TEST(ParseCommandLineTest, DefaultsAreTheWindowsOnes) {
    const ParsedCommandLine parsed = parseCommandLine(argumentsOf({"Bonjour"}));
    // Stops the test on a refusal, since the fields below would then say nothing about the
    // defaults, and prints the parser's own message as the cause.
    ASSERT_EQ(parsed.outcome, Outcome::Run) << parsed.error.in(Language::French).toStdString();
    const CliOptions& o = parsed.options;
    EXPECT_EQ(o.source, SourceKind::Words);
    EXPECT_EQ(o.words, QStringLiteral("Bonjour"));
    EXPECT_EQ(o.chars, QStringLiteral("NADROK"));
    EXPECT_EQ(o.pickMode, PickMode::Random);
    EXPECT_TRUE(o.inverse);
    EXPECT_EQ(o.width, 80);
    EXPECT_EQ(o.height, 25);
    // Compared as unsigned because a seed may go up to 4294967295, beyond what a signed 32-bit
    // number holds.
    EXPECT_EQ(o.seed, 0u);
    EXPECT_EQ(o.font.family, QStringLiteral("Tahoma"));
    EXPECT_EQ(o.font.pixelSize, 11);
    EXPECT_FALSE(o.font.bold || o.font.italic || o.font.underline || o.font.strikeout);
    EXPECT_EQ(o.alignment, TextAlignment::Left);
    // No path stands for standard output; "-o -" comes down to the same empty value in
    // OutputDashIsStandardOutput.
    EXPECT_FALSE(o.outputPath.has_value());
    EXPECT_FALSE(o.crlf);
    EXPECT_FALSE(o.ansi);
}

// One command line that must be accepted, and what it must leave in the options. The name becomes
// the end of the test's name, so it must be unique in the suite and made of characters GoogleTest
// allows there: letters and digits, without spaces or dashes.
struct RunCase {
    const char* name;
    QStringList arguments;
    // Called after the outcome has been found to be Run. A check looks at the fields its case is
    // about, so a side effect on another field goes unnoticed unless the check names that field.
    std::function<void(const CliOptions&)> check;
};

// Holds no state; it ties the parameter type to the TEST_P below, and a different fixture from
// ParseErrorTest lets the two suites carry different rows.
class ParseRunTest : public ::testing::TestWithParam<RunCase> {};

// One body serves all the accepted command lines: it parses the row's arguments, then hands the
// options to the row's own check. A new case needs a row in the list below and no new test
// function.
TEST_P(ParseRunTest, SetsTheOption) {
    const ParsedCommandLine parsed = parseCommandLine(GetParam().arguments);
    // An ASSERT, so that a refused command line ends here with the reason given by the parser, and
    // the row's check does not add a string of misleading mismatches on options that were not
    // filled.
    ASSERT_EQ(parsed.outcome, Outcome::Run) << parsed.error.in(Language::French).toStdString();
    GetParam().check(parsed.options);
}

// The last argument names each instance after its row, so a failure reads as
// ParseRunTest.SetsTheOption/WidthAuto and can be picked with a filter; without it GoogleTest
// would number the rows, and inserting one would shift the names after it.
INSTANTIATE_TEST_SUITE_P(Options, ParseRunTest,
                         ::
                             testing::
                                 Values(
                                     RunCase{"WordsJoinedBySingleSpaces",
                                             argumentsOf({"un", "deux  trois", "", "é"}),
                                             [](const CliOptions& o) {
                                                 // One space goes between arguments and nothing is
                                                 // trimmed or collapsed. The two spaces inside "deux
                                                 // trois" are its own; the two before "é" come from
                                                 // the empty argument, which adds no letters but
                                                 // still has a space on either side: "trois" + " " +
                                                 // "" + " " + "é".
                                                 EXPECT_EQ(o.words,
                                                           QStringLiteral("un deux  trois  é"));
                                             }},
                                     RunCase{"WordsAroundOptions",
                                             argumentsOf({"un", "--width", "3", "deux"}),
                                             [](const CliOptions& o) {
                                                 // The "3" belongs to --width and must not turn up
                                                 // among the words, while the words on either side of
                                                 // the option are joined as if they had been
                                                 // neighbours.
                                                 EXPECT_EQ(o.words, QStringLiteral("un deux"));
                                                 EXPECT_EQ(o.width, 3);
                                             }},
                                     RunCase{"DoubleDashEndsOptions",
                                             argumentsOf({"--", "--width", "-x", "-"}),
                                             [](const CliOptions& o) {
                                                 // The first "--" is dropped, and what follows is
                                                 // taken as it stands, even where it looks like an
                                                 // option or like the name of standard input.
                                                 EXPECT_EQ(o.words, QStringLiteral("--width -x -"));
                                                 // Still the default: the "--width" after the double
                                                 // dash was not read as an option, or it would have
                                                 // taken "-x" as its value and been refused.
                                                 EXPECT_EQ(o.width, 80);
                                             }},
                                     RunCase{"LoneDashIsAWord", argumentsOf({"-"}),
                                             [](const CliOptions& o) {
                                                 // Without --text-file or --mask before it, a dash is
                                                 // plain text; it means standard input as the value
                                                 // of one of those options.
                                                 EXPECT_EQ(o.words, QStringLiteral("-"));
                                             }},
                                     RunCase{"EmptyWordIsAText", argumentsOf({""}),
                                             [](const CliOptions& o) {
                                                 // An empty argument counts as a source. A parser
                                                 // that tested the joined words for emptiness would
                                                 // take this line for one without a source and fall
                                                 // back to standard input.
                                                 EXPECT_EQ(o.source, SourceKind::Words);
                                                 // Qt holds a null and an empty QString equal, so
                                                 // this asks for an empty text without saying which
                                                 // of the two it is.
                                                 EXPECT_EQ(o.words, QString());
                                             }},
                                     // No source: the text is standard input (the program refuses a
                                     // terminal there).
                                     RunCase{"NoSourceReadsStandardInput",
                                             {},
                                             [](const CliOptions& o) {
                                                 // The implied source is filled in as if "--text-file
                                                 // -" had been typed, so code that reads the source
                                                 // has no separate kind to handle.
                                                 EXPECT_EQ(o.source, SourceKind::TextFile);
                                                 EXPECT_EQ(o.sourcePath, QStringLiteral("-"));
                                                 // The flag is what tells this line from one that
                                                 // names "-" itself, since the kind and the path are
                                                 // the same; NamedStandardInputIsNotImplied checks
                                                 // the other side.
                                                 EXPECT_TRUE(o.sourceImplied);
                                             }},
                                     RunCase{"OptionsButNoSource", argumentsOf({"--width", "3"}),
                                             [](const CliOptions& o) {
                                                 // Options alone do not make a source: --width takes
                                                 // the "3", no word is left, and standard input is
                                                 // implied as on an empty command line.
                                                 EXPECT_TRUE(o.sourceImplied);
                                                 EXPECT_EQ(o.width, 3);
                                             }},
                                     RunCase{"NamedStandardInputIsNotImplied",
                                             argumentsOf({"--text-file", "-"}),
                                             [](const CliOptions& o) {
                                                 // The same path as in the implied case; the
                                                 // difference lies in the flag checked next.
                                                 EXPECT_EQ(o.sourcePath, QStringLiteral("-"));
                                                 EXPECT_FALSE(o.sourceImplied);
                                             }},
                                     RunCase{"MaskFromStandardInput", argumentsOf({"--mask", "-"}),
                                             [](const CliOptions& o) {
                                                 // The dash keeps the kind of the option it follows:
                                                 // after --mask, standard input is read as an image
                                                 // and not as text.
                                                 EXPECT_EQ(o.source, SourceKind::Mask);
                                                 EXPECT_EQ(o.sourcePath, QStringLiteral("-"));
                                             }},
                                     RunCase{
                                         "Threshold",
                                         argumentsOf({"--threshold", "0", "--mask", "a.png"}),
                                         [](const CliOptions& o) { EXPECT_EQ(o.whiteFrom, 0); }},
                                     RunCase{
                                         "ThresholdDefault", argumentsOf({"x"}),
                                         [](const CliOptions& o) {
                                             // The default is also a value one may type, and the
                                             // two are not the same to the parser:
                                             // DitherAndThreshold gives "--threshold 128"
                                             // explicitly and is refused. Whether the option was
                                             // given must therefore be known apart from the
                                             // number.
                                             EXPECT_EQ(o.whiteFrom, 128);
                                             EXPECT_FALSE(o.dither);
                                             EXPECT_FALSE(o.outline);
                                         }},
                                     RunCase{"DitherAndOutline",
                                             argumentsOf({"--dither", "--mask", "a.png", "b.gif",
                                                          "--outline"}),
                                             [](const CliOptions& o) {
                                                 // --dither comes before --mask here, so whether it
                                                 // suits the source can be judged only once the whole
                                                 // line has been read; judged on the spot, it would
                                                 // be refused as it is for a text.
                                                 EXPECT_TRUE(o.dither);
                                                 EXPECT_TRUE(o.outline);
                                                 // The argument after the mask's value is a second
                                                 // image and not a word, so it does not clash with
                                                 // --mask as a text would.
                                                 EXPECT_EQ(o.sourcePaths.size(), 2);
                                             }},
                                     RunCase{"OutlineOfAText", argumentsOf({"--outline", "x"}),
                                             [](const CliOptions& o) {
                                                 // Unlike --dither, which is refused for words, the
                                                 // outline applies to a text as well.
                                                 EXPECT_TRUE(o.outline);
                                                 EXPECT_EQ(o.source, SourceKind::Words);
                                             }},
                                     RunCase{"WidthAuto", argumentsOf({"--width", "auto", "x"}),
                                             [](const CliOptions& o) {
                                                 // "auto" is recorded in a flag of its own beside the
                                                 // number, and for the one dimension that was named:
                                                 // the height keeps its state.
                                                 EXPECT_TRUE(o.widthAuto);
                                                 EXPECT_FALSE(o.heightAuto);
                                                 // Stays false when no --height was typed, which lets
                                                 // later code tell the default height from one that
                                                 // was asked for.
                                                 EXPECT_FALSE(o.heightGiven);
                                             }},
                                     RunCase{"HeightAutoInline",
                                             argumentsOf({"--height=auto", "x"}),
                                             [](const CliOptions& o) {
                                                 // The inline form with "=" must recognise the word
                                                 // as the separate form does. The match is on the
                                                 // exact lower-case word: "Auto" is refused in
                                                 // HeightNeitherAutoNorInteger.
                                                 EXPECT_TRUE(o.heightAuto);
                                                 // "auto" counts as a height that was given, though
                                                 // no number came with it.
                                                 EXPECT_TRUE(o.heightGiven);
                                             }},
                                     RunCase{"LaterNumberUndoesAuto",
                                             argumentsOf({"--width", "auto", "--width", "9", "x"}),
                                             [](const CliOptions& o) {
                                                 // The later option has to clear the flag as well as
                                                 // store its number. If it stored 9 and left the flag
                                                 // set, the options would ask for an automatic width
                                                 // and for 9 at once.
                                                 EXPECT_FALSE(o.widthAuto);
                                                 EXPECT_EQ(o.width, 9);
                                             }},
                                     RunCase{"CellRatioWithAComma",
                                             argumentsOf({"--cell-ratio", "1,5", "x"}),
                                             [](const CliOptions& o) {
                                                 // A comma and a point are both taken as the decimal
                                                 // mark, so "1,5" is one and a half here and "2.25"
                                                 // works in the case further down.
                                                 EXPECT_DOUBLE_EQ(o.cellRatio, 1.5);
                                             }},
                                     RunCase{"CellRatioAtItsLowerBound",
                                             argumentsOf({"--cell-ratio", "0,1", "x"}),
                                             [](const CliOptions& o) {
                                                 // The lower bound itself is accepted, while
                                                 // CellRatioZero is refused with the range from 0,1
                                                 // to 100. The comparison allows for the rounding of
                                                 // 0.1 in binary.
                                                 EXPECT_DOUBLE_EQ(o.cellRatio, 0.1);
                                             }},
                                     RunCase{"CellRatioWithAPoint",
                                             argumentsOf({"--cell-ratio=2.25", "x"}),
                                             [](const CliOptions& o) {
                                                 EXPECT_DOUBLE_EQ(o.cellRatio, 2.25);
                                             }},
                                     RunCase{"Verbose", argumentsOf({"-v", "x"}),
                                             [](const CliOptions& o) { EXPECT_TRUE(o.verbose); }},
                                     RunCase{"FormatAndPngStyle",
                                             argumentsOf({"--format", "png",
                                                          "--png-font", "Mono", "--png-size", "20",
                                                          "x"}),
                                             [](const CliOptions& o) {
                                                 // The format typed is kept as an optional value,
                                                 // apart from the one that chosenFormat settles on.
                                                 EXPECT_EQ(o.format, ArtFormat::Png);
                                                 EXPECT_EQ(o.pngStyle.family,
                                                           QStringLiteral("Mono"));
                                                 // --png-size goes to the style of the PNG and --size
                                                 // to the font of the text; the two have different
                                                 // limits, 1000 and 4000, so one must not be stored
                                                 // in the other's field.
                                                 EXPECT_EQ(o.pngStyle.pixelSize, 20);
                                                 // With no output file to go by, the format that was
                                                 // typed decides.
                                                 EXPECT_EQ(chosenFormat(o), ArtFormat::Png);
                                             }},
                                     RunCase{
                                         "FormatFromTheOutputsExtension",
                                         argumentsOf({"-o", "a.SVG", "x"}),
                                         [](const CliOptions& o) {
                                             // The extension does not fill in the option: the
                                             // field stays empty and the deduction is made when
                                             // chosenFormat is called.
                                             EXPECT_FALSE(o.format.has_value());
                                             // The extension is compared without regard to case,
                                             // so "a.SVG" gives the same format as "a.svg".
                                             EXPECT_EQ(chosenFormat(o), ArtFormat::Svg);
                                         }},
                                     RunCase{"MaskBatch",
                                             argumentsOf({"--mask", "a.png", "--width",
                                                          "3", "b.bmp", "c.jpg"}),
                                             [](const CliOptions& o) {
                                                 // "--width 3" stands in the middle of the files. Its
                                                 // value goes to the width, and the files after it
                                                 // still join the batch that --mask opened, in the
                                                 // order typed.
                                                 EXPECT_EQ(o.source, SourceKind::Mask);
                                                 // The single path is the first of the list, so code
                                                 // that handles one source can read it without
                                                 // looking at the batch.
                                                 EXPECT_EQ(o.sourcePath, QStringLiteral("a.png"));
                                                 EXPECT_EQ(o.sourcePaths,
                                                           (QStringList{QStringLiteral("a.png"),
                                                                        QStringLiteral("b.bmp"),
                                                                        QStringLiteral("c.jpg")}));
                                                 EXPECT_EQ(o.width, 3);
                                             }},
                                     RunCase{"TextFileBatchIntoAFolder",
                                             argumentsOf({"--text-file", "a.txt",
                                                          "b.txt", "--output-dir", "d"}),
                                             [](const CliOptions& o) {
                                                 // "b.txt" is taken as a second file because
                                                 // --text-file has set the kind of source; after a
                                                 // plain text it would have been one more word.
                                                 EXPECT_EQ(o.sourcePaths.size(), 2);
                                                 // A folder is accepted because the sources are named
                                                 // files. It is refused for words and for standard
                                                 // input, as the error cases below show.
                                                 EXPECT_EQ(o.outputDirectory, QStringLiteral("d"));
                                             }},
                                     RunCase{"OutputDashIsStandardOutput",
                                             argumentsOf({"-o", "-", "x"}),
                                             [](const CliOptions& o) {
                                                 // The dash is turned into the absence of a path by
                                                 // the parser, so no file named "-" is asked for and
                                                 // the result is the same as without the option.
                                                 EXPECT_FALSE(o.outputPath.has_value());
                                             }},
                                     RunCase{"Mask", argumentsOf({"--mask", "a.png"}),
                                             [](const CliOptions& o) {
                                                 EXPECT_EQ(o.source, SourceKind::Mask);
                                                 EXPECT_EQ(o.sourcePath, QStringLiteral("a.png"));
                                             }},
                                     RunCase{"TextFileStandardInput",
                                             argumentsOf({"--text-file=-"}),
                                             [](const CliOptions& o) {
                                                 // The value is what follows the "=", and a dash
                                                 // there means standard input just as it does in a
                                                 // separate argument.
                                                 EXPECT_EQ(o.source, SourceKind::TextFile);
                                                 EXPECT_EQ(o.sourcePath, QStringLiteral("-"));
                                             }},
                                     RunCase{"CharsEmpty", argumentsOf({"--chars", "", "x"}),
                                             [](const CliOptions& o) {
                                                 // The default is "NADROK", so an empty value that
                                                 // was taken for no value at all would fail here.
                                                 EXPECT_EQ(o.chars, QString());
                                             }},
                                     RunCase{"CharsInlineEmpty", argumentsOf({"--chars=", "x"}),
                                             [](const CliOptions& o) {
                                                 // "--chars=" has a value, which is empty. Were it
                                                 // treated as a missing one, the next argument would
                                                 // be taken and the characters would be "x".
                                                 EXPECT_EQ(o.chars, QString());
                                             }},
                                     RunCase{"CharsStartingWithDash",
                                             argumentsOf({"--chars", "-=€", "x"}),
                                             [](const CliOptions& o) {
                                                 // An option that needs a value takes the next
                                                 // argument whatever it begins with; "-=€" is neither
                                                 // read as short options nor cut at its "=".
                                                 EXPECT_EQ(o.chars, QStringLiteral("-=€"));
                                             }},
                                     RunCase{"CharsWithEquals", argumentsOf({"--chars==a", "x"}),
                                             [](const CliOptions& o) {
                                                 // The argument is cut at its first "=": "--chars==a"
                                                 // gives the name "--chars" and the value "=a".
                                                 EXPECT_EQ(o.chars, QStringLiteral("=a"));
                                             }},
                                     RunCase{"Flags",
                                             argumentsOf({"--in-order", "--no-invert", "--crlf",
                                                          "--ansi", "--bold", "--italic",
                                                          "--underline", "--strikeout", "x"}),
                                             [](const CliOptions& o) {
                                                 // Random is the default, so this shows that
                                                 // --in-order had an effect; likewise the inversion
                                                 // below is on unless --no-invert turns it off.
                                                 EXPECT_EQ(o.pickMode, PickMode::InOrder);
                                                 EXPECT_FALSE(o.inverse);
                                                 EXPECT_TRUE(o.crlf && o.ansi);
                                                 EXPECT_TRUE(o.font.bold && o.font.italic &&
                                                             o.font.underline && o.font.strikeout);
                                             }},
                                     RunCase{"NegativeAndZeroSizes",
                                             argumentsOf({"--width", "-5", "--height=0", "x"}),
                                             [](const CliOptions& o) {
                                                 // "-5" is the value of --width and not a short
                                                 // option, because the option before it is waiting
                                                 // for one; on its own it is refused in
                                                 // UnknownShortOption. The parser lets zero and
                                                 // negative sizes through, so code that uses them
                                                 // must expect them.
                                                 EXPECT_EQ(o.width, -5);
                                                 EXPECT_EQ(o.height, 0);
                                             }},
                                     RunCase{"SizeLimits",
                                             argumentsOf({"--width", "-2147483648", "--height",
                                                          "+2147483647", "x"}),
                                             [](const CliOptions& o) {
                                                 // Both ends of the 32-bit range are accepted, and so
                                                 // is a leading plus sign. One step further is
                                                 // refused: see WidthOverflow for 2147483648 and
                                                 // HeightUnderflow for -2147483649.
                                                 EXPECT_EQ(o.width, INT32_MIN);
                                                 EXPECT_EQ(o.height, INT32_MAX);
                                             }},
                                     RunCase{"LastValueWins",
                                             argumentsOf({"--width", "3", "--width", "4", "x"}),
                                             [](const CliOptions& o) { EXPECT_EQ(o.width, 4); }},
                                     RunCase{"LargestSeed",
                                             argumentsOf({"--seed", "4294967295", "x"}),
                                             [](const CliOptions& o) {
                                                 // The largest unsigned 32-bit number, 2^32 - 1. Read
                                                 // through a signed 32-bit type it would not fit; the
                                                 // next number, 4294967296, is refused in
                                                 // SeedOverflow.
                                                 EXPECT_EQ(o.seed, 4294967295u);
                                             }},
                                     RunCase{"Font",
                                             argumentsOf({"--font", "DejaVu Serif", "--size", "200",
                                                          "--align", "right", "x"}),
                                             [](const CliOptions& o) {
                                                 // The space is part of one argument, so the name
                                                 // arrives whole and "Serif" does not become a word
                                                 // of the text.
                                                 EXPECT_EQ(o.font.family,
                                                           QStringLiteral("DejaVu Serif"));
                                                 EXPECT_EQ(o.font.pixelSize, 200);
                                                 EXPECT_EQ(o.alignment, TextAlignment::Right);
                                             }},
                                     RunCase{"AlignCenter", argumentsOf({"--align=center", "x"}),
                                             [](const CliOptions& o) {
                                                 EXPECT_EQ(o.alignment, TextAlignment::Center);
                                             }},
                                     RunCase{"WrapAndBoxWidth",
                                             argumentsOf({"--wrap", "1", "--box-width=570", "x"}),
                                             [](const CliOptions& o) {
                                                 // 1 is the smallest length that --wrap accepts, in
                                                 // contrast with the zero refused in WrapZero.
                                                 EXPECT_EQ(o.wrapLength, 1);
                                                 EXPECT_EQ(o.boxWidth, 570);
                                             }},
                                     RunCase{"NoWrapByDefault", argumentsOf({"x"}),
                                             [](const CliOptions& o) {
                                                 // Zero means that the option was not given. It
                                                 // cannot be typed, for --wrap and --box-width both
                                                 // start at 1, so no second flag is needed to tell
                                                 // the two apart.
                                                 EXPECT_EQ(o.wrapLength, 0);
                                                 EXPECT_EQ(o.boxWidth, 0);
                                             }},
                                     RunCase{"Output", argumentsOf({"-o", "out.txt", "x"}),
                                             [](const CliOptions& o) {
                                                 // The comparison of an optional with a value holds
                                                 // only if the optional is set, so it checks the
                                                 // presence of the path as well as its text.
                                                 EXPECT_EQ(o.outputPath, QStringLiteral("out.txt"));
                                             }},
                                     // Short options combine as getopt's do.
                                     RunCase{"ShortFlagThenValue",
                                             argumentsOf({"-vo", "out.txt", "x"}),
                                             [](const CliOptions& o) {
                                                 // The cluster is read letter by letter: "v" takes no
                                                 // value, so reading goes on to "o", which does.
                                                 // Nothing is left in the cluster, so the next
                                                 // argument is the path and "x" remains the text.
                                                 EXPECT_TRUE(o.verbose);
                                                 EXPECT_EQ(o.outputPath, QStringLiteral("out.txt"));
                                                 EXPECT_EQ(o.words, QStringLiteral("x"));
                                             }},
                                     RunCase{"ShortValueAttached", argumentsOf({"-oout.txt", "x"}),
                                             [](const CliOptions& o) {
                                                 // Here the letters after "o" are the value, so the
                                                 // next argument is not touched and stays a word.
                                                 EXPECT_EQ(o.outputPath, QStringLiteral("out.txt"));
                                                 EXPECT_EQ(o.words, QStringLiteral("x"));
                                             }},
                                     RunCase{"ShortValueIsTheRestOfTheCluster",
                                             argumentsOf({"-ov", "x"}),
                                             [](const CliOptions& o) {
                                                 // The same letters as "-vo" in the other order: "o"
                                                 // takes the rest of the cluster, so "v" is a file
                                                 // name and not the verbose flag. A letter that takes
                                                 // a value ends the cluster.
                                                 EXPECT_FALSE(o.verbose);
                                                 EXPECT_EQ(o.outputPath, QStringLiteral("v"));
                                             }},
                                     RunCase{"LongValueAttached",
                                             argumentsOf({"--output=a=b.txt", "x"}),
                                             [](const CliOptions& o) {
                                                 // As with --chars, the cut is at the first "=", and
                                                 // the later one belongs to the file name.
                                                 EXPECT_EQ(o.outputPath, QStringLiteral("a=b.txt"));
                                             }},
                                     RunCase{"DoubleDashEndsShortOptionsToo",
                                             argumentsOf({"-v", "--", "-vo", "-", "--width"}),
                                             [](const CliOptions& o) {
                                                 // The flag before the double dash acts, while the
                                                 // cluster after it does not: had "-vo" been read
                                                 // there, the output path would be set.
                                                 EXPECT_TRUE(o.verbose);
                                                 EXPECT_FALSE(o.outputPath.has_value());
                                                 EXPECT_EQ(o.words, QStringLiteral("-vo - --width"));
                                             }},
                                     RunCase{"LoneDashAfterAFlagIsAWord", argumentsOf({"-v", "-", "x"}),
                                             [](const CliOptions& o) {
                                                 // A flag takes no value, so the dash after it is not
                                                 // consumed; it opens the text, and the words are
                                                 // joined to it.
                                                 EXPECT_EQ(o.source, SourceKind::Words);
                                                 EXPECT_EQ(o.words, QStringLiteral("- x"));
                                             }}),
                         [](const auto& row) { return std::string(row.param.name); });

// One command line that must be refused, with the reason the user is given. The name follows the
// same rules as in RunCase, since it too ends the name of a test.
struct ErrorCase {
    const char* name;
    QStringList arguments;
    // The whole message in French, as UTF-8 text. It is compared in full, so the wording, the
    // spaces inside the quotation marks and the limits of a range are all part of what is checked.
    std::string message;
};

// Stateless like ParseRunTest, with rows that carry a message where the others carry a check.
class ParseErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseErrorTest, IsAUsageErrorThatSaysWhy) {
    const ParsedCommandLine parsed = parseCommandLine(GetParam().arguments);
    // An EXPECT, so that the message is compared even when the outcome is wrong and the failure
    // shows both.
    EXPECT_EQ(parsed.outcome, Outcome::UsageError);
    // The error holds its text by language; French is asked for by name, so the result does not
    // depend on the language of the machine that runs the tests.
    EXPECT_EQ(parsed.error.in(Language::French).toStdString(), GetParam().message);
}

// The start that the refusals of --width have in common. The limits are those that SizeLimits
// accepts. The height cases write out their own text because the option's name is part of it.
const char* const kWidthRange =
    "la valeur de --width doit être un entier de -2147483648 à 2147483647";

// Completes the message with the refused value between quotation marks: widthError("80,5") ends in
// "« 80,5 »", and an empty value leaves just the two inner spaces. The value is copied as it is,
// so this suits printable text; the parser shows a control character by its code, as
// CellRatioWithATabBefore expects.
std::string widthError(const char* value) {
    // The conversion to std::string must come first, for two plain character pointers cannot be
    // added.
    return std::string(kWidthRange) + " : « " + value + " »";
}

// Numeric limits are probed just outside the range, such as 0 and 4001 for 1 to 4000. Some rows
// depend on the whole line: two sources, a batch sent to one file, --dither without an image. In a
// cluster the refusal names the letter at fault and then the cluster: "-vq" fails on "-q", and
// "-v=1" on "-=", because "=" introduces a value only after a long name. When a cluster ends on a
// letter that needs a value, as "-vo" does, the letter alone is named.
INSTANTIATE_TEST_SUITE_P(
    Errors, ParseErrorTest,
    ::testing::Values(
        ErrorCase{"WordsAndMask", argumentsOf({"Bonjour", "--mask", "a.bmp"}),
                  "une seule source à la fois : un TEXTE, --text-file FICHIER ou --mask IMAGE"},
        ErrorCase{"MaskAndTextFile", argumentsOf({"--mask", "a.bmp", "--text-file", "b.txt"}),
                  "une seule source à la fois : un TEXTE, --text-file FICHIER ou --mask IMAGE"},
        ErrorCase{"TwoMasks", argumentsOf({"--mask", "a.bmp", "--mask", "b.bmp"}),
                  "une seule source à la fois : un TEXTE, --text-file FICHIER ou --mask IMAGE"},
        ErrorCase{"UnknownOption", argumentsOf({"--colour", "x"}),
                  "option inconnue : « --colour »"},
        ErrorCase{"UnknownShortOption", argumentsOf({"-5"}), "option inconnue : « -5 »"},
        ErrorCase{"MissingValue", argumentsOf({"x", "--width"}),
                  "l'option « --width » demande une valeur"},
        ErrorCase{"EmptyMaskName", argumentsOf({"--mask", ""}),
                  "l'option « --mask » demande un nom de fichier"},
        ErrorCase{"FlagWithValue", argumentsOf({"--crlf=yes", "x"}),
                  "l'option « --crlf » ne prend pas de valeur"},
        ErrorCase{"HelpWithValue", argumentsOf({"--help=1"}),
                  "l'option « --help » ne prend pas de valeur"},
        ErrorCase{"WidthNotANumber", argumentsOf({"--width", "abc", "x"}), widthError("abc")},
        ErrorCase{"WidthDecimal", argumentsOf({"--width", "80,5", "x"}), widthError("80,5")},
        ErrorCase{"WidthWithSpace", argumentsOf({"--width", " 5", "x"}), widthError(" 5")},
        ErrorCase{"WidthHexadecimal", argumentsOf({"--width", "0x10", "x"}), widthError("0x10")},
        ErrorCase{"WidthEmpty", argumentsOf({"--width=", "x"}), widthError("")},
        ErrorCase{"WidthSignOnly", argumentsOf({"--width", "-", "x"}), widthError("-")},
        ErrorCase{"WidthFullWidthDigit", argumentsOf({"--width", "５", "x"}), widthError("５")},
        ErrorCase{"WidthOverflow", argumentsOf({"--width", "2147483648", "x"}),
                  widthError("2147483648")},
        ErrorCase{"WidthFarOverflow", argumentsOf({"--width", "99999999999999999999999", "x"}),
                  widthError("99999999999999999999999")},
        ErrorCase{"HeightUnderflow", argumentsOf({"--height", "-2147483649", "x"}),
                  "la valeur de --height doit être un entier de -2147483648 à 2147483647 : "
                  "« -2147483649 »"},
        ErrorCase{"SeedNegative", argumentsOf({"--seed", "-1", "x"}),
                  "la valeur de --seed doit être un entier de 0 à 4294967295 : « -1 »"},
        ErrorCase{"SeedOverflow", argumentsOf({"--seed", "4294967296", "x"}),
                  "la valeur de --seed doit être un entier de 0 à 4294967295 : « 4294967296 »"},
        ErrorCase{"SizeZero", argumentsOf({"--size", "0", "x"}),
                  "la valeur de --size doit être un entier de 1 à 4000 : « 0 »"},
        ErrorCase{"SizeAboveTheLargestDrawn", argumentsOf({"--size", "4001", "x"}),
                  "la valeur de --size doit être un entier de 1 à 4000 : « 4001 »"},
        ErrorCase{"ThresholdAbove255", argumentsOf({"--threshold", "256", "x"}),
                  "la valeur de --threshold doit être un entier de 0 à 255 : « 256 »"},
        ErrorCase{"ThresholdNegative", argumentsOf({"--threshold=-1", "x"}),
                  "la valeur de --threshold doit être un entier de 0 à 255 : « -1 »"},
        ErrorCase{"DitherOfWords", argumentsOf({"--dither", "x"}),
                  "--dither ne s'applique qu'aux images (--mask IMAGE)"},
        ErrorCase{"DitherOfATextFile", argumentsOf({"--text-file", "a.txt", "--dither"}),
                  "--dither ne s'applique qu'aux images (--mask IMAGE)"},
        ErrorCase{"DitherOfStandardInputText", argumentsOf({"--dither"}),
                  "--dither ne s'applique qu'aux images (--mask IMAGE)"},
        ErrorCase{"DitherAndThreshold",
                  argumentsOf({"--mask", "a.png", "--threshold", "128", "--dither"}),
                  "--dither et --threshold ne vont pas ensemble : la diffusion d'erreur garde le "
                  "gris moyen de chaque région, quel que soit le seuil"},
        ErrorCase{"HeightNeitherAutoNorInteger", argumentsOf({"--height", "Auto", "x"}),
                  "la valeur de --height doit être un entier de -2147483648 à 2147483647 : "
                  "« Auto »"},
        ErrorCase{"CellRatioZero", argumentsOf({"--cell-ratio", "0", "x"}),
                  "la valeur de --cell-ratio doit être un nombre de 0,1 à 100 : « 0 »"},
        ErrorCase{"CellRatioNotANumber", argumentsOf({"--cell-ratio", "nan", "x"}),
                  "la valeur de --cell-ratio doit être un nombre de 0,1 à 100 : « nan »"},
        ErrorCase{"CellRatioWithASpaceAfter", argumentsOf({"--cell-ratio", "2 ", "x"}),
                  "la valeur de --cell-ratio doit être un nombre de 0,1 à 100 : « 2  »"},
        ErrorCase{"CellRatioWithATabBefore", argumentsOf({"--cell-ratio", "\t2", "x"}),
                  "la valeur de --cell-ratio doit être un nombre de 0,1 à 100 : « \\x092 »"},
        ErrorCase{"VerboseTakesNoValue", argumentsOf({"--verbose=1", "x"}),
                  "l'option « --verbose » ne prend pas de valeur"},
        ErrorCase{"FormatUnknown", argumentsOf({"--format", "pdf", "x"}),
                  "la valeur de --format doit être text, html, svg ou png : « pdf »"},
        ErrorCase{"PngSizeZero", argumentsOf({"--png-size", "0", "x"}),
                  "la valeur de --png-size doit être un entier de 1 à 1000 : « 0 »"},
        ErrorCase{"BatchToOneFile", argumentsOf({"--mask", "a.png", "b.png", "-o", "c.txt"}),
                  "plusieurs sources : donnez --output-dir DOSSIER au lieu de --output, ou rien "
                  "pour la sortie standard"},
        ErrorCase{"OutputAndOutputDirectory",
                  argumentsOf({"--mask", "a.png", "-o", "c.txt", "--output-dir", "d"}),
                  "--output et --output-dir ne vont pas ensemble"},
        ErrorCase{"OutputDirectoryForWords", argumentsOf({"--output-dir", "d", "mot"}),
                  "--output-dir demande --mask ou --text-file"},
        ErrorCase{"StandardInputTwice", argumentsOf({"--text-file", "-", "a.txt", "-"}),
                  "l'entrée standard ne se lit qu'une fois"},
        ErrorCase{"OutputDirectoryOfStandardInput",
                  argumentsOf({"--text-file", "-", "--output-dir", "d"}),
                  "--output-dir ne peut nommer l'entrée standard"},
        ErrorCase{"AlignUnknown", argumentsOf({"--align", "middle", "x"}),
                  "la valeur de --align doit être left, center ou right : « middle »"},
        ErrorCase{"WrapZero", argumentsOf({"--wrap", "0", "x"}),
                  "la valeur de --wrap doit être un entier de 1 à 2147483647 : « 0 »"},
        ErrorCase{"WrapNegative", argumentsOf({"--wrap=-3", "x"}),
                  "la valeur de --wrap doit être un entier de 1 à 2147483647 : « -3 »"},
        ErrorCase{"WrapNotANumber", argumentsOf({"--wrap", "dix", "x"}),
                  "la valeur de --wrap doit être un entier de 1 à 2147483647 : « dix »"},
        ErrorCase{"BoxWidthZero", argumentsOf({"--box-width", "0", "x"}),
                  "la valeur de --box-width doit être un entier de 1 à 1000000 : « 0 »"},
        ErrorCase{"BoxWidthTooLarge", argumentsOf({"--box-width", "1000001", "x"}),
                  "la valeur de --box-width doit être un entier de 1 à 1000000 : « 1000001 »"},
        ErrorCase{"UnknownShortLetter", argumentsOf({"-q", "x"}), "option inconnue : « -q »"},
        ErrorCase{"UnknownLetterInACluster", argumentsOf({"-vq", "x"}),
                  "option inconnue : « -q » dans « -vq »"},
        ErrorCase{"ClusterEndsWithoutItsValue", argumentsOf({"-vo"}),
                  "l'option « -o » demande une valeur"},
        ErrorCase{"EqualsInACluster", argumentsOf({"-v=1", "x"}),
                  "option inconnue : « -= » dans « -v=1 »"},
        ErrorCase{"DashInACluster", argumentsOf({"-v-o", "x"}),
                  "option inconnue : « - » dans « -v-o »"}),
    [](const auto& row) { return std::string(row.param.name); });

// The program's own bytes: UTF-8 decoded as it is, a leading byte order mark kept; anything
// else refused, its bytes shown.
TEST(ParseCommandLineTest, ArgumentBytesAreUtf8OrRefused) {
    // In the rows a doubled backslash is text, the escape the user sees in the message, while a
    // single one makes a byte. One literal is cut in two before its "b" because a hexadecimal
    // escape in C++ takes all the hexadecimal digits that follow, and "b" is one of them.
    const struct {
        // Kept as bytes, since a sequence that is not UTF-8 would not survive being stored in a
        // QString.
        QByteArray argument;
        // Null and not merely empty is what marks a refusal; a row for an accepted empty text
        // would need an empty string that is not null.
        QString words;      // the text; null when refused
        // Compared as a prefix, so a row may stop as soon as the escaped bytes have been shown. It
        // is not read for an accepted argument.
        const char* error;  // the start of the refusal
    } cases[] = {
        {QByteArray("caf\xC3\xA9"), QStringLiteral("café"), ""},
        {QByteArray("\xEF\xBB\xBFx"), QChar(0xFEFF) + QStringLiteral("x"), ""},
        {QByteArray("caf\xE9"), QString(), "l'argument « caf\\xE9 » n'est pas du texte UTF-8"},
        {QByteArray("\xC0\xAF"), QString(), "l'argument « \\xC0\\xAF » n'est pas"},
        {QByteArray("a\xED\xA0\x80"
                    "b"),
         QString(), "l'argument « a\\xED\\xA0\\x80b » n'est"},
        {QByteArray("\xF4\x90\x80\x80"), QString(), "l'argument « \\xF4\\x90\\x80\\x80 »"},
        {QByteArray("\xE2\x82"), QString(), "l'argument « \\xE2\\x82 » n'est pas"},
    };
    for (const auto& row : cases) {
        // The overload for raw bytes decodes and then parses. The argument is alone on its line,
        // so when it is accepted it makes up the whole text.
        const ParsedCommandLine parsed = parseCommandLine(std::vector<QByteArray>{row.argument});
        if (!row.words.isNull()) {
            // The row is named by its bytes in hexadecimal, because those that are not valid text
            // could garble the report.
            EXPECT_EQ(parsed.outcome, Outcome::Run) << row.argument.toHex().toStdString();
            EXPECT_EQ(parsed.options.words, row.words);
        } else {
            EXPECT_EQ(parsed.outcome, Outcome::UsageError) << row.argument.toHex().toStdString();
            // The bytes that cannot be decoded appear as \x and two upper-case digits, and the
            // plain letters around them stay readable, so "caf" is still seen before the byte that
            // was refused.
            EXPECT_TRUE(parsed.error.in(Language::French).startsWith(QString::fromUtf8(row.error)))
                << parsed.error.in(Language::French).toStdString();
        }
    }
}

// --help and --version settle the outcome whatever else the line holds in these cases: words,
// other options, or values that would be refused on their own.
TEST(ParseCommandLineTest, HelpWinsWhereverItStands) {
    EXPECT_EQ(parseCommandLine(argumentsOf({"--help"})).outcome, Outcome::ShowHelp);
    // "zz" is no width and would make a usage error, yet the version is shown: a bad value after
    // the option does not count.
    EXPECT_EQ(parseCommandLine(argumentsOf({"x", "--version", "--width", "zz"})).outcome,
              Outcome::ShowVersion);
    // With a value attached the option is itself wrong, so it is an error and does not win.
    EXPECT_EQ(parseCommandLine(argumentsOf({"--version=1"})).outcome, Outcome::UsageError);
    // Found at the very end too, after a source and a complete option, and by its short name.
    EXPECT_EQ(parseCommandLine(argumentsOf({"x", "--width", "3", "-h"})).outcome,
              Outcome::ShowHelp);
    // The letter works inside a cluster as well, again with a refused value after it.
    EXPECT_EQ(parseCommandLine(argumentsOf({"-vh", "--width", "zz"})).outcome, Outcome::ShowHelp);
    // As the value of an option it is only text.
    EXPECT_EQ(parseCommandLine(argumentsOf({"--chars", "--help", "x"})).outcome, Outcome::Run);
}

// Checks the help in two passes. The fixed list holds whether or not the table still has those
// rows, so an option dropped from the table by mistake shows up; the table then brings in the
// options that the list does not name.
TEST(ParseCommandLineTest, HelpNamesEveryOption) {
    const QString help = helpText(Language::French);
    // This pass looks for the name anywhere in the help, in running text as well; the pass over
    // the table is stricter about where a name stands and where it ends.
    for (const char* option :
         {"--mask",   "--text-file", "--chars",     "--in-order",  "--no-invert",
          "--width",  "--height",    "--seed",      "--font",      "--size",
          "--bold",   "--italic",    "--underline", "--strikeout", "--align",
          "--output", "--crlf",      "--ansi",      "--help",      "--version"}) {
        EXPECT_TRUE(help.contains(QString::fromUtf8(option))) << option;
    }
    // Every option of the table, by each of its names, in the help's column of names: a line
    // that begins with options ("  -o, --output FICHIER"), the name whole ("--size" is not in
    // "--png-size").
    QStringList headings;
    // Collects the lines that introduce options. Lines of description are left out, so an option
    // that is merely mentioned in the text of another does not pass for documented.
    for (const QString& line : help.split(u'\n')) {
        // Two spaces and a dash: the test depends on this indentation, and a change to the layout
        // of the help would leave the list empty and make the options of the table fail.
        if (line.startsWith(QStringLiteral("  -"))) {
            headings.append(line);
        }
    }
    for (const CliOption& option : cliOptions()) {
        // Both names are searched for separately, so a short name missing from the help is
        // reported even if the long one is there.
        for (const QString& name : {option.name, option.shortName}) {
            // Neither a letter, digit, underscore nor dash may touch the name on either side. In "
            // -o, --output FICHIER" the name "-o" matches between the space and the comma, but not
            // inside "--output", where a dash stands before it. The name is escaped so that it is
            // searched for literally.
            const QRegularExpression whole(QStringLiteral("(?<![\\w-])") +
                                           QRegularExpression::escape(name) +
                                           QStringLiteral("(?![\\w-])"));
            // An option without a short name has an empty one, which passes without a search. The
            // lines are joined by line breaks so that the end of one and the start of the next
            // cannot form a name together.
            EXPECT_TRUE(name.isEmpty() || whole.match(headings.join(u'\n')).hasMatch())
                << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace scrivolt::cli
