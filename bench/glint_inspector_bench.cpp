// One right-click pick over a frame of 5,000 perspective draw calls holding
// 100,000 triangles, with the cursor over none of them, so every triangle is
// tested: the time against a 60 Hz frame budget of 16.7 ms.
#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "inspector/draw_call_picking.h"
#include "workload/workload.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kCalls = 5000;
constexpr uint32_t kTrianglesPerCall = 20; // 100,000 in the frame
constexpr double kFrameBudgetMs = 16.7;

void fillFrame(Glint::Workload& w) {
    w.fbPairs.resize(1);
    w.fbPairs[0].reset();
    w.fbPairCount = 1;
    w.fbPairs[0].addProjection(0, Glint::Projection::Perspective);
    Glint::DrawData& d = w.drawData;
    for (uint32_t c = 0; c < kCalls; c++) {
        Glint::DrawCall call;
        call.triangleCount = kTrianglesPerCall;
        call.faceIndicesStart = uint32_t(d.faceIndices.size());
        for (uint32_t t = 0; t < kTrianglesPerCall; t++) {
            // Small triangles over a 320 x 240 screen, away from (319, 239).
            const float x = float((c * 7 + t * 13) % 300);
            const float y = float((c * 11 + t * 5) % 220);
            for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {8.0f, 0.0f}, {0.0f, 8.0f}}) {
                d.faceIndices.push_back(uint32_t(d.screenPositions.size()));
                d.screenPositions.push_back(Glint::Vector4{x + dx, y + dy, 0.5f, 1.0f});
            }
        }
        w.fbPairs[0].projections[0].addDrawCall(call);
        w.drawCallCount++;
    }
}

void BM_PickAgainstFrameBudget(benchmark::State& state) {
    Glint::Workload workload;
    fillFrame(workload);
    double pickMs = 0;
    size_t hits = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        hits += Glint::pickCallsUnderCursor(workload, 319.0f, 239.0f).size();
        pickMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        benchmark::DoNotOptimize(hits);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["pick_over_frame_budget"] = pickMs / iterations / kFrameBudgetMs;
    state.counters["hits"] = static_cast<double>(hits) / iterations;
}
BENCHMARK(BM_PickAgainstFrameBudget)->Unit(benchmark::kMillisecond);

} // namespace
