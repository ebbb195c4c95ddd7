// xlate::get_function over a game-sized address set, against a direct call
// and against a std::unordered_map with the standard hash.
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "xlate/overlays.h"

namespace {

void target(uint8_t*, xlate_context* ctx) {
    ctx->r2++;
}

// About as many functions as the game has, at word-aligned addresses spread
// over the main segment and one overlay.
std::vector<uint32_t> addresses() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < 1200; i++) {
        out.push_back(0x80000450 + i * 0x8C);
    }
    for (uint32_t i = 0; i < 550; i++) {
        out.push_back(0x80090000 + i * 0xA0);
    }
    return out;
}

const std::vector<uint32_t>& registered() {
    static const std::vector<uint32_t> list = [] {
        auto a = addresses();
        for (uint32_t address : a) {
            xlate::overlays::add_loaded_function(address, target);
        }
        return a;
    }();
    return list;
}

// Steps through the list seven at a time. A subtraction, not a modulo: a
// division in the loop would cost more than the lookup it surrounds.
std::size_t next_index(std::size_t i, std::size_t size) {
    i += 7;
    return i >= size ? i - size : i;
}

void BM_GetFunction(benchmark::State& state) {
    const auto& list = registered();
    xlate_context ctx{};
    std::size_t i = 0;
    for (auto _ : state) {
        xlate::get_function(list[i])(nullptr, &ctx);
        i = next_index(i, list.size());
    }
    benchmark::DoNotOptimize(ctx.r2);
}
BENCHMARK(BM_GetFunction);

void BM_DirectCall(benchmark::State& state) {
    xlate_context ctx{};
    xlate_func_t* volatile fn = target;
    for (auto _ : state) {
        fn(nullptr, &ctx);
    }
    benchmark::DoNotOptimize(ctx.r2);
}
BENCHMARK(BM_DirectCall);

void BM_StdUnorderedMap(benchmark::State& state) {
    const auto list = addresses();
    std::unordered_map<uint32_t, xlate_func_t*> map;
    for (uint32_t address : list) {
        map[address] = target;
    }
    xlate_context ctx{};
    std::size_t i = 0;
    for (auto _ : state) {
        map.find(list[i])->second(nullptr, &ctx);
        i = next_index(i, list.size());
    }
    benchmark::DoNotOptimize(ctx.r2);
}
BENCHMARK(BM_StdUnorderedMap);

} // namespace
