#include "engine/codepage.h"
