// The traps of translated code print their text to standard output and end
// the process with status 1.
#include <cstdio>

#include <unistd.h>

#include <gtest/gtest.h>

#include "xlate/traps.h"

namespace xlate::test {

namespace {

// A translated jump-table dispatch: the trap is taken when the index is not
// below the entry count (unsigned).
int dispatch(uint32_t index, uint32_t count) {
    if (index >= count) {
        xlate::switch_error("func_800103B0", 0x800103C8, 0x80031000);
    }
    return static_cast<int>(index);
}

// The texts go to standard output; the child sends it to standard error so
// the death test can match it.
void to_stderr() {
    std::fflush(stdout);
    dup2(fileno(stderr), fileno(stdout));
}

TEST(Traps, SwitchErrorAtTheEntryCount) {
    EXPECT_EQ(dispatch(2, 3), 2);
    EXPECT_EXIT((to_stderr(), dispatch(3, 3)), testing::ExitedWithCode(1),
                "^Switch-case out of bounds in func_800103B0 at 0x800103C8 for jump table at 0x80031000\n$");
}

TEST(Traps, BreakPrintsTheAddressInUpperCaseHex) {
    EXPECT_EXIT((to_stderr(), xlate::do_break(0x8000B620)), testing::ExitedWithCode(1),
                "^Encountered break at original vram 0x8000B620\n$");
}

} // namespace

} // namespace xlate::test
