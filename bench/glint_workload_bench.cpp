// Recording a synthetic frame's streams (10,000 vertices, 500 draw calls)
// into a warmed workload: heap allocations per frame, counted by the
// benchmarks' operator new (allocation_counter.h), and the time against one
// memcpy of the same bytes in the same run.
#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "workload/workload.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kVertices = 10000;
constexpr uint32_t kCalls = 500;
// 10,000 / 500 is 20. The division must stay exact, or the frame would record fewer than
// kVertices.
constexpr uint32_t kVerticesPerCall = kVertices / kCalls;

// What the display-list side appends for one frame; returns the bytes.
uint64_t recordFrame(Glint::Workload& workload, uint64_t id) {
    workload.begin(id);
    workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    Glint::DrawData& d = workload.drawData;
    // Taken after addFramebufferPair, so it refers to the pair just added, which receives the
    // projection and all the draw calls.
    Glint::FramebufferPair& pair = workload.currentFramebufferPair();
    pair.addProjection(1, Glint::Projection::Perspective);
    Glint::DrawCall call;
    for (uint32_t c = 0; c < kCalls; c++) {
        d.worldTransforms.push_back(Glint::identityMatrix());
        for (uint32_t v = 0; v < kVerticesPerCall; v++) {
            const float f = static_cast<float>(v);
            d.positions.insert(d.positions.end(), {f, f, f});
            d.velocities.insert(d.velocities.end(), {0.0f, 0.0f, 0.0f});
            d.texcoords.insert(d.texcoords.end(), {f, f});
            d.texcoordVelocities.insert(d.texcoordVelocities.end(), {0.0f, 0.0f});
            d.normalColors.insert(d.normalColors.end(), {1, 2, 3, 4});
            d.viewProjIndices.push_back(1);
            // World indices are one above the call number: call 0 uses 1 and call 499 uses 500,
            // which fits in 16 bits.
            d.worldIndices.push_back(static_cast<uint16_t>(c + 1));
            d.fogIndices.push_back(0);
            d.lightIndices.push_back(0);
            d.lightCounts.push_back(0);
            d.lookAtIndices.push_back(0);
            d.transformedPositions.push_back({f, f, f, 1.0f});
            d.screenPositions.push_back({f, f, f, 0.0f});
        }
        // Overlapping triangles over the call's 20 vertices: t runs from 0 to 17, giving 18
        // triangles a call. For call 1 the first is 20, 21, 22. Writing t + 2 on the left avoids
        // an unsigned wrap if the vertex count were below 2.
        for (uint32_t t = 0; t + 2 < kVerticesPerCall; t++) {
            const uint32_t base = c * kVerticesPerCall + t;
            d.faceIndices.insert(d.faceIndices.end(), {base, base + 1, base + 2});
        }
        d.rdpParams.push_back(call.rdpParams);
        d.renderParams.push_back(call.renderParams);
        call.callIndex = c;
        pair.addDrawCall(call);
    }
    // Has to come after the last append and before the loop below, which reads the counts it
    // updates.
    d.updateStreamCounts();
    uint64_t bytes = 0;
    for (const Glint::StreamCount& count : d.counts) {
        bytes += count.current * 4; // close enough: most streams are 32-bit entries
    }
    // The 32 bytes per vertex match two entries of four floats, the transformed and the screen
    // position.
    return bytes + d.transformedPositions.size() * 32 + pair.drawCallCount * sizeof(Glint::DrawCall);
}

void BM_WorkloadRecordingAgainstMemcpy(benchmark::State& state) {
    Glint::Workload workload;
    uint64_t id = 1;
    const uint64_t bytes = recordFrame(workload, id++); // warms the slot
    // A second frame before the loop lets storage that grew during the first be reused, so the
    // loop measures a workload in its steady state.
    recordFrame(workload, id++);
    std::vector<uint8_t> source(bytes, 0x5A);
    std::vector<uint8_t> copy(bytes);
    double recordMs = 0;
    double memcpyMs = 0;
    uint64_t allocations = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        const Clock::time_point copyStart = Clock::now();
        std::memcpy(copy.data(), source.data(), bytes);
        benchmark::DoNotOptimize(copy.data());
        memcpyMs += std::chrono::duration<double, std::milli>(Clock::now() - copyStart).count();

        // Read right before and after the recording, so allocations made elsewhere in the
        // iteration stay out of the count.
        const uint64_t before = benchAllocationCount();
        const Clock::time_point recordStart = Clock::now();
        // The id keeps rising from the warm-up frames on, so no two recorded frames share one.
        benchmark::DoNotOptimize(recordFrame(workload, id++));
        recordMs += std::chrono::duration<double, std::milli>(Clock::now() - recordStart).count();
        allocations += benchAllocationCount() - before;
        frames++;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    // Guards against dividing by zero if the clock saw no time pass during the copies. Both sums
    // cover the same iterations, so their ratio needs no scaling.
    state.counters["record_over_memcpy"] = memcpyMs > 0 ? recordMs / memcpyMs : 0.0;
    // The estimate returned by the first warm-up frame, which also sets the size of the memcpy
    // baseline.
    state.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WorkloadRecordingAgainstMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
