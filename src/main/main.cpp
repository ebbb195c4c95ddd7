// The program's entry: prepares the process, describes the game to the
// runtime and hands control to it until the program is to end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <SDL.h>

#include "game_registration.h"
#include "rom_identity.h"
#include "kestrel/kestrel.h"
#include "platform/platform.h"
#include "shell_callbacks.h"
#include "xlate/runtime.h"
#include "xlateui/program_config.h"

namespace {

bool has_show_console_flag(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--show-console") == 0) {
            return true;
        }
    }
    return false;
}

void set_up_std_streams(bool show_console) {
    if (show_console) {
        platform::open_console();
    } else if (platform::std_streams_missing()) {
        const std::filesystem::path folder = xlateui::get_app_folder_path();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        platform::redirect_std_streams(folder / "BRXTranscoded.log");
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void prime_graphics_device() {
    std::fprintf(stderr, "[brx] priming DXGI + D3D12 on main thread...\n");
    platform::prime_d3d12([](unsigned adapter, bool ok) {
        std::fprintf(stderr, "[brx]   prime adapter %u D3D12CreateDevice(Device8) ok=%d\n", adapter, ok ? 1 : 0);
    });
    std::fprintf(stderr, "[brx] priming done\n");
}

void load_controller_database() {
    const std::filesystem::path path = xlateui::get_program_folder_path() / "xlatecontrollerdb.txt";
    SDL_RWops* rw = SDL_RWFromFile(reinterpret_cast<const char*>(path.u8string().c_str()), "rb");
    if (rw == nullptr || SDL_GameControllerAddMappingsFromRW(rw, 1) < 0) {
        std::fprintf(stderr, "Failed to load controller mappings: %s\n", SDL_GetError());
    }
}

void register_game() {
    if (!brx::configured_rom_hash() || brx::kRomInternalName.empty()) {
        std::fprintf(stderr, "[brx] no ROM identity was configured at build time (BRX_ROM_XXH3, "
                             "BRX_ROM_INTERNAL_NAME): every ROM will be refused\n");
    }
    auto& games = brx::supported_games();
    games.push_back(brx::make_game_entry());
    xlate::register_game(games.back());
}

} // namespace

int main(int argc, char** argv) {
    const bool show_console = has_show_console_flag(argc, argv);
    xlateui::programconfig::set_program_name(brx::kProgramName);
    xlateui::programconfig::set_program_id(brx::kProgramId);
    set_up_std_streams(show_console);
    std::fprintf(stderr, "[brx] main start\n");

    prime_graphics_device();
    platform::raise_timer_resolution();

    SDL_SetMainReady();
    load_controller_database();

    register_game();
    {
        const std::filesystem::path folder = xlateui::get_app_folder_path();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        xlate::register_config_path(folder);
    }

    const xlate::rsp::callbacks rsp{};
    const kestrel::renderer::callbacks renderer{};
    const kestrel::audio_callbacks audio{};
    kestrel::input_callbacks input{};
    input.get_connected_device_info = brx::get_connected_device_info;
    kestrel::gfx_callbacks gfx{};
    gfx.create_gfx = brx::create_gfx;
    gfx.create_window = brx::create_window;
    gfx.update_gfx = brx::update_gfx;
    const kestrel::events_callbacks events{};
    kestrel::error_handling_callbacks errors{};
    errors.show_error_message = xlateui::show_error;
    kestrel::threads_callbacks threads{};
    threads.get_game_thread_name = brx::get_game_thread_name;

    std::fprintf(stderr, "[brx] calling xlate::start...\n");
    xlate::start(brx::project_version(), kestrel::kNoWindow, rsp, renderer, audio, input, gfx, events, errors, threads);
    std::fprintf(stderr, "[brx] xlate::start returned\n");
    return 0;
}
