// The callbacks the program shell hands to the runtime: SDL set-up, the
// window, the per-millisecond update, controllers and thread names.
#pragma once

#include <string>

#include <SDL.h>

#include "kestrel/callbacks.h"

namespace brx {

[[noreturn]] void exit_error_at(const char* format, const char* text, int line);
#define exit_error(format, text) ::brx::exit_error_at(format, text, __LINE__)

kestrel::gfx_callbacks::gfx_data_t create_gfx();
kestrel::WindowHandle create_window(kestrel::gfx_callbacks::gfx_data_t gfx);
// Serves the virtual test pads, then pumps SDL events through the input layer.
void update_gfx(kestrel::gfx_callbacks::gfx_data_t gfx);
// The game's pad read: scripted test pads first catch up with it.
void poll_input();

// The process's window, once create_window made it.
SDL_Window* get_window();

// A standard controller on every port, a pak only on the first.
uint64_t get_connected_device_info(int port);
std::string get_game_thread_name(uint32_t thread_addr);

} // namespace brx
