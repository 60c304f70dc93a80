#include "engine/line_breaks.h"
