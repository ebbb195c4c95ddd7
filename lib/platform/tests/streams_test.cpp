#include "platform/platform.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "testsupport/files.h"

namespace platform::test {

namespace {

enum ChildFailure { kMissingWrong = 10, kRedirectFailed = 11, kExecFailed = 12 };

// Starts a child with the given descriptors closed, as a program started
// without standard handles is. The child redirects to `log`, writes through
// both C streams and the C++ streams, then replaces itself with a shell that
// writes through the inherited descriptors. Returns the child's exit status.
int run_redirected_child(const std::vector<int>& closed, bool expect_missing, const std::filesystem::path& log) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (int fd : closed) {
            close(fd);
        }
        if (platform::std_streams_missing() != expect_missing) {
            _exit(kMissingWrong);
        }
        if (!platform::redirect_std_streams(log)) {
            _exit(kRedirectFailed);
        }
        std::printf("c out\n");
        std::fflush(stdout);
        std::fprintf(stderr, "c err\n");
        std::cout << "c++ out" << std::endl;
        std::cerr << "c++ err" << std::endl;
        execl("/bin/sh", "sh", "-c", "echo inherited out; echo inherited err >&2", static_cast<char*>(nullptr));
        _exit(kExecFailed);
    }
    int status = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class StreamRedirection : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = xlate::test::fresh_dir("streams");
        log_ = folder_ / "BRXTranscoded.log";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    std::filesystem::path folder_;
    std::filesystem::path log_;
};

TEST_F(StreamRedirection, BothStreamsAndChildProcessesWriteToAFreshLog) {
    const std::string expected = "c out\nc err\nc++ out\nc++ err\ninherited out\ninherited err\n";
    struct Case {
        std::vector<int> closed;
        bool missing;
    };
    // With descriptors closed, open() hands out the lowest free one: 0, 1 or 2.
    const Case cases[] = {
        {{1, 2}, true}, {{0, 1, 2}, true}, {{1}, false}, {{2}, false}, {{}, false},
    };
    for (const Case& c : cases) {
        std::string closed_text;
        for (int fd : c.closed) {
            closed_text += std::to_string(fd) + " ";
        }
        SCOPED_TRACE("closed descriptors: " + closed_text);
        // An earlier, longer log must not leave anything behind.
        std::ofstream(log_) << std::string(4096, 'x') << '\n';
        for (int start = 0; start < 2; start++) {
            ASSERT_EQ(run_redirected_child(c.closed, c.missing, log_), 0);
            EXPECT_EQ(xlate::test::read_text(log_), expected) << "start " << start + 1;
        }
    }
}

TEST_F(StreamRedirection, UncreatableLogLeavesTheStreamsAlone) {
    struct stat before {};
    ASSERT_EQ(fstat(STDERR_FILENO, &before), 0);
    EXPECT_FALSE(platform::redirect_std_streams(folder_ / "no-such-folder" / "BRXTranscoded.log"));
    struct stat after {};
    ASSERT_EQ(fstat(STDERR_FILENO, &after), 0);
    EXPECT_EQ(before.st_dev, after.st_dev);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_FALSE(platform::std_streams_missing());
}

} // namespace

} // namespace platform::test
