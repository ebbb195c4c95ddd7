// Sleeping to an absolute deadline more exactly than the system's sleep: the
// thread sleeps in short steps while more than its learned estimate of one
// step remains, then spins. Present pacing depends on it.
#pragma once

#include <cstdint>

namespace Glint {

// The steady clock in nanoseconds, the time base of the deadlines.
uint64_t steadyClockNanoseconds();

// How long one short sleep of this thread takes, learned with Welford's
// method. One set per thread.
struct SleepStatistics {
    // Observations of this many seconds or more (a pre-emption) are left out.
    static constexpr double kMaxObservation = 0.002;

    double estimate = 0.0001;
    double mean = 0.0001;
    double m2 = 0.0;
    uint64_t count = 1;

    void observe(double seconds);
};

// The calling thread's statistics.
SleepStatistics& currentThreadSleepStatistics();

// Returns at `deadline` (steady-clock nanoseconds) or at once when it has passed.
void preciseSleepUntil(uint64_t deadline);

} // namespace Glint
