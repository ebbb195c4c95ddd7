// A clock that moves only when the test moves it, standing in for the OS
// layer's steady clock (message stamps, the retry window, the count register)
// while it lives. One at a time.
#pragma once

#include <chrono>

namespace xlate::test {

class ManualClock {
public:
    // Installs itself at the OS layer's start time (0 since start).
    ManualClock();
    // Puts the host clock back.
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void set_since_start(std::chrono::nanoseconds since_start);
    void advance(std::chrono::nanoseconds step);
    std::chrono::nanoseconds since_start() const;
};

} // namespace xlate::test
