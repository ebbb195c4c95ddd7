// The front end's banded blit building the lists of a full-screen 480 x 240
// 8-bit picture (10 bands of 8 chunks) against memcpy of as many bytes as
// those lists hold.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/front_end/images.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"

namespace {

constexpr uint32_t kCell = 0x80130000;
constexpr uint32_t kList = 0x80140000;
constexpr uint32_t kImage = 0x80150000;
constexpr uint32_t kWidth = 480, kHeight = 240;

xlate::test::CallArgs full_screen() {
    xlate::test::CallArgs args = xlate::test::regs(kCell, kImage, 1, 0);
    args.stack = {0, kWidth, kHeight, kWidth, kHeight};
    return args;
}

// Measures the lists by building them once. kCell holds the write position, which the blit moves
// forward, so its distance from kList afterwards is the number of bytes written.
uint32_t list_bytes() {
    xlate::test::Rdram ram;
    ram.set_u32(kCell, kList);
    xlate::test::call(func_80091208, ram, full_screen());
    return ram.u32(kCell) - kList;
}

void BM_FullScreenBlitLists(benchmark::State& state) {
    xlate::test::Rdram ram;
    const xlate::test::CallArgs args = full_screen();
    for (auto _ : state) {
        // Rewinds the write position; otherwise each round would append after the last and run on
        // towards the image at kImage.
        ram.set_u32(kCell, kList);
        xlate::test::call(func_80091208, ram, args);
        benchmark::ClobberMemory();
    }
    // list_bytes runs one more blit in memory of its own, after the timed loop has ended, so it
    // adds nothing to the measurement.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * list_bytes());
}
BENCHMARK(BM_FullScreenBlitLists);

void BM_MemcpyFullScreenBlitListBytes(benchmark::State& state) {
    // Found before the loop, so both buffers have the size of the real lists and the timing covers
    // only the copy.
    const uint32_t bytes = list_bytes();
    std::vector<uint8_t> src(bytes, 0xA5), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_MemcpyFullScreenBlitListBytes);

} // namespace
