// Whole functions through the live generator, run natively: hand-assembled
// functions translated as the loader does, with recording runtime inputs, and
// the generator's own label, block and link rules driven by name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fmt/format.h>

#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "tool_support.h"
#include "translation_scene.h"
#include "xlate/traps.h"
#include "xlate/xlator/live_generator.h"

namespace Xlator::test {
namespace {

// What the runtime inputs saw, in order.
std::vector<std::string> g_seen;
// What record_lookup hands back. A test sets it once the generated functions exist, which is early
// enough because lookups happen while the code runs.
xlate_func_t* g_lookup_result = nullptr;

// The recorders keep only the values a test can predict and leave out the memory and context
// pointers.
void record_hook(uint8_t*, xlate_context*, uint64_t slot) {
    g_seen.push_back(fmt::format("hook {}", slot));
}
void record_pause(uint8_t*) {
    g_seen.push_back("pause");
}
void record_event(uint8_t*, xlate_context*, uint32_t index) {
    g_seen.push_back(fmt::format("event {}", index));
}
// Addresses are written as eight upper-case digits, and the expected strings in the cases must
// match this text exactly.
void record_switch_error(const char* function, uint32_t jr_vram, uint32_t table_vram) {
    g_seen.push_back(fmt::format("switch error {} 0x{:08X} 0x{:08X}", function, jr_vram, table_vram));
}
// Records the address asked for but returns the same function for every address, so a wrong
// address shows up in the record and not in where the call goes.
xlate_func_t* record_lookup(uint32_t vram) {
    g_seen.push_back(fmt::format("lookup 0x{:08X}", vram));
    return g_lookup_result;
}
// None of the cases expects this line, so a stray break makes the comparison of g_seen fail.
void record_break(uint32_t vram) {
    g_seen.push_back(fmt::format("break 0x{:08X}", vram));
}

using xlate::test::sx;

// Kept at namespace scope so that it outlives the inputs that refer to it.
const uint32_t kLocalSections[] = {kVram};

// The common starting point. Tests add hooks or an event base to their own copy.
LiveGeneratorInputs recording_inputs() {
    LiveGeneratorInputs inputs;
    inputs.run_hook = record_hook;
    inputs.pause_self = record_pause;
    inputs.trigger_event = record_event;
    inputs.switch_error = record_switch_error;
    inputs.function_lookup = record_lookup;
    inputs.do_break = record_break;
    inputs.local_section_addresses = kLocalSections;
    return inputs;
}

// Every function of the context through one generator, as the loader does.
LiveGeneratorOutput generate(const Context& context, const LiveGeneratorInputs& inputs) {
    LiveGenerator generator(context.functions.size(), inputs);
    ::testing::internal::CaptureStdout();
    // Stops at the first function that fails. Both ways out of the loop pass the end of the stdout
    // capture and finish(), so a failure reaches the caller through the output's good flag.
    for (std::size_t f = 0; f < context.functions.size(); ++f) {
        std::ostringstream text;
        if (!translate_function(generator, context, f, text, nullptr, true)) {
            break;
        }
    }
    ::testing::internal::GetCapturedStdout();
    return generator.finish();
}

// The expected outcome of a case. a0s and v0s run in parallel, one call for each value, while seen
// is one list over all the calls in order.
struct Run {
    std::vector<uint64_t> a0s; // one run per value
    std::vector<uint64_t> v0s;
    std::vector<std::string> seen; // over all runs
};

// The hook maps go from function index to hook slot: {{0, 5}} puts slot 5 on function 0, recorded
// as "hook 5".
struct FlowCase {
    const char* name;
    const char* body;
    std::map<std::size_t, std::size_t> entry_hooks, return_hooks;
    Run run;
};

// Built on first use and then kept, so references to a case stay valid. Function 0 is the case's
// body, and function 1 is the callee for direct calls and lookups.
const std::vector<FlowCase>& flow_cases() {
    // In the signed branches each branch not taken adds a bit: -1 skips the first two and gives 4
    // + 8 = 12, while 0 gives 1 + 4 = 5. In the jump table, offset 12 is one past the last entry,
    // -4 is before the first and 6 is between two, so each reports a switch error. The jump to
    // itself carries on after its pause, which lets the loop count 3 down to 0 with three pauses.
    static const std::vector<FlowCase> all = {
        {"gotos before and after their labels",
         "li $2,0\nb 2f\nnop\n1: addiu $2,$2,1\n2: bne $2,$4,1b\nnop\njr $31\nnop",
         {},
         {},
         {{0, 3, 1000}, {0, 3, 1000}, {}}},
        {"a jump table with offsets past, below and between its entries",
         "lui $3,%hi(tab)\naddu $3,$3,$4\nlw $3,%lo(tab)($3)\njr $3\nnop\n"
         "c0: jr $31\nli $2,10\nc1: jr $31\nli $2,11\nc2: jr $31\nli $2,12\nfend:\ntab: .word c0,c1,c2",
         {},
         {},
         {{0, 4, 8, 12, sx(-4), 6},
          {10, 11, 12, 0, 0, 0},
          {"switch error f 0x8040000C 0x8040002C", "switch error f 0x8040000C 0x8040002C",
           "switch error f 0x8040000C 0x8040002C"}}},
        {"a call by a register holding a sign-extended KSEG0 address",
         "lui $25,0x8040\nori $25,$25,0x100\naddiu $sp,$sp,-8\nsw $31,0($sp)\njalr $25\nli $2,5\n"
         "lw $31,0($sp)\naddiu $sp,$sp,8\njr $31\naddiu $2,$2,1",
         {},
         {},
         {{0}, {6}, {"lookup 0x80400100"}}},
        {"a direct call of a function of the same mod",
         "addiu $sp,$sp,-8\nsw $31,0($sp)\njal callee\nli $2,7\nlw $31,0($sp)\naddiu $sp,$sp,8\njr $31\nsll $2,$2,1",
         {},
         {},
         {{0}, {14}, {}}},
        {"entry and return hooks around every return",
         "beqz $4,1f\nnop\njr $31\nli $2,1\n1: jr $31\nli $2,2",
         {{0, 5}},
         {{0, 6}},
         {{0, 1}, {2, 1}, {"hook 5", "hook 6", "hook 5", "hook 6"}}},
        {"signed branches against zero",
         "li $2,0\nbltz $4,1f\nnop\nori $2,$2,1\n1: blez $4,2f\nnop\nori $2,$2,2\n2: bgtz $4,3f\nnop\n"
         "ori $2,$2,4\n3: bgez $4,4f\nnop\nori $2,$2,8\n4: jr $31\nnop",
         {},
         {},
         {{sx(-1), 0, 1, sx(0x80000000), 0x7FFFFFFF}, {12, 5, 3, 12, 3}, {}}},
        {"a jump to itself pauses once per pass",
         "li $2,0\n1: addiu $4,$4,-1\n2: j 2b\naddiu $2,$2,1\nbnez $4,1b\nnop\njr $31\nnop",
         {},
         {},
         {{3}, {3}, {"pause", "pause", "pause"}}},
    };
    return all;
}

TEST_F(TranslatorTest, WholeFunctionsRunWithTheirControlFlowAndRuntimeCalls) {
    XLATOR_REQUIRE_TOOL("mips-linux-gnu-as");
    std::vector<std::string> bodies;
    for (const FlowCase& c : flow_cases()) {
        bodies.push_back(c.body);
    }
    // All bodies are assembled in one call, and the results are matched to the cases by index.
    const std::vector<Assembled> assembled = assemble_all(bodies);
    xlate::test::Rdram rdram;
    for (std::size_t n = 0; n < flow_cases().size(); ++n) {
        const FlowCase& c = flow_cases()[n];
        SCOPED_TRACE(c.name);
        const Context context = scene(assembled[n]);
        LiveGeneratorInputs inputs = recording_inputs();
        inputs.entry_hooks = c.entry_hooks;
        inputs.return_hooks = c.return_hooks;
        LiveGeneratorOutput output = generate(context, inputs);
        ASSERT_TRUE(output.good);
        // Both functions must be there before the second pointer is taken for the lookups.
        ASSERT_EQ(output.function_pointers.size(), 2u);
        g_lookup_result = output.function_pointers[1];
        // Cleared once for each case and not for each call, since seen covers all of a case's
        // values.
        g_seen.clear();
        std::vector<uint64_t> v0s;
        for (const uint64_t a0 : c.run.a0s) {
            xlate_context ctx = xlate::test::make_context();
            xlate::reg(&ctx, 4) = a0;
            // The cases that make calls save the return address just below this stack pointer, so
            // it must point into the test memory.
            xlate::reg(&ctx, 29) = sx(0x80100000);
            output.function_pointers[0](rdram, &ctx);
            v0s.push_back(xlate::reg(&ctx, 2));
        }
        EXPECT_EQ(v0s, c.run.v0s);
        EXPECT_EQ(g_seen, c.run.seen);
    }
}

// The rules of labels, blocks and links, driven by name on a bare generator.
struct Emitted {
    LiveGeneratorOutput output;
    bool error_before_finish = false;
};

// Runs body on a fresh generator and finishes it even when a request was refused, so the tests can
// inspect the output of a failed translation. Functions is the count the generator is told to
// expect.
Emitted emit_with(const std::function<void(LiveGenerator&)>& body, std::size_t functions = 1,
                  const LiveGeneratorInputs& inputs = recording_inputs()) {
    LiveGenerator g(functions, inputs);
    body(g);
    Emitted e;
    e.error_before_finish = g.error();
    e.output = g.finish();
    return e;
}

// v0 = value
void set_v0(LiveGenerator& g, uint16_t value) {
    // An addiu into register 2 with the source register left at its default. The instruction
    // sign-extends its immediate, so values from 0x8000 up would come out negative; the tests pass
    // only 1 and 2.
    InstructionFields f;
    f.rt = 2;
    f.immediate = value;
    g.process_binary_op(binary_operations().at(InstrId::addiu), f);
}

TEST(LiveGeneratorControlFlow, ALabelDefinedTwiceKeepsItsFirstPlace) {
    const Context context;
    Emitted e = emit_with([&](LiveGenerator& g) {
        g.emit_function_start("f", 0);
        // Control goes to "over", then back to the first "twice", which sets 1 and returns.
        g.emit_goto("over");
        g.emit_label("twice");
        set_v0(g, 1);
        g.emit_return(context, 0);
        g.emit_label("over");
        // The second definition must have no effect. If it moved the label here, the goto below
        // would jump to itself and the function would never return.
        g.emit_label("twice");
        g.emit_goto("twice");
        set_v0(g, 2);
        g.emit_return(context, 0);
        g.emit_function_end();
    });
    ASSERT_TRUE(e.output.good);
    xlate::test::Rdram rdram;
    xlate_context ctx = xlate::test::make_context();
    e.output.function_pointers[0](rdram, &ctx);
    EXPECT_EQ(xlate::reg(&ctx, 2), 1u);
}

TEST(LiveGeneratorControlFlow, RequestsThatFailTheTranslation) {
    const Context context;
    // A branch the generator accepts. Each copy below changes one property, so the refusal can
    // only come from that property.
    ConditionalBranch beq = conditional_branches().at(InstrId::beq);
    ConditionalBranch word_view = beq;
    word_view.operands[0] = OperandKind::FprFsWord;
    ConditionalBranch zero_extended = beq;
    zero_extended.operand_transforms[0] = UnaryKind::ZeroExtend32;
    ConditionalBranch float_compare = beq;
    float_compare.comparison = BinaryKind::LessFloat;
    // The fields are otherwise at their defaults, so the relocation type is all that sets this
    // apart from the plain branch the block cases use.
    InstructionFields relocated;
    relocated.reloc_type = 6;
    // Functions is the number given to the generator, which the last case needs to be larger than
    // the number it emits.
    struct Refusal {
        const char* name;
        std::function<void(LiveGenerator&)> body;
        std::size_t functions;
    };
    const Refusal failing[] = {
        {"a goto to a label of another function",
         [&](LiveGenerator& g) {
             g.emit_function_start("f", 0);
             g.emit_label("there");
             g.emit_return(context, 0);
             g.emit_function_end();
             g.emit_function_start("g", 1);
             // Labels belong to the function that defined them. Here "there" exists in f only, so
             // the goto in g has no target.
             g.emit_goto("there");
             g.emit_function_end();
         },
         2},
        {"two open blocks",
         [&](LiveGenerator& g) {
             g.emit_function_start("f", 0);
             // Only one branch block may be open at a time, so a block must be closed before the
             // next condition is emitted.
             g.emit_branch_condition(beq, {});
             g.emit_branch_condition(beq, {});
         },
         1},
        {"a block closed twice",
         [&](LiveGenerator& g) {
             g.emit_function_start("f", 0);
             g.emit_branch_condition(beq, {});
             g.emit_branch_close();
             // The first close ended the block, so this one has nothing to close.
             g.emit_branch_close();
         },
         1},
        {"a branch on a word view", [&](LiveGenerator& g) { g.emit_branch_condition(word_view, {}); }, 1},
        {"a branch on a zero-extended operand", [&](LiveGenerator& g) { g.emit_branch_condition(zero_extended, {}); },
         1},
        {"a branch on a float compare", [&](LiveGenerator& g) { g.emit_branch_condition(float_compare, {}); }, 1},
        {"a relocated branch", [&](LiveGenerator& g) { g.emit_branch_condition(beq, relocated); }, 1},
        {"a named call", [&](LiveGenerator& g) { g.emit_named_function_call("somewhere"); }, 1},
        {"a call from function 3 to 7 with translation stopped at 5",
         [&](LiveGenerator& g) {
             for (std::size_t f = 0; f < 5; ++f) {
                 g.emit_function_start(fmt::format("f{}", f), f);
                 if (f == 3) {
                     // Index 7 is within the count of 8, but functions 5 to 7 are never started,
                     // so the call has no code to reach.
                     g.emit_function_call(context, 7);
                 }
                 g.emit_return(context, f);
                 g.emit_function_end();
             }
         },
         8},
    };
    for (const Refusal& c : failing) {
        SCOPED_TRACE(c.name);
        Emitted e = emit_with(c.body, c.functions);
        // A refusal leaves neither code nor function pointers, so a caller can't run the part that
        // was emitted before it.
        EXPECT_FALSE(e.output.good);
        EXPECT_FALSE(e.output.code.data());
        EXPECT_TRUE(e.output.function_pointers.empty());
    }
}

TEST(LiveGeneratorControlFlow, TheEventIndexFollowsTheModsBase) {
    const Context context;
    LiveGeneratorInputs inputs = recording_inputs();
    // The mod's own event 3 must reach the runtime as 10 + 3 = 13.
    inputs.base_event_index = 10;
    Emitted e = emit_with(
        [&](LiveGenerator& g) {
            g.emit_function_start("f", 0);
            g.emit_trigger_event(3);
            g.emit_return(context, 0);
            g.emit_function_end();
        },
        1, inputs);
    ASSERT_TRUE(e.output.good);
    xlate::test::Rdram rdram;
    xlate_context ctx = xlate::test::make_context();
    // The record is shared by the tests in this program, so lines left by an earlier one must go
    // before the call.
    g_seen.clear();
    e.output.function_pointers[0](rdram, &ctx);
    EXPECT_EQ(g_seen, std::vector<std::string>{"event 13"});
}

} // namespace
} // namespace Xlator::test
