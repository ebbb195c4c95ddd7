// The full sync's TMEM replay beside its baseline in the same run: a frame's
// 200 loads of mixed kinds (32 x 32 16-bit tiles, RGBA32 tiles split into
// both halves, blocks and palettes) copied into TMEM from RDRAM, against
// memcpy of the same number of source bytes.
#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "textures/tmem_loads.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kRdramBytes = 8u << 20;

double nanosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// Builds one load operation. fmt and siz go to both the tile and the source image, so the two
// always agree; the tile's remaining fields keep their defaults.
Glint::LoadOperation load(Glint::LoadType type, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem,
                          uint32_t address, uint16_t width, uint16_t lrs, uint16_t lrt) {
    Glint::LoadOperation op;
    op.type = type;
    op.tile.fmt = fmt;
    op.tile.siz = siz;
    op.tile.line = line;
    op.tile.tmem = tmem;
    op.tile.lrs = lrs;
    op.tile.lrt = lrt;
    op.texture = {address, fmt, siz, width};
    return op;
}

std::vector<Glint::LoadOperation> frameLoads() {
    using Glint::LoadType;
    std::vector<Glint::LoadOperation> loads;
    for (uint32_t i = 0; i < 50; i++) {
        // Groups start 8 KiB apart from 0x100000, the last at 0x162000, well inside the 8 MiB of
        // RDRAM. The four loads of a group read from the same address.
        const uint32_t at = 0x100000 + i * 0x2000;
        // Tile coordinates carry two fraction bits, so 31 << 2 is texel 31 and the tile spans
        // texels 0 to 31 each way.
        loads.push_back(load(LoadType::Tile, 0, 2, 8, 0, at, 32, 31 << 2, 31 << 2));
        // A row of 16 texels is 64 source bytes, but line is 4 words, or 32 bytes, because each
        // half of TMEM takes half of every texel.
        loads.push_back(load(LoadType::Tile, 0, 3, 4, 0, at, 16, 15 << 2, 15 << 2));
        // A block's last texel is a plain count without fraction bits: 1023 means 1,024 texels, or
        // 2,048 bytes at 16 bits.
        loads.push_back(load(LoadType::Block, 0, 2, 0, 0, at, 32, 1023, 64));
        // TMEM word 256 is byte 2,048, the start of the upper half. The 16 palette entries run
        // from 0 to 15.
        loads.push_back(load(LoadType::TLUT, 0, 0, 0, 256, at, 16, 15 << 2, 0));
    }
    return loads;
}

// The source bytes each load reads once.
uint64_t sourceBytes(const std::vector<Glint::LoadOperation>& loads) {
    uint64_t bytes = 0;
    for (const Glint::LoadOperation& l : loads) {
        switch (l.type) {
            case Glint::LoadType::Tile: {
                const Glint::LoadGeometry g = Glint::tileLoadGeometry(l.tile, l.texture);
                bytes += uint64_t(g.words) * 8 * uint64_t(g.rows);
                break;
            }
            case Glint::LoadType::Block:
                bytes += uint64_t(Glint::blockLoadGeometry(l.tile, l.texture).words) * 8;
                break;
            case Glint::LoadType::TLUT: {
                const Glint::LoadGeometry g = Glint::paletteLoadGeometry(l.tile, l.texture);
                // Palette words are counted as 2 bytes, the size of one source entry, where the
                // tile and block cases count 8.
                bytes += uint64_t(g.words) * 2 * uint64_t(g.rows);
                break;
            }
        }
    }
    return bytes;
}

void BM_GlintTMEMReplayAgainstMemcpy(benchmark::State& state) {
    std::vector<uint8_t> rdram(kRdramBytes);
    for (size_t i = 0; i < rdram.size(); i++) {
        rdram[i] = uint8_t(i * 2654435761u >> 24);
    }
    const std::vector<Glint::LoadOperation> loads = frameLoads();
    std::vector<uint8_t> copy(sourceBytes(loads));
    std::vector<uint8_t> tmem(4096);
    double replayNs = 0, memcpyNs = 0;
    for (auto _ : state) {
        const Clock::time_point copied = Clock::now();
        // Reads one unbroken run starting where the first load starts. The replay instead jumps
        // between groups and rereads addresses, so only the byte count is matched.
        std::memcpy(copy.data(), rdram.data() + 0x100000, copy.size());
        benchmark::DoNotOptimize(copy.data());
        memcpyNs += nanosecondsSince(copied);
        const Clock::time_point replayed = Clock::now();
        for (const Glint::LoadOperation& l : loads) {
            // The last argument is the size of the RDRAM buffer and must match its allocation.
            Glint::replayLoad(tmem.data(), l, rdram.data(), kRdramBytes);
        }
        benchmark::DoNotOptimize(tmem.data());
        replayNs += nanosecondsSince(replayed);
    }
    const double n = double(state.iterations());
    state.counters["replay_ns"] = replayNs / n;
    state.counters["memcpy_ns"] = memcpyNs / n;
    state.counters["replay_vs_memcpy"] = replayNs / memcpyNs;
}
BENCHMARK(BM_GlintTMEMReplayAgainstMemcpy);

} // namespace
