// SPDX-License-Identifier: MIT
// CR LF separated text cut into held lines, for the tests and the fuzzers to compare with what
// the programs make of the same text. The conversion reads such text in place instead
// (CrLfTextLines, engine/text_raster.h); this is a separate cut of the same rule, so that each
// checks the other.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <vector>

namespace scrivolt {

// The lines of CR LF separated text: a final CR LF adds no empty line; an empty text has no
// line.
inline std::vector<QByteArray> splitCrLfLines(QByteArrayView text) {
    const QByteArrayView crLf("\r\n");
    qsizetype breaks = 0;
    for (qsizetype at = text.indexOf(crLf); at >= 0; at = text.indexOf(crLf, at + 2)) {
        ++breaks;
    }
    std::vector<QByteArray> lines;
    lines.reserve(static_cast<std::size_t>(breaks + 1));
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(crLf, start);
        if (end < 0) {
            end = text.size();
        }
        lines.emplace_back(text.data() + start, end - start);
        start = end + 2;
    }
    return lines;
}

}  // namespace scrivolt
