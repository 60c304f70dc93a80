// A header in a subfolder of the widget layer that reaches the window by relative paths: the
// layer's check refuses both.
// clang-format off
#pragma once

#include "../../frm_main.h"
#include "ui/widgets/../busy_bracket.h"
#include "../reaches_window.h"
