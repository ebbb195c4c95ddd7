// The raster pixel stage's texture sampling on the headless device: the
// textured frame of 1,000 rectangles, filtered and with the LOD over a
// two-tile chain, against the same frame with texturing off, drawn in turn
// in the same run; as a ratio per frame.
#include <benchmark/benchmark.h>

#include "textured_frame_rig.h"

namespace {

void BM_GlintTexturedFrameAgainstUntexturedFrame(benchmark::State& state) {
    HeadlessDevice& shared = headlessDevice();
    if (shared.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    TexturedFrameRig rig(shared);
    rig.frame(true);
    rig.frame(false);
    double texturedMs = 0, untexturedMs = 0;
    for (auto _ : state) {
        texturedMs += rig.frame(true);
        untexturedMs += rig.frame(false);
    }
    const double iterations = double(state.iterations());
    state.counters["textured_frame_ms"] = texturedMs / iterations;
    state.counters["untextured_frame_ms"] = untexturedMs / iterations;
    state.counters["textured_vs_untextured"] = texturedMs / untexturedMs;
}
BENCHMARK(BM_GlintTexturedFrameAgainstUntexturedFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
