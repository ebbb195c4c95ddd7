// The program's name and id, the folders derived from them, and the error box.
#pragma once

#include <filesystem>
#include <string>

namespace xlateui {

namespace program_config {
void set_program_name(const std::string& name);
void set_program_id(const std::string& id);
std::string get_program_name();
std::string get_program_id();
} // namespace program_config

// The current folder when it holds "portable.txt", else the per-user
// application-data folder plus the program id.
std::filesystem::path get_app_folder_path();
std::filesystem::path get_program_folder_path();

// A message box titled with the program's name; also printed to standard
// output. Safe from any thread.
void show_error(const std::string& text);

} // namespace xlateui
