// SPDX-License-Identifier: MIT
// Line breaks of 8-bit text, as the text box and the command line take a loaded file
// (engine/text_files.h loads it).
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace scrivolt {

// Normalises every line break to CR LF, scanning left to right: CR LF stays; a lone CR and a
// lone LF each become CR LF (so LF CR and CR CR LF each give two breaks). The result is cut
// before the first NUL byte of the normalised text.
QByteArray normaliseLoadedText(QByteArrayView bytes);

// The same on the text itself, grown once: a loaded file is never held twice.
void normaliseLoadedTextInPlace(QByteArray& bytes);

}  // namespace scrivolt
