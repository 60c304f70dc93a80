// SPDX-License-Identifier: MIT
// The character picker: which usable character fills an inked cell.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

#include "engine/picker.h"
#include "engine/settings.h"

namespace scrivolt {

// Picks the characters of one conversion, in cell order. Holds the in-order position. The
// usable characters must outlive the picker.
class CharPicker {
public:
    CharPicker(QByteArrayView usableChars, PickMode mode, PickGenerator& generator,
               std::int32_t charIndex = 1);

    // The next character: at random or in order, then any code outside 32..128 becomes 'W'.
    // With no usable characters every pick is 'W' (and the generator does not move). This is
    // the rule itself; NextChars makes the same picks faster.
    char NextChar() {
        const qsizetype length = mUsableChars.size();
        if (length == 0) {
            return 'W';
        }
        char picked;
        if (mMode == PickMode::Random) {
            picked = mUsableChars[mGenerator.RandomBelow(static_cast<std::uint32_t>(length))];
        } else {
            picked = mUsableChars[mCharIndex - 1];
            ++mCharIndex;
            if (length < mCharIndex) {
                mCharIndex = 1;
            }
        }
        const unsigned code = static_cast<unsigned char>(picked);
        return code >= 32 && code <= 128 ? picked : 'W';
    }

    // The next count picks into out, exactly those of count calls of NextChar, with the same
    // generator state and in-order position afterwards: in-order picks are copied in runs, and
    // random ones drawn from eight interleaved sequences of the generator, each leaping eight
    // steps, so that the picks do not wait one on another.
    void NextChars(char* out, std::size_t count);

    std::int32_t CharIndex() const { return mCharIndex; }

private:
    void NextCharsInOrder(char* out, std::size_t count);
    void NextCharsAtRandom(char* out, std::size_t count);

    QByteArrayView mUsableChars;
    QByteArray mPickable;  // the usable characters with the 'W' of the range filter in place
    PickMode mMode;
    PickGenerator& mGenerator;
    std::int32_t mCharIndex;  // 1-based position of the next in-order pick
};

}  // namespace scrivolt
