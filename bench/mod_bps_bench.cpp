// BPS patches over 32 and 64 MiB ROM images against a memcpy of the output:
// a SourceRead-heavy patch (the source kept with four changed bytes in every
// 4 KiB, as a fix-up patch looks) and a TargetCopy-heavy one (256 new bytes
// repeated over the whole image by overlapping copies). The patch is built
// once per size; each iteration applies it whole, checksums included.
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "mods_bps_encoder.h"
#include "xlate/mods/bps_patch.h"

namespace {

using xlate::test::BpsAction;
using xlate::test::BpsWriter;

struct Case {
    std::vector<uint8_t> source;
    std::vector<uint8_t> target;
    std::vector<uint8_t> patch;
};

// The same size and seed give the same bytes on each run. The last copy is cut to what is left:
// for size 10 the round at i = 8 writes only 2 bytes.
std::vector<uint8_t> random_bytes(std::size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < size; i += 4) {
        const uint32_t word = random();
        std::memcpy(out.data() + i, &word, std::min<std::size_t>(4, size - i));
    }
    return out;
}

// The patch and the expected target are built side by side, so a change to one action needs the
// same change in c.target, or the comparison in apply fails.
Case source_read_heavy(std::size_t size) {
    Case c;
    c.source = random_bytes(size, 1);
    c.target = c.source;
    BpsWriter writer;
    writer.header(size, size);
    constexpr std::size_t kChunk = 4096;
    // Each round covers a full 4096 bytes, 4092 kept and 4 new, so size has to be a multiple of
    // that. 32 MiB makes 8192 rounds, or 16384 actions.
    for (std::size_t at = 0; at < size; at += kChunk) {
        const uint8_t changed[4] = {0xDE, 0xAD, 0xBE, 0xEF};
        writer.action(BpsAction::SourceRead, kChunk - 4);
        writer.action(BpsAction::TargetRead, 4).raw(changed);
        std::memcpy(c.target.data() + at + kChunk - 4, changed, 4);
    }
    c.patch = writer.finish(c.source, c.target);
    return c;
}

Case target_copy_heavy(std::size_t size) {
    Case c;
    c.source = random_bytes(size, 2);
    const std::vector<uint8_t> head = random_bytes(256, 3);
    c.target.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        c.target[i] = head[i % head.size()];
    }
    BpsWriter writer;
    writer.header(size, size);
    writer.action(BpsAction::TargetRead, head.size()).raw(head);
    // The copy starts reading at target byte 0 while writing at byte 256, so it soon reads bytes
    // that it wrote itself. That works only when the bytes are copied in ascending order, as if
    // one by one, and it is what repeats the head over the image.
    writer.action(BpsAction::TargetCopy, size - head.size()).offset(0);
    c.patch = writer.finish(c.source, c.target);
    return c;
}

// kind is 0 or 1. Size 64 MiB takes the second slot and any other size the first, so a third size
// would get the wrong images. An empty patch marks a slot not built yet.
const Case& cached(int kind, std::size_t size) {
    static Case cases[2][2];
    Case& c = cases[kind][size == (64u << 20) ? 1 : 0];
    if (c.patch.empty()) {
        c = kind == 0 ? source_read_heavy(size) : target_copy_heavy(size);
    }
    return c;
}

void apply(benchmark::State& state, int kind) {
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    const Case& c = cached(kind, size);
    for (auto _ : state) {
        // A fresh vector in each round makes its allocation part of the measured work, as it is in
        // the memcpy benchmark.
        std::vector<uint8_t> output;
        const int result = xlate::mods::apply_bps_patch(c.source, c.patch, output);
        if (result != xlate::mods::kBpsApplied || output != c.target) {
            state.SkipWithError("the patch did not apply");
            return;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_BpsSourceReadHeavy(benchmark::State& state) {
    apply(state, 0);
}
void BM_BpsTargetCopyHeavy(benchmark::State& state) {
    apply(state, 1);
}

// The floor: writing the output once.
void BM_BpsOutputMemcpy(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    // Only the length matters to a memcpy, so the images of kind 0 serve for both patches.
    const Case& c = cached(0, size);
    for (auto _ : state) {
        std::vector<uint8_t> output(c.target.size());
        std::memcpy(output.data(), c.target.data(), c.target.size());
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

BENCHMARK(BM_BpsSourceReadHeavy)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BpsTargetCopyHeavy)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BpsOutputMemcpy)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
