// Regenerated hooked game functions: a call of one whose entry and return
// slots are empty against a call of the same function's native form, both
// run in turn in one benchmark, and for a job of 1,000 such functions the
// translation time per thousand MIPS instructions and the rest of the build
// (the entries' overwrites) per function.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "testsupport/rdram_fixture.h"
#include "xlate/mods/mod_hooks.h"
#include "xlate/mods/regeneration.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/xlator/decoder.h"

namespace {

constexpr uint32_t kCalls = 0x80200000;
constexpr uint32_t kSectionRom = 0x1000;
constexpr uint32_t kSectionVram = 0x80001000;
// lui t0, 0x8020; lw t1, 0(t0); addiu t1, t1, 1; sw t1, 0(t0); jr ra; addiu v0, a0, 1
constexpr uint32_t kBody[] = {0x3C088020, 0x8D090000, 0x25290001, 0xAD090000, 0x03E00008, 0x24820001};
constexpr uint32_t kBodyBytes = sizeof kBody;

// The body's native form, twice: the first is regenerated, the second stays.
__attribute__((noinline)) void hooked_add(uint8_t* rdram, xlate_context* ctx) {
    xlate::wr_u32(rdram, kCalls, xlate::rd_u32(rdram, kCalls) + 1);
    ctx->r2 = xlate::n64_reg(static_cast<int32_t>(ctx->r4) + 1);
}
__attribute__((noinline)) void plain_add(uint8_t* rdram, xlate_context* ctx) {
    xlate::wr_u32(rdram, kCalls, xlate::rd_u32(rdram, kCalls) + 1);
    ctx->r2 = xlate::n64_reg(static_cast<int32_t>(ctx->r4) + 1);
}

xlate::SectionFunction functions[] = {{hooked_add, 0, kBodyBytes}};
xlate::SectionTableEntry sections[] = {{kSectionRom, kSectionVram, 0x100, functions, 1, nullptr, 0, 0}};

// The code data: the body at every function's offset from the section's ROM.
std::vector<uint8_t> code_bytes(uint32_t function_count) {
    std::vector<uint8_t> code(kSectionRom + function_count * kBodyBytes);
    for (uint32_t f = 0; f < function_count; ++f) {
        for (uint32_t w = 0; w < std::size(kBody); ++w) {
            for (int b = 0; b < 4; ++b) {
                code[kSectionRom + f * kBodyBytes + w * 4 + b] = static_cast<uint8_t>(kBody[w] >> (24 - 8 * b));
            }
        }
    }
    return code;
}

// A job of `count` functions over `targets`, each with an entry and a return
// slot that hold no hook.
xlate::mods::RegenerationJob job_of(uint32_t count, const std::vector<xlate_func_t*>& targets) {
    xlate::mods::RegenerationJob job;
    job.sections.push_back({kSectionRom, kSectionVram, 0, 0, 0, false});
    for (uint32_t f = 0; f < count; ++f) {
        job.functions.push_back({f * kBodyBytes, kBodyBytes});
        job.targets.push_back(targets[f]);
        job.entry_hooks[f] = 0;
        job.return_hooks[f] = 1;
    }
    return job;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void prepare() {
    Xlator::init_decoder_options();
    xlate::overlays::register_sections({sections, 1, 1}, {nullptr, 0});
    xlate::overlays::init_overlays();
    xlate::overlays::load_overlays(kSectionRom, kSectionVram, 0x100);
    xlate::mods::resize_hook_slots(2);
}

// Seconds for a batch of calls, through a volatile pointer so the call stays
// indirect as a game's call through the function table is.
double seconds_of_calls(xlate_func_t* function, xlate::test::Rdram& rdram, xlate_context& ctx) {
    constexpr int kBatch = 1000;
    xlate_func_t* volatile target = function;
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
        ctx.r4 = 5;
        target(rdram, &ctx);
        benchmark::DoNotOptimize(ctx.r2);
    }
    return seconds(Clock::now() - start) / kBatch;
}

// Both in turn in each iteration, so a busy machine slows them alike.
void BM_RegeneratedHookedCall(benchmark::State& state) {
    prepare();
    const std::vector<uint8_t> code = code_bytes(1);
    xlate::mods::RegeneratedCode regenerated = xlate::mods::build_regenerated_code(job_of(1, {hooked_add}), code);
    if (regenerated.handle() == nullptr) {
        state.SkipWithError("the function was not regenerated");
        xlate::mods::clear_hook_slots();
        return;
    }
    xlate::test::Rdram rdram;
    xlate_context ctx{};
    double hooked = 0;
    double original = 0;
    for (auto _ : state) {
        hooked += seconds_of_calls(hooked_add, rdram, ctx);
        original += seconds_of_calls(plain_add, rdram, ctx);
    }
    regenerated.release();
    xlate::mods::clear_hook_slots();
    const auto runs = static_cast<double>(state.iterations());
    state.counters["hooked_ns_per_call"] = hooked * 1e9 / runs;
    state.counters["original_ns_per_call"] = original * 1e9 / runs;
    state.counters["ratio_to_original"] = hooked / original;
}

void BM_RegenerationTranslation(benchmark::State& state) {
    constexpr uint32_t kCount = 1000;
    prepare();
    const std::vector<uint8_t> code = code_bytes(kCount);
    // Entries that are written over but never run.
    auto entries = std::make_unique<uint8_t[]>(kCount * 16);
    std::vector<xlate_func_t*> targets;
    for (uint32_t f = 0; f < kCount; ++f) {
        targets.push_back(reinterpret_cast<xlate_func_t*>(entries.get() + f * 16));
    }
    const xlate::mods::RegenerationJob job = job_of(kCount, targets);
    double translation = 0;
    double whole = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Xlator::Context context = xlate::mods::build_regeneration_context(job, code);
        context.all_base_sections_relocatable = true;
        context.lookup_all_calls = true;
        const xlate::mods::LiveTranscoderCodeHandle translated(context, xlate::mods::runtime_table(0), job.entry_hooks,
                                                               job.return_hooks, {0}, true);
        const auto translated_at = Clock::now();
        xlate::mods::RegeneratedCode regenerated = xlate::mods::build_regenerated_code(job, code);
        const auto built_at = Clock::now();
        if (!translated.good() || regenerated.handle() == nullptr) {
            state.SkipWithError("the job was not regenerated");
            break;
        }
        translation += seconds(translated_at - start);
        whole += seconds(built_at - translated_at);
    }
    const auto runs = static_cast<double>(state.iterations());
    const double thousands = static_cast<double>(kCount) * std::size(kBody) / 1000.0;
    state.counters["translation_ms_per_thousand_instructions"] = translation * 1000.0 / (thousands * runs);
    // The rest of a build: reference symbols and the entries' overwrites.
    state.counters["install_us_per_function"] = (whole - translation) * 1e6 / (kCount * runs);
    xlate::mods::clear_hook_slots();
}

BENCHMARK(BM_RegeneratedHookedCall);
BENCHMARK(BM_RegenerationTranslation)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
