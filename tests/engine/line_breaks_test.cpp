// SPDX-License-Identifier: MIT
#include "engine/internal/line_breaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text_raster.h"
#include "tests/support/crlf_lines.h"

namespace scrivolt {
namespace {

// Runs tables of byte strings through two steps: normaliseLoadedText, which turns loaded bytes
// into CR LF text, and the division of such text into lines, done once by splitCrLfLines and once
// by CrLfTextLines. Each row goes through both tests of its suite, so a new row needs only the
// input and the expected result. Its name becomes part of the test's name, so it must be unique
// within its table.
struct Normalised {
    std::string name;
    QByteArray loaded;
    QByteArray expected;
};

class NormaliseLoadedText : public testing::TestWithParam<Normalised> {};

TEST_P(NormaliseLoadedText, GivesCrLfBreaksCutAtTheFirstNul) {
    EXPECT_EQ(normaliseLoadedText(GetParam().loaded), GetParam().expected);
}

// The text is filled in place from its end: a write outside it spoils the array's own
// bookkeeping, which only shows when the text grows afterwards.
TEST_P(NormaliseLoadedText, ResultGrowsLikeAnyText) {
    QByteArray text = normaliseLoadedText(GetParam().loaded);
    // Far longer than the texts in the table, so that the append is likely to need more room than
    // the result holds.
    const QByteArray tail(4096, 'z');
    text.append(tail);
    EXPECT_EQ(text, GetParam().expected + tail);
}

// Inputs with a NUL give their size, as a bare literal would end at the NUL. In CrBeforeNul the CR
// still becomes a full break, while the LF after the NUL is dropped.
INSTANTIATE_TEST_SUITE_P(
    Texts, NormaliseLoadedText,
    testing::Values(Normalised{"Empty", "", ""}, Normalised{"NoBreak", "abc", "abc"},
                    Normalised{"CrLfStays", "a\r\nb", "a\r\nb"},
                    Normalised{"LoneLf", "a\nb\n", "a\r\nb\r\n"},
                    Normalised{"LoneCr", "a\rb\r", "a\r\nb\r\n"},
                    Normalised{"CrLfFirstThenLoneLf", "\r\na\n", "\r\na\r\n"},
                    Normalised{"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
                    Normalised{"CrCrLfIsTwoBreaks", "a\r\r\nb", "a\r\n\r\nb"},
                    Normalised{"CutAtNul", QByteArray("ab\0c\n", 5), "ab"},
                    Normalised{"CrBeforeNul", QByteArray("a\r\0\n", 4), "a\r\n"},
                    Normalised{"LeadingNul", QByteArray("\0a", 2), ""},
                    Normalised{"HighBytesKept", "\xE9\x80\xFF", "\xE9\x80\xFF"}),
    [](const auto& row) { return row.param.name; });

struct Split {
    std::string name;
    QByteArray text;
    std::vector<QByteArray> lines;
};

class SplitCrLfLines : public testing::TestWithParam<Split> {};

TEST_P(SplitCrLfLines, GivesTheLines) {
    EXPECT_EQ(splitCrLfLines(GetParam().text), GetParam().lines);
}

// The conversion reads the same lines in place, and again after a rewind.
TEST_P(SplitCrLfLines, ReadInPlaceGivesTheSameLines) {
    CrLfTextLines source(GetParam().text);
    // The second pass starts from a source already read to its end.
    for (int pass = 0; pass < 2; ++pass) {
        source.rewind();
        std::vector<QByteArray> lines;
        QByteArrayView line;
        while (source.nextLine(line)) {
            // The view is reused by each nextLine, so the bytes are copied to outlast the loop.
            lines.push_back(line.toByteArray());
        }
        EXPECT_EQ(lines, GetParam().lines);
    }
}

// A break ends a line instead of separating two: "\r\n" gives one empty line, and an empty text
// gives none.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitCrLfLines,
    testing::Values(Split{"Empty", "", {}}, Split{"OneLine", "abc", {"abc"}},
                    Split{"FinalBreakAddsNoLine", "a\r\nb\r\n", {"a", "b"}},
                    Split{"NoFinalBreak", "a\r\nb", {"a", "b"}}, Split{"OnlyABreak", "\r\n", {""}},
                    Split{"EmptyLinesKept", "\r\na\r\n\r\nb", {"", "a", "", "b"}},
                    Split{"LoneCrAndLfAreText", "a\rb\nc", {"a\rb\nc"}}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace scrivolt
