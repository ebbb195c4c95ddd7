// The window fixture of ui_window_support.h over the program's renderer context.
#include "ui_window_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>

#include "application/application.h"
#include "kestrel/callbacks.h"
#include "kestrel/graphics_config.h"
#include "platform/platform.h"
#include "queues/present_queue.h"
#include "queues/shared_resources.h"
#include "state/state.h"
#include "strata/render_swap_chain.h"
#include "testsupport/build_path.h"
#include "testsupport/files.h"
#include "testsupport/x_server.h"
#include "xlateui/borders.h"
#include "xlateui/doc/element.h"
#include "xlateui/doc/font.h"
#include "xlateui/document.h"
#include "xlateui/input_events.h"
#include "xlateui/program_config.h"
#include "xlateui/prompt.h"
#include "xlateui/ui_state.h"

// Last: Xlib's macros (None among them) would break the headers above.
#include <SDL_syswm.h>

namespace xlateui::test {

namespace {

// The goldens depend on this size: compare treats pictures of different sizes as trouble, so a
// change here means writing the window goldens anew.
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 960;
// Pixels more than 3 % apart that a window screenshot may have against its golden.
constexpr long kGoldenTolerancePixels = 64;

// Shared by all windows of the process and never reset, so a test expecting 0 also sees messages
// from windows made before its own. It is atomic because the hook can run on a renderer thread
// while a test reads it.
std::atomic<int> g_validation_messages{0};

// The shell's own command -v finds the tool on the PATH without running it; exit status 0 means it
// was found.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns false and leaves out untouched when SDL gives no window information or runs on something
// other than X11. SDL reads info.version to learn which layout the caller was built with, so it
// must be filled in before the call.
bool window_of(SDL_Window* window, strata::RenderWindow& out) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    out.window = uint64_t(info.info.x11.window);
    out.display = info.info.x11.display;
    return true;
}

// The program's context, its Vulkan device's messages counted here.
std::unique_ptr<kestrel::renderer::RendererContext> make_glint_context(uint8_t* rdram, kestrel::WindowHandle window,
                                                                       bool developer_mode) {
    // Starts from the host's platform and replaces only the creation of the graphics interface, so
    // everything else works as it does in the program.
    Glint::Application::Platform platform = Glint::Application::Platform::host();
    platform.createInterface = [](Glint::UserConfiguration::GraphicsAPI) {
        strata::RenderInterfaceOptions options;
        options.debugMessageHook = [](const char* message) {
            g_validation_messages++;
            std::fprintf(stderr, "[ui window] validation: %s\n", message);
        };
        return strata::createVulkanInterface(options);
    };
    return std::make_unique<renderer::GlintContext>(rdram, window, 0, developer_mode, std::move(platform));
}

} // namespace

// Only the exact text "true" counts; a CI variable set to "1" leaves the tests skipping instead of
// failing.
bool under_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// Names the first tool not found, in the order of the list, or returns an empty string when all
// are there. convert and compare belong to ImageMagick.
std::string missing_tool() {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert", "compare"}) {
        if (!have(tool)) {
            return tool;
        }
    }
    return {};
}

int validation_messages() {
    return g_validation_messages.load();
}

// The thread starts in the constructor's body, when the mutex, the conditions and the flags that
// loop uses have been initialised.
NamedThread::NamedThread(std::string name) : name_(std::move(name)) {
    thread_ = std::thread([this] { loop(); });
}

// stop_ is set under the mutex, so loop cannot miss it between testing its condition and going to
// sleep. The join keeps the members alive until loop has returned.
NamedThread::~NamedThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Blocks until the work has run; the wait releases the mutex so that loop can take the work. There
// is room for one function only, so callers must take turns, and work must not call run on its own
// thread, which would wait for itself.
void NamedThread::run(const std::function<void()>& work) {
    std::unique_lock lock(mutex_);
    work_ = work;
    busy_ = true;
    wake_.notify_all();
    done_.wait(lock, [&] { return !busy_; });
}

void NamedThread::loop() {
    platform::set_current_thread_name(name_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || busy_; });
        if (stop_) {
            return;
        }
        // Taken out and run without the mutex, while busy_ stays true. Only when the work has
        // returned is busy_ cleared, under the mutex again, and that is what lets run return.
        std::function<void()> work = std::move(work_);
        lock.unlock();
        work();
        lock.lock();
        busy_ = false;
        done_.notify_all();
    }
}

// Each step that fails records a test failure and returns, leaving the later members null.
// present, the size getters and the destructor check for that, and tests assert that the renderer
// is valid before going on.
UiWindow::UiWindow() : shots_(xlate::test::fresh_dir("ui_window_shots")) {
    const std::string& server = xlate::test::XServer::get().error();
    if (!server.empty()) {
        ADD_FAILURE() << "X server: " << server;
        return;
    }
    // Runs once per process, and later windows reuse the result, a failure included. The driver is
    // chosen before SDL_Init, which reads it; the joystick and controller subsystems are there for
    // WindowPad.
    static const bool sdl_ready = [] {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    }();
    if (!sdl_ready) {
        ADD_FAILURE() << "SDL: " << SDL_GetError();
        return;
    }
    program_config::set_program_name("BRX vs. VTQ Circuit: Transcoded");
    // Turns an error box into a test failure with its text. The destructor removes the sink again.
    set_error_box_sink([](const std::string& title, const std::string& text) {
        ADD_FAILURE() << "error box " << title << ": " << text;
    });
    register_primary_font("InterVariable.ttf", "Inter Variable");
    set_ui_renderer_factory(nullptr);
    // As the program shell's create_window makes it.
    window_ = SDL_CreateWindow("BRX vs. VTQ Circuit: Transcoded", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kWindowWidth, kWindowHeight, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
        ADD_FAILURE() << "window: " << SDL_GetError();
        return;
    }
    strata::RenderWindow native;
    if (window_of(window_, native)) {
        x11_window_ = native.window;
    }
    set_program_window(window_);
    pump();
    // The renderer keeps its folder in the per-user data folder.
    setenv("XDG_DATA_HOME", xlate::test::fresh_dir("ui_window_data").c_str(), 1);
    // Both sets of callbacks have to be in place before the context is created below, since that
    // goes through make_glint_context. The static_cast to GlintContext relies on that factory too.
    renderer::ContextCallbacks hooks;
    hooks.set_render_hooks = &set_render_hooks;
    renderer::set_context_callbacks(hooks);
    kestrel::renderer::callbacks callbacks;
    callbacks.create_render_context = &make_glint_context;
    kestrel::renderer::set_callbacks(callbacks);
    // As the program's create_window hands it over: made on the main thread.
    const kestrel::WindowHandle handle{reinterpret_cast<void*>(x11_window_), platform::current_thread_id()};
    // The context is made, used and torn down on this one thread. run waits for the work, so the
    // members set here can be read straight after it. Without a valid renderer there is no runner,
    // and present then does nothing.
    gfx_.run([this, handle] {
        context_ = kestrel::renderer::create_render_context(rdram_.base(), handle, false);
        renderer_ = static_cast<renderer::GlintContext*>(context_.get());
        if (renderer_->is_valid()) {
            ticker_ = std::make_unique<kestrel::ViTicker>(rdram_.base());
            runner_ = std::make_unique<kestrel::GraphicsRunner>(*context_, kestrel::renderer::get_graphics_config());
        }
    });
    if (!renderer_->is_valid()) {
        ADD_FAILURE() << "the renderer context's set-up failed: " << int(renderer_->get_setup_result());
    }
}

// Takes things down in the reverse order of use. The runner refers to the context and goes first,
// the context is shut down only if its set-up succeeded, and the window is destroyed last because
// the renderer draws into it. The final pump handles the events this leaves behind.
UiWindow::~UiWindow() {
    if (context_) {
        gfx_.run([this] {
            runner_.reset();
            if (renderer_->is_valid()) {
                context_->shut_down();
            }
            context_.reset();
        });
    }
    kestrel::renderer::set_callbacks({});
    renderer::set_context_callbacks({});
    set_program_window(nullptr);
    set_error_box_sink(nullptr);
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    pump();
}

void UiWindow::present(int count) {
    for (int i = 0; i < count && runner_ != nullptr; i++) {
        gfx_.run([this] {
            // No game runs: each tick queues a placeholder frame and the
            // screen update, as before a game starts.
            ticker_->tick(ticks_++, false);
            // Serves batches until none is left, with no waiting time, so both the placeholder
            // frame and the screen update are handled before the wait for the present thread.
            while (runner_->serve_batch(std::chrono::microseconds(0))) {
            }
            // The frame is on screen once the present thread let go of it.
            Glint::Application& application = *renderer_->application;
            application.presentQueue->waitForPresented(application.state->presentId);
            application.presentQueue->sync();
        });
    }
}

uint32_t UiWindow::width() {
    if (renderer_ == nullptr || !renderer_->is_valid()) {
        return 0;
    }
    // The width is read under the shared mutex, while the height is read with a load of its own.
    // Both getters give 0 when there is no valid renderer.
    Glint::SharedResources& shared = *renderer_->application->sharedResources;
    std::lock_guard lock(shared.mutex);
    return shared.swapChainWidth;
}

uint32_t UiWindow::height() {
    return renderer_ != nullptr && renderer_->is_valid()
               ? renderer_->application->sharedResources->swapChainHeight.load()
               : 0;
}

uint64_t UiWindow::presents() {
    return renderer_ != nullptr && renderer_->is_valid() ? renderer_->application->presentQueue->totals().presents : 0;
}

void UiWindow::pump() {
    xlateinput::event_pump().pump();
}

// Pumps and presents before each test of the condition, so the condition sees the effect of input
// that has just arrived. The deadline runs on the steady clock, in real time even when a test
// holds a manual clock, and the short sleep gives events sent by xdotool time to come in.
bool UiWindow::settle(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pump();
        present();
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The last step is cut to land exactly on the target: from 0 to 1 s it takes 62 steps of 16 ms,
// which make 992 ms, and one of 8 ms. If the clock is already at or past the target, only the
// closing present runs.
void UiWindow::run_until(xlate::test::ManualClock& clock, std::chrono::nanoseconds at) {
    while (clock.since_start() < at) {
        clock.advance(std::min<std::chrono::nanoseconds>(std::chrono::milliseconds(16), at - clock.since_start()));
        pump();
        present();
    }
    present();
}

// The shell reports the status of the last command in the pipe, so the check sees convert's
// result. A second shot of the same name replaces the first, and the name must not hold a single
// quote, as the path is quoted with them.
std::filesystem::path UiWindow::screenshot(const std::string& name) {
    const std::filesystem::path png = shots_ / (name + ".png");
    const std::string command =
        "xwd -silent -id " + std::to_string(x11_window_) + " | convert xwd:- png:'" + png.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return png;
}

// Keys go to the focused window, so the focus is set first and --sync waits until it has arrived.
// Each of the two calls may take 20 s at most, so a hanging xdotool makes this return false
// instead of stalling the test.
bool UiWindow::xdotool(const std::string& arguments) {
    const std::string id = std::to_string(x11_window_);
    const std::string command =
        "timeout 20 xdotool windowfocus --sync " + id + " && timeout 20 xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void UiWindow::resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    pump();
}

Container* open_column(ContextId& context) {
    context = create_context();
    context.open();
    Element* root = context.get_root_element();
    root->set_background_color(ThemeColor::Background1);
    root->set_padding(32, Unit::Dp);
    auto* column = context.create_element<Container>(root, FlexDirection::Column, JustifyContent::FlexStart, 0u);
    column->set_gap(16, Unit::Dp);
    return column;
}

// Uses the element's place in the current layout, so the element must have been laid out by an
// earlier present. A left edge of 100 and a width of 50 give x = 125; fractions are cut off.
std::string hover_on(const Element* element, uint64_t window) {
    UiStateLock lock(ui_state_mutex());
    const doc::Element* e = element->get_base();
    const int x = static_cast<int>(e->GetAbsoluteLeft() + e->GetOffsetWidth() / 2);
    const int y = static_cast<int>(e->GetAbsoluteTop() + e->GetOffsetHeight() / 2);
    return "mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y);
}

// Move and click go to xdotool as one chain of commands, so the pointer is in place before button
// 1, the left one, is clicked.
std::string click_on(const Element* element, uint64_t window) {
    return hover_on(element, window) + " click 1";
}

std::string focused_id() {
    UiStateLock lock(ui_state_mutex());
    UIState* state = get_ui_state();
    // Without a UI state there is no focus either, so the result is then an empty string, not an
    // error.
    doc::Element* element = state != nullptr ? state->context->GetFocusElement() : nullptr;
    while (element != nullptr && element->GetId().empty()) {
        element = element->GetParentNode();
    }
    return element != nullptr ? element->GetId() : std::string();
}

bool focus_within(const std::string& id) {
    UiStateLock lock(ui_state_mutex());
    UIState* state = get_ui_state();
    for (doc::Element* element = state != nullptr ? state->context->GetFocusElement() : nullptr; element != nullptr;
         element = element->GetParentNode()) {
        if (element->GetId() == id) {
            return true;
        }
    }
    return false;
}

bool prompt_shown() {
    return is_context_shown(get_prompt_context_id());
}

// Needs SDL's joystick subsystem, so a UiWindow has to be made first. If attaching or opening
// fails, the test is marked as failed and joystick_ stays null, which turns press and the
// destructor into no-ops.
WindowPad::WindowPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x0B0B;
    desc.product_id = 0x0C0C;
    desc.name = "Window Pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(device, 0) << SDL_GetError();
    joystick_ = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
}

WindowPad::~WindowPad() {
    if (joystick_ == nullptr) {
        return;
    }
    // Read before the close, after which the handle is no longer valid. Detaching wants a device
    // index, and indices can shift as devices come and go, so the loop finds the current one by
    // this lasting id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
}

void WindowPad::press(int button, UiWindow& window) {
    if (joystick_ == nullptr) {
        return;
    }
    // Setting the button only changes the virtual device's state; SDL reports it at its next
    // update. The pump and present between down and up therefore matter: without them the two
    // changes would cancel out and no press would be seen.
    SDL_JoystickSetVirtualButton(joystick_, button, 1);
    window.pump();
    window.present();
    SDL_JoystickSetVirtualButton(joystick_, button, 0);
    window.pump();
    window.present();
}

// The assertions here leave only this function, so a caller that must stop after a mismatch has to
// check for failures itself.
void check_golden(const std::filesystem::path& png, const std::string& name) {
    const std::filesystem::path golden =
        std::filesystem::path(xlate::test::build_path("XLATEUI_GOLDEN_DIR")) / (name + ".png");
    // Being set is enough, whatever the value. The shot then replaces the golden and nothing is
    // compared.
    if (std::getenv("XLATEUI_WRITE_GOLDENS") != nullptr) {
        std::filesystem::copy_file(png, golden, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    // The driver may round a blend or a glyph's edge differently from the
    // one that made the golden: a few pixels may differ by a few steps.
    const std::string command =
        "compare -metric AE -fuzz 3% '" + golden.string() + "' '" + png.string() + "' null: 2>&1";
    // compare writes its count to standard error, which the command sends into the pipe; null:
    // drops the difference picture.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << command;
    char buffer[256] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    const int status = pclose(pipe);
    char* end = nullptr;
    // end equal to buffer means that no number was read, as when compare printed an error message,
    // so that case is told apart from a true count of 0.
    const long differing = std::strtol(buffer, &end, 10);
    // compare exits 1 for different pictures, 2 for trouble (a size mismatch among them).
    ASSERT_TRUE(end != buffer && WEXITSTATUS(status) <= 1) << command << ": " << std::string(buffer, n);
    // 64 differing pixels still pass, 65 fail.
    EXPECT_LE(differing, kGoldenTolerancePixels) << png << " against " << golden;
}

} // namespace xlateui::test
