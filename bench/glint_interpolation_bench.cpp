// Frame interpolation on the CPU with 300 world transforms and 30 projection
// groups: matching once per workload and the world and view-projection
// blend once per presented frame, against an element-wise lerp of the same
// matrices in the same run; each also as its share of a 144 Hz frame.
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "interpolation/frame_match.h"
#include "interpolation/upload_processors.h"

namespace {

using namespace Glint;

constexpr uint32_t kWorlds = 300;
constexpr uint32_t kGroups = 30;
constexpr double kFrameSeconds = 1.0 / 144.0;

// Workload n of the scene: every matrix turned and moved a little further,
// each projection on an image of its own so that each forms a group.
void fill(Workload& w, uint32_t n) {
    w.reset();
    DrawData& d = w.drawData;
    const float step = float(n);
    for (uint32_t g = 0; g < kGroups; g++) {
        w.addFramebufferPair(0x100000 + 0x40000 * g, 0, 2, 320, 0);
        FramebufferPair& pair = w.currentFramebufferPair();
        d.viewTransforms.push_back(multiplyMatrix(makeRotationMatrixY(0.01f * step + 0.1f * float(g)),
                                                  makeTranslationMatrix({0, 0, -10.0f - step, 0})));
        d.projTransforms.push_back(identityMatrix());
        d.viewProjTransforms.push_back(d.viewTransforms.back());
        d.viewProjTransformGroups.push_back(0);
        pair.addProjection(uint32_t(d.viewTransforms.size() - 1), Projection::Perspective);
        pair.projections[0].rect = FixedPointRect(0, 0, 1280, 960);
        DrawCall call;
        call.minTransform = call.maxTransform = 0;
        pair.addDrawCall(call);
    }
    for (uint32_t i = 0; i < kWorlds; i++) {
        TransformGroup g;
        g.groupId = 1 + i;
        g.order = 0;
        d.transformGroups.push_back(g);
        d.worldTransformGroups.push_back(uint32_t(d.transformGroups.size() - 1));
        d.worldTransforms.push_back(multiplyMatrix(makeRotationMatrixX(0.02f * step + 0.001f * float(i)),
                                                   makeTranslationMatrix({float(i), step, 0, 0})));
        d.worldTransformVertexIndices.push_back(0);
    }
}

struct Scene {
    std::unique_ptr<std::array<Workload, 4>> ring = std::make_unique<std::array<Workload, 4>>();
    std::array<FrameMatchState, 2> states;
    uint32_t frame = 0;

    Scene() {
        for (int k = 0; k < 3; k++) {
            next();
        }
    }
    // The next game frame, begun and matched.
    void next() {
        const uint32_t slot = frame % 4;
        fill((*ring)[slot], frame);
        matchOnly(slot);
    }
    void matchOnly(uint32_t slot) {
        FrameMatchState& current = states[frame % 2];
        current.setWorkloads(*ring, slot);
        benchmark::DoNotOptimize(current.matchPrevious(nullptr, *ring, states[(frame + 1) % 2], nullptr));
        frame++;
    }
    ProcessorContext context(float weight) {
        return {nullptr, *ring, &states[(frame + 1) % 2], &states[frame % 2], weight, weight / 2, 1.25f};
    }
};

void BM_InterpolationMatchPerWorkload(benchmark::State& state) {
    Scene scene;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The same two workloads again: only the matching is timed.
        scene.frame -= 1;
        scene.matchOnly(scene.frame % 4);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["frame_share"] = elapsed.count() / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_InterpolationMatchPerWorkload)->Unit(benchmark::kMicrosecond);

void BM_InterpolationPerPresentedFrame(benchmark::State& state) {
    Scene scene;
    WorldTransformProcessor worlds;
    ViewProjectionProcessor views;
    const ProcessorContext context = scene.context(0.5f);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        worlds.process(context);
        views.process(context);
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["frame_share"] = elapsed.count() / double(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_InterpolationPerPresentedFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the same matrices blended element by element, the world
// matrices at both weights, the cameras at one with their products.
void BM_ElementWiseLerpOfTheSameMatrices(benchmark::State& state) {
    Scene scene;
    const DrawData& now = (*scene.ring)[(scene.frame + 3) % 4].drawData;
    const DrawData& before = (*scene.ring)[(scene.frame + 2) % 4].drawData;
    std::vector<Matrix4> out(2 * kWorlds + 6 * kGroups);
    for (auto _ : state) {
        size_t k = 0;
        for (uint32_t i = 0; i < now.worldTransforms.size() && i < before.worldTransforms.size(); i++) {
            out[k++] = lerpMatrix(before.worldTransforms[i], now.worldTransforms[i], 0.5f);
            out[k++] = lerpMatrix(before.worldTransforms[i], now.worldTransforms[i], 0.25f);
        }
        for (uint32_t t = 0; t < kGroups; t++) {
            const Matrix4 view = lerpMatrix(before.viewTransforms[t], now.viewTransforms[t], 0.5f);
            const Matrix4 proj = lerpMatrix(before.projTransforms[t], now.projTransforms[t], 0.5f);
            out[k++ % out.size()] = multiplyMatrix(view, proj);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ElementWiseLerpOfTheSameMatrices)->Unit(benchmark::kMicrosecond);

} // namespace
