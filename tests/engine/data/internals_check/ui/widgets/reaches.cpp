// SPDX-License-Identifier: MIT
// An inner header reached from the widget layer.
#include "../../engine/internal/inner.h"
