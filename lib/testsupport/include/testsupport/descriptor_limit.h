// Work done in a child process that is short of file descriptors, for tests
// of what a program does when it runs out of them.
#pragma once

#include <functional>

namespace xlate::test {

// Forks a child that lowers its descriptor limit so that `spare` more can be
// opened, runs `short_of_descriptors`, puts the limit back and exits with 0
// when `check` returns true. True when the child did; the test fails when no
// child could be made. The child ends with _exit: a check reports its own
// failures on the standard error stream, since a failed expectation there
// never reaches the test.
bool in_child_short_of_descriptors(int spare, const std::function<void()>& short_of_descriptors,
                                   const std::function<bool()>& check);

} // namespace xlate::test
