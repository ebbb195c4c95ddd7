// The translator's kernel collection on long runs: the plain-C kernels of the
// kernel table (their gcc -O2 MIPS code) translated by the live code handle,
// set against the same C compiled for the host by g++ -O2 and against the
// same MIPS code under qemu-mips, timed inside the emulated program around the
// same rounds so its start is not counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "kernel_bench.h"
#include "kernel_list.h"
#include "loaded_mod.h"
#include "testsupport/build_path.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "xlate/xlator/decoder.h"

// The same kernels compiled for the host (tests/mods/kernels.c, built as C++).
#define DECLARE_NATIVE(name) uint32_t name(uint32_t, uint32_t, uint32_t, uint8_t*);
// The declarations must stand at global scope, because the table of entries below names each
// kernel as ::name.
PORTABLE_KERNELS(DECLARE_NATIVE)

namespace {

using Xlator::test::LoadedMod;

constexpr uint32_t kRounds = 300;
constexpr uint32_t kBuffer = 0x80700000;
// The stack grows down from here towards the buffer, which starts 0xF0000 bytes (983,040) lower.
constexpr uint32_t kStackTop = 0x807F0000;

using NativeKernel = uint32_t (*)(uint32_t, uint32_t, uint32_t, uint8_t*);
#define NATIVE_ENTRY(name) &::name,
// This table and kNames expand the same list, so an index means the same kernel in both and the
// native and translated rounds call them in the same order.
const NativeKernel kNative[] = {PORTABLE_KERNELS(NATIVE_ENTRY)};
#define NAME_ENTRY(name) #name,
const char* const kNames[] = {PORTABLE_KERNELS(NAME_ENTRY)};

// Filled once by the constructor and then shared read-only by both sides, so they work on the same
// argument vectors.
struct Inputs {
    uint32_t in[KERNEL_BENCH_VECTORS][3];
    Inputs() { kernel_bench_inputs(in); }
};

// The buffer is filled once per call and not per round, so whatever a kernel writes there is seen
// by the calls after it. The nesting of rounds, kernels and vectors must therefore match
// native_rounds for both to do the same work.
uint32_t translated_rounds(LoadedMod& mod, const std::vector<xlate_func_t*>& kernels, const Inputs& inputs) {
    uint8_t buffer[KERNEL_BUFFER_BYTES];
    kernel_fill(buffer, inputs.in[0]);
    mod.rdram().set_bytes(kBuffer, buffer);
    xlate_context ctx = xlate::test::make_context();
    uint32_t sum = 0;
    for (uint32_t r = 0; r < kRounds; ++r) {
        for (xlate_func_t* kernel : kernels) {
            for (const auto& v : inputs.in) {
                for (int i = 0; i < 3; ++i) {
                    // Arguments go into $4 to $6, sign-extended as 32-bit values are held in
                    // 64-bit registers. They are set before every call, as are $7 and $29, because
                    // the MIPS calling convention lets a function overwrite its argument
                    // registers.
                    xlate::reg(&ctx, 4 + i) = xlate::test::sx(v[i]);
                }
                xlate::reg(&ctx, 7) = xlate::test::sx(kBuffer);
                xlate::reg(&ctx, 29) = xlate::test::sx(kStackTop);
                kernel(mod.rdram(), &ctx);
                sum = kernel_bench_fold(sum, static_cast<uint32_t>(xlate::reg(&ctx, 2)));
            }
        }
    }
    return sum;
}

uint32_t native_rounds(const Inputs& inputs) {
    // The guest buffer at 0x80700000 lies on an 8-byte boundary, and this gives the host copy the
    // same alignment for any wider access through the pointer.
    alignas(8) uint8_t buffer[KERNEL_BUFFER_BYTES];
    kernel_fill(buffer, inputs.in[0]);
    uint32_t sum = 0;
    for (uint32_t r = 0; r < kRounds; ++r) {
        for (const NativeKernel kernel : kNative) {
            for (const auto& v : inputs.in) {
                sum = kernel_bench_fold(sum, kernel(v[0], v[1], v[2], buffer));
            }
        }
    }
    return sum;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_KernelCollection(benchmark::State& state) {
    Xlator::init_decoder_options();
    // Static, so the mod is translated once and stays loaded if the library enters this function
    // again. The translation lies outside the measured loop.
    static LoadedMod mod("kernels_tables");
    if (!mod.good()) {
        state.SkipWithError("the kernel mod did not translate");
        return;
    }
    std::vector<xlate_func_t*> kernels;
    for (const char* name : kNames) {
        kernels.push_back(mod.function(name));
    }
    const Inputs inputs;
    double translated = 0, native = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        sum = translated_rounds(mod, kernels, inputs);
        translated += seconds_since(start);
        start = std::chrono::steady_clock::now();
        // The native sum only keeps the calls from being optimised away; the check of results
        // further down is between the translated code and qemu.
        benchmark::DoNotOptimize(native_rounds(inputs));
        native += seconds_since(start);
    }
    const std::vector<uint32_t> run =
        xlate::test::run_mips_reference_in(xlate::test::build_path("BRX_MIPS_REFERENCE_DIR"), "kernel_timer",
                                           std::vector<uint32_t>{kRounds})
            .words;
    if (run.size() != 3) {
        state.SkipWithError("qemu-mips did not run the kernel timer");
        return;
    }
    // Each call of translated_rounds starts again from a zero sum and a refilled buffer, so the
    // last iteration's sum stands for one run of kRounds, which is what the emulated timer was
    // asked for.
    if (run[2] != sum) {
        state.SkipWithError("the translated kernels folded to another sum than under qemu-mips");
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    const double qemu = static_cast<double>(static_cast<uint64_t>(run[0]) << 32 | run[1]) * 1e-9;
    // Calls in one iteration: with 10 kernels and 4 vectors, for example, 300 * 10 * 4 = 12,000.
    const double calls = static_cast<double>(kRounds) * std::size(kNames) * KERNEL_BENCH_VECTORS;
    state.counters["translated_ms"] = translated / n * 1e3;
    state.counters["ns_per_call"] = translated / n / calls * 1e9;
    state.counters["ratio_to_gcc_O2"] = translated / native;
    state.counters["qemu_ratio_to_translated"] = qemu / (translated / n);
}
BENCHMARK(BM_KernelCollection)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
