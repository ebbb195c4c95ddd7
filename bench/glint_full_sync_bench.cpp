// The CPU side of a frame's end, with no device behind the State (so no
// upload and no wait on the GPU): the full sync of synthetic F3DEX frames of
// 50, 200 and 800 draw calls, against the interpretation of the same frames
// in the same run; and the screen update of one VI tick showing a 320 x 240
// 16-bit image, against one XXH3-64 plus memcpy of the same image.
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "glint/emulator_configuration.h"
#include "glint/gbi_tables.h"
#include "glint/interpreter.h"
#include "glint/present_queue.h"
#include "glint/rsp.h"
#include "glint/state.h"
#include "glint/state_hand_over.h"
#include "glint/user_configuration.h"
#include "glint/workload.h"
#include "glint/workload_queue.h"
#include "interpreter/ucode_database.h"
#include "interpreter_fixture.h"
#include "testsupport/rdram_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kList = 0x100000;
constexpr uint32_t kMatrices = 0x200000;
constexpr uint32_t kViewport = 0x208000;
constexpr uint32_t kVertices = 0x210000;
constexpr uint32_t kColorImage = 0x600000;
constexpr uint32_t kText = 0x700000;
constexpr uint32_t kData = 0x710000;
constexpr uint32_t kSegmentBytes = 0x100;
constexpr uint32_t kVerticesPerCall = 24;
constexpr uint32_t kMaxCalls = 800;
constexpr uint32_t kImageWidth = 320;
constexpr uint32_t kImageHeight = 240;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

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
    void writeGeometry() {
        writeMatrix(kMatrices, 1.0f, 0.0f); // projection
        for (uint32_t m = 1; m <= kMaxCalls / 10; m++) {
            writeMatrix(kMatrices + 64 * m, 1.0f / 128.0f, -0.001f * float(m));
        }
        const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
        for (uint32_t i = 0; i < 8; i++) {
            rdram.set_u16(kKseg0 | (kViewport + 2 * i), static_cast<uint16_t>(viewport[i]));
        }
        for (uint32_t v = 0; v < kMaxCalls * kVerticesPerCall; v++) {
            const uint32_t a = kKseg0 | (kVertices + 16 * v);
            rdram.set_u16(a, static_cast<uint16_t>(int16_t(int(v * 37 % 200) - 100)));
            rdram.set_u16(a + 2, static_cast<uint16_t>(int16_t(int(v * 53 % 160) - 80)));
            rdram.set_u16(a + 4, static_cast<uint16_t>(int16_t(int(v % 9) * 4)));
            rdram.set_u32(a + 8, (v * 32) << 16 | (v * 16 & 0xFFFF));
            rdram.set_u32(a + 12, 0x80808000u | (v & 0xFF));
        }
    }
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
        for (uint32_t c = 0; c < calls; c++) {
            if (c % 10 == 0) {
                put(at, 0x01020040, kMatrices + 64 * (c / 10 + 1));
            }
            put(at, 0xFA000000, 0x10203000 | (c & 0xFF));
            put(at, 0x04000000 | kVerticesPerCall << 10 | (kVerticesPerCall * 16 - 1),
                kVertices + 16 * kVerticesPerCall * c);
            for (uint32_t t = 0; t < 10; t++) {
                const uint32_t a = t, b = t + 1, d = t + 2, e = t + 12, f = t + 13;
                put(at, 0xB1000000 | (2 * a) << 16 | (2 * b) << 8 | 2 * d, (2 * e) << 16 | (2 * f) << 8 | 2 * b);
            }
        }
        put(at, 0xBA001402, 0x00300000); // fill
        put(at, 0xF7000000, 0x00010001);
        put(at, 0xF6000000 | 1276u << 12 | 956, 0);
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
    const Glint::GBIDescriptor* candidate = nullptr;
    Glint::UCodeHashRow textRow{}, dataRow{};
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
