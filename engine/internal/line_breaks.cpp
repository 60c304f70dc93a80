// SPDX-License-Identifier: MIT
#include "engine/internal/line_breaks.h"

namespace scrivolt {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

void normaliseLoadedTextInPlace(QByteArray& bytes) {
    // Normalising never makes or removes a NUL, so cutting the input first cuts the result at
    // the same place.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    const qsizetype size = bytes.size();
    qsizetype resultSize = size;
    for (qsizetype k = 0; k < size; ++k) {
        const char c = bytes[k];
        if (c == kCr) {
            if (k + 1 < size && bytes[k + 1] == kLf) {
                ++k;
            } else {
                ++resultSize;
            }
        } else if (c == kLf) {
            ++resultSize;
        }
    }
    if (resultSize == size) {
        return;  // every break is already CR LF
    }
    // Grown once, then filled from the end: a CR LF pair is an LF with a CR before it, read
    // backwards as forwards, and the writing never overtakes the reading.
    bytes.resize(resultSize);
    char* data = bytes.data();
    qsizetype read = size;
    qsizetype written = resultSize;
    while (read > 0) {
        const char c = data[--read];
        if (c == kLf || c == kCr) {
            if (c == kLf && read > 0 && data[read - 1] == kCr) {
                --read;
            }
            data[--written] = kLf;
            data[--written] = kCr;
        } else {
            data[--written] = c;
        }
    }
}

QByteArray normaliseLoadedText(QByteArrayView bytes) {
    QByteArray text = bytes.toByteArray();
    normaliseLoadedTextInPlace(text);
    return text;
}

}  // namespace scrivolt
