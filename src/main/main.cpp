// The program's entry: prepares the process, describes the game to the
// runtime and hands control to it until the program is to end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <SDL.h>

#include "audio_output.h"
#include "autoboot.h"
#include "callbacks.h"
#include "diagnostics.h"
#include "game/code_sections.h"
#include "game_registration.h"
#include "launcher_hook.h"
#include "platform/platform.h"
#include "settings_pages.h"
#include "startup.h"
#include "texture_pack_content.h"
#include "xlate/mod_exports.h"
#include "xlate/mod_system.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/runtime.h"
#include "xlateui/doc/font.h"
#include "xlateui/input.h"
#include "xlateui/input_players.h"
#include "xlateui/launcher.h"
#include "xlateui/program_config.h"

int main(int argc, char** argv) {
    const bool show_console = brx::has_show_console_flag(argc, argv);
    xlateui::program_config::set_program_name(brx::kProgramName);
    xlateui::program_config::set_program_id(brx::kProgramId);
    brx::set_up_std_streams(show_console);
    std::fprintf(stderr, "[brx] main start\n");
    platform::install_crash_handlers();
    if (std::thread capture = brx::arm_graphics_capture(); capture.joinable()) {
        capture.detach();
    }

    brx::prime_graphics_device();
    platform::raise_timer_resolution();

    brx::select_audio_driver();
    SDL_SetMainReady();
    brx::start_audio_output();
    brx::load_controller_database(xlateui::get_program_folder_path());

    // Before the game's registration, which names the game to the mod system.
    xlate::mods::set_mod_system(&xlate::mods::program_mod_system());
    brx::register_texture_pack_content();
    brx::register_game();
    brx::code::register_code_tables();
    // The program exports no patch functions and names no game events.
    static const xlate::overlays::BaseExport kBaseExports[] = {{nullptr, 0}};
    static const char* const kBaseEvents[] = {nullptr};
    xlate::overlays::register_base_exports(kBaseExports);
    xlate::overlays::register_base_events(kBaseEvents);
    brx::register_program_patch_symbols();
    xlateui::register_primary_font("InterVariable.ttf", "Inter Variable");
    xlateinput::set_single_player_mode(false);
    xlateinput::set_player_count_limits(1, 4);
    xlateinput::set_program_default_bindings();
    {
        const std::filesystem::path folder = xlateui::get_app_folder_path();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        xlate::register_config_path(folder);
    }
    // The settings files and the controls file, once, before any controller event.
    brx::register_settings_pages();

    const std::optional<std::filesystem::path> autoboot_rom = brx::autoboot_rom_path(std::getenv("BRX_AUTOBOOT"));
    if (autoboot_rom) {
        brx::validate_autoboot_rom(*autoboot_rom);
    } else {
        xlateui::set_launcher_init_callback(brx::launcher_hook);
        std::fprintf(stderr, "[brx] launcher hook registered\n");
    }

    const brx::CallbackRecords r = brx::make_callback_records();
    xlateui::renderer::set_context_callbacks(r.context);
    const auto records_filled = std::chrono::high_resolution_clock::now();
    if (autoboot_rom) {
        platform::start_thread([records_filled] { brx::autoboot_thread(brx::kGameId, records_filled); }).detach();
    }
    if (const char* sample = std::getenv("BRX_SAMPLE")) {
        const int delay = brx::sample_delay_seconds(sample);
        platform::start_thread([delay] { brx::stack_sample_thread(delay); }).detach();
    }

    std::fprintf(stderr, "[brx] calling xlate::start...\n");
    xlate::start(brx::project_version(), kestrel::kNoWindow, r.rsp, r.renderer, r.audio, r.input, r.gfx, r.events,
                 r.errors, r.threads);
    std::fprintf(stderr, "[brx] xlate::start returned\n");
    // A thread still running reaches no mods from here on; the context itself
    // ends with the process, writing a pending "mods.json" first.
    {
        const std::lock_guard lock(xlate::mods::mod_context_mutex());
        xlate::mods::set_mod_system(nullptr);
    }
    return 0;
}
