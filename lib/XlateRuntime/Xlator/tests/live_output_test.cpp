// What a finished mod leaves behind: its function entries, the call sites the
// loader patches (again, when asked again), the switch-error stubs naming the
// function of each switch, the runtime's traps ending the process, moves of
// the output and the shims that bind a third argument.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include <fmt/format.h>

#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "tool_support.h"
#include "xlate/traps.h"
#include "xlate/xlator/live_generator.h"

namespace Xlator::test {
namespace {

std::vector<std::string> g_calls;

// The number makes each instance a separate function with its own address and its own log text, so
// a wrongly patched site shows both in the disassembly and in the run.
template <int N>
void called(uint8_t*, xlate_context*) {
    g_calls.push_back(fmt::format("target {}", N));
}

void record_switch_error(const char* function, uint32_t jr_vram, uint32_t table_vram) {
    g_calls.push_back(fmt::format("switch error {} 0x{:08X} 0x{:08X}", function, jr_vram, table_vram));
}

// The generator's error state is read before finish() hands over the output. The check is an
// EXPECT because an ASSERT returns without a value and cannot stand in a function that returns
// one.
LiveGeneratorOutput generate(std::size_t functions, const std::function<void(LiveGenerator&)>& body,
                             const LiveGeneratorInputs& inputs = {}) {
    LiveGenerator g(functions, inputs);
    body(g);
    EXPECT_FALSE(g.error());
    return g.finish();
}

void run(const LiveGeneratorOutput& output, std::size_t function, uint64_t a0 = 0) {
    // The memory is static, so what one run writes is still there for the next; the context is
    // made anew each time. The chosen entry must have been emitted, as a function never started
    // has a null pointer.
    static xlate::test::Rdram rdram;
    xlate_context ctx = xlate::test::make_context();
    xlate::reg(&ctx, 4) = a0;
    output.function_pointers.at(function)(rdram, &ctx);
}

// Function 0 calls import 4 three times, function 2 import 5 and a base
// function at section 2, offset 0x40; function 1 is never started.
LiveGeneratorOutput calls_mod() {
    const Context context;
    return generate(3, [&](LiveGenerator& g) {
        g.emit_function_start("three_imports", 0);
        for (int i = 0; i < 3; ++i) {
            g.emit_function_call_reference_symbol(context, kImportSection, 4, 0);
        }
        g.emit_return(context, 0);
        g.emit_function_end();
        g.emit_function_start("others", 2);
        g.emit_function_call_reference_symbol(context, kImportSection, 5, 0);
        // The symbol index 9 does not come back in the list of reference sites: the call is listed
        // as its section and offset, {2, 0x40}.
        g.emit_function_call_reference_symbol(context, 2, 9, 0x40);
        g.emit_return(context, 2);
        g.emit_function_end();
    });
}

// Counts the sites holding a target by the instruction that loads it, movabs into r11 with the
// address as a 64-bit immediate. The comparison is textual, so the address must be printed as the
// disassembler prints it, in lower-case hex after 0x.
std::size_t calls_of(const LiveGeneratorOutput& output, const void* target) {
    const std::vector<uint8_t> bytes(output.code.data(), output.code.data() + output.code_size);
    const std::string operand = fmt::format("r11, 0x{:x}", reinterpret_cast<uintptr_t>(target));
    std::size_t count = 0;
    for (const Disassembled& d : disassemble(bytes)) {
        count += d.mnemonic == "movabs" && d.operands == operand;
    }
    return count;
}

TEST(LiveGeneratorOutput, OneImportPatchIsEveryCallOfIt) {
    XLATOR_REQUIRE_TOOL("cstool");
    LiveGeneratorOutput output = calls_mod();
    ASSERT_TRUE(output.good);
    ASSERT_EQ(output.function_pointers.size(), 3u);
    EXPECT_NE(output.function_pointers[0], nullptr);
    EXPECT_EQ(output.function_pointers[1], nullptr);
    EXPECT_NE(output.function_pointers[2], nullptr);
    EXPECT_TRUE(output.name_strings.empty());
    EXPECT_EQ(output.import_sites.count(4), 3u);

    const auto first = reinterpret_cast<const void*>(&called<1>);
    const auto second = reinterpret_cast<const void*>(&called<2>);
    ASSERT_EQ(output.set_imported_function(4, first), emit::CodeMemoryError::None);
    EXPECT_EQ(calls_of(output, first), 3u);
    // A site not yet patched holds all ones. One is left because import 5 is called once; patching
    // import 4 must not have reached it.
    EXPECT_EQ(calls_of(output, reinterpret_cast<const void*>(~uintptr_t{0})), 1u); // import 5 untouched
    g_calls.clear();
    run(output, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"target 1", "target 1", "target 1"}));

    // Patched again, every site moves on.
    ASSERT_EQ(output.set_imported_function(4, second), emit::CodeMemoryError::None);
    // The all-ones value left these three sites with the first patch, so patching again has to
    // work on sites that already hold a real address.
    EXPECT_EQ(calls_of(output, first), 0u);
    EXPECT_EQ(calls_of(output, second), 3u);
    // An import without sites is no error, whereas a reference index past the end of the list is
    // reported as OutOfRange.
    EXPECT_EQ(output.set_imported_function(7, first), emit::CodeMemoryError::None); // never called
}

TEST(LiveGeneratorOutput, ReferenceSitesAreListedAndPatchedOneByOne) {
    LiveGeneratorOutput output = calls_mod();
    ASSERT_TRUE(output.good);
    ASSERT_EQ(output.num_reference_symbols(), 1u);
    EXPECT_EQ(output.get_reference_symbol(0), (std::pair<uint16_t, uint32_t>{2, 0x40}));
    ASSERT_EQ(output.set_reference_symbol_pointer(0, reinterpret_cast<const void*>(&called<3>)),
              emit::CodeMemoryError::None);
    ASSERT_EQ(output.set_imported_function(5, reinterpret_cast<const void*>(&called<4>)), emit::CodeMemoryError::None);
    EXPECT_EQ(output.set_reference_symbol_pointer(1, nullptr), emit::CodeMemoryError::OutOfRange);
    g_calls.clear();
    run(output, 2);
    // Function 2 calls the import before the base function, so target 4 comes first although the
    // reference was patched first.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"target 4", "target 3"}));
}

TEST(LiveGeneratorOutput, AMovedOutputLeavesItsSourceEmpty) {
    LiveGeneratorOutput source = calls_mod();
    LiveGeneratorOutput moved = std::move(source);
    // Reading the source after the move is intended: it must have given up the code and its lists
    // and no longer report itself as good.
    EXPECT_FALSE(source.good);
    EXPECT_EQ(source.code.data(), nullptr);
    EXPECT_TRUE(source.reference_symbol_sites.empty());
    EXPECT_TRUE(source.function_pointers.empty());
    ASSERT_TRUE(moved.good);
    EXPECT_EQ(moved.num_reference_symbols(), 1u);
    EXPECT_FALSE(LiveGeneratorOutput{}.good);
}

// Function `name` switching on a0 through a two-entry table at `table`.
void switch_function(LiveGenerator& g, const Context& context, const char* name, std::size_t index, uint32_t table) {
    JumpTable jump_table;
    jump_table.address = table;
    // The jump sits 0x10 below its table, so a switch error can be traced to its switch: table
    // 0x80000100 gives jump 0x800000F0.
    jump_table.jump_address = table - 0x10;
    jump_table.entries = {0x80000000, 0x80000004};
    g.emit_function_start(name, index);
    g.emit_switch(context, jump_table, 4);
    // The labels are named after the two table entries. Both stand before the same return, so a
    // switch within range ends the function without logging.
    g.emit_label("L_80000000");
    g.emit_label("L_80000004");
    g.emit_return(context, index);
    g.emit_function_end();
}

LiveGeneratorOutput two_switches(void (*switch_error)(const char*, uint32_t, uint32_t)) {
    Context context;
    context.sections.emplace_back(); // at a fixed address
    LiveGeneratorInputs inputs;
    inputs.switch_error = switch_error;
    // Both functions go into one output with tables 0x100 apart, so a stub that reported the other
    // switch's name or addresses would be noticed.
    return generate(
        2,
        [&](LiveGenerator& g) {
            switch_function(g, context, "first", 0, 0x80000100);
            switch_function(g, context, "second", 1, 0x80000200);
        },
        inputs);
}

TEST(LiveGeneratorOutput, EachSwitchErrorNamesTheFunctionHoldingIt) {
    const LiveGeneratorOutput output = two_switches(record_switch_error);
    ASSERT_TRUE(output.good);
    EXPECT_EQ(output.name_strings.size(), 2u);
    EXPECT_EQ(output.native_tables.size(), 2u);
    g_calls.clear();
    // a0 carries the address of a table entry, not an index. 0x80000104 is entry 1 of the first
    // table and logs nothing; 0x80000208 is one past the second table's two entries; 0x800000FC
    // lies one entry below the first table. Both ends of the range are thus tested.
    run(output, 0, xlate::test::sx(0x80000104));
    run(output, 1, xlate::test::sx(0x80000208));
    run(output, 0, xlate::test::sx(0x800000FC));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"switch error second 0x800001F0 0x80000200",
                                                 "switch error first 0x800000F0 0x80000100"}));
}

// The runtime's traps print to standard output; the child sends it to standard error.
void in_child(const std::function<void()>& body) {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // EXPECT_EXIT runs its statement in the child and matches the pattern against that process's
    // standard error, so the parent's own standard output is not redirected.
    body();
}

TEST(LiveGeneratorOutputDeathTest, TheRuntimesTrapsEndTheProcess) {
    // In this style the child starts the test program again and runs the test up to the death
    // statement, so the code is generated anew there instead of being inherited through a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const LiveGeneratorOutput switches = two_switches(xlate::switch_error);
    ASSERT_TRUE(switches.good);
    // 0x80000210 is entry 4 of a two-entry table. The expected jump address is 0x80000200 less
    // 0x10.
    EXPECT_EXIT(in_child([&] { run(switches, 1, xlate::test::sx(0x80000210)); }), ::testing::ExitedWithCode(1),
                "Switch-case out of bounds in second at 0x800001F0 for jump table at 0x80000200");

    const Context context;
    LiveGeneratorInputs inputs;
    inputs.do_break = xlate::do_break;
    inputs.unhandled_syscall = xlate::unhandled_syscall;
    const LiveGeneratorOutput traps = generate(
        2,
        [&](LiveGenerator& g) {
            g.emit_function_start("breaks", 0);
            // The address given here is the one the trap must print. The return emitted after it
            // is not reached when the trap ends the process.
            g.emit_do_break(0x80001234);
            g.emit_return(context, 0);
            g.emit_function_end();
            g.emit_function_start("syscalls", 1);
            g.emit_syscall(0x80005678);
            g.emit_return(context, 1);
            g.emit_function_end();
        },
        inputs);
    ASSERT_TRUE(traps.good);
    EXPECT_EXIT(in_child([&] { run(traps, 0); }), ::testing::ExitedWithCode(1),
                "Encountered break at original vram 0x80001234");
    EXPECT_EXIT(in_child([&] { run(traps, 1); }), ::testing::ExitedWithCode(1),
                "Encountered syscall at original vram 0x80005678");
}

uint8_t* g_shim_rdram = nullptr;
xlate_context* g_shim_ctx = nullptr;
uint64_t g_shim_value = 0;

void shim_target(uint8_t* rdram, xlate_context* ctx, uint64_t value) {
    g_shim_rdram = rdram;
    g_shim_ctx = ctx;
    g_shim_value = value;
}

TEST(ShimFunction, CallsItsTargetWithTheBoundValue) {
    xlate::test::Rdram rdram;
    // The second value fills all 64 bits, so a shim that cut the bound value to 32 bits would pass
    // with 7 and fail here.
    for (const uint64_t value : {uint64_t{7}, uint64_t{0xFEDCBA9876543210}}) {
        const ShimFunction shim(shim_target, value);
        ASSERT_NE(shim.entry(), nullptr) << emit::code_memory_error_text(shim.error());
        xlate_context ctx = xlate::test::make_context();
        // The caller passes two arguments only; the third that shim_target receives has to come
        // from the shim, with the first two unchanged.
        shim.entry()(rdram, &ctx);
        EXPECT_EQ(g_shim_rdram, rdram.base());
        EXPECT_EQ(g_shim_ctx, &ctx);
        EXPECT_EQ(g_shim_value, value);
    }
}

} // namespace
} // namespace Xlator::test
