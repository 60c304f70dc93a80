// SPDX-License-Identifier: MIT
#include "engine/internal/grid_mapping.h"

namespace scrivolt::internal {

namespace {

__extension__ using Uint128 = unsigned __int128;

std::int64_t scaledFloor(std::int64_t i, std::int64_t sourceSize, std::int64_t gridSize) {
    // i * sourceSize needs up to 94 bits: compute it in 128 bits.
    const Uint128 product = static_cast<Uint128>(i) * static_cast<Uint128>(sourceSize);
    return static_cast<std::int64_t>(product / static_cast<Uint128>(gridSize));
}

}  // namespace

CellSpan mapCell(std::int64_t i, std::int64_t sourceSize, std::int64_t gridSize) {
    const std::int64_t first = scaledFloor(i, sourceSize, gridSize);
    const std::int64_t next = scaledFloor(i + 1, sourceSize, gridSize);
    return CellSpan{first, next > first ? next : first + 1};
}

}  // namespace scrivolt::internal
