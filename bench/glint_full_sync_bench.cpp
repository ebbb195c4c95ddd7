// The CPU side of a frame's end, with no device behind the State (so no
// upload and no wait on the GPU): the full sync of synthetic F3DEX frames of
// 50, 200 and 800 draw calls, against the interpretation of the same frames
// in the same run; and the screen update of one VI tick showing a 320 x 240
// 16-bit image, against one XXH3-64 plus memcpy of the same image.
#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "commands/gbi_tables.h"
#include "interpreter/interpreter.h"
#include "interpreter/ucode_database.h"
#include "interpreter_fixture.h"
#include "queues/present_queue.h"
#include "queues/state_hand_over.h"
#include "queues/workload_queue.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "synthetic_f3dex.h"
#include "testsupport/rdram_fixture.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "workload/workload.h"

namespace {

using Clock = std::chrono::steady_clock;

using synthetic_f3dex::kKseg0;
using synthetic_f3dex::kVerticesPerCall;

constexpr uint32_t kList = 0x100000;
constexpr uint32_t kMatrices = 0x200000;
constexpr uint32_t kViewport = 0x208000;
constexpr uint32_t kVertices = 0x210000;
constexpr uint32_t kColorImage = 0x600000;
constexpr uint32_t kText = 0x700000;
constexpr uint32_t kData = 0x710000;
constexpr uint32_t kMaxCalls = 800;
constexpr uint32_t kImageWidth = 320;
constexpr uint32_t kImageHeight = 240;
constexpr synthetic_f3dex::GeometryLayout kGeometry{kMatrices, kViewport, kVertices};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Rings whose consumers take each entry the moment it is published, so the
// State never waits on a render thread.
class InstantHandOver final : public Glint::StateHandOver {
public:
    void publishWorkload(Glint::WorkloadQueue& queue) const override {
        const uint32_t slot = queue.writeCursor.load();
        queue.lastProcessedCursor.store(slot);
        queue.writeCursor.store((slot + 1) % uint32_t(queue.workloads.size()));
    }
    void publishPresent(Glint::PresentQueue& queue) const override {
        const uint32_t slot = queue.writeCursor.load();
        queue.retireCursor.store(slot);
        queue.writeCursor.store((slot + 1) % uint32_t(queue.entries.size()));
    }
    void submitShader(Glint::RasterShaderCache&, const Glint::ShaderDescription&) const override {}
    void joinUbershaders(Glint::RasterShaderCache&) const override {}
    void waitForRings(Glint::WorkloadQueue&, Glint::PresentQueue&, uint64_t, uint64_t) const override {}
    void replayLatest(Glint::WorkloadQueue&, Glint::PresentQueue&) const override {}
};
const InstantHandOver instantHandOver;

// A State set up over rings drained at once and an interpreter with the real
// tables that recognises synthetic F3DEX segments.
struct SyncScene {
    SyncScene() {
        workloads.handOver = &instantHandOver;
        Glint::State::ExternalContext context;
        context.interpreter = &interpreter;
        context.workloadQueue = &workloads;
        context.presentQueue = &presents;
        context.emulatorConfig = &emulator;
        context.enhancementConfig = &enhancement;
        context.userConfig = &user;
        emulator.renderToRAM = false;
        interpreter.setState(&state);
        state.setup(context);
        writeGeometry();
        recognise();
    }

    void writeGeometry() { synthetic_f3dex::writeGeometry(rdram, kGeometry, kMaxCalls, -0.001f); }
    void put(uint32_t& at, uint32_t w0, uint32_t w1) {
        rdram.set_u32(kKseg0 | at, w0);
        rdram.set_u32(kKseg0 | (at + 4), w1);
        at += 8;
    }
    // A frame of `calls` shaded, z-buffered draw calls of 20 triangles each,
    // a new primitive colour per call and a matrix every tenth, then a fill.
    void writeList(uint32_t calls) {
        uint32_t at = kList;
        put(at, 0xFF100000 | (kImageWidth - 1), kColorImage);
        put(at, 0xFE000000, kColorImage + 0x40000);
        put(at, 0xED000000, kImageWidth << 14 | kImageHeight << 2);
        put(at, 0x03800010, kViewport);
        put(at, 0x01030040, kMatrices);
        put(at, 0xB7000000, 0x00002205); // z buffer, shade, smooth, cull back
        put(at, 0xBA001402, 0);          // one cycle
        put(at, 0xB9000002, 0x00442078); // z compare and update, opaque surface
        put(at, 0xFC121824, 0xFF33FFFF); // shade times primitive
        synthetic_f3dex::putDrawCalls([&](uint32_t w0, uint32_t w1) { put(at, w0, w1); }, kGeometry, calls);
        put(at, 0xBA001402, 0x00300000); // fill
        put(at, 0xF7000000, 0x00010001);
        put(at, 0xF6000000 | 1276u << 12 | 956, 0);
        put(at, 0xB8000000, 0);
    }
    void recognise() { microcode.recognise(rdram, interpreter, kText, kData); }
    // One task's lists, as the context runs them.
    void interpret() {
        state.rsp->reset();
        interpreter.loadUCodeGBI(kText, kData, true);
        interpreter.processDisplayLists(kList, rdram.base() + kList);
    }

    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    Glint::WorkloadQueue workloads;
    Glint::PresentQueue presents;
    Glint::EmulatorConfiguration emulator;
    Glint::EnhancementConfiguration enhancement;
    Glint::UserConfiguration user;
    Glint::State state{rdram.base(), &miInterrupt, nullptr};
    Glint::Interpreter interpreter{Glint::gbiTableBuilders()};
    synthetic_f3dex::Microcode microcode;
};

SyncScene& scene() {
    static SyncScene s;
    return s;
}

void BM_GlintFullSyncAgainstInterpretation(benchmark::State& state) {
    SyncScene& s = scene();
    if (s.interpreter.currentGBI() == nullptr) {
        state.SkipWithError("the synthetic F3DEX microcode was not recognised");
        return;
    }
    const auto calls = static_cast<uint32_t>(state.range(0));
    s.writeList(calls);
    QuietStderr quiet; // the pair and rectangle traces
    uint32_t drawCalls = 0;
    for (int warm = 0; warm < 3; warm++) {
        s.interpret();
        s.state.flush();
        drawCalls = s.state.recordingWorkload().drawCallCount;
        s.state.fullSync();
    }
    double interpretMs = 0, syncMs = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        s.interpret();
        interpretMs += msSince(start);
        const Clock::time_point syncStart = Clock::now();
        s.state.fullSync();
        syncMs += msSince(syncStart);
        frames++;
    }
    const double n = static_cast<double>(frames);
    state.counters["draw_calls"] = drawCalls;
    state.counters["interpretation_ms"] = interpretMs / n;
    state.counters["full_sync_ms"] = syncMs / n;
    state.counters["full_sync_per_interpretation"] = syncMs / interpretMs;
}
BENCHMARK(BM_GlintFullSyncAgainstInterpretation)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

Glint::VIRegisters shownImage() {
    Glint::VIRegisters vi;
    vi.status = 2; // 16-bit
    vi.width = kImageWidth;
    vi.origin = kColorImage + kImageWidth * 2;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (37u << 16) | 511u;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

// Arg 0: the image stays as it is (the common tick: copy, hash, compare);
// arg 1: the game's CPU changes one pixel before each tick, so each queues a
// present entry.
void BM_GlintScreenUpdateAgainstHashAndCopy(benchmark::State& state) {
    SyncScene& s = scene();
    const bool changing = state.range(0) != 0;
    const Glint::VIRegisters vi = shownImage();
    const uint32_t bytes = kImageWidth * kImageHeight * 2;
    uint8_t* image = s.rdram.base() + kColorImage;
    for (uint32_t i = 0; i < bytes; i++) {
        image[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    std::vector<uint8_t> copy(bytes);
    s.state.updateScreen(vi, false);
    s.state.updateScreen(vi, false);
    double updateMs = 0, plainMs = 0;
    uint64_t ticks = 0;
    for (auto _ : state) {
        if (changing) {
            image[ticks % bytes] ^= 0x5A;
        }
        const Clock::time_point start = Clock::now();
        s.state.updateScreen(vi, false);
        updateMs += msSince(start);

        const Clock::time_point plainStart = Clock::now();
        std::memcpy(copy.data(), image, bytes);
        benchmark::DoNotOptimize(XXH3_64bits(copy.data(), bytes));
        benchmark::ClobberMemory();
        plainMs += msSince(plainStart);
        ticks++;
    }
    const double n = static_cast<double>(ticks);
    state.counters["screen_update_us"] = updateMs * 1e3 / n;
    state.counters["hash_and_copy_us"] = plainMs * 1e3 / n;
    state.counters["screen_update_per_hash_and_copy"] = updateMs / plainMs;
}
BENCHMARK(BM_GlintScreenUpdateAgainstHashAndCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
