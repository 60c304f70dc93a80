#include "engine/mask_picture.h"
