// Child programs run through the platform layer: output, exit status, a
// program that is missing, one killed, and output past the limit.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "testsupport/files.h"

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

// The folder browser is started and not waited for, yet its process is
// reaped: a stand-in "xdg-open" on PATH records its argument, then lingers.
TEST(ShowFolder, StartsXdgOpenOnTheFolderWithoutWaitingAndReapsIt) {
    const std::filesystem::path dir = xlate::test::fresh_dir("show-folder");
    const std::filesystem::path record = dir / "argument";
    {
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nsleep 0.3\nprintf '%s' \"$1\" > '" << record.string() << "'\n";
    }
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    const std::string saved_path = std::getenv("PATH");
    setenv("PATH", (dir.string() + ":" + saved_path).c_str(), 1);

    const auto start = std::chrono::steady_clock::now();
    show_folder(dir / "my mods");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    setenv("PATH", saved_path.c_str(), 1);

    std::string argument;
    bool zombie = true;
    for (int i = 0; i < 500 && (argument.empty() || zombie); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::getline(in, argument);
        // A child that ended and was not reaped shows as one more zombie.
        zombie = false;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
                continue;
            }
            std::istringstream rest(line.substr(line.rfind(')') + 2));
            char state = 0;
            long parent = 0;
            rest >> state >> parent;
            zombie = zombie || (state == 'Z' && parent == getpid());
        }
    }
    EXPECT_EQ(argument, (dir / "my mods").string());
    EXPECT_FALSE(zombie);
}

} // namespace
} // namespace platform::test
