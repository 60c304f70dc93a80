// SPDX-License-Identifier: MIT
#include "engine/internal/grid_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace scrivolt {
namespace {

using internal::AxisWalker;
using internal::CellSpan;
using internal::mapCell;

constexpr std::int64_t kMaxGrid = 0x7FFFFFFF;

// floor(i * S / G) from S = q * G + r, exact while i * r fits in 64 bits (G < 2^31 here).
std::int64_t referenceFloor(std::int64_t i, std::int64_t sourceSize, std::int64_t gridSize) {
    // i * S / G equals i * q + i * r / G, and i * q is whole, so only the second part needs
    // rounding. For i = 2, S = 7, G = 3: q = 2, r = 1, giving 4 + 2 / 3 = 4, the floor of 14 / 3.
    const std::int64_t q = sourceSize / gridSize;
    const std::int64_t r = sourceSize % gridSize;
    return i * q + (i * r) / gridSize;
}

struct Axis {
    std::int64_t sourceSize;
    std::int64_t gridSize;
};

// GoogleTest finds this overload through the argument's namespace and names the two sizes in a
// failure, where it would otherwise dump raw bytes.
void PrintTo(const Axis& axis, std::ostream* out) {
    *out << axis.sourceSize << " over " << axis.gridSize;
}

// The cells to look at: all of them for a small grid, else the edges and a random sample.
std::vector<std::int64_t> cellsToCheck(std::int64_t gridSize) {
    std::vector<std::int64_t> cells;
    if (gridSize <= 100000) {
        for (std::int64_t i = 0; i < gridSize; ++i) {
            cells.push_back(i);
        }
        return cells;
    }
    // The first and last thousand cells cannot overlap, as the grid has more than 100000. The
    // random cells added after them may repeat some, which does no harm.
    for (std::int64_t i = 0; i < 1000; ++i) {
        cells.push_back(i);
        cells.push_back(gridSize - 1 - i);
    }
    std::mt19937_64 random(gridSize);
    std::uniform_int_distribution<std::int64_t> anyCell(0, gridSize - 1);
    for (int k = 0; k < 20000; ++k) {
        cells.push_back(anyCell(random));
    }
    return cells;
}

class MapCell : public testing::TestWithParam<Axis> {};

TEST_P(MapCell, SpansFollowTheFloorRule) {
    const auto [sourceSize, gridSize] = GetParam();
    for (std::int64_t i : cellsToCheck(gridSize)) {
        const CellSpan span = mapCell(i, sourceSize, gridSize);
        const std::int64_t first = referenceFloor(i, sourceSize, gridSize);
        ASSERT_EQ(span.first, first) << i;
        // In an enlargement both floors are often equal, and the maximum then gives the cell one
        // pixel: for 3 over 100, cell 0 is 0 to 1. For 7 over 3 the spans are 0 to 2, 2 to 4 and 4
        // to 7.
        ASSERT_EQ(span.end, std::max(first + 1, referenceFloor(i + 1, sourceSize, gridSize))) << i;
        ASSERT_LE(span.end, sourceSize) << i;
        ASSERT_GE(span.middle(), span.first) << i;
        ASSERT_LT(span.middle(), span.end) << i;
    }
}

TEST_P(MapCell, ReductionPutsEverySourcePixelInExactlyOneCell) {
    const auto [sourceSize, gridSize] = GetParam();
    if (sourceSize < gridSize) {
        GTEST_SKIP() << "an enlargement";
    }
    EXPECT_EQ(mapCell(0, sourceSize, gridSize).first, 0);
    EXPECT_EQ(mapCell(gridSize - 1, sourceSize, gridSize).end, sourceSize);
    // One cell fewer than the grid, so that i + 1 is still a cell. A grid of one cell gives an
    // empty list, and the two checks above cover it.
    for (std::int64_t i : cellsToCheck(gridSize - 1)) {
        // Each cell is not empty and the next one starts where it ends: no gap, no overlap.
        const CellSpan span = mapCell(i, sourceSize, gridSize);
        ASSERT_LT(span.first, span.end) << i;
        ASSERT_EQ(span.end, mapCell(i + 1, sourceSize, gridSize).first) << i;
    }
}

TEST_P(MapCell, EnlargementRepeatsEachPixelOverBlocksOfNearlyEqualSize) {
    const auto [sourceSize, gridSize] = GetParam();
    if (sourceSize >= gridSize) {
        GTEST_SKIP() << "a reduction";
    }
    // The block of pixel p starts at the first cell whose span starts at p or later.
    const auto blockStart = [&](std::int64_t p) {
        std::int64_t low = 0;
        // One past the last cell. The binary search works because span.first does not fall as the
        // cell number rises, and blockStart(sourceSize) finds no cell and returns gridSize, which
        // closes the last block.
        std::int64_t high = gridSize;
        while (low < high) {
            const std::int64_t mid = low + (high - low) / 2;
            if (mapCell(mid, sourceSize, gridSize).first < p) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        return low;
    };
    std::int64_t smallest = gridSize;
    std::int64_t largest = 0;
    std::int64_t start = blockStart(0);
    ASSERT_EQ(start, 0);
    for (std::int64_t p = 0; p < sourceSize; ++p) {
        const std::int64_t next = blockStart(p + 1);
        smallest = std::min(smallest, next - start);
        largest = std::max(largest, next - start);
        const CellSpan span = mapCell(start, sourceSize, gridSize);
        ASSERT_EQ(span.first, p);
        ASSERT_EQ(span.end, p + 1);
        start = next;
    }
    EXPECT_EQ(start, gridSize);
    EXPECT_GE(smallest, 1);
    // For 2 over 5 the cells start at pixels 0, 0, 0, 1, 1: blocks of 3 and 2 cells, one apart.
    EXPECT_LE(largest - smallest, 1);
}

// The conversion walks the cells with AxisWalker: its spans are mapCell's, cell after cell.
TEST_P(MapCell, WalkerGivesTheSpansOfMapCell) {
    const auto [sourceSize, gridSize] = GetParam();
    // The walker goes from cell 0 one step at a time, so a grid of 2^31 - 1 cells is compared over
    // its first 200000 only.
    const std::int64_t walked = std::min<std::int64_t>(gridSize, 200000);
    AxisWalker walker(sourceSize, gridSize);
    for (std::int64_t i = 0; i < walked; ++i, walker.advance()) {
        const CellSpan expected = mapCell(i, sourceSize, gridSize);
        const CellSpan span = walker.span();
        ASSERT_EQ(span.first, expected.first) << i;
        ASSERT_EQ(span.end, expected.end) << i;
    }
}

// The sizes include equal sides, sides one apart and a source of 2^62 pixels, where the plain
// product i * sourceSize overflows 64 bits from i = 2 on.
INSTANTIATE_TEST_SUITE_P(Sizes, MapCell,
                         testing::Values(Axis{1, 1}, Axis{7, 3}, Axis{100, 7}, Axis{8000, 80},
                                         Axis{32768, 25}, Axis{3, 100}, Axis{1, 80}, Axis{2, 5},
                                         Axis{1000, 1001}, Axis{5, kMaxGrid}, Axis{1000, kMaxGrid},
                                         Axis{kMaxGrid, kMaxGrid}, Axis{kMaxGrid + 1, kMaxGrid},
                                         Axis{std::int64_t{1} << 40, 3},
                                         Axis{std::int64_t{1} << 40, kMaxGrid},
                                         Axis{(std::int64_t{1} << 40) - 1, kMaxGrid - 2},
                                         Axis{std::int64_t{1} << 62, kMaxGrid}));

}  // namespace
}  // namespace scrivolt
