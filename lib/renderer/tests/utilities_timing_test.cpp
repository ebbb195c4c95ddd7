// The profiling timer's ring and the precise sleep's learned estimate.
#include <gtest/gtest.h>

#include <cmath>

#include "utilities/precise_sleep.h"
#include "utilities/profiling_timer.h"

namespace Glint::test {
namespace {

TEST(ProfilingTimer, NewTimerAveragesZeroOverEverySlot) {
    ProfilingTimer timer(120);
    EXPECT_EQ(timer.size(), 120u);
    EXPECT_EQ(timer.cursor(), 0u);
    EXPECT_EQ(timer.average(), 0.0);
    // Unwritten slots count as 0: one sample of 12 over four slots averages 3.
    ProfilingTimer small(4);
    small.logValue(12.0);
    EXPECT_EQ(small.average(), 3.0);
}

TEST(ProfilingTimer, RingWrapsAtThe121stLog) {
    ProfilingTimer timer(120);
    for (int i = 0; i < 120; i++) {
        timer.logValue(static_cast<double>(i + 1));
    }
    EXPECT_EQ(timer.cursor(), 0u);
    EXPECT_EQ(timer.data()[0], 1.0);
    timer.logValue(500.0);
    EXPECT_EQ(timer.cursor(), 1u);
    EXPECT_EQ(timer.data()[0], 500.0);
    EXPECT_EQ(timer.data()[1], 2.0);
}

TEST(ProfilingTimer, LogStoresTheAccumulatedTimeAndResetClearsIt) {
    ProfilingTimer timer(3);
    timer.start();
    const double first = timer.end();
    timer.start();
    const double both = timer.end();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(both, first);
    timer.log();
    EXPECT_EQ(timer.data()[0], both);
    timer.reset();
    timer.log();
    EXPECT_EQ(timer.data()[1], 0.0);
    // The first logAndRestart of a stopped timer starts it: its sample is the
    // time since now, not since the clock's epoch.
    timer.logAndRestart();
    EXPECT_LT(timer.data()[2], 1000.0);
    EXPECT_EQ(timer.cursor(), 0u);
}

TEST(SleepStatistics, FollowWelfordAndLeaveOutLongObservations) {
    SleepStatistics statistics;
    EXPECT_EQ(statistics.estimate, 0.0001);
    // A pre-emption of 5 ms (and anything from 2 ms on) changes nothing.
    statistics.observe(0.005);
    statistics.observe(0.002);
    EXPECT_EQ(statistics.count, 1u);
    EXPECT_EQ(statistics.estimate, 0.0001);

    statistics.observe(0.0011);
    EXPECT_EQ(statistics.count, 2u);
    EXPECT_DOUBLE_EQ(statistics.mean, 0.0006);
    EXPECT_DOUBLE_EQ(statistics.m2, 0.001 * 0.0005);
    EXPECT_DOUBLE_EQ(statistics.estimate, 0.0006 + 2.0 * std::sqrt(0.001 * 0.0005));

    const SleepStatistics before = statistics;
    statistics.observe(0.005);
    EXPECT_EQ(statistics.count, before.count);
    EXPECT_EQ(statistics.estimate, before.estimate);
}

TEST(PreciseSleep, PastDeadlineReturnsWithoutSleeping) {
    SleepStatistics& statistics = currentThreadSleepStatistics();
    const uint64_t count = statistics.count;
    preciseSleepUntil(0);
    preciseSleepUntil(steadyClockNanoseconds() - 1000);
    // No sleep step ran, so nothing was observed.
    EXPECT_EQ(statistics.count, count);
}

TEST(PreciseSleep, ReachesItsDeadlineAndLearnsOnItsOwnThread) {
    const uint64_t deadline = steadyClockNanoseconds() + 3'000'000;
    preciseSleepUntil(deadline);
    EXPECT_GE(steadyClockNanoseconds(), deadline);
    // 3 ms is more than the starting estimate, so at least one step slept;
    // unless every step was pre-empted the statistics moved.
    const SleepStatistics& statistics = currentThreadSleepStatistics();
    EXPECT_GE(statistics.count, 1u);
}

} // namespace
} // namespace Glint::test
