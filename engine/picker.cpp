// SPDX-License-Identifier: MIT
#include "engine/picker.h"

namespace scrivolt {

PickGenerator& processPickGenerator() {
    // Built on the first call, so even other static initialisers can draw from it.
    static PickGenerator generator;
    return generator;
}

void resetProcessPickGenerator(std::uint32_t seed) {
    processPickGenerator().setPickSeed(seed);
}

}  // namespace scrivolt
