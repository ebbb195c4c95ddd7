// run_hook with 0, 1 and 4 entries against calling the one hook directly:
// the cost of the saved context (one copy in, one back per hook) over the
// call itself.
#include <benchmark/benchmark.h>

#include "xlate/mods/mod_hooks.h"

namespace {

void hook(uint8_t*, xlate_context* ctx) {
    ctx->r2 += 1;
    benchmark::ClobberMemory();
}

void BM_RunHook(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    xlate::mods::resize_hook_slots(1);
    for (std::size_t i = 0; i < entries; ++i) {
        xlate::mods::add_hook(0, i, &hook);
    }
    xlate_context ctx{};
    for (auto _ : state) {
        xlate::mods::run_hook(nullptr, &ctx, 0);
        benchmark::DoNotOptimize(ctx.r2);
    }
    xlate::mods::clear_hook_slots();
}

void BM_RunHookDirectCall(benchmark::State& state) {
    xlate_func_t* volatile target = &hook;
    xlate_context ctx{};
    for (auto _ : state) {
        target(nullptr, &ctx);
        benchmark::DoNotOptimize(ctx.r2);
    }
}

BENCHMARK(BM_RunHook)->Arg(0)->Arg(1)->Arg(4);
BENCHMARK(BM_RunHookDirectCall);

} // namespace
