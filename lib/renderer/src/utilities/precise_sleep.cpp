/*
 * Waits for a steady-clock deadline by sleeping in 0.1 ms steps and then spinning. Each step's
 * measured length feeds the thread's statistics, whose estimate decides when another sleep could
 * overshoot.
 */
#include "utilities/precise_sleep.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace Glint {

uint64_t steadyClockNanoseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void SleepStatistics::observe(double seconds) {
    if (seconds >= kMaxObservation) {
        return;
    }
    // The count starts at 1, with the initial mean as an assumed first sample, so count - 1 is at
    // least 1 below. A first sleep of 0.0003 s gives mean 0.0002, m2 2e-8 and an estimate of about
    // 0.00048.
    count += 1;
    const double delta = seconds - mean;
    mean += delta / static_cast<double>(count);
    m2 += delta * (seconds - mean);
    estimate = mean + 2.0 * std::sqrt(m2 / static_cast<double>(count - 1));
}

SleepStatistics& currentThreadSleepStatistics() {
    thread_local SleepStatistics statistics;
    return statistics;
}

void preciseSleepUntil(uint64_t deadline) {
    uint64_t now = steadyClockNanoseconds();
    // Must precede the unsigned subtraction, which would wrap for a passed deadline.
    if (deadline <= now) {
        return;
    }
    SleepStatistics& statistics = currentThreadSleepStatistics();
    double remaining = static_cast<double>(deadline - now) / 1e9;
    while (remaining > statistics.estimate) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(100000));
        const uint64_t woke = steadyClockNanoseconds();
        const double observed = static_cast<double>(woke - now) / 1e9;
        now = woke;
        statistics.observe(observed);
        remaining -= observed;
    }
    while (steadyClockNanoseconds() < deadline) {
    }
}

} // namespace Glint
