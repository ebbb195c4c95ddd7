// Translating the decode benchmark's compiler-shaped code (100,000
// instructions) through the recording generator of the translator's tests:
// time per thousand instructions and its ratio to decoding and analysing the
// same functions alone, timed in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>

#include "recording_generator.h"
#include "xlate/xlator/translator.h"
#include "xlator_workload.h"

namespace {

using namespace xlator_bench;

std::size_t translate_all(const Workload& w, Xlator::test::RecordingGenerator& generator, std::ostringstream& text) {
    std::size_t translated = 0;
    for (std::size_t f = 0; f < w.context.functions.size(); ++f) {
        generator.lines.clear();
        text.str({});
        translated += Xlator::translate_function(generator, w.context, f, text, nullptr, true) ? 1 : 0;
    }
    return translated;
}

void BM_XlatorTranslate(benchmark::State& state) {
    Xlator::init_decoder_options();
    const Workload w = build();
    Xlator::test::RecordingGenerator generator;
    std::ostringstream text;
    if (translate_all(w, generator, text) != kFunctions) {
        state.SkipWithError("the workload does not translate");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(translate_all(w, generator, text));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Decoding and analysing alone, over the same functions in the same run.
    constexpr int kBaselineRounds = 20;
    std::vector<Xlator::Instruction> instructions;
    instructions.reserve(kWordsPerFunction);
    const auto baseline_start = std::chrono::steady_clock::now();
    for (int r = 0; r < kBaselineRounds; ++r) {
        benchmark::DoNotOptimize(decode_and_analyse(w, instructions));
    }
    const std::chrono::duration<double> baseline = std::chrono::steady_clock::now() - baseline_start;
    const double per_instruction = elapsed.count() / static_cast<double>(state.iterations()) / kInstructions;
    const double per_baseline = baseline.count() / kBaselineRounds / kInstructions;
    state.counters["us_per_1000_instructions"] = per_instruction * 1e9;
    state.counters["ratio_to_decode_and_analyse"] = per_instruction / per_baseline;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInstructions);
}
BENCHMARK(BM_XlatorTranslate)->Unit(benchmark::kMillisecond);

} // namespace
