// SPDX-License-Identifier: MIT
#include "engine/line_breaks.h"

#include <cstring>

namespace scrivolt {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

// Two passes over the same bytes: the first counts, the second writes. Both must treat breaks
// alike, because the writes through out are not bounds-checked. For a, CR, CR, LF, b the count is
// 1 + 2 + 2 + 1 = 6.
QByteArray normaliseLoadedText(QByteArrayView bytes) {
    // Normalising never makes or removes a NUL, so cutting the input first cuts the result at
    // the same place.
    const void* nul = bytes.isEmpty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
    if (nul != nullptr) {
        bytes = bytes.first(static_cast<const char*>(nul) - bytes.data());
    }
    const char* in = bytes.data();
    const qsizetype size = bytes.size();

    // First pass: the size of the result, so that it is allocated once.
    qsizetype resultSize = 0;
    for (qsizetype k = 0; k < size; ++k) {
        if (in[k] == kCr) {
            resultSize += 2;
            // The bound is tested first so that a CR in the last byte never reads past the view.
            if (k + 1 < size && in[k + 1] == kLf) {
                ++k;
            }
        } else if (in[k] == kLf) {
            resultSize += 2;
        } else {
            ++resultSize;
        }
    }

    // The bytes start uninitialised, so the second pass has to fill exactly resultSize of them.
    QByteArray result(resultSize, Qt::Uninitialized);
    char* out = result.data();
    for (qsizetype k = 0; k < size; ++k) {
        if (in[k] == kCr || in[k] == kLf) {
            *out++ = kCr;
            *out++ = kLf;
            if (in[k] == kCr && k + 1 < size && in[k + 1] == kLf) {
                ++k;
            }
        } else {
            *out++ = in[k];
        }
    }
    return result;
}

std::vector<QByteArray> splitCrLfLines(QByteArrayView text) {
    const QByteArrayView crLf("\r\n");
    qsizetype breaks = 0;
    // Only full CR LF pairs count; a lone CR or LF stays inside its line.
    for (qsizetype at = text.indexOf(crLf); at >= 0; at = text.indexOf(crLf, at + 2)) {
        ++breaks;
    }
    std::vector<QByteArray> lines;
    lines.reserve(static_cast<std::size_t>(breaks + 1));
    qsizetype start = 0;
    // For a, CR LF, CR LF, b (6 bytes), start goes 0, 3, 5, 8, giving "a", "" and "b".
    while (start < text.size()) {
        qsizetype end = text.indexOf(crLf, start);
        if (end < 0) {
            end = text.size();
        }
        // Each line is a deep copy, so it may outlive text.
        lines.emplace_back(text.data() + start, end - start);
        start = end + 2;
    }
    return lines;
}

}  // namespace scrivolt
