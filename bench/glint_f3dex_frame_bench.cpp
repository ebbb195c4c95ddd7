// A synthetic F3DEX frame through the interpreter with the real command
// tables and the State: 250 draw calls of 24 vertices and 20 triangles
// each (5,000 triangles) with a matrix every tenth call, a fill and a
// texture rectangle. Reported beside a plain loop over the same words in
// the same run: ns per command, ms per frame against the 33.3 ms of a game
// frame at 30 Hz, and heap allocations per warmed-up frame (expected 0).
#include <chrono>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "commands/gbi_tables.h"
#include "interpreter/interpreter.h"
#include "interpreter/ucode_database.h"
#include "interpreter_fixture.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "synthetic_f3dex.h"
#include "testsupport/rdram_fixture.h"
#include "workload/workload.h"

namespace {

using Clock = std::chrono::steady_clock;

using synthetic_f3dex::kKseg0;

constexpr uint32_t kList = 0x100000;
constexpr uint32_t kMatrices = 0x200000;
constexpr uint32_t kVertices = 0x210000;
constexpr uint32_t kViewport = 0x208000;
constexpr uint32_t kText = 0x400000;
constexpr uint32_t kData = 0x500000;
constexpr uint32_t kCalls = 250;
constexpr double kGameFrameMs = 1000.0 / 30.0;
constexpr synthetic_f3dex::GeometryLayout kGeometry{kMatrices, kViewport, kVertices};

struct FrameScene {
    FrameScene() {
        interpreter.setState(&state);
        state.external.interpreter = &interpreter;
        writeScene();
        recognise();
    }

    void put(uint32_t& at, uint32_t w0, uint32_t w1) {
        rdram.set_u32(kKseg0 | at, w0);
        rdram.set_u32(kKseg0 | (at + 4), w1);
        at += 8;
        commands++;
    }
    void writeScene() {
        synthetic_f3dex::writeGeometry(rdram, kGeometry, kCalls, -0.01f);

        uint32_t at = kList;
        put(at, 0xFF100000 | 319, 0x00300000);
        put(at, 0xFE000000, 0x00340000);
        put(at, 0x03800010, kViewport);
        put(at, 0x01030040, kMatrices);
        put(at, 0xB7000000, 0x00002000); // cull back
        put(at, 0xBB000001, 0x80008000);
        synthetic_f3dex::putDrawCalls([&](uint32_t w0, uint32_t w1) { put(at, w0, w1); }, kGeometry, kCalls);
        put(at, 0xBA001402, 0x00300000); // fill
        put(at, 0xF6000000 | 1276u << 12 | 956, 0);
        put(at, 0xBA001402, 0);
        put(at, 0xE4000000 | 104u << 12 | 112, 40u << 12 | 80);
        put(at, 0xB4000000, 0x00200040);
        put(at, 0xB3000000, 0x04000400);
        put(at, 0xB8000000, 0);
    }
    void recognise() { microcode.recognise(rdram, interpreter, kText, kData); }
    // One task: the models and the workload start over, the list runs and
    // the last call is closed.
    void frame() {
        state.rsp->reset();
        state.beginWorkload(state.recordingWorkload());
        interpreter.loadUCodeGBI(kText, kData, true);
        interpreter.processDisplayLists(kList, rdram.base() + kList);
        state.flush();
    }

    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    Glint::State state{rdram.base(), &miInterrupt, nullptr};
    Glint::Interpreter interpreter{Glint::gbiTableBuilders()};
    synthetic_f3dex::Microcode microcode;
    uint32_t commands = 0;
};

FrameScene& scene() {
    static FrameScene s;
    return s;
}

void BM_GlintF3DEXFrame(benchmark::State& state) {
    FrameScene& s = scene();
    if (s.interpreter.currentGBI() == nullptr) {
        state.SkipWithError("the synthetic F3DEX microcode was not recognised");
        return;
    }
    QuietStderr quiet; // the scissor, rectangle and triangle traces
    s.frame();         // warms every stream and pair
    const uint8_t* list = s.rdram.base() + kList;
    double frameMs = 0, loopMs = 0;
    uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        const Clock::time_point loopStart = Clock::now();
        uint32_t sum = 0;
        for (uint32_t i = 0; i < s.commands; i++) {
            uint32_t w0, w1;
            std::memcpy(&w0, list + 8 * i, 4);
            std::memcpy(&w1, list + 8 * i + 4, 4);
            sum += (w0 >> 24) + w1;
        }
        benchmark::DoNotOptimize(sum);
        const Clock::time_point frameStart = Clock::now();
        loopMs += std::chrono::duration<double, std::milli>(frameStart - loopStart).count();

        const uint64_t before = benchAllocationCount();
        s.frame();
        allocations += benchAllocationCount() - before;
        frameMs += std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
        frames++;
    }
    const Glint::DrawData& d = s.state.recordingWorkload().drawData;
    const double n = static_cast<double>(frames);
    state.counters["commands"] = s.commands;
    state.counters["triangles"] = static_cast<double>(d.faceIndices.size() / 3);
    state.counters["draw_calls"] = s.state.recordingWorkload().drawCallCount;
    state.counters["ns_per_command"] = frameMs * 1e6 / n / s.commands;
    state.counters["plain_loop_ns_per_command"] = loopMs * 1e6 / n / s.commands;
    state.counters["frame_ms"] = frameMs / n;
    state.counters["game_frame_share"] = frameMs / n / kGameFrameMs;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_GlintF3DEXFrame)->Unit(benchmark::kMillisecond);

} // namespace
