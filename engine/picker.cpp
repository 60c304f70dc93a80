#include "engine/picker.h"

namespace scrivolt {

std::uint32_t PickGenerator::RandomBelow(std::uint32_t n) {
    mPickSeed = mPickSeed * 134775813u + 1u;  // wraps modulo 2^32
    return static_cast<std::uint32_t>((std::uint64_t{n} * mPickSeed) >> 32);
}

PickGenerator& processPickGenerator() {
    static PickGenerator generator;
    return generator;
}

void resetProcessPickGenerator(std::uint32_t seed) {
    processPickGenerator().setPickSeed(seed);
}

CharPicker::CharPicker(QByteArrayView usableChars, PickMode mode, PickGenerator& generator)
    : mUsableChars(usableChars), mMode(mode), mGenerator(generator) {}

char CharPicker::NextChar() {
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

}  // namespace scrivolt
