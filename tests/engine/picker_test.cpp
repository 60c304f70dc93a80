// SPDX-License-Identifier: MIT
#include "engine/picker.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/internal/char_picker.h"

namespace scrivolt {
namespace {

// Checks which characters a picker hands out and what state it leaves in the generator it was
// given. The first tests fix the number sequence of the generator; several picker tests then map
// those positions onto a character set, in random and in in-order mode. The last test compares
// batches with single picks, using this helper for the single ones. Expected strings depend on the
// order of calls, since each random draw moves the generator on.
std::string pick(CharPicker& picker, int count) {
    std::string picks;
    for (int k = 0; k < count; ++k) {
        picks += picker.NextChar();
    }
    return picks;
}

// A draw steps the state to state * 134775813 + 1 (mod 2^32) and returns the high 32 bits of state
// * n. From seed 0 the first states are 1 and 134775814; times 6 both stay below 2^32, so the
// first two positions are 0.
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
    // PickSeed reads the state back after the draw, so the stepped value must have been stored
    // whole.
    EXPECT_EQ(generator.PickSeed(), 0xF7F77BFCu);
}

// Seed 0 steps to state 1, and n * 1 has no bits above the low 32, so the position is 0 whatever n
// is.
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
    // The generator outlives this test; going back to the default seed, 0, also keeps 42 from
    // reaching later tests in the process.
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
        // With one character the position can only be 0, yet a random pick still makes a draw, and
        // the reference makes the same one.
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
    // Positions count from 1 and CharIndex is that of the next pick: six picks over four
    // characters use 1, 2, 3, 4, 1, 2 and leave 3.
    EXPECT_EQ(picker.CharIndex(), 3);
    EXPECT_EQ(generator.PickSeed(), 7u);
}

TEST(CharPicker, NoUsableCharactersGivesWAndLeavesTheGenerator) {
    PickGenerator generator(9);
    CharPicker random("", PickMode::Random, generator);
    CharPicker inOrder("", PickMode::InOrder, generator);
    EXPECT_EQ(pick(random, 3), "WWW");
    EXPECT_EQ(pick(inOrder, 3), "WWW");
    // Unlike a set of one character, a set of none makes no draw, even in random mode.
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
        // The view is given its length, so code 0 makes a set of one character, not an empty one.
        CharPicker picker(QByteArrayView(&code, 1), mode, generator);
        EXPECT_EQ(picker.NextChar(), GetParam().expected);
    }
}

// The cases stand on both sides of each bound: 31 and 32, 128 and 129.
INSTANTIATE_TEST_SUITE_P(Codes, CharPickerRangeFilter,
                         testing::Values(FilteredCode{0, 'W'}, FilteredCode{9, 'W'},
                                         FilteredCode{31, 'W'}, FilteredCode{32, ' '},
                                         FilteredCode{'A', 'A'}, FilteredCode{127, '\x7F'},
                                         FilteredCode{128, '\x80'}, FilteredCode{129, 'W'},
                                         FilteredCode{233, 'W'}, FilteredCode{255, 'W'}));

TEST(CharPicker, ReplacedCharacterStillUsesItsPlace) {
    PickGenerator generator;
    CharPicker inOrder("A\tB", PickMode::InOrder, generator);
    // The tab keeps position 2 and comes out as W; dropped from the set, it would give ABAB.
    EXPECT_EQ(pick(inOrder, 4), "AWBA");
    // Random draws of positions 0, 0, 5, 1, 1, 4 over six codes, the last one a tab.
    CharPicker random("ABCDE\t", PickMode::Random, generator);
    EXPECT_EQ(pick(random, 6), "AAWBBE");
}

// The conversion picks with NextChars: the same characters as NextChar one after the other, and
// the same generator state and in-order position afterwards, whatever the batch sizes.
struct BatchCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QByteArray usable;
    PickMode mode;
    std::uint32_t seed;
    // The position of the first in-order pick, counted from 1.
    std::int32_t charIndex;
};

class CharPickerBatches : public testing::TestWithParam<BatchCase> {};

TEST_P(CharPickerBatches, NextCharsMakesThePicksOfNextChar) {
    const BatchCase& row = GetParam();
    PickGenerator referenceGenerator(row.seed);
    PickGenerator batchGenerator(row.seed);
    CharPicker reference(row.usable, row.mode, referenceGenerator, row.charIndex);
    CharPicker batch(row.usable, row.mode, batchGenerator, row.charIndex);
    // Both pickers live through the whole list, so each batch starts where the last one ended. In
    // in_order_long the batch of 1 takes position 4999 of 5002, and the batch of 7 takes 5000 to
    // 5002, then wraps to 1 to 4.
    for (const std::size_t count : {0, 1, 7, 8, 9, 15, 16, 17, 100, 4096, 4097, 10000}) {
        std::string picked(count, '\0');
        batch.NextChars(picked.data(), count);
        ASSERT_EQ(picked, pick(reference, static_cast<int>(count))) << count;
        ASSERT_EQ(batchGenerator.PickSeed(), referenceGenerator.PickSeed()) << count;
        ASSERT_EQ(batch.CharIndex(), reference.CharIndex()) << count;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, CharPickerBatches,
    testing::Values(
        BatchCase{"random_six", "NADROK", PickMode::Random, 0, 1},
        BatchCase{"random_one", "Q", PickMode::Random, 7, 1},
        BatchCase{"random_seed_max", "ABCDEFGHIJ", PickMode::Random, 0xFFFFFFFFu, 1},
        BatchCase{"random_filtered", QByteArray("a\tb\xE9\x7F\x80 ", 7), PickMode::Random,
                  123456789u, 1},
        BatchCase{"random_empty", "", PickMode::Random, 5, 1},
        BatchCase{"random_long", QByteArray(300, 'x') + "yz", PickMode::Random, 99, 1},
        BatchCase{"in_order_six", "NADROK", PickMode::InOrder, 0, 1},
        BatchCase{"in_order_from_the_middle", "NADROK", PickMode::InOrder, 0, 4},
        BatchCase{"in_order_one", "Q", PickMode::InOrder, 3, 1},
        BatchCase{"in_order_filtered", QByteArray(" A\x01B ", 5), PickMode::InOrder, 0, 1},
        BatchCase{"in_order_empty", "", PickMode::InOrder, 0, 1},
        BatchCase{"in_order_long", QByteArray(5000, 'x') + "yz", PickMode::InOrder, 0, 4999}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace scrivolt
