// The program's entry: prepares the process, describes the game to the
// runtime and hands control to it until the program is to end.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <SDL.h>

#include "audio_output.h"
#include "game/code_sections.h"
#include "game_registration.h"
#include "platform/platform.h"
#include "rsp_microcode.h"
#include "shell_callbacks.h"
#include "startup.h"
#include "xlate/runtime.h"
#include "xlateui/input.h"
#include "xlateui/program_config.h"

int main(int argc, char** argv) {
    const bool show_console = brx::has_show_console_flag(argc, argv);
    xlateui::program_config::set_program_name(brx::kProgramName);
    xlateui::program_config::set_program_id(brx::kProgramId);
    brx::set_up_std_streams(show_console);
    std::fprintf(stderr, "[brx] main start\n");

    brx::prime_graphics_device();
    platform::raise_timer_resolution();

    brx::select_audio_driver();
    SDL_SetMainReady();
    brx::start_audio_output();
    brx::load_controller_database(xlateui::get_program_folder_path());

    brx::register_game();
    brx::code::register_code_tables();
    brx::register_program_patch_symbols();
    xlateinput::set_program_default_bindings();
    {
        const std::filesystem::path folder = xlateui::get_app_folder_path();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        xlate::register_config_path(folder);
    }

    xlate::rsp::callbacks rsp{};
    rsp.get_rsp_microcode = brx::get_rsp_microcode;
    // No renderer factory until the renderer exists: the OS layer then runs
    // without its Gfx and VI Threads.
    const kestrel::renderer::callbacks renderer{};
    kestrel::audio_callbacks audio{};
    audio.queue_samples = brx::queue_samples;
    audio.get_frames_remaining = brx::get_frames_remaining;
    audio.set_frequency = brx::set_frequency;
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
