// Which source pixels fall into one grid cell, on one axis.
#pragma once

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

}  // namespace scrivolt::internal
