// SPDX-License-Identifier: MIT
#include "engine/internal/char_picker.h"

#include <algorithm>
#include <cstring>

namespace scrivolt {

namespace {

// Fills runs of cells with characters, giving the same result as repeated single picks. The
// constructor applies the range filter once to a private copy, and NextChars sends each run to the
// in-order or the random path, or to 'W' when there is nothing to pick. Both paths load their
// position (mCharIndex or the shared generator's seed) at the start and store it back at the end,
// so runs and single picks can be mixed.
constexpr int kLanes = 8;

// The generator's step taken Lanes times at once: state * multiplier + increment, mod 2^32.
template <int Lanes>
struct LeapStep {
    // Starts as the identity step. Composing two single steps, for example, gives multiplier a * a
    // and increment a + 1, where a is 134775813.
    std::uint32_t multiplier = 1;
    std::uint32_t increment = 0;
    constexpr LeapStep() {
        for (int i = 0; i < Lanes; ++i) {
            multiplier *= 134775813u;
            increment = increment * 134775813u + 1u;
        }
    }
};

}  // namespace

CharPicker::CharPicker(QByteArrayView usableChars, PickMode mode, PickGenerator& generator,
                       std::int32_t charIndex)
    : mUsableChars(usableChars),
      mPickable(usableChars.toByteArray()),
      mMode(mode),
      mGenerator(generator),
      mCharIndex(charIndex) {
    for (char& code : mPickable) {
        const unsigned value = static_cast<unsigned char>(code);
        if (value < 32 || value > 128) {
            code = 'W';
        }
    }
}

void CharPicker::NextChars(char* out, std::size_t count) {
    if (mPickable.isEmpty()) {
        std::memset(out, 'W', count);
    } else if (mMode == PickMode::InOrder) {
        NextCharsInOrder(out, count);
    } else {
        NextCharsAtRandom(out, count);
    }
}

void CharPicker::NextCharsInOrder(char* out, std::size_t count) {
    const char* chars = mPickable.constData();
    const auto length = static_cast<std::size_t>(mPickable.size());
    auto index = static_cast<std::size_t>(mCharIndex);  // 1-based
    while (count > 0) {
        // Stops at the end of the characters: with 5 characters, index 4 and count 7, it copies 2,
        // wraps to 1, then copies 5.
        const std::size_t taken = std::min(count, length - (index - 1));
        std::memcpy(out, chars + (index - 1), taken);
        out += taken;
        count -= taken;
        index += taken;
        if (index > length) {
            index = 1;
        }
    }
    mCharIndex = static_cast<std::int32_t>(index);
}

// Lane j holds the state of pick i + j; the states met are those of single steps.
void CharPicker::NextCharsAtRandom(char* out, std::size_t count) {
    const char* chars = mPickable.constData();
    const auto length = static_cast<std::uint64_t>(mPickable.size());
    constexpr LeapStep<kLanes> leap;
    std::uint32_t lanes[kLanes];
    std::uint32_t state = mGenerator.PickSeed();
    for (std::uint32_t& lane : lanes) {
        state = state * 134775813u + 1u;
        lane = state;
    }
    // With a count of 0 this unchanged seed is written back, so the generator does not move.
    std::uint32_t last = mGenerator.PickSeed();
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (int j = 0; j < kLanes; ++j) {
            // The 64-bit product scales a 32-bit state to 0..length - 1: with length 10, state
            // 0x80000000 gives 5.
            out[i + j] = chars[(length * lanes[j]) >> 32];
        }
        // Must be saved before the lanes leap, as they then hold states of picks not yet made.
        last = lanes[kLanes - 1];
        for (std::uint32_t& lane : lanes) {
            lane = lane * leap.multiplier + leap.increment;
        }
    }
    const std::size_t rest = count - i;
    for (std::size_t j = 0; j < rest; ++j) {
        out[i + j] = chars[(length * lanes[j]) >> 32];
    }
    // For 10 picks, one block takes 8 and lanes 0 and 1 the rest, so the seed ends at lanes[1].
    mGenerator.setPickSeed(rest > 0 ? lanes[rest - 1] : last);
}

}  // namespace scrivolt
