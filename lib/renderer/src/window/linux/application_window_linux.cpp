// The application window on Linux: everything goes through SDL, and there is
// no message hook (SDL's event filter is the only input route).
#include <SDL.h>
#include <SDL_syswm.h>

#include "window/window_host.h"

namespace Glint {

// Null when neither is set, as after attaching to a handle that SDL has no window for; the callers
// below check for it.
SDL_Window* ApplicationWindowHost::windowOf(const ApplicationWindow& window) {
    return window.sdlWindow != nullptr ? window.sdlWindow : window.hostWindow;
}

void ApplicationWindowHost::makeDpiAware() {}

// The rectangle stays as it is, so create asks SDL for exactly 1280 x 720.
void ApplicationWindowHost::outerRect(int32_t[4]) {}

DisplayReading ApplicationWindowHost::readDisplay(const ApplicationWindow& window) {
    SDL_Window* sdl = windowOf(window);
    // Having no window gives -1, like SDL's own failure, so both end as MonitorFailed.
    const int display = sdl != nullptr ? SDL_GetWindowDisplayIndex(sdl) : -1;
    if (display < 0) {
        return {DisplayReading::Outcome::MonitorFailed, 0};
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        return {DisplayReading::Outcome::ModeFailed, 0};
    }
    // SDL gives 0 for a mode that names no rate.
    if (mode.refresh_rate <= 0) {
        return {DisplayReading::Outcome::NoRate, 0};
    }
    return {DisplayReading::Outcome::Ok, static_cast<uint32_t>(mode.refresh_rate)};
}

// detectRefreshRate passes only the two failure outcomes, so whatever is not MonitorFailed can be
// taken as ModeFailed.
const char* ApplicationWindowHost::readingFailureText(DisplayReading::Outcome outcome) {
    return outcome == DisplayReading::Outcome::MonitorFailed ? "SDL_GetWindowDisplayIndex failed."
                                                             : "SDL_GetCurrentDisplayMode failed.";
}

bool ApplicationWindowHost::windowPosition(const ApplicationWindow& window, int32_t& x, int32_t& y) {
    SDL_Window* sdl = windowOf(window);
    if (sdl == nullptr) {
        // x and y are left untouched here, so the caller must not use them after false.
        return false;
    }
    SDL_GetWindowPosition(sdl, &x, &y);
    return true;
}

void ApplicationWindowHost::enterFullScreen(ApplicationWindow& window) {
    SDL_Window* sdl = windowOf(window);
    if (sdl == nullptr) {
        return;
    }
    // Read before the window is changed, since leaveFullScreen chooses its way back by this flag.
    window.wasMaximized = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED) != 0;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    window.savedRect[0] = x;
    window.savedRect[1] = y;
    // Right and bottom edges are stored, not sizes: a window at (100, 50) of 800 x 600 is saved as
    // 100, 50, 900, 650.
    window.savedRect[2] = x + w;
    window.savedRect[3] = y + h;
    // A borderless window over its display's rectangle, as a pop-up would be.
    SDL_Rect bounds;
    const int display = SDL_GetWindowDisplayIndex(sdl);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
        return;
    }
    // The border goes first, so that the position and size below apply to a window without a
    // frame. The bounds need not start at 0: a display to the right of a 1920-wide one can start
    // at x = 1920.
    SDL_SetWindowBordered(sdl, SDL_FALSE);
    SDL_SetWindowPosition(sdl, bounds.x, bounds.y);
    SDL_SetWindowSize(sdl, bounds.w, bounds.h);
}

void ApplicationWindowHost::leaveFullScreen(ApplicationWindow& window) {
    SDL_Window* sdl = windowOf(window);
    if (sdl == nullptr) {
        return;
    }
    SDL_SetWindowBordered(sdl, SDL_TRUE);
    // A maximized window gets its placement from the window manager, so the saved rectangle is not
    // applied.
    if (window.wasMaximized) {
        SDL_MaximizeWindow(sdl);
        return;
    }
    // Ends any maximized or minimized state before the saved placement is applied. The size comes
    // back from the edges: 900 - 100 gives a width of 800.
    SDL_RestoreWindow(sdl);
    SDL_SetWindowPosition(sdl, window.savedRect[0], window.savedRect[1]);
    SDL_SetWindowSize(sdl, window.savedRect[2] - window.savedRect[0], window.savedRect[3] - window.savedRect[1]);
}

bool ApplicationWindowHost::installMessageHook(ApplicationWindow&, uint32_t) {
    // messageHook stays null, so while the listener wants events, each call of
    // installSdlEventFilter looks for an SDL window again until one is recorded.
    return false;
}

void ApplicationWindowHost::removeMessageHook(ApplicationWindow&) {}

bool ApplicationWindowHost::nativeWindowOf(SDL_Window* sdlWindow, uint64_t& handle, void*& display) {
    SDL_SysWMinfo info;
    // SDL reads the version the caller was built with from this structure and refuses the query
    // when it is not filled in.
    SDL_VERSION(&info.version);
    // Only X11 windows are accepted; under Wayland the result is false and both outputs keep their
    // values.
    if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    handle = static_cast<uint64_t>(info.info.x11.window);
    // The connection belongs to SDL and is only borrowed here, so it must not be closed through
    // this pointer.
    display = info.info.x11.display;
    return true;
}

SDL_Window* ApplicationWindowHost::sdlWindowOf(uint64_t handle) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return nullptr;
    }
    // The program makes one or two windows; SDL numbers them from 1.
    for (uint32_t id = 1; id <= 16; ++id) {
        // An id may have no window, for instance after one was destroyed, so the search continues
        // past a null.
        SDL_Window* candidate = SDL_GetWindowFromID(id);
        uint64_t native = 0;
        void* display = nullptr;
        if (candidate != nullptr && nativeWindowOf(candidate, native, display) && native == handle) {
            return candidate;
        }
    }
    // The handle belongs to a window SDL does not know; attach then leaves the display connection
    // unset.
    return nullptr;
}

} // namespace Glint
