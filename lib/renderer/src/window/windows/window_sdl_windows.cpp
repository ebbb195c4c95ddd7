// The application window's SDL half on Windows: the HWND under an SDL window.
#include <SDL.h>
#include <SDL_syswm.h>

#include "window/window_host.h"

namespace Glint {

bool ApplicationWindowHost::nativeWindowOf(SDL_Window* sdlWindow, uint64_t& handle, void*& display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS) {
        return false;
    }
    handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.info.win.window));
    display = nullptr;
    return true;
}

SDL_Window* ApplicationWindowHost::sdlWindowOf(uint64_t handle) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return nullptr;
    }
    // The program makes one or two windows; SDL numbers them from 1.
    for (uint32_t id = 1; id <= 16; ++id) {
        SDL_Window* candidate = SDL_GetWindowFromID(id);
        uint64_t native = 0;
        void* display = nullptr;
        if (candidate != nullptr && nativeWindowOf(candidate, native, display) && native == handle) {
            return candidate;
        }
    }
    return nullptr;
}

SDL_Window* ApplicationWindowHost::windowOf(const ApplicationWindow& window) {
    return window.sdlWindow != nullptr ? window.sdlWindow : window.hostWindow;
}

} // namespace Glint
