// The renderer's hold on the window it presents into: the program's own SDL
// window it attaches to, or one it creates. It reports the display's refresh
// rate, notices moves, switches a borderless full-screen mode and, only while
// the listener wants them (developer mode), routes SDL events or window
// messages to the listener.
//
// attach, create, setFullScreen and detach run on the renderer's set-up
// thread; detectWindowMoved and detectRefreshRate also on the present thread.
// The SDL event filter runs wherever SDL delivers events.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "strata/render_swap_chain.h"

union SDL_Event;
struct SDL_Window;

namespace Glint {

class ApplicationWindow;

// One reading of the window's display: its monitor first, then that
// monitor's current mode; either step may fail, and a mode may give no rate
// (Xvfb's does not), which leaves the rate as it was without a word.
struct DisplayReading {
    enum class Outcome { Ok, MonitorFailed, ModeFailed, NoRate };
    Outcome outcome = Outcome::Ok;
    uint32_t frequency = 0;
};
// The host's reading by default; tests replace it.
using DisplayModeSource = std::function<DisplayReading(const ApplicationWindow& window)>;

// The rate a display reports, with the "ends in 9" rule: 59 becomes 60.
uint32_t adjustedRefreshRate(uint32_t frequency);

// Top-left of a 1280 x 720 client area centred on a screen, each half
// rounded toward zero (a 1279-wide screen gives x = 0).
struct ClientOrigin {
    int32_t x = 0;
    int32_t y = 0;
};
ClientOrigin centredClientOrigin(int32_t screenWidth, int32_t screenHeight);

class ApplicationWindow {
public:
    static constexpr int32_t kClientWidth = 1280;
    static constexpr int32_t kClientHeight = 720;

    class Listener {
    public:
        virtual bool wantsSdlEvents() = 0;
        virtual bool sdlEventFilter(SDL_Event* event) = 0;
        virtual bool windowMessageFilter(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
        virtual ~Listener() = default;
    };

    ApplicationWindow();
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    // `handle` is the host's native window (an HWND, or an X11 window id).
    void attach(uint64_t handle, Listener* listener, uint32_t threadId);
    // False, with SDL's reason in error(), when SDL could not make the window.
    bool create(const char* title, Listener* listener);
    void detach();
    void setFullScreen(bool on);
    void detectRefreshRate();
    uint32_t refreshRate() const { return refreshRate_.load(std::memory_order_relaxed); }
    // True when the window's top-left moved since the previous call; the first
    // call is true.
    bool detectWindowMoved();
    void installSdlEventFilter();

    // The window and the display connection the swap chain presents to.
    strata::RenderWindow renderWindow() const { return {windowHandle, display}; }
    const std::string& error() const { return error_; }
    void setDisplayModeSource(DisplayModeSource source) { displayModes = std::move(source); }
    bool eventFilterIsInstalled() const { return eventFilterInstalled; }
    bool isFullScreen() const { return fullScreen; }

    uint64_t windowHandle = 0;
    Listener* listener = nullptr;
    SDL_Window* sdlWindow = nullptr;

private:
    friend struct ApplicationWindowHost;
    static int eventFilter(void* data, SDL_Event* event);
    void installHooks(uint32_t threadId);

    std::atomic<uint32_t> refreshRate_{0}; // read by the present thread and the renderer context
    bool fullScreen = false;
    bool wasMaximized = false;
    int32_t lastX = 2147483647;
    int32_t lastY = 2147483647;
    int (*previousEventFilter)(void*, SDL_Event*) = nullptr;
    void* previousEventFilterData = nullptr;
    bool eventFilterInstalled = false;
    void* messageHook = nullptr;
    uint32_t hookThreadId = 0;        // the attach's, for hooks installed later
    int32_t savedRect[4] = {};        // left, top, right, bottom before full-screen mode
    void* display = nullptr;          // the X11 connection, when there is one
    SDL_Window* hostWindow = nullptr; // SDL's window over windowHandle, when SDL has one
    DisplayModeSource displayModes;
    std::string error_;
};

} // namespace Glint
