// The program's start-up steps before the runtime takes over.
#pragma once

namespace brx {

// True when an argument after the program name is exactly "--show-console".
bool has_show_console_flag(int argc, const char* const* argv);
// Opens the console, or sends both streams to the log file when the process
// has none; then makes both unbuffered.
void set_up_std_streams(bool show_console);
void prime_graphics_device();
void load_controller_database();
// Builds the game record, keeps it in the supported-games list and registers it.
void register_game();

} // namespace brx
