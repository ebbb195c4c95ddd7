// The program's start-up steps before the runtime takes over.
#pragma once

#include <filesystem>

namespace brx {

// True when an argument after the program name is exactly "--show-console".
bool has_show_console_flag(int argc, const char* const* argv);
// Opens the console, or sends both streams to the log file when the process
// has none; then makes both unbuffered.
void set_up_std_streams(bool show_console);
void prime_graphics_device();
// The mapping database the build places beside the program.
inline constexpr const char* kControllerDatabaseFile = "xlatecontrollerdb.txt";
// Adds the mappings of the database in that folder; a file that is missing
// or cannot be read prints "Failed to load controller mappings: <SDL's text>"
// and start-up goes on with SDL's own mappings.
void load_controller_database(const std::filesystem::path& program_folder);
// Builds the game record, keeps it in the supported-games list and registers it.
void register_game();

} // namespace brx
