// The upload byte-order change of a 320 x 240 16-bit and a 640 x 480 32-bit
// framebuffer against memcpy of the same bytes.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "framebuffers/framebuffer_transfer.h"

namespace {

// Each benchmark fills a source buffer once and then copies it whole on every iteration, one
// through the byte-order change and the other through memcpy. Buffer sizes and reported bytes are
// the same in both, so their throughputs compare directly at each size.
void BM_FramebufferSwap(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> rdram(bytes + 8, 0x5A);
    std::vector<uint8_t> out(bytes);
    for (auto _ : state) {
        Glint::copyRDRAMToConsoleOrder(out.data(), rdram.data(), 0, bytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_FramebufferMemcpy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> rdram(bytes + 8, 0x5A);
    std::vector<uint8_t> out(bytes);
    for (auto _ : state) {
        // The two calls after the copy make its output count as used, so the compiler cannot drop
        // the stores.
        std::memcpy(out.data(), rdram.data(), bytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

} // namespace

// The argument is the size in bytes: 153,600 and 1,228,800. Both lists must match for the pairs to
// compare.
BENCHMARK(BM_FramebufferSwap)->Arg(320 * 240 * 2)->Arg(640 * 480 * 4);
BENCHMARK(BM_FramebufferMemcpy)->Arg(320 * 240 * 2)->Arg(640 * 480 * 4);
