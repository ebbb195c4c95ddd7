// What the program shell uses of the input layer.
#pragma once

#include <cstdint>

#include "xlateui/input_defaults.h"
#include "xlateui/input_types.h"

namespace xlateinput {

// Polls every pending SDL event and hands it on (quit requests, keys,
// controllers); called on the main thread by the update loop.
void handle_sdl_events();

// The OS layer's poll callback (game thread): the keyboard snapshot, the
// open-controllers list and the motion deltas of this read.
void poll_input();

// The OS layer's get-input callback (game thread): port n is player n. The
// N64 button word and the stick in -1 to 1 (y up); always true.
bool get_input(int port, uint16_t* buttons, float* x, float* y);

// Declared in input_defaults.h, with the program's own rows:
//   set_default_controller_mapping, set_default_keyboard_mapping,
//   set_program_default_bindings.
// Declared in input_players.h: set_single_player_mode, set_player_count_limits.

} // namespace xlateinput
