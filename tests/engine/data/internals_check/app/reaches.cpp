// SPDX-License-Identifier: MIT
// An inner header reached from the repository's root.
#include <engine/internal/inner.h>
