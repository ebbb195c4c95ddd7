// The live generator's emission and its code. Emission: a kernel of the
// data operations mods are made of, per operation, set against decoding the
// same words. Code: 10 million rounds of a load and an add as emitted code,
// set against the same loop compiled by g++ -O2 and the same MIPS loop under
// qemu-mips (timed inside the emulated program, so its start is excluded).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "emit/assembler.h"
#include "emit/code_memory.h"
#include "testsupport/build_path.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/xlator/live_generator.h"
#include "xlate/xlator/operations.h"

namespace {

using namespace Xlator;

// Both the emitted and the compiled loop run this many rounds, and the emulated program gets it as
// its argument. With 3 in the word read, the sum is 30,000,000, well inside 32 bits.
constexpr uint32_t kRounds = 10'000'000;
// The emitted code reaches this word through $5, while compiled_loop masks it with 0x1FFFFFFF to
// the offset 0x1000 from the start of RDRAM. Both therefore read the same four bytes.
constexpr uint32_t kWord = 0x80001000;

// addu, addiu, lw, sw, sll, and, slt, lb, lwc1, add.s, mul.s, swc1, mult, mflo,
// sltiu, lui: the words of compiled mod code, as the assembler gives them.
const std::vector<uint32_t> kKernel = {0x00851021, 0x24A5FFFC, 0x8E080010, 0xAE090014, 0x00041080, 0x00A61024,
                                       0x0085102A, 0x82020003, 0xC6040008, 0x46062000, 0x46062002, 0xE604000C,
                                       0x00850018, 0x00001012, 0x2C820010, 0x3C088012};

// Looks the decoded id up in the binary, unary and store tables in turn and hands the generator
// the first match with its fields. An id in none of them goes to emit_muldiv, so a word added to
// the kernel must be in a table or be one that emit_muldiv handles. Branches and jumps have no
// path here.
void describe(LiveGenerator& g, uint32_t word) {
    // The same address serves every word, because none of those passed in is a branch or jump
    // whose target would depend on it.
    const Instruction in = decode(word, 0x80400000);
    const InstructionFields f = instruction_fields(in);
    if (const auto b = binary_operations().find(in.id); b != binary_operations().end()) {
        g.process_binary_op(b->second, f);
    } else if (const auto u = unary_operations().find(in.id); u != unary_operations().end()) {
        g.process_unary_op(u->second, f);
    } else if (const auto s = store_operations().find(in.id); s != store_operations().end()) {
        g.process_store_op(s->second, f);
    } else {
        g.emit_muldiv(in.id, static_cast<int>(f.rs), static_cast<int>(f.rt));
    }
}

// Mean time of one decode over the kernel, the denominator of ratio_to_decode. Adding up the ids
// and handing the sum to DoNotOptimize keeps the compiler from dropping the decodes.
double decode_seconds_per_word(std::size_t repeats) {
    const auto start = std::chrono::steady_clock::now();
    uint32_t sink = 0;
    for (std::size_t r = 0; r < repeats; ++r) {
        for (const uint32_t w : kKernel) {
            sink += static_cast<uint32_t>(decode(w, 0x80400000).id);
        }
    }
    benchmark::DoNotOptimize(sink);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / static_cast<double>(repeats * kKernel.size());
}

// Each iteration builds a fresh generator, so its construction and the enter and leave code are
// timed too, spread over 100 passes of 16 words, or 1,600 operations. The generator is destroyed
// after the time is taken, and the code is never mapped or run.
void BM_LiveGeneratorEmission(benchmark::State& state) {
    init_decoder_options();
    constexpr std::size_t kRepeats = 100;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LiveGenerator g(1, LiveGeneratorInputs{});
        g.assembler().enter();
        for (std::size_t r = 0; r < kRepeats; ++r) {
            for (const uint32_t w : kKernel) {
                describe(g, w);
            }
        }
        g.assembler().leave();
        benchmark::DoNotOptimize(g.assembler().code().data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double per_operation = total / static_cast<double>(state.iterations() * kRepeats * kKernel.size());
    state.counters["ns_per_operation"] = per_operation * 1e9;
    // Ten times the passes, 16,000 decodes, steady the shorter measurement. Since describe decodes
    // every word itself, the ratio includes one decode per operation beside the emission.
    state.counters["ratio_to_decode"] = per_operation / decode_seconds_per_word(kRepeats * 10);
}
BENCHMARK(BM_LiveGeneratorEmission)->Unit(benchmark::kMillisecond);

// lw $8, 0($5); addu $2, $2, $8; addiu $4, $4, -1; back while $4 is not 0.
emit::CodeMemory emitted_loop() {
    LiveGenerator g(1, LiveGeneratorInputs{});
    emit::Assembler& a = g.assembler();
    a.enter();
    const emit::Label top = a.new_label();
    // Bound after enter, so the jump back repeats only the three instructions and not the entry
    // code.
    a.bind(top);
    for (const uint32_t w : {0x8CA80000u, 0x00481021u, 0x2484FFFFu}) {
        describe(g, w);
    }
    // $4 is read from its 8-byte slot in the context, 4 * 8 = 32 bytes past S1, so the loop ends
    // only if the generated addiu has stored its result there. The 64-bit comparison works because
    // a 32-bit result is kept sign-extended, which makes a zero count zero in all 64 bits.
    a.compare_jump(emit::Cond::NotEqual, emit::Width::W64, emit::mem(emit::Reg::S1, 8 * 4), emit::imm(0), top);
    a.leave();
    emit::CodeMemory code;
    if (code.load(a.code()) != emit::CodeMemoryError::None) {
        std::abort();
    }
    return code;
}

// The call through std::function is made once per measurement, so its cost vanishes beside ten
// million rounds.
double seconds_of(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

[[gnu::noinline]] uint32_t compiled_loop(const uint8_t* rdram, uint32_t rounds) {
    // The emitted loop reads RDRAM every round; so does this one.
    const volatile uint32_t* word = reinterpret_cast<const volatile uint32_t*>(rdram + (kWord & 0x1FFFFFFF));
    uint32_t sum = 0;
    // The test comes before the body here and after it in the emitted loop; for any count above
    // zero both make the same number of rounds.
    for (uint32_t i = rounds; i != 0; --i) {
        sum += *word;
    }
    return sum;
}

void BM_LiveGeneratorAddLoadLoop(benchmark::State& state) {
    init_decoder_options();
    static xlate::test::Rdram rdram;
    rdram.set_u32(kWord, 3);
    const emit::CodeMemory code = emitted_loop();
    xlate_context ctx = xlate::test::make_context();
    double emitted = 0, compiled = 0;
    for (auto _ : state) {
        // The emitted loop leaves the sum in $2 and zero in $4, so the registers are set again
        // before each run. Started with $4 at zero, it would wrap to -1 and go on for 2^32 rounds.
        xlate::reg(&ctx, 2) = 0;
        xlate::reg(&ctx, 4) = kRounds;
        xlate::reg(&ctx, 5) = xlate::test::sx(kWord);
        emitted += seconds_of([&] { code.entry<xlate_func_t>()(rdram.base(), &ctx); });
        compiled += seconds_of([&] { benchmark::DoNotOptimize(compiled_loop(rdram.base(), kRounds)); });
    }
    // $2 is cleared before each run, so this checks the last iteration's sum alone against 3 *
    // 10,000,000.
    if (static_cast<uint32_t>(xlate::reg(&ctx, 2)) != 3 * kRounds) {
        state.SkipWithError("the emitted loop summed wrongly");
        return;
    }
    const std::vector<uint32_t> run =
        xlate::test::run_mips_reference_in(xlate::test::build_path("BRX_MIPS_REFERENCE_DIR"), "add_load_loop",
                                           std::vector<uint32_t>{kRounds})
            .words;
    const auto n = static_cast<double>(state.iterations());
    state.counters["emitted_ms"] = emitted / n * 1e3;
    // Both totals cover the same iterations, so their quotient needs no division by n.
    state.counters["ratio_to_gcc_O2"] = emitted / compiled;
    if (run.size() == 3) {
        // The first two words are the high and low halves of a nanosecond count: 1 and 0 would
        // mean 4,294,967,296 ns, about 4.29 s. This single emulated run is compared with the mean
        // emitted run.
        const double qemu = static_cast<double>(static_cast<uint64_t>(run[0]) << 32 | run[1]) * 1e-9;
        state.counters["qemu_ratio_to_emitted"] = qemu / (emitted / n);
    } else {
        state.SkipWithError("qemu-mips did not run the MIPS loop");
    }
}
// An iteration holds an emitted and a compiled run, so the time the library prints covers both;
// emitted_ms gives the emitted loop alone.
BENCHMARK(BM_LiveGeneratorAddLoadLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
