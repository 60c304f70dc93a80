// SPDX-License-Identifier: MIT
// The outline of the shapes of a grid of cells, worked out as the rows stream by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace scrivolt::internal {

// A shape cell stays a shape cell only when one of its four neighbours is ground; outside the
// grid counts as ground. The rows go in top first and come out one row later, as the row below
// each is needed: three rows are held, whatever the grid's height.
class CellOutline {
public:
    explicit CellOutline(std::size_t width) : mWidth(width) {
        for (std::vector<std::uint8_t>& row : mRows) {
            row.resize(width);
        }
    }

    // Where the next row goes: 1 for a shape cell, 0 for ground.
    std::uint8_t* incoming() { return mRows[mTaken % 3].data(); }

    // The row taken last (a row to repeat), null before the first.
    const std::uint8_t* lastIncoming() const {
        return mTaken > 0 ? mRows[(mTaken - 1) % 3].data() : nullptr;
    }

    // Takes the row written into incoming(). True when the row before it is ready (keeps), to
    // be read before the next row is written.
    bool take() {
        ++mTaken;
        if (mTaken < 2) {
            return false;
        }
        makeReady(mTaken - 2, true);
        return true;
    }

    // No row follows: true when the last row taken is ready, with ground below it.
    bool finish() {
        if (mTaken == 0) {
            return false;
        }
        makeReady(mTaken - 1, false);
        return true;
    }

    // Whether cell x of the ready row stays a shape cell.
    bool keeps(std::size_t x) const {
        if (mRow[x] == 0) {
            return false;
        }
        if (mAbove == nullptr || mBelow == nullptr || x == 0 || x + 1 == mWidth) {
            return true;
        }
        return mRow[x - 1] == 0 || mRow[x + 1] == 0 || mAbove[x] == 0 || mBelow[x] == 0;
    }

private:
    void makeReady(std::size_t row, bool rowBelow) {
        mRow = mRows[row % 3].data();
        mAbove = row > 0 ? mRows[(row - 1) % 3].data() : nullptr;
        mBelow = rowBelow ? mRows[(row + 1) % 3].data() : nullptr;
    }

    std::size_t mWidth;
    std::array<std::vector<std::uint8_t>, 3> mRows;  // row r of the grid in mRows[r % 3]
    std::size_t mTaken = 0;
    const std::uint8_t* mAbove = nullptr;  // null: outside the grid
    const std::uint8_t* mRow = nullptr;
    const std::uint8_t* mBelow = nullptr;
};

}  // namespace scrivolt::internal
