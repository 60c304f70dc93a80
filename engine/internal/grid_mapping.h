// SPDX-License-Identifier: MIT
// Which source pixels fall into one grid cell, on one axis.
#pragma once

#include <algorithm>
#include <cstdint>

namespace scrivolt::internal {

// The source pixels [first, end) of cell i of a grid of gridSize cells over sourceSize pixels:
// first = floor(i*S/G), end = max(first + 1, floor((i+1)*S/G)). A reduction puts every source
// pixel in exactly one cell; an enlargement repeats each pixel over a block of near-equal size.
struct CellSpan {
    std::int64_t first;
    std::int64_t end;
    std::int64_t middle() const { return (first + end) / 2; }
};

// Requires sourceSize > 0, gridSize > 0 and 0 <= i < gridSize. Exact for any 32-bit grid size
// and any source size up to 2^62 (no overflow).
CellSpan mapCell(std::int64_t i, std::int64_t sourceSize, std::int64_t gridSize);

// Walks the cells of one axis in order, giving the spans of mapCell without a division per
// cell: floor(i * S / G) is carried as a quotient and a remainder. span() is cell i's after
// i calls of advance(). Same requirements as mapCell.
class AxisWalker {
public:
    AxisWalker(std::int64_t sourceSize, std::int64_t gridSize)
        : mGridSize(static_cast<std::uint64_t>(gridSize)),
          mStepQuotient(static_cast<std::uint64_t>(sourceSize) / mGridSize),
          mStepRemainder(static_cast<std::uint64_t>(sourceSize) % mGridSize),
          mNextFirst(mStepQuotient),
          mNextRemainder(mStepRemainder) {}

    CellSpan span() const {
        const auto next = static_cast<std::int64_t>(mNextFirst);
        return CellSpan{mFirst, std::max(next, mFirst + 1)};
    }

    void advance() {
        mFirst = static_cast<std::int64_t>(mNextFirst);
        mNextFirst += mStepQuotient;
        mNextRemainder += mStepRemainder;
        if (mNextRemainder >= mGridSize) {
            mNextRemainder -= mGridSize;
            ++mNextFirst;
        }
    }

private:
    std::uint64_t mGridSize;
    std::uint64_t mStepQuotient;
    std::uint64_t mStepRemainder;
    std::int64_t mFirst = 0;
    std::uint64_t mNextFirst;
    std::uint64_t mNextRemainder;
};

}  // namespace scrivolt::internal
