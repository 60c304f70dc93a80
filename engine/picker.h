// SPDX-License-Identifier: MIT
// The pick generator: the random state that the character picks draw from, one for the
// process. The pick mode is in engine/settings.h.
#pragma once

#include <cstdint>

#include "engine/settings.h"

namespace scrivolt {

// A 32-bit linear congruential generator. Its state only moves on random picks.
class PickGenerator {
public:
    explicit PickGenerator(std::uint32_t seed = 0) : mPickSeed(seed) {}

    // n in 1..2^31-1. Advances the state one step, then returns floor(n * state / 2^32).
    std::uint32_t RandomBelow(std::uint32_t n) {
        mPickSeed = mPickSeed * 134775813u + 1u;  // wraps modulo 2^32
        return static_cast<std::uint32_t>((std::uint64_t{n} * mPickSeed) >> 32);
    }

    std::uint32_t PickSeed() const { return mPickSeed; }
    void setPickSeed(std::uint32_t seed) { mPickSeed = seed; }

private:
    std::uint32_t mPickSeed;
};

// The one generator of the process: state 0 at start, never reseeded by the program itself.
// Tests reset it with resetProcessPickGenerator() in their set-up.
PickGenerator& processPickGenerator();
void resetProcessPickGenerator(std::uint32_t seed = 0);

}  // namespace scrivolt
