// Render to RAM on the headless device: the full sync of one frame with a
// 320 x 240 colour image and its depth image (a depth clear, a fill and
// rectangles writing colour and depth), drawn and written back into RDRAM
// in one batch, against the same frame's full sync with Render to RAM off
// (draw data uploaded and handed over only) in the same run.
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "headless_device.h"
#include "primitive_combine.h"
#include "raster/raster_shader_cache.h"
#include "raster/raster_shader_uber.h"
#include "rsp_rdp/rdp.h"
#include "shaders/shader_library.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "workers/buffer_uploader.h"
#include "workers/render_worker.h"

namespace {

using Clock = std::chrono::steady_clock;

// At 16 bits a pixel an image takes 320 * 240 * 2 = 0x25800 bytes, so the colour image ends at
// 0x225800, clear of the depth image at 0x240000.
constexpr uint32_t kColorImage = 0x200000;
constexpr uint32_t kDepthImage = 0x240000;
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kFill = 3u << 20;
constexpr uint32_t kNoDither = 3u << 6;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Owns what a State needs to draw and sync without a window. The State receives raw pointers to
// the members, so the rig must not move, and it is created last, once the things it points to are
// ready.
struct RenderToRAMRig {
    explicit RenderToRAMRig(HeadlessDevice& shared) : library(false, false), cache(1, 2) {
        strata::RenderDevice* device = shared.device.get();
        library.setupCommonShaders(*shared.interface, *device);
        library.setupMultisamplingShaders(*shared.interface, *device, Glint::Multisampling{});
        cache.setup(device, strata::RenderShaderFormat::SPIRV, &library, Glint::Multisampling{});
        // Waits for the ubershader's threads, so their work does not run on into the measured
        // frames.
        cache.getUber()->joinThreads();
        worker = std::make_unique<Glint::RenderWorker>(device, "Bench Framebuffer Graphics",
                                                       strata::RenderCommandListType::DIRECT);
        for (auto& uploader : uploaders) {
            uploader = std::make_unique<Glint::BufferUploader>(device);
        }
        emulator.postBlendNoise = false;
        Glint::State::ExternalContext context;
        context.device = device;
        context.framebufferGraphicsWorker = worker.get();
        context.shaderLibrary = &library;
        for (int i = 0; i < 3; i++) {
            context.uploaders[i] = uploaders[i].get();
        }
        context.rasterShaderCache = &cache;
        // Passed by address, which is how the benchmark can switch renderToRAM between frames
        // without another setup.
        context.emulatorConfig = &emulator;
        context.enhancementConfig = &enhancement;
        context.userConfig = &user;
        state = std::make_unique<Glint::State>(rdram.base(), &miInterrupt, nullptr);
        state->setup(context);
    }
    // The state goes first because it was given pointers to the worker, uploaders, cache and
    // configurations. Resetting it here keeps that order even if the members below are rearranged.
    ~RenderToRAMRig() { state.reset(); }

    void recordFrame() {
        Glint::RDP& rdp = *state->rdp;
        // Rectangle and scissor coordinates carry two fractional bits, hence the shifts: 320
        // pixels are passed as 1280.
        rdp.setScissor(0, 0, 0, kWidth << 2, kHeight << 2);
        // The depth image is bound as the colour image first, so that an ordinary fill can clear
        // it.
        rdp.setColorImage(0, 2, kWidth, kDepthImage);
        rdp.setOtherMode(kFill | kNoDither, 0);
        // The fill colour holds two 16-bit pixels side by side, so the same half appears twice.
        rdp.setFillColor(0xFFFCFFFC);
        // In fill mode the lower right corner is included, so 319 and 239 cover the full 320 x
        // 240.
        rdp.fillRect(0, 0, (kWidth - 1) << 2, (kHeight - 1) << 2);
        rdp.setDepthImage(kDepthImage);
        // Has to follow the clear above; bound earlier, the colour image would take the depth
        // fill.
        rdp.setColorImage(0, 2, kWidth, kColorImage);
        rdp.setFillColor(0x07C107C1);
        rdp.fillRect(0, 0, (kWidth - 1) << 2, (kHeight - 1) << 2);
        // Leaving out kFill ends fill mode, so the rectangles below take their colour from the
        // combiner and the primitive colour.
        rdp.setOtherMode(kNoDither, 0x30 | 0x4);
        rdp.setCombine(Glint::test::kPrimitiveCombine);
        for (uint32_t i = 0; i < 8; i++) {
            // The multiplier reaches 8 without overflowing: 0x102040FF for the first rectangle,
            // 0x810204FF for the last. The OR sets the alpha byte to 0xFF.
            rdp.setPrimColor(0, 0, 0x10204080u * (i + 1) | 0xFF);
            // Primitive depth climbs from 0x1000 to 0x8000, so neighbours have different depths
            // where they overlap.
            rdp.setPrimDepth(uint16_t(0x1000 * (i + 1)), 0);
            // Rectangles are 50 pixels wide but 30 apart, so each shares 20 columns with the next:
            // 10 to 60, then 40 to 90. The last ends at 270, inside the image.
            rdp.fillRect((10 + 30 * i) << 2, 20 << 2, (60 + 30 * i) << 2, 200 << 2);
        }
    }

    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    Glint::ShaderLibrary library;
    Glint::RasterShaderCache cache;
    std::unique_ptr<Glint::RenderWorker> worker;
    std::unique_ptr<Glint::BufferUploader> uploaders[3];
    Glint::EmulatorConfiguration emulator;
    Glint::EnhancementConfiguration enhancement;
    Glint::UserConfiguration user;
    std::unique_ptr<Glint::State> state;
};

void BM_GlintRenderToRAMAgainstHandOverOnly(benchmark::State& state) {
    HeadlessDevice& shared = headlessDevice();
    if (shared.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    RenderToRAMRig rig(shared);
    double onMs = 0, offMs = 0;
    for (auto _ : state) {
        // Both settings run in every iteration on the same rig, so they share its device, memory
        // and warmed caches.
        for (const bool renderToRAM : {true, false}) {
            rig.emulator.renderToRAM = renderToRAM;
            rig.recordFrame();
            // The clock starts after recording, so the cost of the RDP calls that build the frame
            // is left out on both sides.
            const Clock::time_point synced = Clock::now();
            rig.state->fullSync();
            (renderToRAM ? onMs : offMs) += msSince(synced);
        }
    }
    const double n = double(state.iterations());
    state.counters["render_to_ram_ms"] = onMs / n;
    state.counters["hand_over_ms"] = offMs / n;
    // The iteration count cancels out, so the totals are divided directly.
    state.counters["render_to_ram_vs_hand_over"] = onMs / offMs;
}
BENCHMARK(BM_GlintRenderToRAMAgainstHandOverOnly)->Unit(benchmark::kMillisecond);

} // namespace
