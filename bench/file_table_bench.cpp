// The LZSS decoder over 1 MiB of mixed data against memcpy of the same output
// size; building the size table of 5,498 files (every tenth compressed)
// against 5,498 plain 4-byte ROM reads.
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "file_rom_fixture.h"
#include "game/engine/boot.h"
#include "game/engine/heap_records.h"
#include "game/engine/lzss.h"
#include "testsupport/call.h"

namespace {

using brx::test::Bytes;

constexpr uint32_t kMiB = 1u << 20;
// The 2 MiB up to kDestination leave room for the compressed stream, so the decoder's output does
// not overwrite its input.
constexpr uint32_t kSource = 0x80200000;
constexpr uint32_t kDestination = 0x80400000;

// Runs of random bytes, repeats and zeros, as asset files mix them.
Bytes mixed_data() {
    std::mt19937 rng(5);
    Bytes out;
    while (out.size() < kMiB) {
        // Runs are 16 to 415 bytes long. The inner loop also checks the total size, so the last
        // run is cut short and the result is exactly 1 MiB.
        const uint32_t kind = rng() % 3, length = 16 + rng() % 400;
        for (uint32_t i = 0; i < length && out.size() < kMiB; i++) {
            out.push_back(kind == 0 ? static_cast<uint8_t>(rng()) : kind == 1 ? static_cast<uint8_t>(i % 7) : 0);
        }
    }
    return out;
}

void BM_LzssDecode1MiB(benchmark::State& state) {
    xlate::test::Rdram ram;
    ram.set_bytes(kSource, brx::test::lzss_encode(mixed_data(), 64));
    for (auto _ : state) {
        benchmark::DoNotOptimize(brx::engine::lzss_decode(ram.base(), kSource, kDestination));
        benchmark::ClobberMemory();
    }
    // Counts decoded bytes, not compressed ones, so the rate can be set beside that of the memcpy
    // benchmark.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMiB);
}
BENCHMARK(BM_LzssDecode1MiB);

void BM_Memcpy1MiB(benchmark::State& state) {
    std::vector<uint8_t> src(kMiB, 0xA5), dst(kMiB);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kMiB);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMiB);
}
BENCHMARK(BM_Memcpy1MiB);

brx::test::FileTableWriter every_tenth_compressed() {
    brx::test::FileTableWriter files;
    // Ids run from 1, so 549 files are compressed (10, 20, up to 5490) and the other 4,949 are
    // plain.
    for (uint16_t id = 1; id <= 5498; id++) {
        if (id % 10 == 0) {
            files.compressed(id, Bytes(64, static_cast<uint8_t>(id)));
        } else {
            files.plain(id, Bytes(16, static_cast<uint8_t>(id)));
        }
    }
    return files;
}

void BM_SizeTableOf5498Files(benchmark::State& state) {
    xlate::test::Rdram ram;
    brx::test::install_file_rom(ram, every_tenth_compressed());
    for (auto _ : state) {
        // Clearing the free list is kept out of the timing. Without it each table would be
        // allocated from the heap the previous round had left.
        state.PauseTiming();
        ram.set_u32(brx::engine::kHeapFreeList, 0); // a fresh heap for each table
        state.ResumeTiming();
        xlate::test::call(func_80004C10, ram, {});
    }
}
BENCHMARK(BM_SizeTableOf5498Files)->Unit(benchmark::kMillisecond);

void BM_PlainRomReads5498(benchmark::State& state) {
    xlate::test::Rdram ram;
    brx::test::install_file_rom(ram, every_tenth_compressed());
    for (auto _ : state) {
        for (uint32_t i = 0; i < 5498; i++) {
            // Steps 16 bytes through the ROM, from 0x39490 to 0x4EC20, and reads 4 bytes each time
            // into the same place in memory. Going through the same call helper as the table keeps
            // the call overhead on both sides.
            xlate::test::call(func_80000650, ram, xlate::test::regs(0x39490 + 16 * i, xlate::test::sx(kSource), 4));
        }
    }
}
BENCHMARK(BM_PlainRomReads5498)->Unit(benchmark::kMillisecond);

} // namespace
