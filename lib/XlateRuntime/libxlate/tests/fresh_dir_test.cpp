#include "platform/platform.h"
#include "testsupport/files.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace xlate::test {

namespace {

namespace fs = std::filesystem;

// The child phases: folders made in a suite's set-up, in a test that fails
// and in one that passes, each with a file in it.
class DISABLED_ScratchChild : public ::testing::Test {
protected:
    static void SetUpTestSuite() { suite_folder() = fresh_dir("suite"); }
    static fs::path& suite_folder() {
        static fs::path folder;
        return folder;
    }
};

TEST_F(DISABLED_ScratchChild, FailsWithAFolder) {
    write_text(fresh_dir("failing") / "note.txt", "left?");
    FAIL() << "the deliberate failure";
}

TEST_F(DISABLED_ScratchChild, PassesWithAFolder) {
    EXPECT_TRUE(fs::exists(suite_folder())) << "the suite's folder lasts the suite";
    write_text(fresh_dir("passing") / "note.txt", "left?");
}

// Children of the test that run none of their clean-up: death tests of both
// styles that end by _Exit or by a signal, and a plain fork.
TEST_F(DISABLED_ScratchChild, ChildrenEndWithoutCleaningUp) {
    for (const char* style : {"fast", "threadsafe"}) {
        GTEST_FLAG_SET(death_test_style, style);
        EXPECT_EXIT(
            {
                write_text(fresh_dir("exited") / "note.txt", "left?");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_DEATH(
            {
                write_text(fresh_dir("killed") / "note.txt", "left?");
                std::abort();
            },
            "");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        write_text(fresh_dir("forked") / "note.txt", "left?");
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Runs the child phases with their temporary folder in `tmp`.
platform::ProgramRun run_children(const fs::path& tmp, bool keep) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    if (keep) {
        setenv("BRX_KEEP_TEST_FILES", "1", 1);
    }
    const platform::ProgramRun run =
        platform::run_program(fs::read_symlink("/proc/self/exe"),
                              {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_ScratchChild.*"}, 1 << 16);
    unsetenv("BRX_KEEP_TEST_FILES");
    if (old) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    return run;
}

TEST(FreshDir, FoldersGoWhenTheirTestEndsPassedOrFailed) {
    const fs::path tmp = fresh_dir("scratch_tmp");
    const platform::ProgramRun run = run_children(tmp, false);
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_NE(run.output.find("1 FAILED TEST"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[       OK ] DISABLED_ScratchChild.PassesWithAFolder"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[       OK ] DISABLED_ScratchChild.ChildrenEndWithoutCleaningUp"), std::string::npos)
        << run.output;
    EXPECT_EQ(names_in(tmp), std::vector<std::string>{});
}

TEST(FreshDir, KeepTestFilesLeavesThemForLooking) {
    const fs::path tmp = fresh_dir("scratch_kept");
    ASSERT_TRUE(run_children(tmp, true).started);
    // The suite's, the failing test's, the passing test's and the one that
    // holds the children's.
    EXPECT_EQ(names_in(tmp).size(), 4u);
}

} // namespace

} // namespace xlate::test
