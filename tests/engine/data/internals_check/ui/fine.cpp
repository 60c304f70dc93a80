// SPDX-License-Identifier: MIT
// Names that only look like an inner header's: none is one.
#include "engine/internal.h"
#include "internal/inner.h"
