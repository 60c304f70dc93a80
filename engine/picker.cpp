#include "engine/picker.h"
