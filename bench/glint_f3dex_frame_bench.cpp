// A synthetic F3DEX frame through the interpreter with the real command
// tables and the State: 250 draw calls of 24 vertices and 20 triangles
// each (5,000 triangles) with a matrix every tenth call, a fill and a
// texture rectangle. Reported beside a plain loop over the same words in
// the same run: ns per command, ms per frame against the 33.3 ms of a game
// frame at 30 Hz, and heap allocations per warmed-up frame (expected 0).
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "allocation_counter.h"
#include "glint/gbi_tables.h"
#include "glint/interpreter.h"
#include "glint/rsp.h"
#include "glint/state.h"
#include "glint/workload.h"
#include "interpreter/ucode_database.h"
#include "interpreter_fixture.h"
#include "testsupport/rdram_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kList = 0x100000;
constexpr uint32_t kMatrices = 0x200000;
constexpr uint32_t kVertices = 0x210000;
constexpr uint32_t kViewport = 0x208000;
constexpr uint32_t kText = 0x400000;
constexpr uint32_t kData = 0x500000;
constexpr uint32_t kSegmentBytes = 0x100;
constexpr uint32_t kCalls = 250;
constexpr uint32_t kVerticesPerCall = 24;
constexpr double kGameFrameMs = 1000.0 / 30.0;

class QuietStderr {
public:
    QuietStderr() : saved_(dup(2)) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr() {
        dup2(saved_, 2);
        close(saved_);
    }

private:
    int saved_;
};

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
    void writeMatrix(uint32_t address, float scale, float z) {
        for (uint32_t i = 0; i < 16; i++) {
            float v = i % 5 == 0 ? scale : 0.0f;
            if (i == 14) {
                v = z;
            } else if (i == 15) {
                v = 1.0f;
            }
            const auto fixed = static_cast<int32_t>(std::lround(v * 65536.0));
            rdram.set_u16(kKseg0 | (address + 2 * i), static_cast<uint16_t>(static_cast<uint32_t>(fixed) >> 16));
            rdram.set_u16(kKseg0 | (address + 32 + 2 * i), static_cast<uint16_t>(fixed & 0xFFFF));
        }
    }
    void writeScene() {
        writeMatrix(kMatrices, 1.0f, 0.0f); // projection
        for (uint32_t m = 1; m <= kCalls / 10; m++) {
            writeMatrix(kMatrices + 64 * m, 1.0f / 128.0f, -0.01f * float(m));
        }
        const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
        for (uint32_t i = 0; i < 8; i++) {
            rdram.set_u16(kKseg0 | (kViewport + 2 * i), static_cast<uint16_t>(viewport[i]));
        }
        for (uint32_t v = 0; v < kCalls * kVerticesPerCall; v++) {
            const uint32_t a = kKseg0 | (kVertices + 16 * v);
            rdram.set_u16(a, static_cast<uint16_t>(int16_t(int(v * 37 % 200) - 100)));
            rdram.set_u16(a + 2, static_cast<uint16_t>(int16_t(int(v * 53 % 160) - 80)));
            rdram.set_u16(a + 4, static_cast<uint16_t>(int16_t(int(v % 9) * 4)));
            rdram.set_u32(a + 8, (v * 32) << 16 | (v * 16 & 0xFFFF));
            rdram.set_u32(a + 12, 0x80808000u | (v & 0xFF));
        }

        uint32_t at = kList;
        put(at, 0xFF100000 | 319, 0x00300000);
        put(at, 0xFE000000, 0x00340000);
        put(at, 0x03800010, kViewport);
        put(at, 0x01030040, kMatrices);
        put(at, 0xB7000000, 0x00002000); // cull back
        put(at, 0xBB000001, 0x80008000);
        for (uint32_t c = 0; c < kCalls; c++) {
            if (c % 10 == 0) {
                put(at, 0x01020040, kMatrices + 64 * (c / 10 + 1));
            }
            put(at, 0xFA000000, 0x10203000 | c); // a new primitive colour: a new call
            put(at, 0x04000000 | kVerticesPerCall << 10 | (kVerticesPerCall * 16 - 1),
                kVertices + 16 * kVerticesPerCall * c);
            for (uint32_t t = 0; t < 10; t++) {
                const uint32_t a = t, b = t + 1, d = t + 2, e = t + 12, f = t + 13;
                put(at, 0xB1000000 | (2 * a) << 16 | (2 * b) << 8 | 2 * d, (2 * e) << 16 | (2 * f) << 8 | 2 * b);
            }
        }
        put(at, 0xBA001402, 0x00300000); // fill
        put(at, 0xF6000000 | 1276u << 12 | 956, 0);
        put(at, 0xBA001402, 0);
        put(at, 0xE4000000 | 104u << 12 | 112, 40u << 12 | 80);
        put(at, 0xB4000000, 0x00200040);
        put(at, 0xB3000000, 0x04000400);
        put(at, 0xB8000000, 0);
    }
    void recognise() {
        for (uint32_t k = 0; k < kSegmentBytes; k++) {
            rdram.base()[kText + k] = static_cast<uint8_t>(k * 7 + 1);
            rdram.base()[kData + k] = static_cast<uint8_t>(k * 13 + 5);
        }
        for (const Glint::GBIDescriptor& d : Glint::ucodeDescriptors()) {
            if (std::strcmp(d.name, "F3DEX 1.23") == 0) {
                candidate = &d;
            }
        }
        textRow = {kSegmentBytes, XXH3_64bits(rdram.base() + kText, kSegmentBytes), std::span(&candidate, 1)};
        dataRow = {kSegmentBytes, XXH3_64bits(rdram.base() + kData, kSegmentBytes), std::span(&candidate, 1)};
        Glint::test::GBIManagerRows::install(interpreter.gbiManager(), std::span(&textRow, 1), std::span(&dataRow, 1));
        QuietStderr quiet;
        interpreter.loadUCodeGBI(kText, kData, true);
    }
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
    const Glint::GBIDescriptor* candidate = nullptr;
    Glint::UCodeHashRow textRow{}, dataRow{};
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
