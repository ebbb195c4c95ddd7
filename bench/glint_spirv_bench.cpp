// The SPIR-V specialiser against the optimiser the tests use as oracle:
// parse once per module; specialise the vertex and pixel raster modules per
// description beside SPIRV-Tools' freeze-spec-const and -O on the same
// input, in time, surviving words and allocations (the specialiser's should
// be 0 after its first call on a thread); and on the headless device the
// textured frame drawn with its specialised pipeline against the same frame
// through the ubershader, in turn in the same run, as a ratio per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <span>
#include <unordered_map>
#include <vector>

#include <spirv-tools/optimizer.hpp>

#include "allocation_counter.h"
#include "raster/framebuffer_renderer.h"
#include "raster/shader_description.h"
#include "spirv/spirv_shader.h"
#include "textured_frame_rig.h"

// Declared outside the unnamed namespace because they are defined in another translation unit;
// inside it they would be different functions with internal linkage.
std::span<const uint8_t> rasterSpecVSSpirv();
std::span<const uint8_t> rasterSpecPSSpirv();

namespace {

using Glint::ShaderDescription;

// Copies instead of casting the pointer, since a byte array need not be aligned for 32-bit reads.
// A tail shorter than four bytes would be dropped by the division.
std::vector<uint32_t> wordsOf(std::span<const uint8_t> bytes) {
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Zero selects the vertex module, anything else the pixel module. Both are converted on the first
// call and kept for the whole run, so the returned reference stays valid.
const std::vector<uint32_t>& module(int64_t pixel) {
    static const std::vector<uint32_t> vertex = wordsOf(rasterSpecVSSpirv());
    static const std::vector<uint32_t> pixelWords = wordsOf(rasterSpecPSSpirv());
    return pixel != 0 ? pixelWords : vertex;
}

// A shaded triangle, a textured one with filtering, and a two-cycle blend.
const ShaderDescription kDescriptions[] = {
    {0xFCFFFFFFu, 0xFFFE793Cu, 0, 0, Glint::RenderFlag::kSmoothShade},
    {0xFC121824u, 0xFF33FFFFu, Glint::OtherMode::kDepthCompare, 0,
     Glint::RenderFlag::kSmoothShade | Glint::RenderFlag::kUsesTexture0 | Glint::RenderFlag::kLinearFiltering},
    {0xFC26A004u, 0x1F1093FFu, Glint::OtherMode::kForceBlend | 0x0C184240u, 1u << Glint::OtherMode::kCycleTypeShift,
     Glint::RenderFlag::kSmoothShade | Glint::RenderFlag::kUsesTexture0 | Glint::RenderFlag::kUsesTexture1},
};

// The numbers 0 to 4 are the specialisation constant IDs. BM_SpirvOptimiserBaseline builds the
// same mapping by hand, and the two must agree or the tools would specialise for different inputs.
std::vector<Glint::SpecConstant> constantsOf(const ShaderDescription& d) {
    return {{0, {d.omL}}, {1, {d.omH}}, {2, {d.ccL}}, {3, {d.ccH}}, {4, {d.flags}}};
}

void BM_SpirvParse(benchmark::State& state) {
    const std::vector<uint32_t>& words = module(state.range(0));
    Glint::SpirvShader shader;
    for (auto _ : state) {
        // The size is given in bytes here, while the optimiser's Run below takes a count of words.
        benchmark::DoNotOptimize(shader.parse(words.data(), words.size() * 4));
    }
    state.counters["instructions"] = double(shader.instructions.size());
}
BENCHMARK(BM_SpirvParse)->ArgName("pixel")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SpirvSpecialize(benchmark::State& state) {
    const std::vector<uint32_t>& words = module(state.range(0));
    Glint::SpirvShader shader;
    // Parsed once outside the loop, since one parsed module serves any number of specialisations.
    shader.parse(words.data(), words.size() * 4);
    const std::vector<Glint::SpecConstant> constants = constantsOf(kDescriptions[state.range(1)]);
    std::vector<uint32_t> out;
    shader.specialize(constants.data(), 5, out, true); // the thread's scratch grows once
    // Read after the warm-up call, so the first growth of the scratch and of out is not counted.
    const uint64_t allocationsBefore = benchAllocationCount();
    for (auto _ : state) {
        // The 5 is the length of the list constantsOf returns and has to follow it if a constant
        // is added.
        benchmark::DoNotOptimize(shader.specialize(constants.data(), 5, out, true));
    }
    state.counters["words_out"] = double(out.size());
    state.counters["words_in"] = double(words.size());
    // kAvgIterations divides the difference by the iteration count, so one allocation a call would
    // show as 1 however long the run was.
    state.counters["allocations"] =
        benchmark::Counter(double(benchAllocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpirvSpecialize)
    ->ArgNames({"pixel", "description"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// Passes are registered once and the optimiser is reused, so the loop times Run alone.
void BM_SpirvOptimiserBaseline(benchmark::State& state) {
    const std::vector<uint32_t>& words = module(state.range(0));
    const ShaderDescription& d = kDescriptions[state.range(1)];
    const std::unordered_map<uint32_t, std::vector<uint32_t>> values = {
        {0, {d.omL}}, {1, {d.omH}}, {2, {d.ccL}}, {3, {d.ccH}}, {4, {d.flags}}};
    spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_2);
    // Must come before the freeze, which turns each specialisation constant into a plain one with
    // its current default. In the other order the module's own defaults would be frozen in.
    optimizer.RegisterPass(spvtools::CreateSetSpecConstantDefaultValuePass(values));
    optimizer.RegisterPass(spvtools::CreateFreezeSpecConstantValuePass());
    // Folding and dead-code removal come last, as it is the frozen values that let them decide
    // branches.
    optimizer.RegisterPerformancePasses();
    spvtools::ValidatorOptions validation;
    validation.SetScalarBlockLayout(true);
    spvtools::OptimizerOptions options;
    options.set_validator_options(validation);
    // With the validator off, its time stays out of the comparison; the layout option above would
    // matter if it were switched on.
    options.set_run_validator(false);
    std::vector<uint32_t> out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(optimizer.Run(words.data(), words.size(), &out, options));
    }
    state.counters["words_out"] = double(out.size());
    state.counters["words_in"] = double(words.size());
}
BENCHMARK(BM_SpirvOptimiserBaseline)
    ->ArgNames({"pixel", "description"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

void BM_GlintSpecialisedTexturedFrameAgainstUbershader(benchmark::State& state) {
    HeadlessDevice& shared = headlessDevice();
    if (shared.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    TexturedFrameRig rig(shared);
    // Builds the pipeline ahead of the loop, so that compiling it is not part of a frame's time.
    if (!rig.compileSpecialised()) {
        state.SkipWithError("the frame's specialised pipeline was not built");
        return;
    }
    // One untimed frame of each kind, so that first-use costs fall outside the averages.
    rig.frame(true);
    rig.frame(true, true);
    double specialisedMs = 0, uberMs = 0;
    uint32_t uberDraws = 0;
    for (auto _ : state) {
        // The counter is cumulative and shared, so it is read right before and right after the
        // specialised frame. The forced ubershader frame that follows lies outside that window.
        const uint32_t before = Glint::FramebufferRenderer::counters().uberFallbacks;
        specialisedMs += rig.frame(true);
        uberDraws += Glint::FramebufferRenderer::counters().uberFallbacks - before;
        uberMs += rig.frame(true, true);
    }
    // A specialised frame that fell back would time the ubershader twice.
    if (uberDraws != 0) {
        // Checked after the loop, so one such draw in any iteration discards the whole result.
        state.SkipWithError("the specialised frames drew through the ubershader");
        return;
    }
    const double iterations = double(state.iterations());
    state.counters["specialised_frame_ms"] = specialisedMs / iterations;
    state.counters["uber_frame_ms"] = uberMs / iterations;
    state.counters["specialised_vs_uber"] = specialisedMs / uberMs;
}
BENCHMARK(BM_GlintSpecialisedTexturedFrameAgainstUbershader)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
