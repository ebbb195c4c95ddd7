// What the program shell uses of the input layer.
#pragma once

namespace xlateinput {

// Polls every pending SDL event and hands it on (quit requests, keys,
// controllers); called on the main thread by the update loop.
void handle_sdl_events();

} // namespace xlateinput
