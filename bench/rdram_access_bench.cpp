// What translated loads and stores cost: 1 MiB copied inside RDRAM byte by
// byte, halfword by halfword and word by word through the N64-view accessors
// (sign-extended register addresses, byte XOR included), against memcpy of
// the same bytes.

#include <cstring>

#include <benchmark/benchmark.h>

#include "testsupport/rdram_fixture.h"
#include "xlate/rdram.h"

namespace {

constexpr uint32_t kSource = 0x80100000;
constexpr uint32_t kDest = 0x80300000;
constexpr std::size_t kBytes = 1 << 20;

xlate::test::Rdram& bench_rdram() {
    static xlate::test::Rdram rdram;
    return rdram;
}

// Addresses as translated code holds them: 64-bit register values.
const gpr kSourceReg = xlate::n64_reg(kSource);
const gpr kDestReg = xlate::n64_reg(kDest);

void finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_RdramCopyBytes(benchmark::State& state) {
    uint8_t* rdram = bench_rdram();
    for (auto _ : state) {
        for (gpr off = 0; off < kBytes; off += 1) {
            xlate::wr_u8(rdram, kDestReg + off, xlate::rd_u8(rdram, kSourceReg + off));
        }
        benchmark::ClobberMemory();
    }
    finish(state);
}
BENCHMARK(BM_RdramCopyBytes);

void BM_RdramCopyHalfwords(benchmark::State& state) {
    uint8_t* rdram = bench_rdram();
    for (auto _ : state) {
        for (gpr off = 0; off < kBytes; off += 2) {
            xlate::wr_u16(rdram, kDestReg + off, xlate::rd_u16(rdram, kSourceReg + off));
        }
        benchmark::ClobberMemory();
    }
    finish(state);
}
BENCHMARK(BM_RdramCopyHalfwords);

void BM_RdramCopyWords(benchmark::State& state) {
    uint8_t* rdram = bench_rdram();
    for (auto _ : state) {
        for (gpr off = 0; off < kBytes; off += 4) {
            xlate::wr_u32(rdram, kDestReg + off, xlate::rd_u32(rdram, kSourceReg + off));
        }
        benchmark::ClobberMemory();
    }
    finish(state);
}
BENCHMARK(BM_RdramCopyWords);

void BM_RdramMemcpy(benchmark::State& state) {
    uint8_t* rdram = bench_rdram();
    uint8_t* dst = xlate::host_ptr(rdram, kDest);
    const uint8_t* src = xlate::host_ptr(rdram, kSource);
    for (auto _ : state) {
        std::memcpy(dst, src, kBytes);
        benchmark::ClobberMemory();
    }
    finish(state);
}
BENCHMARK(BM_RdramMemcpy);

} // namespace
