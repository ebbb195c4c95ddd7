/*
 * Runs a step in a forked child whose descriptor limit is lowered, so the calling process keeps
 * its own limit. The child checks the outcome itself, and the parent learns it from the exit
 * status.
 */
#include "testsupport/descriptor_limit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace xlate::test {

namespace {

// The number the next open would get.
int lowest_free_descriptor() {
    // dup returns the lowest free number, or -1 when there is none.
    const int probe = ::dup(STDERR_FILENO);
    if (probe >= 0) {
        ::close(probe);
    }
    return probe;
}

} // namespace

bool in_child_short_of_descriptors(int spare, const std::function<void()>& short_of_descriptors,
                                   const std::function<bool()>& check) {
    const pid_t child = ::fork();
    EXPECT_GE(child, 0);
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        rlimit saved{};
        const int lowest = lowest_free_descriptor();
        if (lowest < 0 || ::getrlimit(RLIMIT_NOFILE, &saved) != 0) {
            ::_exit(2);
        }
        rlimit lowered = saved;
        // The limit is one above the highest number allowed: lowest 5 and spare 2 give 7, leaving
        // 5 and 6.
        lowered.rlim_cur = static_cast<rlim_t>(lowest + spare);
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
            ::_exit(2);
        }
        // The old limit returns before check runs, so check may open files.
        short_of_descriptors();
        ::setrlimit(RLIMIT_NOFILE, &saved);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace xlate::test
