// Building a full-screen 16-bit sprite list (80 blocks of 64 x 24, the list
// rebuilt in place from the held image) against writing the same number of
// bytes into RDRAM with plain word stores.
#include <benchmark/benchmark.h>

#include "game/engine/addresses.h"
#include "game/engine/scene_records.h"
#include "game/engine/sprites.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

namespace {

using brx::engine::SceneNode;

constexpr uint32_t kPool = 0x80500000;
constexpr uint32_t kNode = 0x80100000;
constexpr uint32_t kHolder = 0x80110000;
constexpr uint32_t kImage = 0x80600000;
constexpr uint32_t kStoreTarget = 0x80700000;
// Fixed commands, 80 blocks, the closing commands.
constexpr uint32_t kListBytes = 56 + 80 * brx::engine::kSpriteBlockBytes + 24;

void build(xlate::test::Rdram& ram) {
    xlate::test::CallArgs args = xlate::test::regs(xlate::test::sx(kNode), xlate::test::sx(kHolder), 0, 0);
    args.stack = {0};
    xlate::test::call(func_80007EEC, ram, args);
}

void BM_FullScreenSpriteList(benchmark::State& state) {
    xlate::test::Rdram ram;
    ram.set_u32(brx::engine::kDrawRecordPoolWord, kPool);
    ram.set_u16(kImage, 480);
    ram.set_u16(kImage + 2, 240);
    ram.set_u32(kHolder, kImage);
    build(ram); // the first build allocates the list
    for (auto _ : state) {
        build(ram);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kListBytes);
}
BENCHMARK(BM_FullScreenSpriteList);

void BM_SameBytesAsWordStores(benchmark::State& state) {
    xlate::test::Rdram ram;
    uint8_t* rdram = ram.base();
    for (auto _ : state) {
        for (uint32_t at = 0; at < kListBytes; at += 4) {
            xlate::wr_u32(rdram, kStoreTarget + at, at);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kListBytes);
}
BENCHMARK(BM_SameBytesAsWordStores);

} // namespace
