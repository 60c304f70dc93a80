// A widget that reaches into the window: the layer's check refuses both inclusions, the
// second as it is spaced and bracketed.
// clang-format off
#include "ui/widgets/reaches_window.h"

#include "ui/frm_main.h"
#  include <ui/busy_bracket.h>
