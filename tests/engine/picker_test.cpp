#include "engine/picker.h"

#include <gtest/gtest.h>

#include <string>

namespace scrivolt {
namespace {

std::string pick(CharPicker& picker, int count) {
    std::string picks;
    for (int k = 0; k < count; ++k) {
        picks += picker.NextChar();
    }
    return picks;
}

TEST(PickGenerator, FirstTenPositionsOfSixCharacters) {
    PickGenerator generator;
    std::vector<std::uint32_t> positions;
    for (int k = 0; k < 10; ++k) {
        positions.push_back(generator.RandomBelow(6));
    }
    EXPECT_EQ(positions, (std::vector<std::uint32_t>{0, 0, 5, 1, 1, 4, 1, 0, 2, 2}));
}

TEST(PickGenerator, StepsTheLinearCongruentialState) {
    PickGenerator generator(0xFFFFFFFFu);
    // state 0xFFFFFFFF * 134775813 + 1 = 0xF7F77BFC (mod 2^32)
    EXPECT_EQ(generator.RandomBelow(0x7FFFFFFFu), (0x7FFFFFFFull * 0xF7F77BFCull) >> 32);
    EXPECT_EQ(generator.PickSeed(), 0xF7F77BFCu);
}

TEST(PickGenerator, FirstPickOfARunIsPositionZeroForAnyLength) {
    for (std::uint32_t n : {1u, 2u, 6u, 1000u, 0x7FFFFFFFu}) {
        PickGenerator generator;
        EXPECT_EQ(generator.RandomBelow(n), 0u) << n;
        EXPECT_EQ(generator.PickSeed(), 1u);
    }
}

TEST(PickGenerator, ProcessGeneratorIsOneObjectThatTestsReset) {
    EXPECT_EQ(&processPickGenerator(), &processPickGenerator());
    resetProcessPickGenerator(42);
    EXPECT_EQ(processPickGenerator().PickSeed(), 42u);
    resetProcessPickGenerator();
    EXPECT_EQ(processPickGenerator().PickSeed(), 0u);
}

TEST(CharPicker, RandomPicksOfSixCharacters) {
    PickGenerator generator;
    CharPicker picker("ABCDEF", PickMode::Random, generator);
    EXPECT_EQ(pick(picker, 10), "AAFBBEBACC");
}

TEST(CharPicker, SingleCharacterAdvancesTheGeneratorOnlyInRandomMode) {
    PickGenerator generator;
    PickGenerator reference;
    CharPicker random("Q", PickMode::Random, generator);
    CharPicker inOrder("Q", PickMode::InOrder, generator);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(random.NextChar(), 'Q');
        reference.RandomBelow(1);
        EXPECT_EQ(generator.PickSeed(), reference.PickSeed());
        EXPECT_EQ(inOrder.NextChar(), 'Q');
        EXPECT_EQ(generator.PickSeed(), reference.PickSeed());
    }
}

TEST(CharPicker, InOrderCyclesAndKeepsSpaces) {
    PickGenerator generator(7);
    CharPicker picker(" AB ", PickMode::InOrder, generator);
    EXPECT_EQ(pick(picker, 6), " AB  A");
    EXPECT_EQ(picker.CharIndex(), 3);
    EXPECT_EQ(generator.PickSeed(), 7u);
}

TEST(CharPicker, NoUsableCharactersGivesWAndLeavesTheGenerator) {
    PickGenerator generator(9);
    CharPicker random("", PickMode::Random, generator);
    CharPicker inOrder("", PickMode::InOrder, generator);
    EXPECT_EQ(pick(random, 3), "WWW");
    EXPECT_EQ(pick(inOrder, 3), "WWW");
    EXPECT_EQ(generator.PickSeed(), 9u);
}

struct FilteredCode {
    unsigned char code;
    char expected;
};

class CharPickerRangeFilter : public testing::TestWithParam<FilteredCode> {};

TEST_P(CharPickerRangeFilter, KeepsCodes32To128AndGivesWOtherwise) {
    const char code = static_cast<char>(GetParam().code);
    PickGenerator generator;
    for (PickMode mode : {PickMode::Random, PickMode::InOrder}) {
        CharPicker picker(QByteArrayView(&code, 1), mode, generator);
        EXPECT_EQ(picker.NextChar(), GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, CharPickerRangeFilter,
                         testing::Values(FilteredCode{0, 'W'}, FilteredCode{9, 'W'},
                                         FilteredCode{31, 'W'}, FilteredCode{32, ' '},
                                         FilteredCode{'A', 'A'}, FilteredCode{127, '\x7F'},
                                         FilteredCode{128, '\x80'}, FilteredCode{129, 'W'},
                                         FilteredCode{233, 'W'}, FilteredCode{255, 'W'}));

TEST(CharPicker, ReplacedCharacterStillUsesItsPlace) {
    PickGenerator generator;
    CharPicker inOrder("A\tB", PickMode::InOrder, generator);
    EXPECT_EQ(pick(inOrder, 4), "AWBA");
    // Random draws of positions 0, 0, 5, 1, 1, 4 over six codes, the last one a tab.
    CharPicker random("ABCDE\t", PickMode::Random, generator);
    EXPECT_EQ(pick(random, 6), "AAWBBE");
}

}  // namespace
}  // namespace scrivolt
