// A header of the layer that includes only the layer's own headers and the engine's.
#pragma once

#include "engine/settings.h"
#include "ui/widgets/memo.h"
