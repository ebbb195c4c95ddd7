// A child process killed in the middle of its work, for tests of what a
// crash or a kill leaves on disk.
#pragma once

#include <chrono>
#include <functional>

namespace xlate::test {

// Forks a child that calls step(0), step(1), ... (up to 100,000 times) and
// kills it with SIGKILL `delay` after its first step began; the test fails
// unless the child ended by that signal.
void kill_while_repeating(const std::function<void(int)>& step, std::chrono::microseconds delay);

} // namespace xlate::test
