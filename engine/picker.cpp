#include "engine/picker.h"

namespace scrivolt {

PickGenerator& processPickGenerator() {
    static PickGenerator generator;
    return generator;
}

void resetProcessPickGenerator(std::uint32_t seed) {
    processPickGenerator().setPickSeed(seed);
}

CharPicker::CharPicker(QByteArrayView usableChars, PickMode mode, PickGenerator& generator)
    : mUsableChars(usableChars), mMode(mode), mGenerator(generator) {}

}  // namespace scrivolt
