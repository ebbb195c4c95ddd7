/*
 * Keeps the state of one window and decides when things happen to it, leaving the platform work to
 * ApplicationWindowHost's static functions. The window comes either from attach, which is given a
 * native handle, or from create, which makes an SDL window and takes the handle from it. Both
 * store the listener before calling installHooks, which asks it whether events are wanted. Events
 * then reach the listener through the SDL event filter when an SDL window is recorded, or through
 * the host's message hook when none is. The filter needs its own call to installSdlEventFilter.
 */
#include "window/application_window.h"

#include <SDL.h>

#include <cstdio>

#include "window/window_host.h"

namespace Glint {

// Other final digits pass through: 119 becomes 120, but 143 stays 143.
uint32_t adjustedRefreshRate(uint32_t frequency) {
    // Displays that report 59, 119 or 239 Hz run at 59.94 and the like.
    return frequency % 10 == 9 ? frequency + 1 : frequency;
}

ClientOrigin centredClientOrigin(int32_t screenWidth, int32_t screenHeight) {
    // A 1920 x 1080 screen gives (320, 180). A screen smaller than the client area gives a
    // negative origin: 1024 x 600 gives (-128, -60).
    return {(screenWidth - ApplicationWindow::kClientWidth) / 2, (screenHeight - ApplicationWindow::kClientHeight) / 2};
}

ApplicationWindow::ApplicationWindow() : displayModes(ApplicationWindowHost::readDisplay) {}

ApplicationWindow::~ApplicationWindow() {
    // The Windows hook reaches this object through a global pointer, so it must go before the
    // object does.
    detach();
}

void ApplicationWindow::installHooks(uint32_t threadId) {
    if (listener == nullptr || !listener->wantsSdlEvents() || sdlWindow != nullptr) {
        return;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        // A window found here makes the message hook unnecessary, because the event filter can
        // serve it.
        sdlWindow = SDL_GetWindowFromID(1);
        if (sdlWindow != nullptr) {
            return;
        }
    }
    ApplicationWindowHost::installMessageHook(*this, threadId);
}

void ApplicationWindow::attach(uint64_t handle, Listener* newListener, uint32_t threadId) {
    windowHandle = handle;
    listener = newListener;
    // Kept because the listener may start wanting events only later, when installSdlEventFilter
    // retries the hooks.
    hookThreadId = threadId;
    hostWindow = ApplicationWindowHost::sdlWindowOf(handle);
    if (hostWindow != nullptr) {
        uint64_t ignored = 0;
        // Only the display connection is wanted; the handle is already known from the caller.
        ApplicationWindowHost::nativeWindowOf(hostWindow, ignored, display);
    }
    installHooks(threadId);
}

bool ApplicationWindow::create(const char* title, Listener* newListener) {
    // Comes before the desktop size is read, because DPI awareness changes the pixel sizes Windows
    // reports.
    ApplicationWindowHost::makeDpiAware();
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        screenWidth = mode.w;
        screenHeight = mode.h;
    }
    const ClientOrigin origin = centredClientOrigin(screenWidth, screenHeight);
    // Edges, not sizes: on a 1920 x 1080 screen this is 320, 180, 1600, 900.
    int32_t rect[4] = {origin.x, origin.y, origin.x + kClientWidth, origin.y + kClientHeight};
    ApplicationWindowHost::outerRect(rect);
    // Where the host draws the frame around the client area, it grows the rectangle.
    sdlWindow = SDL_CreateWindow(title, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], SDL_WINDOW_RESIZABLE);
    if (sdlWindow == nullptr) {
        error_ = SDL_GetError();
        return false;
    }
    hostWindow = sdlWindow;
    if (!ApplicationWindowHost::nativeWindowOf(sdlWindow, windowHandle, display)) {
        error_ = SDL_GetError();
        return false;
    }
    listener = newListener;
    // sdlWindow is already set, so this returns at its first check and a created window gets no
    // message hook.
    installHooks(SDL_ThreadID());
    return true;
}

void ApplicationWindow::detach() {
    ApplicationWindowHost::removeMessageHook(*this);
}

void ApplicationWindow::setFullScreen(bool on) {
    // Entering twice would overwrite the saved rectangle with the full-screen one, and leaving
    // could not bring the old placement back.
    if (fullScreen == on) {
        return;
    }
    if (on) {
        ApplicationWindowHost::enterFullScreen(*this);
    } else {
        ApplicationWindowHost::leaveFullScreen(*this);
    }
    fullScreen = on;
}

// Only an Ok reading changes the stored rate, so refreshRate() gives 0 until the first one
// succeeds.
void ApplicationWindow::detectRefreshRate() {
    const DisplayReading reading = displayModes(*this);
    switch (reading.outcome) {
        case DisplayReading::Outcome::MonitorFailed:
        case DisplayReading::Outcome::ModeFailed:
            std::fprintf(stderr, "%s\n", ApplicationWindowHost::readingFailureText(reading.outcome));
            return;
        case DisplayReading::Outcome::NoRate:
            return;
        case DisplayReading::Outcome::Ok:
            refreshRate_.store(adjustedRefreshRate(reading.frequency), std::memory_order_relaxed);
            return;
    }
}

bool ApplicationWindow::detectWindowMoved() {
    int32_t x = 0;
    int32_t y = 0;
    // A failed reading keeps the last position, so a move made meanwhile is reported by the next
    // reading that succeeds.
    if (!ApplicationWindowHost::windowPosition(*this, x, y) || (x == lastX && y == lastY)) {
        return false;
    }
    lastX = x;
    lastY = y;
    return true;
}

void ApplicationWindow::installSdlEventFilter() {
    // A second installation would save this filter as its own predecessor, and eventFilter would
    // then call itself without end.
    if (listener == nullptr || !listener->wantsSdlEvents() || eventFilterInstalled) {
        return;
    }
    // Developer mode can come on after the attach: the window is taken then.
    if (sdlWindow == nullptr && messageHook == nullptr) {
        installHooks(hookThreadId);
    }
    if (sdlWindow == nullptr) {
        return;
    }
    SDL_EventFilter previous = nullptr;
    void* previousData = nullptr;
    // SDL holds a single filter, so the program's own is saved here and called from eventFilter.
    if (SDL_GetEventFilter(&previous, &previousData) == SDL_TRUE) {
        previousEventFilter = previous;
        previousEventFilterData = previousData;
    }
    SDL_SetEventFilter(&ApplicationWindow::eventFilter, this);
    eventFilterInstalled = true;
}

// Returning 0 drops the event before it is queued. The listener is asked first, so an event it
// handles does not reach the program's own filter either.
int ApplicationWindow::eventFilter(void* data, SDL_Event* event) {
    auto* window = static_cast<ApplicationWindow*>(data);
    if (window->listener->sdlEventFilter(event)) {
        return 0;
    }
    if (window->previousEventFilter != nullptr) {
        return window->previousEventFilter(window->previousEventFilterData, event);
    }
    return 1;
}

} // namespace Glint
