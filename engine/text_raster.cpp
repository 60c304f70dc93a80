#include "engine/text_raster.h"
