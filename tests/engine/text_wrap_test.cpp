// SPDX-License-Identifier: MIT
// Lines broken before they are drawn: at a number of characters, and as the window's text box
// lays them out (tests/widgets holds that to the box itself; here, the parts a long paragraph
// is laid out in give the whole paragraph's layout).
#include "engine/text_wrap.h"

#include <gtest/gtest.h>

#include <QTextLayout>
#include <QTextOption>
#include <ostream>
#include <string>
#include <vector>

#include "engine/codepage.h"
#include "engine/picker.h"

namespace scrivolt {
namespace {

std::vector<QByteArray> linesOf(TextLineSource& source) {
    std::vector<QByteArray> lines;
    QByteArrayView line;
    while (source.nextLine(line)) {
        lines.push_back(line.toByteArray());
    }
    return lines;
}

struct WrapCase {
    const char* name;
    std::vector<QByteArray> lines;
    int maxLength;
    std::vector<QByteArray> pieces;
};

void PrintTo(const WrapCase& wrap, std::ostream* out) {
    *out << wrap.name;
}

std::vector<WrapCase> wrapCases() {
    return {
        {"two_words", {"aaa bbb"}, 5, {"aaa", "bbb"}},
        {"space_just_after_the_length", {"aaaaa bbb"}, 5, {"aaaaa", "bbb"}},
        {"space_at_the_length", {"aaaa bbb"}, 4, {"aaaa", "bbb"}},
        {"last_space_wins", {"a b c d e f"}, 5, {"a b c", "d e f"}},
        {"long_word_cut", {"abcdefgh"}, 3, {"abc", "def", "gh"}},
        {"cut_leaves_the_rest_of_the_word", {"aaaaaa bb"}, 5, {"aaaaa", "a bb"}},
        {"run_of_spaces_dropped", {"aa   bb"}, 3, {"aa", "bb"}},
        {"run_reaching_past_the_length", {"aa     bbb"}, 3, {"aa", "bbb"}},
        {"spaces_inside_a_piece_stay", {"a  b  ccccc"}, 6, {"a  b", "ccccc"}},
        {"trailing_spaces_leave_no_piece", {"aaa      "}, 4, {"aaa"}},
        {"leading_spaces_are_cut", {"    abcdef"}, 3, {"   ", " ab", "cde", "f"}},
        {"tab_is_no_break", {"aa\tbb cc"}, 4, {"aa\tb", "b cc"}},
        {"short_and_empty_lines_stay", {"ab", "", "  ", "cd"}, 2, {"ab", "", "  ", "cd"}},
        {"one_character", {"a bc"}, 1, {"a", "b", "c"}},
        {"several_lines", {"aaa bbb", "cc dd"}, 3, {"aaa", "bbb", "cc", "dd"}},
        {"beyond_the_drawn_length",
         {QByteArray(5000, 'x') + " y"},
         4500,
         {QByteArray(4500, 'x'), QByteArray(500, 'x') + " y"}},
    };
}

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksAtTheLastSpaceOrCutsAWord) {
    const WrapCase& wrap = GetParam();
    HeldTextLines source(wrap.lines);
    WrappedTextLines wrapped(source, wrap.maxLength);
    EXPECT_EQ(linesOf(wrapped), wrap.pieces);
    wrapped.rewind();
    EXPECT_EQ(linesOf(wrapped), wrap.pieces);
}

// Wrapped text is drawn as the text file of its pieces is, in every alignment.
TEST_P(WrapTest, ArtEqualsTheArtOfTheWrappedText) {
    const WrapCase& wrap = GetParam();
    QByteArray wrappedFile;
    for (const QByteArray& piece : wrap.pieces) {
        wrappedFile += piece + "\r\n";
    }
    ConversionSettings settings;
    settings.width = 40;
    settings.height = 12;
    for (const TextAlignment alignment :
         {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right}) {
        const auto artOf = [&](TextLineSource& lines) {
            PickGenerator generator;
            QByteArray art;
            TextToArt(lines, TextFont{}, alignment, settings, generator,
                      [&art](const QByteArray& line) { art += line + '\n'; });
            return art;
        };
        HeldTextLines source(wrap.lines);
        WrappedTextLines wrapped(source, wrap.maxLength);
        CrLfTextLines file(wrappedFile);
        EXPECT_EQ(artOf(wrapped), artOf(file)) << static_cast<int>(alignment);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, WrapTest, testing::ValuesIn(wrapCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// The lengths of the lines of the paragraph laid out whole, as the box lays out a block.
std::vector<qsizetype> wholeLayout(const QByteArray& paragraph, const QFont& font,
                                   int viewportWidth) {
    QTextLayout layout(decodeCodePage(paragraph), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<qsizetype> lengths;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(viewportWidth - 2 * kTextBoxDocumentMargin);
        lengths.push_back(line.textLength());
    }
    layout.endLayout();
    return lengths;
}

std::vector<qsizetype> brokenLengths(const QByteArray& paragraph, const QFont& font,
                                     int viewportWidth) {
    TextBoxLineBreaker breaker(font, viewportWidth);
    breaker.start(paragraph);
    std::vector<qsizetype> lengths;
    qsizetype length = 0;
    while (breaker.nextPiece(length)) {
        lengths.push_back(length);
    }
    return lengths;
}

// Paragraphs many times longer than a laid-out part: every part boundary falls somewhere in a
// word, a run of spaces, or a word longer than a line.
TEST(TextBoxLineBreakerTest, PartsOfALongParagraphGiveItsWholeLayout) {
    const QFont font = textBoxFont(TextFont{});
    QByteArray mixed;
    for (int i = 0; i < 3000; ++i) {
        mixed += QByteArray("w") + QByteArray(i % 13, 'i') + QByteArray(1 + i % 4, ' ');
        if (i % 500 == 0) {
            mixed += QByteArray(300, 'M') + ' ';
        }
    }
    const QByteArray longWord(20000, 'k');
    for (const QByteArray& paragraph : {mixed, longWord}) {
        for (const int width : {60, 554, 2000}) {
            const std::vector<qsizetype> whole = wholeLayout(paragraph, font, width);
            EXPECT_GT(whole.size(), std::size_t{3}) << width;
            EXPECT_EQ(brokenLengths(paragraph, font, width), whole) << width;
        }
    }
}

// A box without width wraps nothing; an empty paragraph is one empty piece; every character of
// a paragraph is in one piece.
TEST(TextBoxLineBreakerTest, EdgesOfTheLayout) {
    const QFont font = textBoxFont(TextFont{});
    const QByteArray words("un deux trois quatre cinq six sept huit neuf dix");
    EXPECT_EQ(brokenLengths(words, font, 0), std::vector<qsizetype>{words.size()});
    EXPECT_EQ(brokenLengths(words, font, -20), std::vector<qsizetype>{words.size()});
    EXPECT_EQ(brokenLengths("", font, 100), std::vector<qsizetype>{0});
    const std::vector<qsizetype> narrow = brokenLengths(words, font, 1);
    EXPECT_EQ(narrow, wholeLayout(words, font, 1));
    qsizetype total = 0;
    for (const qsizetype length : narrow) {
        EXPECT_GT(length, 0);
        total += length;
    }
    EXPECT_EQ(total, words.size());
}

// The wrapped lines are views into the source's lines, which the rasteriser keeps while it
// reads on; lines on both sides of a wrapped one stay whole.
TEST(TextBoxWrappedLinesTest, PiecesAreTheSourcesOwnBytesInOrder) {
    const std::vector<QByteArray> lines{"avant", QByteArray("mot ").repeated(200), "", "après"};
    HeldTextLines source(lines);
    TextBoxWrappedLines wrapped(source, textBoxFont(TextFont{}), 300);
    std::vector<QByteArrayView> views;
    QByteArrayView line;
    while (wrapped.nextLine(line)) {
        views.push_back(line);
    }
    ASSERT_GT(views.size(), std::size_t{5});
    EXPECT_EQ(views.front(), "avant");
    EXPECT_EQ(views.back(), "après");
    EXPECT_EQ(views[views.size() - 2], "");
    QByteArray joined;
    for (std::size_t i = 1; i + 2 < views.size(); ++i) {
        EXPECT_TRUE(views[i].data() >= lines[1].constData() &&
                    views[i].data() + views[i].size() <= lines[1].constData() + lines[1].size());
        joined += views[i].toByteArray();
    }
    EXPECT_EQ(joined, lines[1]);
    wrapped.rewind();
    EXPECT_EQ(linesOf(wrapped).size(), views.size());
}

}  // namespace
}  // namespace scrivolt
