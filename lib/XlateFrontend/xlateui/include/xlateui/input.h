// What the program shell uses of the input layer.
#pragma once

#include "xlateui/input_defaults.h"
#include "xlateui/input_types.h"

namespace xlateinput {

// Polls every pending SDL event and hands it on (quit requests, keys,
// controllers); called on the main thread by the update loop.
void handle_sdl_events();

// Declared in input_defaults.h, with the program's own rows:
//   set_default_controller_mapping, set_default_keyboard_mapping,
//   set_program_default_bindings.

} // namespace xlateinput
