// The developer trace of routine entries: its list, its first lines and its
// summary, and the function lookup feeding it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xlate/function_lookup.h"
#include "xlate/routine_trace.h"

namespace xlate::test {

namespace {

// Checks the trace in three steps: text parsed into address ranges, entries counted against those
// ranges, and the process-wide trace that get_function feeds. The parser and RoutineTrace tests
// build their own objects, while the last two tests work on state shared by the whole process: the
// function table, the installed trace and standard error. Those register functions first, install
// the trace, make lookups, and erase their table entries at the end. The empty function here only
// gives the table something to hold, since the tests look addresses up without calling what they
// find.
void routine(uint8_t*, xlate_context*) {}

// An address alone becomes a range whose two ends are equal, so one type covers both forms. The
// cases fix what the syntax tolerates: either case for digits and the 0x prefix, spaces around an
// address, a range of one address, and both ends of the 32-bit space, FFFFFFFC being its highest
// aligned address.
TEST(RoutineList, ReadsAddressesAndRanges) {
    const struct {
        const char* text;
        std::vector<TracedRange> ranges;
    } cases[] = {
        {"800A7EE4", {{0x800A7EE4, 0x800A7EE4}}},
        {"0x800a7ee4, 800B5780", {{0x800A7EE4, 0x800A7EE4}, {0x800B5780, 0x800B5780}}},
        {" 800DFA10-0X800E53BC ,80000400", {{0x800DFA10, 0x800E53BC}, {0x80000400, 0x80000400}}},
        {"800DFA10 - 800DFA10", {{0x800DFA10, 0x800DFA10}}},
        {"0", {{0, 0}}},
        {"FFFFFFFC", {{0xFFFFFFFC, 0xFFFFFFFC}}},
    };
    for (const auto& c : cases) {
        std::vector<TracedRange> ranges;
        std::size_t failed = 99;
        EXPECT_EQ(parse_routine_list(c.text, ranges, failed), RoutineListError::none) << c.text;
        EXPECT_EQ(ranges, c.ranges) << c.text;
    }
}

TEST(RoutineList, RefusesABadEntryWhole) {
    std::string many;
    // The bound is inclusive, so this writes 257 entries; the last has index 256 and is the one
    // reported, which puts the limit at 256.
    for (int i = 0; i <= 256; i++) {
        many += (i == 0 ? "" : ",") + std::string("80000000");
    }
    const struct {
        std::string text;
        RoutineListError error;
        // Zero-based index of the offending entry: the empty piece after the comma in "800A7EE4,"
        // is entry 1.
        std::size_t failed;
    } cases[] = {
        {"", RoutineListError::empty_entry, 0},
        {"800A7EE4,", RoutineListError::empty_entry, 1},
        {"800A7EE4,,800B5780", RoutineListError::empty_entry, 1},
        {"800A7EE4,func_800B5780", RoutineListError::not_hexadecimal, 1},
        {"0x", RoutineListError::not_hexadecimal, 0},
        {"800A7EE4-", RoutineListError::not_hexadecimal, 0},
        {"-800A7EE4", RoutineListError::not_hexadecimal, 0},
        {"800A 7EE4", RoutineListError::not_hexadecimal, 0},
        {"1800A7EE4", RoutineListError::too_long, 0},
        {"800A7EE6", RoutineListError::unaligned, 0},
        {"800A7EE4-800A7EE5", RoutineListError::unaligned, 0},
        {"800E53BC-800DFA10", RoutineListError::reversed_range, 0},
        {many, RoutineListError::too_many_entries, 256},
    };
    for (const auto& c : cases) {
        // Starts with a leftover range, so the empty check below proves that a refusal clears the
        // output, even when valid entries came before the bad one.
        std::vector<TracedRange> ranges{{1, 1}};
        std::size_t failed = 99;
        EXPECT_EQ(parse_routine_list(c.text, ranges, failed), c.error) << c.text;
        EXPECT_EQ(failed, c.failed) << c.text;
        EXPECT_TRUE(ranges.empty()) << c.text;
        EXPECT_STRNE(routine_list_error_text(c.error), "unknown error");
    }
}

TEST(RoutineTrace, SaysTheFirstEntryOnceAndCountsEveryOne) {
    RoutineTrace trace({{0x800A7EE4, 0x800A7EE4}, {0x800DFA10, 0x800DFA20}, {0x800C56DC, 0x800C56DC}});
    const struct {
        uint32_t address;
        bool first;
    } entries[] = {
        {0x800A7EE4, true},  {0x800A7EE4, false}, {0x800DFA14, true},  {0x800DFA10, true},
        {0x800DFA14, false}, {0x800DFA24, false}, {0x800DFA0C, false}, {0x800A7EE4, false},
    };
    for (const auto& e : entries) {
        EXPECT_EQ(trace.enter(e.address), e.first) << std::hex << e.address;
    }
    // Calls one, two and eight hit this address: counting goes on after enter has stopped
    // returning true.
    EXPECT_EQ(trace.count(0x800A7EE4), 3u);
    EXPECT_EQ(trace.count(0x800DFA14), 2u);
    EXPECT_EQ(trace.count(0x800DFA24), 0u); // outside the range
    // The summary follows the order of the list. A range gives one line per routine entered, by
    // ascending address and not by first entry, then its total: 1 + 2 = 3.
    const std::vector<std::string> expected = {
        "0x800A7EE4 entered 3 times", "0x800DFA10 entered once",
        "0x800DFA14 entered 2 times", "0x800DFA10-0x800DFA20 entered 3 times in all",
        "0x800C56DC never entered",
    };
    EXPECT_EQ(trace.summary(), expected);
}

TEST(RoutineTrace, OverlappingEntriesCountARoutineOnceEach) {
    // The address lies in both ranges but has one counter and one line: two calls give 2, not 4.
    RoutineTrace trace({{0x80000000, 0x80000010}, {0x80000008, 0x80000008}});
    EXPECT_TRUE(trace.enter(0x80000008));
    EXPECT_FALSE(trace.enter(0x80000008));
    const std::vector<std::string> expected = {
        "0x80000008 entered 2 times",
        "0x80000000-0x80000010 entered 2 times in all",
    };
    EXPECT_EQ(trace.summary(), expected);
}

// The process's trace through the lookup: the variable's list, its lines on
// standard error, counts at each quit request and once at the end.
TEST(RoutineTrace, LookupFeedsTheProcessTrace) {
    // Both functions are looked up, but only this one is in the installed list, so the other must
    // leave no line.
    loaded_functions().set(0x80400000, routine);
    loaded_functions().set(0x80400004, routine);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(install_routine_trace("80400000"));
    for (int i = 0; i < 3; i++) {
        get_function(0x80400000);
        get_function(0x80400004);
    }
    write_routine_trace_summary("a quit request");
    // The quit request does not reset the counts: 3 are reported there and 4 at the end.
    get_function(0x80400000);
    write_final_routine_trace_summary();
    // The repeat must print nothing; the expected text holds a single end block.
    write_final_routine_trace_summary();
    remove_routine_trace();
    get_function(0x80400000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[brx][trace] tracing the 1 entry of BRX_TRACE_ROUTINES\n"
                                                      "[brx][trace] 0x80400000 entered first\n"
                                                      "[brx][trace] counts at a quit request:\n"
                                                      "[brx][trace] 0x80400000 entered 3 times\n"
                                                      "[brx][trace] counts at the end:\n"
                                                      "[brx][trace] 0x80400000 entered 4 times\n");
    loaded_functions().erase(0x80400000);
    loaded_functions().erase(0x80400004);
}

TEST(RoutineTrace, RefusedListTracesNothing) {
    loaded_functions().set(0x80400000, routine);
    testing::internal::CaptureStderr();
    // The valid first entry is dropped along with the bad one. The message numbers entries from 1,
    // so the parser's index 1 appears as entry 2.
    EXPECT_FALSE(install_routine_trace("80400000,8040000G"));
    EXPECT_FALSE(routine_trace_on());
    get_function(0x80400000);
    write_routine_trace_summary("a quit request");
    write_final_routine_trace_summary();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[brx][trace] BRX_TRACE_ROUTINES refused: entry 2 \"8040000G\": not a hexadecimal address; nothing is "
              "traced\n");
    // Null and empty text succeed with the trace left off, although parse_routine_list itself
    // reports empty_entry for "".
    EXPECT_TRUE(install_routine_trace(nullptr));
    EXPECT_TRUE(install_routine_trace(""));
    EXPECT_FALSE(routine_trace_on());
    loaded_functions().erase(0x80400000);
}

} // namespace

} // namespace xlate::test
