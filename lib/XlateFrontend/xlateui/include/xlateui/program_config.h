// The program's name and id, the folders derived from them, the open-file
// dialog and the error box.
#pragma once

#include <filesystem>
#include <functional>
#include <list>
#include <string>

namespace xlateui {

namespace program_config {
void set_program_name(const std::string& name);
void set_program_id(const std::string& id);
// Both throw std::runtime_error while unset.
std::string get_program_name();
std::string get_program_id();
} // namespace program_config

// The current folder when it holds "portable.txt", else the per-user
// application-data folder plus the program id.
std::filesystem::path get_app_folder_path();
std::filesystem::path get_program_folder_path();
// "assets" / name, relative to the current working folder.
std::filesystem::path get_asset_path(const char* name);

// The host's single-file open dialog, blocking the calling thread until it
// closes; then the callback runs once on this thread: (true, path) for a
// choice, (false, empty) for a cancel or a failure.
void open_file_dialog(const std::function<void(bool chosen, const std::filesystem::path& path)>& callback);
// The same for any number of files, chosen in one dialog: (true, paths in the
// dialog's order) or (false, empty). A chosen path the dialog cannot pass
// whole (one holding a newline) is left out with one "[brx][ui]" line.
void open_multiple_files_dialog(
    const std::function<void(bool chosen, const std::list<std::filesystem::path>& paths)>& callback);
// Closes every dialog open from another thread, as for a cancel; the quit
// path calls it so no dialog outlives the program.
void close_file_dialogs();

// A message box titled with the program's name (a fixed title while none is
// set), after the line "[ERROR] <text>" on standard output. Never throws;
// safe from any thread.
void show_error(const std::string& text);
// Replaces the message box (not the line); tests record instead of showing
// a box that would block. An empty sink restores the box.
using ErrorBoxSink = std::function<void(const std::string& title, const std::string& text)>;
void set_error_box_sink(ErrorBoxSink sink);
constexpr const char* kFallbackErrorTitle = "Error";

} // namespace xlateui
