// Translating the decode benchmark's compiler-shaped code (100,000
// instructions) through the recording generator of the translator's tests:
// time per thousand instructions and its ratio to decoding and analysing the
// same functions alone, timed in the same run. Beside it the same through the
// live generator up to its mapped code (`finish`), as a ratio to recording.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "recording_generator.h"
#include "xlate/xlator/live_generator.h"
#include "xlate/xlator/translator.h"
#include "xlator_workload.h"

namespace {

using namespace xlator_bench;

// Returns how many functions translated and carries on past a refusal, so the caller compares the
// count with kFunctions. Lines and text are emptied before each function, which keeps the output
// of earlier functions from piling up in memory and in the timing.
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
    // A full pass before the clock starts proves that the generator accepts every function, so the
    // timed passes measure complete translations.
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
    // The number of rounds is fixed and need not match the iterations, since both times are
    // brought down to one instruction before they are divided.
    for (int r = 0; r < kBaselineRounds; ++r) {
        benchmark::DoNotOptimize(decode_and_analyse(w, instructions));
    }
    const std::chrono::duration<double> baseline = std::chrono::steady_clock::now() - baseline_start;
    const double per_instruction = elapsed.count() / static_cast<double>(state.iterations()) / kInstructions;
    const double per_baseline = baseline.count() / kBaselineRounds / kInstructions;
    // Seconds per instruction times 1e6 gives microseconds, and times 1,000 instructions gives the
    // factor 1e9. At 50 ns per instruction the counter reads 50.
    state.counters["us_per_1000_instructions"] = per_instruction * 1e9;
    state.counters["ratio_to_decode_and_analyse"] = per_instruction / per_baseline;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInstructions);
}
BENCHMARK(BM_XlatorTranslate)->Unit(benchmark::kMillisecond);

// Stands in for a lookup of functions by address. The benchmark generates code without ever
// running it, so no result of this is called.
xlate_func_t* no_function(uint32_t) {
    return nullptr;
}
void no_switch_error(const char*, uint32_t, uint32_t) {}

// Translation and the final link of the whole workload; false if refused.
bool generate_all(const Workload& w, const uint32_t* sections, std::ostringstream& text) {
    // The generator is given pointers into the caller's array, one for local and one for reference
    // sections, so the array has to outlive it.
    Xlator::LiveGeneratorInputs inputs;
    inputs.local_section_addresses = sections;
    inputs.reference_section_addresses = sections;
    inputs.function_lookup = no_function;
    inputs.switch_error = no_switch_error;
    // A new generator per call, sized for all the functions, so its set-up and release are part of
    // the measured time.
    Xlator::LiveGenerator generator(w.context.functions.size(), inputs);
    for (std::size_t f = 0; f < w.context.functions.size(); ++f) {
        text.str({});
        if (!Xlator::translate_function(generator, w.context, f, text, nullptr, true)) {
            return false;
        }
    }
    // The link comes after the last function has been translated, since a call may lead to any
    // function of the workload. Its result is dropped once good has been read.
    return generator.finish().good;
}

void BM_LiveGeneratorTranslate(benchmark::State& state) {
    Xlator::init_decoder_options();
    // The plain delay slots change which random numbers are drawn, so this code differs from that
    // of BM_XlatorTranslate even with the same seed. That is why the recording baseline is timed
    // again here on this workload.
    const Workload w = build(true);
    // At least one entry, so data() points to a usable address even for a context without
    // sections. The value equals kVram, which places the code at the address it was built for.
    const std::vector<uint32_t> sections(std::max<std::size_t>(w.context.sections.size(), 1), 0x80400000);
    std::ostringstream text;
    if (!generate_all(w, sections.data(), text)) {
        state.SkipWithError("the live generator refuses the workload");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(generate_all(w, sections.data(), text));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    constexpr int kBaselineRounds = 5;
    Xlator::test::RecordingGenerator recording;
    const auto baseline_start = std::chrono::steady_clock::now();
    // Records the same functions through translate_all, so the ratio compares two generators
    // behind the same translator on the same input.
    for (int r = 0; r < kBaselineRounds; ++r) {
        benchmark::DoNotOptimize(translate_all(w, recording, text));
    }
    const std::chrono::duration<double> baseline = std::chrono::steady_clock::now() - baseline_start;
    const double per_instruction = elapsed.count() / static_cast<double>(state.iterations()) / kInstructions;
    state.counters["us_per_1000_instructions"] = per_instruction * 1e9;
    state.counters["ratio_to_recording"] = per_instruction / (baseline.count() / kBaselineRounds / kInstructions);
}
BENCHMARK(BM_LiveGeneratorTranslate)->Unit(benchmark::kMillisecond);

} // namespace
