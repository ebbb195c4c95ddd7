// The framebuffer RAM check before a list run: ten 320 x 240 16-bit
// framebuffers captured into the workload's snapshot and hashed, against
// one-shot XXH3-64 of the same bytes in the same run.
#include <cstdint>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "workload/workload.h"

namespace {

// Ten adjacent framebuffers are registered with the State over patterned memory, each with its
// size and hash stored beforehand, in one static scene that both benchmarks share. The baseline
// hashes the ten ranges directly, and the other benchmark runs the State's own check over the same
// ranges. Neither loop writes to the framebuffers' memory, so the check is timed on the path where
// the hashes still match.
constexpr uint32_t kFramebuffers = 10;
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kBytes = kWidth * 2 * kHeight;
constexpr uint32_t kFirst = 0x100000;

struct RAMScene {
    RAMScene() {
        for (uint32_t i = 0; i < kFramebuffers * kBytes; i += 4) {
            // Multiplying by an odd constant gives each word offset its own value, so no two
            // framebuffers hold the same bytes.
            rdram.set_u32(0x80000000 | (kFirst + i), i * 2654435761u);
        }
        for (uint32_t i = 0; i < kFramebuffers; i++) {
            Glint::Framebuffer& fb = state.framebufferManager.get(address(i), 2, kWidth, kHeight);
            fb.ramSize = kBytes;
            // Has to follow the fill loop: a hash of the earlier contents would make the check see
            // a change.
            fb.ramHash = Glint::framebufferRAMHash(fb, rdram.base());
        }
    }
    // The ranges lie back to back: framebuffer 1 starts at 0x100000 + 153,600 = 0x125800.
    static uint32_t address(uint32_t i) { return kFirst + i * kBytes; }

    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    Glint::State state{rdram.base(), &miInterrupt, nullptr};
};

RAMScene& scene() {
    static RAMScene s;
    return s;
}

void BM_GlintFramebufferRAMOneShotHash(benchmark::State& state) {
    const uint8_t* base = scene().rdram.base();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kFramebuffers; i++) {
            benchmark::DoNotOptimize(XXH3_64bits(base + RAMScene::address(i), kBytes));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFramebuffers * kBytes);
}
BENCHMARK(BM_GlintFramebufferRAMOneShotHash);

void BM_GlintCheckFramebufferRAM(benchmark::State& state) {
    RAMScene& s = scene();
    Glint::Workload& workload = s.state.recordingWorkload();
    for (auto _ : state) {
        // The snapshot is emptied once per workload; here once per check.
        workload.ramSnapshot.reset();
        s.state.checkRAMNeeded = true;
        s.state.checkFramebufferRAM();
    }
    // A changed, added or dropped framebuffer fails the run, as the timing would then not describe
    // ten unchanged ones.
    if (!s.state.changedFramebuffers.empty() || s.state.framebufferManager.size() != kFramebuffers) {
        state.SkipWithError("the framebuffers' RDRAM changed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFramebuffers * kBytes);
}
BENCHMARK(BM_GlintCheckFramebufferRAM);

} // namespace
