// Child programs run through the platform layer: output, exit status, a
// program that is missing, one killed, and output past the limit.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace platform::test {
namespace {

TEST(RunProgram, OutputAndStatusComeBack) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* output;
    } cases[] = {
        // Arguments reach the program unchanged: no shell splits or expands them.
        {{"-c", "printf '%s|' \"$@\"; exit 3", "sh", "a b", "$HOME", "*"}, 3, "a b|$HOME|*|"},
        {{"-c", "echo out; echo err >&2"}, 0, "out\n"},
        {{"-c", "read line; echo \"[$line]\""}, 0, "[]\n"},
        {{"-c", "kill -9 $$"}, -1, ""},
    };
    for (const auto& c : cases) {
        const ProgramRun run = run_program("sh", c.arguments, 1024);
        EXPECT_TRUE(run.started) << c.arguments[1];
        EXPECT_EQ(run.exit_status, c.status) << c.arguments[1];
        EXPECT_EQ(run.output, c.output) << c.arguments[1];
        EXPECT_FALSE(run.output_too_long) << c.arguments[1];
    }
}

TEST(RunProgram, OutputPastTheLimitIsDroppedAndTheChildStillEnds) {
    const ProgramRun run = run_program("/bin/sh", {"-c", "head -c 1000000 /dev/zero; exit 4"}, 100);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.output_too_long);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.exit_status, 4);
}

TEST(RunProgram, MissingProgramsDoNotStart) {
    for (const char* program : {"brx-no-such-program", "/nonexistent/brx-program"}) {
        const ProgramRun run = run_program(program, {}, 100);
        EXPECT_FALSE(run.started) << program;
        EXPECT_FALSE(run.error.empty()) << program;
    }
}

} // namespace
} // namespace platform::test
