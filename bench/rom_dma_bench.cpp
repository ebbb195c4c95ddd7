// One 8 KiB ROM read (the byte loop with the RDRAM byte order) against a
// plain memcpy of 8 KiB.
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "testsupport/rdram_fixture.h"
#include "xlate/pi_dma.h"
#include "xlate/rom_image.h"

namespace {

constexpr std::size_t kChunk = 0x2000;

void BM_RomRead8K(benchmark::State& state) {
    xlate::test::Rdram rdram;
    xlate::set_rom_contents(std::vector<uint8_t>(0x100000, 0xA5));
    // The first reads print their trace; keep them out of the timing.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDERR_FILENO);
    for (uint32_t i = 0; i < xlate::kRomReadTraceLimit; i++) {
        xlate::rom_read(rdram, 0x80100000, xlate::kRomBusBase, kChunk);
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(null_fd);
    for (auto _ : state) {
        xlate::rom_read(rdram, 0x80100000, xlate::kRomBusBase + 0x1000, kChunk);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChunk));
}
BENCHMARK(BM_RomRead8K);

void BM_Memcpy8K(benchmark::State& state) {
    std::vector<uint8_t> src(kChunk, 0xA5), dst(kChunk);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kChunk);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChunk));
}
BENCHMARK(BM_Memcpy8K);

} // namespace
