// The one fatal end of the process.
#include <cstdio>

#include <gtest/gtest.h>

#include "xlate/end_process.h"

namespace xlate::test {

namespace {

TEST(EndProcess, FlushesTheLogAndEndsWithTheStatus) {
    // A fully buffered stream keeps the line until a flush: quick_exit alone
    // would lose it.
    EXPECT_EXIT(
        {
            std::setvbuf(stderr, nullptr, _IOFBF, 4096);
            std::fputs("the last line of the log", stderr);
            end_process(3);
        },
        testing::ExitedWithCode(3), "the last line of the log");
}

} // namespace

} // namespace xlate::test
