// The UI drawn in a real window by the program's renderer context: the OS
// layer's factory makes the Glint context on the "Gfx Thread" over the
// program's window and an RDRAM of no game, and each screen update is one VI
// tick of a run before the game starts (a placeholder frame, then the screen
// update), served by the OS layer's graphics runner, so the renderer's
// "Glint Present" thread runs the UI's draw hook as it does in the program.
// Window tests of the UI's widgets build on UiWindow: start the UI, build a
// document, present, screenshot, drive keys with xdotool and a virtual pad.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "glint/glint_context.h"
#include "kestrel/event_threads.h"
#include "kestrel/renderer_context.h"
#include "testsupport/manual_clock.h"
#include "testsupport/rdram_fixture.h"
#include "ui_assets_support.h"
#include "xlateui/ui_context.h"

namespace xlateui {
class Container;
}

namespace xlateui::test {

// Fails under CI=true and skips elsewhere when Xvfb, xdotool, xwd or
// ImageMagick is missing; then checks the X server started.
#define REQUIRE_WINDOW_TOOLS()                                                                                         \
    do {                                                                                                               \
        const std::string missing = ::xlateui::test::missing_tool();                                                   \
        if (!missing.empty()) {                                                                                        \
            if (::xlateui::test::under_ci()) {                                                                         \
                FAIL() << missing << " is missing (scripts/install-deps installs it)";                                 \
            }                                                                                                          \
            GTEST_SKIP() << missing << " is missing";                                                                  \
        }                                                                                                              \
    } while (false)

bool under_ci();
std::string missing_tool();

// A check inside a program run in a child process: a failure names itself on
// standard error and ends the run with its own status.
#define RUN_CHECK(code, condition)                                                                                     \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check %d failed: %s\n", code, #condition);                                           \
            return code;                                                                                               \
        }                                                                                                              \
    } while (false)

// Messages of the validation layer (ctest turns it on) since the process began.
int validation_messages();

// Runs functions on a thread of its own name, one at a time, waiting for each.
class NamedThread {
public:
    explicit NamedThread(std::string name);
    ~NamedThread();
    void run(const std::function<void()>& work);

private:
    void loop();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<void()> work_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// The program's window on the test's X server with the UI running in it.
class UiWindow {
public:
    UiWindow();
    ~UiWindow();

    // VI ticks served on the "Gfx Thread"; each returns once the present
    // thread is done with the frame it queued.
    void present(int count = 1);
    // The main thread's event pump, as the program's update callback runs it.
    void pump();
    // Pumps and presents until the condition holds or the time-out has
    // passed; false when it never held.
    bool settle(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(2));
    // Moves the manual clock to `at` in 16 ms frames, pumping and presenting
    // each, so an animation runs its course the same way in every run;
    // presents once more at the end.
    void run_until(xlate::test::ManualClock& clock, std::chrono::nanoseconds at);
    // The window's picture (xwd, converted by ImageMagick) as a PNG file.
    std::filesystem::path screenshot(const std::string& name);
    // Runs xdotool with the window focused; false when it failed.
    bool xdotool(const std::string& arguments);
    void resize(int width, int height);

    SDL_Window* window() const { return window_; }
    xlateui::renderer::GlintContext& renderer() { return *renderer_; }
    uint64_t x11_window() const { return x11_window_; }
    // The swap chain's size as the present thread last made it, and the
    // frames it presented.
    uint32_t width();
    uint32_t height();
    uint64_t presents();

private:
    test::AssetFolder assets_;
    std::filesystem::path shots_;
    xlate::test::Rdram rdram_;
    SDL_Window* window_ = nullptr;
    uint64_t x11_window_ = 0;
    NamedThread gfx_{"Gfx Thread"};
    std::unique_ptr<kestrel::renderer::RendererContext> context_;
    xlateui::renderer::GlintContext* renderer_ = nullptr;
    std::unique_ptr<kestrel::ViTicker> ticker_;
    std::unique_ptr<kestrel::GraphicsRunner> runner_;
    uint64_t ticks_ = 0;
};

// Creates and opens a context on the padded background with a column of
// 16 dp gaps in it, under the UI-state lock the caller holds; the caller fills
// the column, closes the context and shows it.
Container* open_column(ContextId& context);

// xdotool's arguments for moving the pointer to the centre of the element,
// in window pixels, and for a click there.
std::string hover_on(const Element* element, uint64_t window);
std::string click_on(const Element* element, uint64_t window);

// The id of the focused element of the UI's document layer, or of its
// nearest ancestor with one; empty without focus.
std::string focused_id();
// Whether the focused element is the element of this id or lies inside it.
bool focus_within(const std::string& id);

// Whether the prompt's context is shown.
bool prompt_shown();

// An SDL virtual game controller opened through the input layer's hot-plug.
class WindowPad {
public:
    WindowPad();
    ~WindowPad();
    void press(int button, UiWindow& window);

private:
    SDL_Joystick* joystick_ = nullptr;
};

// Compares a PNG file with tests/golden/<name>.png: at most 64 pixels more
// than 3 % apart; with XLATEUI_WRITE_GOLDENS set it writes the golden instead.
void check_golden(const std::filesystem::path& png, const std::string& name);

} // namespace xlateui::test
