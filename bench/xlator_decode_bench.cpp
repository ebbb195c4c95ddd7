// Decoding and analysing 100,000 instructions of compiler-shaped code (1,000
// functions of 100 words: frame set-up, loads and stores, arithmetic, float
// work, calls, branches and one switch through a jump table each), set
// against a loop that only byte-swaps the same words.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "xlator_workload.h"

namespace {

using namespace xlator_bench;

uint64_t swap_all(const Workload& w) {
    uint64_t sum = 0;
    for (const Xlator::Function& f : w.functions) {
        const std::size_t first = f.rom / 4;
        for (std::size_t i = 0; i < f.words.size(); ++i) {
            sum += __builtin_bswap32(w.stored[first + i]);
        }
    }
    return sum;
}

void BM_XlatorDecodeAndAnalyse(benchmark::State& state) {
    Xlator::init_decoder_options();
    const Workload w = build();
    std::vector<Xlator::Instruction> instructions;
    instructions.reserve(kWordsPerFunction);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode_and_analyse(w, instructions));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The byte-swap loop over the same words, timed in the same run.
    constexpr int kSwapRounds = 200;
    const auto swap_start = std::chrono::steady_clock::now();
    for (int r = 0; r < kSwapRounds; ++r) {
        benchmark::DoNotOptimize(swap_all(w));
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> swap = std::chrono::steady_clock::now() - swap_start;
    const double per_instruction = elapsed.count() / static_cast<double>(state.iterations()) / kInstructions;
    const double per_swap = swap.count() / kSwapRounds / kInstructions;
    state.counters["ns_per_instruction"] = per_instruction * 1e9;
    state.counters["ratio_to_swap"] = per_instruction / per_swap;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInstructions);
}
BENCHMARK(BM_XlatorDecodeAndAnalyse)->Unit(benchmark::kMillisecond);

void BM_XlatorByteSwapOnly(benchmark::State& state) {
    const Workload w = build();
    for (auto _ : state) {
        benchmark::DoNotOptimize(swap_all(w));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInstructions);
}
BENCHMARK(BM_XlatorByteSwapOnly)->Unit(benchmark::kMicrosecond);

} // namespace
