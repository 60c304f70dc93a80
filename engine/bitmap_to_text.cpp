#include "engine/bitmap_to_text.h"
