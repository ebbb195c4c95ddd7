// Calls and switches in live-generated code: a million calls by run-time
// lookup of a guest address (the code of jalr) set against the same number of
// direct calls to a function of the same mod, and a million passes through a
// dense eight-way switch set against the same loop without it, all emitted
// through the live generator.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/xlator/live_generator.h"
#include "xlate/xlator/operations.h"

namespace {

using namespace Xlator;

// Both the start value of the countdown register and the divisor for the times per call and per
// pass, so the two cannot drift apart.
constexpr uint32_t kCalls = 1'000'000;
constexpr uint32_t kCalleeVram = 0x80400000;
// Set once the code has been generated, as the callee's address is not known earlier. It must be
// set before the loop that calls by lookup runs.
xlate_func_t* g_callee = nullptr;

// Ignores the address and returns one pointer, so the measured cost is that of the call path and
// not of a search.
xlate_func_t* lookup(uint32_t) {
    return g_callee;
}

// a0 counts down to zero, one call per pass.
void emit_loop(LiveGenerator& g, const Context& context, std::size_t index, bool by_lookup) {
    g.emit_function_start("loop", index);
    g.emit_label("again");
    if (by_lookup) {
        g.emit_function_call_lookup(kCalleeVram);
    } else {
        g.emit_function_call(context, 0);
    }
    InstructionFields decrement;
    decrement.rs = 4;
    decrement.rt = 4;
    // addiu sign-extends its immediate, so 0xFFFF adds -1.
    decrement.immediate = 0xFFFF;
    g.process_binary_op(binary_operations().at(InstrId::addiu), decrement);
    InstructionFields compare;
    compare.rs = 4;
    g.emit_branch_condition(conditional_branches().at(InstrId::bne), compare);
    g.emit_goto("again");
    g.emit_branch_close();
    g.emit_return(context, index);
    g.emit_function_end();
}

// The order is that of the encoding, not of assembly text. Immediate operations write rt and
// register operations write rd, so fields(4, 5, 0, 7) with andi means a1 = a0 & 7.
InstructionFields fields(uint32_t rs, uint32_t rt, uint32_t rd, uint16_t immediate = 0, uint32_t sa = 0) {
    InstructionFields f;
    f.rs = rs;
    f.rt = rt;
    f.rd = rd;
    f.immediate = immediate;
    f.sa = sa;
    return f;
}

constexpr uint32_t kTableVram = 0x80500000;

// The switch is given addresses only, so the case labels need names built from them, such as
// L_80500100. Ten characters and the terminator fit the buffer.
std::string code_label(uint32_t vram) {
    char name[16];
    std::snprintf(name, sizeof name, "L_%08X", vram);
    return name;
}

// Each pass picks case a0 & 7 through a table at kTableVram (a2 holds its
// address), adds the case's number to v0 and counts a0 down.
void emit_switch_loop(LiveGenerator& g, const Context& context, std::size_t index, bool with_switch) {
    g.emit_function_start("switch", index);
    g.emit_label("again");
    if (with_switch) {
        // These three steps leave the address of a four-byte table entry in a1. For a0 = 13 the
        // case is 5, the offset 5 << 2 = 20, and a1 becomes 0x80500014.
        g.process_binary_op(binary_operations().at(InstrId::andi), fields(4, 5, 0, 7));
        g.process_binary_op(binary_operations().at(InstrId::sll), fields(0, 5, 5, 0, 2));
        g.process_binary_op(binary_operations().at(InstrId::addu), fields(5, 6, 5));
        JumpTable table;
        table.address = kTableVram;
        for (uint32_t i = 0; i < 8; ++i) {
            // Case 5 gets 0x80500100 + 40 = 0x80500128. The entries serve to name the labels below
            // and are not written to guest memory here.
            table.entries.push_back(kTableVram + 0x100 + 8 * i);
        }
        g.emit_switch(context, table, 5);
        for (uint32_t i = 0; i < 8; ++i) {
            g.emit_label(code_label(table.entries[i]));
            g.process_binary_op(binary_operations().at(InstrId::addiu), fields(2, 2, 0, static_cast<uint16_t>(i)));
            // Without this jump a case would run on into the next one and add that number too.
            g.emit_goto("next");
        }
        g.emit_label("next");
    }
    // The countdown is the same with and without the switch, so the two loops differ only by the
    // dispatch and the case bodies.
    g.process_binary_op(binary_operations().at(InstrId::addiu), fields(4, 4, 0, 0xFFFF));
    g.emit_branch_condition(conditional_branches().at(InstrId::bne), fields(4, 0, 0));
    g.emit_goto("again");
    g.emit_branch_close();
    g.emit_return(context, index);
    g.emit_function_end();
}

LiveGeneratorOutput build() {
    Context context;
    context.sections.emplace_back(); // the table's, at a fixed address
    LiveGeneratorInputs inputs;
    inputs.function_lookup = lookup;
    // The index is masked to 0 to 7 and the table has eight entries, so reaching this handler
    // means the generated code is wrong, and the process stops.
    inputs.switch_error = [](const char*, uint32_t, uint32_t) { std::abort(); };
    // Five functions, indices 0 to 4. The benchmarks pick from function_pointers by these same
    // indices.
    LiveGenerator g(5, inputs);
    g.emit_function_start("callee", 0);
    g.emit_return(context, 0);
    g.emit_function_end();
    emit_loop(g, context, 1, false);
    emit_loop(g, context, 2, true);
    emit_switch_loop(g, context, 3, true);
    emit_switch_loop(g, context, 4, false);
    return g.finish();
}

double seconds(xlate_func_t* loop, xlate::test::Rdram& rdram) {
    // The loop counts a0 down to zero, so each run needs a new context with the registers set
    // again, done before the clock starts.
    xlate_context ctx = xlate::test::make_context();
    xlate::reg(&ctx, 4) = kCalls;
    // A 32-bit address is held sign-extended in a 64-bit register: 0x80500000 becomes
    // 0xFFFFFFFF80500000.
    xlate::reg(&ctx, 6) = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(kTableVram)));
    const auto start = std::chrono::steady_clock::now();
    loop(rdram, &ctx);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LiveGeneratorLookupCall(benchmark::State& state) {
    const LiveGeneratorOutput output = build();
    if (!output.good) {
        state.SkipWithError("the live generator refused the call loops");
        return;
    }
    g_callee = output.function_pointers[0];
    xlate::test::Rdram rdram;
    double direct = 0, looked_up = 0;
    for (auto _ : state) {
        direct += seconds(output.function_pointers[1], rdram);
        looked_up += seconds(output.function_pointers[2], rdram);
    }
    const auto n = static_cast<double>(state.iterations());
    // A total of 0.01 s over 5 iterations is 0.002 s per run, or 2 ns per call. This includes the
    // decrement and branch of each pass.
    state.counters["direct_ns_per_call"] = direct / n / kCalls * 1e9;
    state.counters["lookup_ratio_to_direct"] = looked_up / direct;
}
BENCHMARK(BM_LiveGeneratorLookupCall)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LiveGeneratorDenseSwitch(benchmark::State& state) {
    const LiveGeneratorOutput output = build();
    if (!output.good) {
        state.SkipWithError("the live generator refused the switch loops");
        return;
    }
    xlate::test::Rdram rdram;
    double switched = 0, plain = 0;
    for (auto _ : state) {
        switched += seconds(output.function_pointers[3], rdram);
        plain += seconds(output.function_pointers[4], rdram);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["switch_ns_per_pass"] = switched / n / kCalls * 1e9;
    // Compares whole passes, so a value of 3 means the switch and its case add twice the cost of
    // the bare loop.
    state.counters["ratio_to_loop_alone"] = switched / plain;
}
BENCHMARK(BM_LiveGeneratorDenseSwitch)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
