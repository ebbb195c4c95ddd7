/*
 * Holds the program's name, id and error-box handler behind one mutex, and offers the paths, error
 * reports and file dialogs that go with them. The name and id have to be set before their getters
 * are called, and the id also before get_app_folder_path() unless the portable marker exists. The
 * dialog functions wait for the platform's answer and then pass it to the callback, if one was
 * given.
 */
#include "xlateui/program_config.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/platform.h"

namespace xlateui {

namespace {
// Guards the three values below. It is not recursive, so no outside code is called while it is
// held.
std::mutex g_mutex;
std::string g_program_name;
std::string g_program_id;
ErrorBoxSink g_error_sink;
} // namespace

void program_config::set_program_name(const std::string& name) {
    std::lock_guard lock(g_mutex);
    g_program_name = name;
}

void program_config::set_program_id(const std::string& id) {
    std::lock_guard lock(g_mutex);
    g_program_id = id;
}

// Returns a copy made under the lock, so a later set_program_name() cannot change it in the
// caller's hands. An empty name counts as not set, so setting an empty string brings the exception
// back.
std::string program_config::get_program_name() {
    std::lock_guard lock(g_mutex);
    if (g_program_name.empty()) {
        throw std::runtime_error(
            "Program name has not been set. Run xlateui::programconfig::set_program_name(...) first.");
    }
    return g_program_name;
}

std::string program_config::get_program_id() {
    std::lock_guard lock(g_mutex);
    if (g_program_id.empty()) {
        throw std::runtime_error("Program ID has not been set. Run xlateui::programconfig::set_program_id(...) first.");
    }
    return g_program_id;
}

std::filesystem::path get_app_folder_path() {
    std::error_code ec;
    // The marker is looked for in the working directory. With an error code passed, a failed
    // lookup reads as absent instead of throwing, and the per-user folder is used.
    if (std::filesystem::exists("portable.txt", ec)) {
        return std::filesystem::current_path(ec);
    }
    return platform::local_app_data_folder() / program_config::get_program_id();
}

std::filesystem::path get_program_folder_path() {
    return platform::program_folder();
}

std::filesystem::path get_asset_path(const char* name) {
    // A null name becomes an empty one and gives the assets folder itself; the path is relative to
    // the working directory.
    return std::filesystem::path("assets") / (name ? name : "");
}

// Replaces the earlier handler; passing an empty one makes show_error() use the SDL message box
// again.
void set_error_box_sink(ErrorBoxSink sink) {
    std::lock_guard lock(g_mutex);
    g_error_sink = std::move(sink);
}

// The fatal context error ends here too, so nothing in it may throw.
void show_error(const std::string& text) {
    // Printed and flushed before any box is tried, so the text is out even if the box blocks or
    // the program ends.
    std::printf("[ERROR] %s\n", text.c_str());
    std::fflush(stdout);
    std::string title;
    ErrorBoxSink sink;
    {
        std::lock_guard lock(g_mutex);
        // Reads the variable directly because get_program_name() throws on an empty name, and
        // would also lock the mutex already held here.
        title = g_program_name.empty() ? kFallbackErrorTitle : g_program_name;
        sink = g_error_sink;
    }
    // Called on the copy with the mutex released, so the handler may itself use the getters or
    // replace the sink without deadlock.
    if (sink) {
        try {
            sink(title, text);
        } catch (...) {
            // A sink that fails loses only the box; the line is out already.
        }
        return;
    }
    // Without a box the user sees nothing: say so where the log goes.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) != 0) {
        std::fprintf(stderr, "[brx][ui] the error box could not be shown: %s\n", SDL_GetError());
    }
}

void open_file_dialog(const std::function<void(bool chosen, const std::filesystem::path& path)>& callback) {
    std::filesystem::path chosen;
    std::string error;
    const platform::FileChoice choice = platform::choose_path(platform::FileDialogKind::OpenFile, {}, chosen, error);
    // A failure is logged, but the callback sees it just like a cancelled dialog: false and an
    // empty path.
    if (choice == platform::FileChoice::Failed) {
        std::fprintf(stderr, "[brx][ui] the file dialog failed: %s\n", error.c_str());
    }
    if (callback) {
        if (choice == platform::FileChoice::Chosen) {
            callback(true, chosen);
        } else {
            callback(false, std::filesystem::path());
        }
    }
}

void close_file_dialogs() {
    platform::end_program_runs();
}

void open_multiple_files_dialog(
    const std::function<void(bool chosen, const std::list<std::filesystem::path>& paths)>& callback) {
    std::vector<std::filesystem::path> chosen;
    std::vector<std::string> unusable;
    std::string error;
    const platform::FileChoice choice = platform::choose_files_to_open(chosen, unusable, error);
    if (choice == platform::FileChoice::Failed) {
        std::fprintf(stderr, "[brx][ui] the file dialog failed: %s\n", error.c_str());
    }
    for (const std::string& path : unusable) {
        std::fprintf(stderr, "[brx][ui] a chosen path holds a newline and is left out: %s\n", path.c_str());
    }
    if (callback) {
        // A choice whose usable list is empty counts as nothing chosen, so a callback that gets
        // true has at least one path.
        const bool taken = choice == platform::FileChoice::Chosen && !chosen.empty();
        callback(taken, taken ? std::list<std::filesystem::path>(chosen.begin(), chosen.end())
                              : std::list<std::filesystem::path>());
    }
}

} // namespace xlateui
