#include "engine/grid_mapping.h"
