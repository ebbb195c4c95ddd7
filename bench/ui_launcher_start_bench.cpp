// The UI's start-up as the program meets it: from the initialise hook (fonts,
// style sheets, the launcher with the shell's hook, the prompt, the player
// assignment and the settings modal) to the first launcher frame presented
// on a swap chain, against making the strata device and the swap chain on
// the same window alone. Both include the device and chain, so the counter
// "ui_over_device" is (device + UI start-up + first frame) / device. The
// window is SDL's on an X server of the benchmark's own.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "game_registration.h"
#include "launcher_hook.h"
#include "settings_pages.h"
#include "strata/render_interface.h"
#include "strata/render_swap_chain.h"
#include "testsupport/files.h"
#include "testsupport/x_server.h"
#include "ui_assets_support.h"
#include "xlate/game_table.h"
#include "xlate/runtime.h"
#include "xlateui/doc/font.h"
#include "xlateui/launcher.h"
#include "xlateui/program_config.h"
#include "xlateui/settings_modal.h"
#include "xlateui/ui_state.h"

// Last: Xlib's macros would break the headers above.
#include <SDL_syswm.h>

namespace {

using Clock = std::chrono::steady_clock;

// The device, its queue and the swap chain on the window, as a renderer
// makes them before the UI's initialise hook runs.
struct Presenter {
    std::unique_ptr<strata::RenderInterface> interface;
    std::unique_ptr<strata::RenderDevice> device;
    std::unique_ptr<strata::RenderCommandQueue> queue;
    std::unique_ptr<strata::RenderSwapChain> swap_chain;

    bool make(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
            return false;
        }
        strata::RenderSwapChainDesc desc;
        desc.window.window = uint64_t(info.info.x11.window);
        desc.window.display = info.info.x11.display;
        desc.format = strata::RenderFormat::B8G8R8A8_UNORM;
        desc.textureCount = 3;
        interface = strata::createVulkanInterface();
        device = interface ? interface->createDevice("") : nullptr;
        if (!device) {
            return false;
        }
        queue = device->createCommandQueue(strata::RenderCommandListType::DIRECT);
        swap_chain = queue->createSwapChain(desc);
        return swap_chain != nullptr && swap_chain->resize();
    }

    // One UI frame on the next swap-chain texture, submitted, waited for and
    // presented.
    bool present_ui_frame() {
        auto list = queue->createCommandList();
        auto fence = device->createCommandFence();
        auto acquired = device->createCommandSemaphore();
        auto presented = device->createCommandSemaphore();
        uint32_t index = 0;
        if (!swap_chain->acquireTexture(acquired.get(), &index)) {
            return false;
        }
        const strata::RenderTexture* texture = swap_chain->getTexture(index);
        strata::RenderFramebufferDesc desc;
        desc.colorAttachments = &texture;
        desc.colorAttachmentsCount = 1;
        auto framebuffer = device->createFramebuffer(desc);
        list->begin();
        const strata::RenderTextureBarrier to_color = {swap_chain->getTexture(index),
                                                       strata::RenderTextureLayout::COLOR_WRITE};
        list->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, &to_color, 1);
        list->setFramebuffer(framebuffer.get());
        const float clear[4] = {0, 0, 0, 1};
        list->clearColor(0, clear);
        xlateui::draw_hook(list.get(), framebuffer.get());
        const strata::RenderTextureBarrier to_present = {swap_chain->getTexture(index),
                                                         strata::RenderTextureLayout::PRESENT};
        list->barriers(strata::RenderBarrierStages::NONE, nullptr, 0, &to_present, 1);
        list->end();
        strata::RenderCommandList* lists[] = {list.get()};
        strata::RenderCommandSemaphore* waits[] = {acquired.get()};
        strata::RenderCommandSemaphore* signals[] = {presented.get()};
        queue->executeCommandLists(lists, 1, waits, 1, signals, 1, fence.get());
        queue->waitForCommandFence(fence.get());
        return swap_chain->present(index, signals, 1);
    }
};

// The window and what the program registers before its UI starts.
class LauncherScene {
public:
    LauncherScene() {
        const std::string& server = xlate::test::XServer::get().error();
        if (!server.empty()) {
            error_ = "X server: " + server;
            return;
        }
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error_ = std::string("SDL: ") + SDL_GetError();
            return;
        }
        window_ = SDL_CreateWindow(brx::kProgramName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960, 0);
        if (window_ == nullptr) {
            error_ = std::string("window: ") + SDL_GetError();
            return;
        }
        xlateui::program_config::set_program_name(brx::kProgramName);
        xlateui::set_program_window(window_);
        xlateui::register_primary_font("InterVariable.ttf", "Inter Variable");
        if (brx::supported_games().empty()) {
            brx::supported_games().push_back(brx::make_game_entry());
        }
        xlate::clear_game_table_for_tests();
        xlate::register_game(brx::supported_games().front());
        xlateui::set_launcher_init_callback(brx::launcher_hook);
    }
    ~LauncherScene() {
        xlateui::set_launcher_init_callback(nullptr);
        xlate::clear_game_table_for_tests();
        xlateui::set_program_window(nullptr);
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
    }
    const std::string& error() const { return error_; }
    SDL_Window* window() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    std::string error_;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_UiStartToFirstLauncherFrame(benchmark::State& state) {
    xlateui::test::AssetFolder assets;
    LauncherScene scene;
    if (!scene.error().empty()) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    xlate::register_config_path(xlate::test::fresh_dir("ui_launcher_start"));
    double device_seconds = 0;
    double ui_seconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        {
            Presenter alone;
            if (!alone.make(scene.window())) {
                state.SkipWithError("no Vulkan device or swap chain");
                return;
            }
        }
        device_seconds += seconds_since(start);
        // The pages and their files are the program's, read before the
        // renderer starts; each start-up makes the modal anew.
        xlateui::config::reset_settings();
        brx::register_settings_pages();
        const Clock::time_point middle = Clock::now();
        {
            Presenter presenter;
            presenter.make(scene.window());
            xlateui::init_hook(presenter.interface.get(), presenter.device.get());
            const bool shown =
                presenter.present_ui_frame() && xlateui::is_context_shown(xlateui::get_launcher_context_id());
            ui_seconds += seconds_since(middle);
            xlateui::deinit_hook();
            xlateui::reset_launcher();
            if (!shown) {
                state.SkipWithError("the first frame did not show the launcher");
                return;
            }
        }
    }
    xlateui::config::reset_settings();
    const double n = static_cast<double>(state.iterations());
    state.counters["device_ms"] = 1e3 * device_seconds / n;
    state.counters["ui_start_ms"] = 1e3 * ui_seconds / n;
    state.counters["ui_over_device"] = ui_seconds / device_seconds;
}
BENCHMARK(BM_UiStartToFirstLauncherFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
