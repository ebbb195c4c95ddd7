// The UI draw hook's CPU time per present for a document of 30 rows (a label
// and a button each) at 1280 x 960 and 3840 x 2160, idle and with one arrow
// key per frame, against the same frames painted by the CPU rasteriser: the
// UI state over a CPU renderer of the same size, driven the same way in the
// same run. Only the hook is timed; the frame's submission and the wait for
// the GPU are not. Counters: "glint_p50_us", "glint_p99_us", "cpu_p50_us",
// "cpu_p99_us" and the ratios "glint_over_cpu_p50" and "glint_over_cpu_p99".
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "headless_device.h"
#include "strata/render_interface.h"
#include "ui_assets_support.h"
#include "xlateui/borders.h"
#include "xlateui/button.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/font.h"
#include "xlateui/document.h"
#include "xlateui/label.h"
#include "xlateui/program_config.h"
#include "xlateui/ui_context.h"
#include "xlateui/ui_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace xlateui;

constexpr int kRows = 30;
constexpr int kWarmUpFrames = 3;
constexpr int kFrames = 120;

// The UI's frames painted by the CPU rasteriser into a picture of the
// output's size.
class CpuFrameRenderer final : public UiRenderer {
public:
    CpuFrameRenderer(int width, int height) : raster_(width, height) {}
    doc::RenderInterfaceCompatibility* document_interface() override { return &raster_; }
    void start(strata::RenderCommandList*, uint32_t, uint32_t) override { raster_.Clear({0, 0, 0, 255}); }
    void end(strata::RenderCommandList*, strata::RenderFramebuffer*) override {}
    void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) override {
        raster_.AddImage(source, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    void release_image(const std::string&) override {}

private:
    doc::CpuRenderInterface raster_;
};

// The output a renderer hands the draw hook and the present-like frame
// around it: clear, hook, submit, wait.
class PresentTarget {
public:
    PresentTarget(strata::RenderDevice& device, uint32_t width, uint32_t height) {
        strata::RenderTextureDesc desc;
        desc.dimension = strata::RenderTextureDimension::TEXTURE_2D;
        desc.width = width;
        desc.height = height;
        desc.format = strata::RenderFormat::B8G8R8A8_UNORM;
        desc.flags = strata::RenderTextureFlags::RENDER_TARGET;
        texture_ = device.createTexture(desc);
        const strata::RenderTexture* attachments[] = {texture_.get()};
        strata::RenderFramebufferDesc framebuffer;
        framebuffer.colorAttachments = attachments;
        framebuffer.colorAttachmentsCount = 1;
        framebuffer_ = device.createFramebuffer(framebuffer);
        queue_ = device.createCommandQueue(strata::RenderCommandListType::DIRECT);
        list_ = queue_->createCommandList();
        fence_ = device.createCommandFence();
    }
    // One present; returns the draw hook's time.
    double present() {
        list_->begin();
        const strata::RenderTextureBarrier toWrite{texture_.get(), strata::RenderTextureLayout::COLOR_WRITE};
        list_->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, &toWrite, 1);
        list_->setFramebuffer(framebuffer_.get());
        const float clear[4] = {0, 0, 0, 1};
        list_->clearColor(0, clear);
        const Clock::time_point start = Clock::now();
        draw_hook(list_.get(), framebuffer_.get());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        list_->end();
        strata::RenderCommandList* lists[] = {list_.get()};
        queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence_.get());
        queue_->waitForCommandFence(fence_.get());
        return seconds;
    }

private:
    std::unique_ptr<strata::RenderTexture> texture_;
    std::unique_ptr<strata::RenderFramebuffer> framebuffer_;
    std::unique_ptr<strata::RenderCommandQueue> queue_;
    std::unique_ptr<strata::RenderCommandList> list_;
    std::unique_ptr<strata::RenderCommandFence> fence_;
};

void buildRows() {
    UiStateLock lock(ui_state_mutex());
    const ContextId context = create_context();
    context.open();
    Element* root = context.get_root_element();
    root->set_background_color(ThemeColor::Background1);
    root->set_padding(16, Unit::Dp);
    auto* column = context.create_element<Container>(root, FlexDirection::Column, JustifyContent::FlexStart, 0u);
    column->set_gap(4, Unit::Dp);
    for (int i = 0; i < kRows; i++) {
        auto* row = context.create_element<Container>(column, FlexDirection::Row, JustifyContent::SpaceBetween, 0u);
        context.create_element<Label>(row, "Row " + std::to_string(i + 1), LabelStyle::Normal);
        context.create_element<Button>(row, "Change", ButtonStyle::Secondary, 32);
    }
    context.close();
    show_context(context);
}

SDL_Event arrowKey(Uint32 type, bool down) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = down ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP;
    e.key.keysym.sym = down ? SDLK_DOWN : SDLK_UP;
    return e;
}

// Draw-hook times of `frames` presents of the rows, the UI started over the
// renderer the factory makes (empty: the render interface over strata).
// Empty when the UI did not start or reported an error.
std::vector<double> runFrames(HeadlessDevice& shared, uint32_t width, uint32_t height, bool keys, int frames,
                              UiRendererFactory factory) {
    bool failed = false;
    set_error_box_sink([&failed](const std::string&, const std::string&) { failed = true; });
    set_ui_renderer_factory(std::move(factory));
    init_hook(shared.interface.get(), shared.device.get());
    std::vector<double> times;
    if (!failed && get_ui_state() != nullptr) {
        buildRows();
        PresentTarget target(*shared.device, width, height);
        for (int i = 0; i < kWarmUpFrames; i++) {
            target.present();
        }
        for (int i = 0; i < frames; i++) {
            if (keys) {
                // Down to the last row and back up, one step per frame.
                const bool down = (i / (kRows - 1)) % 2 == 0;
                queue_event(arrowKey(SDL_KEYDOWN, down));
                queue_event(arrowKey(SDL_KEYUP, down));
            }
            times.push_back(target.present());
        }
    }
    deinit_hook();
    set_ui_renderer_factory(nullptr);
    set_error_box_sink(nullptr);
    if (failed) {
        times.clear();
    }
    return times;
}

double percentile(std::vector<double> times, int percent) {
    std::sort(times.begin(), times.end());
    const size_t index = std::min(times.size() - 1, times.size() * size_t(percent) / 100);
    return times[index];
}

void BM_UiDrawHook(benchmark::State& state) {
    HeadlessDevice& shared = headlessDevice();
    if (shared.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const uint32_t width = uint32_t(state.range(0));
    const uint32_t height = uint32_t(state.range(1));
    const bool keys = state.range(2) != 0;
    test::AssetFolder assets;
    program_config::set_program_name("UI draw hook bench");
    register_primary_font("InterVariable.ttf", "Inter Variable");
    std::vector<double> glint;
    std::vector<double> cpu;
    for (auto _ : state) {
        glint = runFrames(shared, width, height, keys, kFrames, nullptr);
        cpu = runFrames(shared, width, height, keys, kFrames,
                        [width, height](strata::RenderInterface*, strata::RenderDevice*) {
                            return std::make_unique<CpuFrameRenderer>(int(width), int(height));
                        });
    }
    doc::ReleaseFontFaces();
    if (glint.empty() || cpu.empty()) {
        state.SkipWithError("the UI did not start");
        return;
    }
    const double glintP50 = percentile(glint, 50) * 1e6;
    const double glintP99 = percentile(glint, 99) * 1e6;
    const double cpuP50 = percentile(cpu, 50) * 1e6;
    const double cpuP99 = percentile(cpu, 99) * 1e6;
    state.counters["glint_p50_us"] = glintP50;
    state.counters["glint_p99_us"] = glintP99;
    state.counters["cpu_p50_us"] = cpuP50;
    state.counters["cpu_p99_us"] = cpuP99;
    state.counters["glint_over_cpu_p50"] = glintP50 / cpuP50;
    state.counters["glint_over_cpu_p99"] = glintP99 / cpuP99;
}
// One iteration runs every frame of both renderers.
BENCHMARK(BM_UiDrawHook)
    ->ArgNames({"width", "height", "keys"})
    ->Args({1280, 960, 0})
    ->Args({1280, 960, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
