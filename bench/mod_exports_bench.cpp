// A mod-aware export as mod code reaches it: a million calls through the shim
// its import is resolved to, which binds the calling mod's index, set against
// the same calls of the export with the index given directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "testsupport/call.h"
#include "testsupport/null_mod_system.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/mods/config_exports.h"
#include "xlate/xlator/live_generator.h"

namespace {

constexpr uint32_t kCalls = 1'000'000;
constexpr uint32_t kWords = 0x80100000;

class VersionedMods : public xlate::test::NullModSystem {
public:
    // The patch number is the mod index, so the version written for a call shows which index the
    // export was given.
    xlate::Version get_mod_version(std::size_t mod) override { return xlate::Version(1, 2, static_cast<int32_t>(mod)); }
};

template <typename Call>
double seconds_of(Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kCalls; ++i) {
        call();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ModExportThroughShim(benchmark::State& state) {
    VersionedMods mods;
    xlate::mods::set_mod_system(&mods);
    static xlate::test::Rdram rdram;
    // Binds index 3, the same one the direct call below passes by hand, so both sides do equal
    // work.
    const Xlator::ShimFunction shim(&xlate::mods::xlate_get_mod_version, 3);
    if (shim.entry() == nullptr) {
        state.SkipWithError("the shim could not be mapped");
        xlate::mods::set_mod_system(nullptr);
        return;
    }
    xlate_context ctx = xlate::test::make_context();
    // The three argument registers hold the addresses of three consecutive words in the emulated
    // memory, where the export puts its results.
    ctx.r4 = xlate::test::sx(kWords);
    ctx.r5 = xlate::test::sx(kWords + 4);
    ctx.r6 = xlate::test::sx(kWords + 8);
    double shimmed = 0, direct = 0;
    // Each iteration runs a million calls of either kind in turn, so a slow spell of the machine
    // weighs on both sums.
    for (auto _ : state) {
        shimmed += seconds_of([&] { shim.entry()(rdram.base(), &ctx); });
        direct += seconds_of([&] { xlate::mods::xlate_get_mod_version(rdram.base(), &ctx, 3); });
    }
    // mods is a local object, so the global pointer to it is cleared before the function returns,
    // here and on the early exit above.
    xlate::mods::set_mod_system(nullptr);
    if (rdram.u32(kWords + 8) != 3) {
        state.SkipWithError("the shim passed another mod index");
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    // A total of 0.01 s over 5 iterations is 2 ms per million calls, or 2 ns a call.
    state.counters["shim_ns_per_call"] = shimmed / n / kCalls * 1e9;
    state.counters["ratio_to_direct"] = shimmed / direct;
}
BENCHMARK(BM_ModExportThroughShim)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
