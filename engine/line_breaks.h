// SPDX-License-Identifier: MIT
// Line breaks of 8-bit text, as the text box and the command line take a loaded file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace scrivolt {

// Normalises every line break to CR LF, scanning left to right: CR LF stays; a lone CR and a
// lone LF each become CR LF (so LF CR and CR CR LF each give two breaks). The result is cut
// before the first NUL byte of the normalised text.
QByteArray normaliseLoadedText(QByteArrayView bytes);

// The same on the text itself, grown once: a loaded file is never held twice.
void normaliseLoadedTextInPlace(QByteArray& bytes);

// Splits CR LF separated text into its lines. A final CR LF adds no empty line; an empty
// text has no line.
std::vector<QByteArray> splitCrLfLines(QByteArrayView text);

}  // namespace scrivolt
