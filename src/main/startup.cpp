/*
 * Readies the process before the runtime takes over: output streams, graphics device, controller
 * mappings and the game record. The later steps report problems on stderr and return nothing, so
 * the streams must be set up first or their messages may go unseen. A failed step does not stop
 * start-up here; the caller just goes on to the next.
 */
#include "startup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <SDL.h>

#include "game_registration.h"
#include "platform/platform.h"
#include "rom_identity.h"
#include "xlate/game_table.h"
#include "xlateui/program_config.h"

namespace brx {

bool has_show_console_flag(int argc, const char* const* argv) {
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
        // The log cannot be opened in a folder that does not exist yet. The error_code form keeps
        // a failure to create it from throwing.
        std::filesystem::create_directories(folder, ec);
        platform::redirect_std_streams(folder / "BRXTranscoded.log");
    }
    // Unbuffered, so that lines already printed survive an abrupt exit.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void prime_graphics_device() {
    // A host without Direct3D 12 primes nothing, and the log says nothing of it.
    const bool primed = platform::prime_d3d12([](unsigned adapter, bool ok) {
        std::fprintf(stderr, "[brx]   prime adapter %u D3D12CreateDevice(Device8) ok=%d\n", adapter, ok ? 1 : 0);
    });
    if (primed) {
        std::fprintf(stderr, "[brx] DXGI + D3D12 primed on the main thread\n");
    }
}

void load_controller_database(const std::filesystem::path& program_folder) {
    const std::filesystem::path path = program_folder / kControllerDatabaseFile;
    // SDL expects UTF-8 file names on every platform, hence u8string and the cast.
    SDL_RWops* rw = SDL_RWFromFile(reinterpret_cast<const char*>(path.u8string().c_str()), "rb");
    // The 1 hands the stream to SDL, which closes it even on failure.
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
    // Stored first, so the list's own element is registered, not a temporary.
    games.push_back(brx::make_game_entry());
    xlate::register_game(games.back());
}


} // namespace brx
