#include "xlateui/program_config.h"

#include <cstdio>
#include <mutex>

#include <SDL.h>

#include "platform/platform.h"

namespace xlateui {

namespace {
std::mutex g_mutex;
std::string g_program_name;
std::string g_program_id;
} // namespace

void program_config::set_program_name(const std::string& name) {
    std::lock_guard lock(g_mutex);
    g_program_name = name;
}

void program_config::set_program_id(const std::string& id) {
    std::lock_guard lock(g_mutex);
    g_program_id = id;
}

std::string program_config::get_program_name() {
    std::lock_guard lock(g_mutex);
    return g_program_name;
}

std::string program_config::get_program_id() {
    std::lock_guard lock(g_mutex);
    return g_program_id;
}

std::filesystem::path get_app_folder_path() {
    std::error_code ec;
    if (std::filesystem::exists("portable.txt", ec)) {
        return std::filesystem::current_path(ec);
    }
    return platform::local_app_data_folder() / program_config::get_program_id();
}

std::filesystem::path get_program_folder_path() {
    return platform::program_folder();
}

void show_error(const std::string& text) {
    std::printf("[ERROR] %s\n", text.c_str());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, program_config::get_program_name().c_str(), text.c_str(), nullptr);
}

} // namespace xlateui
