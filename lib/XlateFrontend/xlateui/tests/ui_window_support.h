// The UI drawn in a real window, before the renderer draws whole frames: a
// stand-in renderer context made through the OS layer's factory creates the
// strata Vulkan device and a swap chain on the program's window, calls the
// UI's initialise hook on the "Gfx Thread" and, per screen update, acquires,
// clears, runs the draw hook and presents on a "Glint Present" thread.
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

#include "kestrel/renderer_context.h"
#include "strata/render_interface.h"
#include "testsupport/manual_clock.h"
#include "ui_assets_support.h"
#include "xlateui/ui_context.h"

namespace xlateui {
class Container;
}

namespace xlateui::window_test {

// Fails under CI=true and skips elsewhere when Xvfb, xdotool, xwd or
// ImageMagick is missing; then checks the X server started.
#define REQUIRE_WINDOW_TOOLS()                                                                                         \
    do {                                                                                                               \
        const std::string missing = ::xlateui::window_test::missing_tool();                                            \
        if (!missing.empty()) {                                                                                        \
            if (::xlateui::window_test::under_ci()) {                                                                  \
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

class StandInRendererContext final : public kestrel::renderer::RendererContext {
public:
    // Hands the UI's hooks to the renderer's slots, makes the device and the
    // swap chain and calls the initialise hook.
    explicit StandInRendererContext(SDL_Window* window);
    ~StandInRendererContext() override;

    bool is_valid() override { return valid_; }
    kestrel::renderer::SetupResult get_setup_result() override;
    kestrel::renderer::GraphicsApi get_chosen_api() override { return kestrel::renderer::GraphicsApi::Vulkan; }
    bool apply_graphics_config(const kestrel::renderer::GraphicsConfig&,
                               const kestrel::renderer::GraphicsConfig&) override {
        return true;
    }
    void select_present_mode_two() override {}
    // The stand-in draws no game image: display lists and blank frames
    // leave the clear colour under the UI.
    void process_display_list(const kestrel::OSTask*) override {}
    void submit_blank_frame(uint32_t) override {}
    // One present on the present thread; returns when it was queued.
    void update_screen() override;
    // Stops the present thread and calls the de-initialise hook.
    void shut_down() override;
    int get_display_framerate() override { return 60; }
    float get_resolution_scale() override { return 1.0f; }

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    int presents() const { return presents_; }

private:
    bool rebuild();
    void present();

    SDL_Window* window_;
    bool valid_ = false;
    std::unique_ptr<strata::RenderInterface> interface_;
    std::unique_ptr<strata::RenderDevice> device_;
    std::unique_ptr<strata::RenderCommandQueue> queue_;
    std::unique_ptr<strata::RenderCommandList> list_;
    std::unique_ptr<strata::RenderCommandFence> fence_;
    std::unique_ptr<strata::RenderCommandSemaphore> acquired_;
    std::unique_ptr<strata::RenderSwapChain> swap_chain_;
    std::vector<std::unique_ptr<strata::RenderFramebuffer>> framebuffers_;
    std::vector<std::unique_ptr<strata::RenderCommandSemaphore>> presented_;
    bool chain_ready_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int presents_ = 0;
    bool shut_down_ = false;
    std::unique_ptr<NamedThread> present_thread_;
};

// The program's window on the test's X server with the UI running in it.
class UiWindow {
public:
    UiWindow();
    ~UiWindow();

    // Screen updates from the "Gfx Thread".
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
    StandInRendererContext& renderer() { return *renderer_; }
    uint64_t x11_window() const { return x11_window_; }

private:
    test::AssetFolder assets_;
    SDL_Window* window_ = nullptr;
    uint64_t x11_window_ = 0;
    NamedThread gfx_{"Gfx Thread"};
    std::unique_ptr<kestrel::renderer::RendererContext> context_;
    StandInRendererContext* renderer_ = nullptr;
    std::filesystem::path shots_;
};

// Creates and opens a context on the padded background with a column of
// 16 dp gaps in it, under the UI-state lock the caller holds; the caller fills
// the column, closes the context and shows it.
Container* open_column(ContextId& context);

// xdotool's arguments for a click at the centre of the element, in window
// pixels.
std::string click_on(const Element* element, uint64_t window);

// The id of the focused element of the UI's document layer, or of its
// nearest ancestor with one; empty without focus.
std::string focused_id();
// Whether the focused element is the element of this id or lies inside it.
bool focus_within(const std::string& id);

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

} // namespace xlateui::window_test
