// SPDX-License-Identifier: MIT
// The engine's own rules that tests of the programs compute their expected output with: the
// lines a loaded text file gives (normaliseLoadedText, then splitCrLfLines) and the character
// picks (CharPicker). They are the engine's inner parts, which only tests reach.
#pragma once

#include "engine/internal/char_picker.h"
#include "engine/internal/line_breaks.h"
#include "tests/support/crlf_lines.h"
