// SPDX-License-Identifier: MIT
// An inner header reached by paths spelt otherwise.
#include "../engine/./internal/inner.h"
#include "engine//internal/inner.h"
