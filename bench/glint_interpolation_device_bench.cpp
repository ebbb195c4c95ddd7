// Frame interpolation on the headless device: game frames at 30 per second
// of 64 triangles, each under a world matrix of its own that moves steadily,
// drawn by the workload thread with a "Manual" refresh rate of 60 (matching,
// the upload processors, the world pass and two output frames a workload),
// against the same frames at the "Original" rate (one output frame, no
// processors and no world pass) in the same run; as a ratio per output frame.
#include <chrono>
#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>

#include "commands/gbi_tables.h"
#include "framebuffers/framebuffer_manager.h"
#include "headless_device.h"
#include "interpreter/gbi.h"
#include "primitive_combine.h"
#include "queues/shared_resources.h"
#include "queues/workload_queue.h"
#include "raster/raster_shader_cache.h"
#include "raster/raster_shader_uber.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "shaders/shader_library.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "workers/buffer_uploader.h"
#include "workers/render_worker.h"

namespace {

using Clock = std::chrono::steady_clock;

// These are offsets into the emulated RDRAM, spaced so that nothing overlaps: 64 matrices of 64
// bytes fill 0x10000 up to 0x11000, well below the colour image.
constexpr uint32_t kImage = 0x100000;
constexpr uint32_t kMatrices = 0x10000;
constexpr uint32_t kProjectionAt = 0x1000;
constexpr uint32_t kViewportAt = 0x1100;
constexpr uint32_t kTriangleAt = 0x2000;
constexpr uint32_t kTriangles = 64;
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Owns everything one workload thread needs without a window. The State records game frames and
// the WorkloadQueue draws them. Both are handed raw pointers to members here, so a member must
// outlive whatever was given its address.
struct InterpolationRig {
    explicit InterpolationRig(HeadlessDevice& shared) : library(false, false), cache(1, 2) {
        strata::RenderDevice* device = shared.device.get();
        // The library is filled before the cache, which is set up with a pointer to it.
        library.setupCommonShaders(*shared.interface, *device);
        library.setupMultisamplingShaders(*shared.interface, *device, Glint::Multisampling{});
        cache.setup(device, strata::RenderShaderFormat::SPIRV, &library, Glint::Multisampling{});
        // Joined here so that the uber shader's threads are finished before a frame is timed.
        cache.getUber()->joinThreads();
        // Six uploaders, split so that the two sides share none: 0 to 2 go to the State, 3 to 5 to
        // the workload queue.
        for (auto& uploader : uploaders) {
            uploader = std::make_unique<Glint::BufferUploader>(device);
        }
        framebufferWorker = std::make_unique<Glint::RenderWorker>(device, "Bench Framebuffer Graphics",
                                                                  strata::RenderCommandListType::DIRECT);
        workloadWorker = std::make_unique<Glint::RenderWorker>(device, "Bench Workload Graphics",
                                                               strata::RenderCommandListType::DIRECT);
        // The queue is given this configuration through the shared resources; the State gets the
        // separate `user`. The target of 60 stays put for the whole run, and the benchmark
        // switches only refreshRate.
        resources.userConfig.idleWorkActive = false;
        resources.userConfig.refreshRateTarget = 60;
        Glint::WorkloadQueue::References refs;
        refs.device = device;
        refs.workloadWorker = workloadWorker.get();
        for (int i = 0; i < 3; i++) {
            refs.bufferUploaders[i] = uploaders[3 + i].get();
        }
        refs.sharedResources = &resources;
        refs.rasterShaderCache = &cache;
        refs.shaderLibrary = &library;
        workloads->setup(refs);

        Glint::State::ExternalContext context;
        context.device = device;
        context.framebufferGraphicsWorker = framebufferWorker.get();
        context.shaderLibrary = &library;
        for (int i = 0; i < 3; i++) {
            context.uploaders[i] = uploaders[i].get();
        }
        context.workloadQueue = workloads.get();
        context.rasterShaderCache = &cache;
        context.emulatorConfig = &emulator;
        context.enhancementConfig = &enhancement;
        context.userConfig = &user;
        emulator.renderToRAM = false;
        state = std::make_unique<Glint::State>(rdram.base(), &miInterrupt, nullptr);
        state->setup(context);
        // The table has to be filled in before the RSP is given it.
        Glint::setF3DConstants(gbi);
        state->rsp->setGBI(gbi);
        writeScene();
    }
    // The State goes first because its context points at the queue. The queue goes next, while the
    // resources, workers, uploaders and shader cache it was given still exist.
    ~InterpolationRig() {
        state.reset();
        workloads.reset();
    }

    // Writes a 64-byte matrix in 16.16 fixed point: sixteen integer halves first, then the sixteen
    // fraction halves 32 bytes further on. A scale of 0.01 becomes 655, stored as 0x0000 and
    // 0x028F; -0.9 becomes -58982, stored as 0xFFFF and 0x199A. The translation sits in the last
    // row.
    void writeMatrix(uint32_t address, float scale, float x, float y) {
        const float elements[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, 0, 1};
        for (uint32_t i = 0; i < 16; i++) {
            const auto v = static_cast<uint32_t>(static_cast<int32_t>(std::lround(elements[i] * 65536.0)));
            rdram.set_u16(0x80000000u | (address + 2 * i), static_cast<uint16_t>(v >> 16));
            rdram.set_u16(0x80000000u | (address + 32 + 2 * i), static_cast<uint16_t>(v & 0xFFFF));
        }
    }

    void writeScene() {
        // Scale, then translation, in quarter pixels: 640 / 4 = 160 and 480 / 4 = 120, so clip
        // space from -1 to 1 covers the 320 x 240 image.
        const int16_t viewport[8] = {640, 480, 512, 0, 640, 480, 512, 0};
        for (uint32_t i = 0; i < 8; i++) {
            rdram.set_u16(0x80000000u | (kViewportAt + 2 * i), static_cast<uint16_t>(viewport[i]));
        }
        // With the world scale of 0.01 and an identity projection, 5 units are 0.05 of clip space,
        // which makes a triangle 8 pixels wide and 12 high.
        const int16_t corners[3][2] = {{0, -5}, {5, -5}, {0, 5}};
        for (uint32_t v = 0; v < 3; v++) {
            const uint32_t a = 0x80000000u | (kTriangleAt + 16 * v);
            rdram.set_u16(a, static_cast<uint16_t>(corners[v][0]));
            rdram.set_u16(a + 2, static_cast<uint16_t>(corners[v][1]));
            for (uint32_t k = 4; k < 16; k += 2) {
                rdram.set_u16(a + k, 0);
            }
        }
        // The projection is written once; only the world matrices change from frame to frame.
        writeMatrix(kProjectionAt, 1.0f, 0.0f, 0.0f);
    }

    // Game frame n: a fill, then every triangle a step further.
    void recordFrame(uint32_t n) {
        Glint::RDP& rdp = *state->rdp;
        Glint::RSP& rsp = *state->rsp;
        rdp.setColorImage(0, 2, kWidth, kImage);
        rdp.setScissor(0, 0, 0, kWidth << 2, kHeight << 2);
        // Bits 20 and 21 select the fill cycle for the clear. The second setOtherMode drops them
        // again, or the triangles would be drawn in fill mode.
        rdp.setOtherMode((3u << 20) | (3u << 6), 0);
        rdp.setFillColor(0x00010001);
        // In fill mode the far edge is inclusive, so 319 and 239 cover the whole image, while the
        // scissor above takes 320 and 240. Both are in quarter pixels.
        rdp.fillRect(0, 0, (kWidth - 1) << 2, (kHeight - 1) << 2);
        rdp.setOtherMode(3u << 6, 0);
        rdp.setCombine(Glint::test::kPrimitiveCombine);
        rdp.setPrimColor(0, 0, 0x00FF00FF);
        // 0x1 picks the projection matrix and 0x2 loads instead of multiplying. The world matrices
        // below use 0x2 alone, so each replaces the last and the matrix stack does not grow.
        rsp.matrix(kProjectionAt, 0x1 | 0x2);
        rsp.setViewport(kViewportAt);
        for (uint32_t i = 0; i < kTriangles; i++) {
            const uint32_t at = kMatrices + 64 * i;
            // An 8 x 8 grid, shifted by the frame number. Triangle 9 in frame 17 gets x = -0.9 +
            // 0.2 + 0.01 = -0.69 and y = -0.7. The modulo keeps the shift within 0.15, so the last
            // column stays on screen at 0.65 or less.
            const float x = -0.9f + 0.2f * float(i % 8) + 0.01f * float(n % 16);
            const float y = -0.9f + 0.2f * float(i / 8);
            writeMatrix(at, 0.01f, x, y);
            rsp.matrix(at, 0x2);
            rsp.setVertex(kTriangleAt, 3, 0);
            rsp.drawTriangle(0, 1, 2);
        }
        // A 30 Hz game against the target of 60 gives two output frames a workload at the Manual
        // rate.
        state->setGameFramerateOverride(30);
        state->fullSync();
    }

    // One frame through the workload thread, until all its output frames ran.
    double frame(uint32_t n) {
        // The time covers recording on this thread as well as the wait for the workload thread,
        // and stops before the bookkeeping below.
        const Clock::time_point start = Clock::now();
        recordFrame(n);
        workloads->waitForProcessed(state->workloadId);
        workloads->sync();
        const double ms = msSince(start);
        {
            // A scope of its own releases this mutex before targetsMutex is taken, so the two are
            // never held together here.
            std::lock_guard frames(resources.presentFramesMutex);
            lastFrameCount = resources.presentFrames[resources.presentFramesIndex].frameCount;
        }
        // Interpolation draws only a shown image; nothing presents here.
        std::lock_guard lock(resources.targetsMutex);
        // The mark is set after the frame has run, so it can only count from the next one on.
        // Nothing is marked if no framebuffer exists at the address.
        if (Glint::Framebuffer* fb = resources.framebufferManager->find(kImage)) {
            fb->displayed = true;
        }
        return ms;
    }

    uint32_t lastFrameCount = 0;
    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    Glint::GBI gbi;
    Glint::ShaderLibrary library;
    Glint::RasterShaderCache cache;
    std::unique_ptr<Glint::BufferUploader> uploaders[6];
    std::unique_ptr<Glint::RenderWorker> framebufferWorker;
    std::unique_ptr<Glint::RenderWorker> workloadWorker;
    Glint::SharedResources resources;
    std::unique_ptr<Glint::WorkloadQueue> workloads = std::make_unique<Glint::WorkloadQueue>();
    Glint::EmulatorConfiguration emulator;
    Glint::EnhancementConfiguration enhancement;
    Glint::UserConfiguration user;
    // Declared last, so that the RDRAM, interrupt word and configurations it was given pointers to
    // outlive it.
    std::unique_ptr<Glint::State> state;
};

void BM_GlintInterpolatedFrameAgainstPlainFrame(benchmark::State& state) {
    HeadlessDevice& shared = headlessDevice();
    if (shared.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    using Rate = Glint::UserConfiguration::RefreshRate;
    InterpolationRig rig(shared);
    // Runs on across both rates and all iterations: the first uses frames 0 to 2 for Manual and 3
    // to 5 for Original.
    uint32_t n = 0;
    double interpolatedMs = 0, plainMs = 0;
    uint32_t interpolatedFrames = 0;
    for (auto _ : state) {
        // Both rates run in every iteration, so slow drift in the machine's speed falls on both
        // sums.
        for (const Rate rate : {Rate::Manual, Rate::Original}) {
            {
                // The workload thread shares this configuration, so the rate and its changed flag
                // are set together under the lock.
                std::lock_guard lock(rig.resources.mutex);
                rig.resources.userConfig.refreshRate = rate;
                rig.resources.userConfigChanged = true;
            }
            // Two frames settle the rate and the steady motion; the third counts.
            rig.frame(n++);
            rig.frame(n++);
            (rate == Rate::Manual ? interpolatedMs : plainMs) += rig.frame(n++);
            if (rate == Rate::Manual) {
                interpolatedFrames += rig.lastFrameCount;
            }
        }
    }
    const double iterations = double(state.iterations());
    state.counters["interpolated_workload_ms"] = interpolatedMs / iterations;
    state.counters["plain_workload_ms"] = plainMs / iterations;
    // Output frames a workload at 60 against 30 (two unless one was dropped).
    const double framesPerWorkload = double(interpolatedFrames) / iterations;
    state.counters["interpolated_frames_per_workload"] = framesPerWorkload;
    // The plain side counts as one output frame a workload. Over two iterations with 12 ms and 4
    // frames interpolated against 8 ms plain, this is 12 / 2 / 8 = 0.75: 3 ms an output frame
    // against 4 ms.
    state.counters["interpolated_frame_vs_plain"] = interpolatedMs / framesPerWorkload / plainMs;
}
BENCHMARK(BM_GlintInterpolatedFrameAgainstPlainFrame)->Unit(benchmark::kMillisecond);

} // namespace
