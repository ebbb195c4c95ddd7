/*
 * Runs a step over and over in a forked child and ends it with SIGKILL after a delay, so a test
 * can look at what an abrupt death leaves behind.
 */
#include "testsupport/kill_child.h"

#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace xlate::test {

void kill_while_repeating(const std::function<void(int)>& step, std::chrono::microseconds delay) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        const char go = 1;
        (void)!::write(ready[1], &go, 1);
        for (int i = 0; i < 100000; ++i) {
            step(i);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    // Waits until the child is running, so the delay does not include the fork.
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(delay);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Fails when the child got through all its steps before the kill.
    ASSERT_TRUE(WIFSIGNALED(status));
}

} // namespace xlate::test
