#include "shell_callbacks.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL_syswm.h>

#include "game_registration.h"
#include "kestrel/kestrel.h"
#include "platform/platform.h"
#include "virtual_pads.h"
#include "xlateui/input.h"

namespace brx {

namespace {
std::atomic<SDL_Window*> g_window{nullptr};

// Long enough for a starved main thread, short enough that a stopped one
// only slows the game.
constexpr std::chrono::milliseconds kPadWaitLimit{250};

// SDL falls back to these when no display opens: a window nobody sees, a
// renderer that cannot start and an error box that cannot show.
bool is_headless_video_driver(const char* name) {
    if (name == nullptr) {
        return false;
    }
    for (const char* headless : {"offscreen", "dummy", "evdev"}) {
        if (std::strcmp(name, headless) == 0) {
            return true;
        }
    }
    return false;
}

// Tries the drivers that reach a display once more, one by one, so a display
// that failed to answer the first time still gets its chance; the text names
// each driver's error when none opens.
std::string open_a_display() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::string errors;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const char* name = SDL_GetVideoDriver(i);
        if (is_headless_video_driver(name)) {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return "";
        }
        errors += std::string(errors.empty() ? "" : "; ") + name + ": " + SDL_GetError();
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    return "no display could be opened (" + (errors.empty() ? std::string("no display driver") : errors) + ")";
}
} // namespace

void exit_error_at(const char* format, const char* text, int line) {
    std::fprintf(stderr, format, text);
    kestrel::quick_exit(BRX_MAIN_SOURCE "/main", line, "exit_error", 1);
}

kestrel::gfx_callbacks::gfx_data_t create_gfx() {
    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) < 0) {
        exit_error("Failed to initialize SDL2: %s\n", SDL_GetError());
    }
    // A headless driver the user asked for is kept (tests and benchmarks do).
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && is_headless_video_driver(SDL_GetCurrentVideoDriver())) {
        if (const std::string error = open_a_display(); !error.empty()) {
            exit_error("Failed to initialize SDL2: %s\n", error.c_str());
        }
    }
    std::printf("SDL Video Driver: %s\n", SDL_GetCurrentVideoDriver());
    return nullptr;
}

kestrel::WindowHandle create_window(kestrel::gfx_callbacks::gfx_data_t) {
    std::fprintf(stderr, "[brx] create_window\n");
    SDL_Window* window = SDL_CreateWindow(kProgramName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960,
                                          SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        exit_error("Failed to create window: %s\n", SDL_GetError());
    }
    g_window.store(window);

    kestrel::WindowHandle handle{nullptr, platform::current_thread_id()};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info)) {
        switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
        case SDL_SYSWM_WINDOWS: handle.window = info.info.win.window; break;
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWM_X11: handle.window = reinterpret_cast<void*>(info.info.x11.window); break;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
        case SDL_SYSWM_WAYLAND: handle.window = info.info.wl.surface; break;
#endif
        default: break;
        }
    }
    return handle;
}

void update_gfx(kestrel::gfx_callbacks::gfx_data_t) {
    update_virtual_pads();
    xlateinput::handle_sdl_events();
    publish_virtual_pads();
}

void poll_input() {
    wait_for_virtual_pads(kPadWaitLimit);
    xlateinput::poll_input();
}

SDL_Window* get_window() {
    return g_window.load();
}

uint64_t get_connected_device_info(int port) {
    return kestrel::device_word(kestrel::kDeviceStandardController, port == 0);
}

std::string get_game_thread_name(uint32_t) {
    return "game";
}

} // namespace brx
