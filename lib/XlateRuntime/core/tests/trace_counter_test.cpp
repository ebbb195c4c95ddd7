// The traces kept to a few lines: every Nth, and once.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "xlate/trace_counter.h"

namespace xlate::test {

namespace {

// Checks two filters that keep repeated trace lines few, including with four threads sharing one
// object. TraceEvery numbers its calls from 0 and picks by that number, so occurrences it holds
// back still count; TraceOnce lets a single call through.
TEST(TraceEvery, LetsThroughTheFirstOnesThenEveryNth) {
    const struct {
        uint64_t every;
        uint64_t first;
        std::vector<uint64_t> due; // of the first 130 occurrences
    } cases[] = {
        {60, 0, {0, 60, 120}},
        {61, 0, {0, 61, 122}},
        {60, 3, {0, 1, 2, 60, 120}},
        {0, 3, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        // With every 60 and first 3, indexes 0, 1 and 2 pass, then 60 and 120: the later ones are
        // multiples of 60, not offsets from the third. An every of 0 leaves only the first ones.
        TraceEvery trace(c.every, c.first);
        std::vector<uint64_t> due;
        for (uint64_t i = 0; i < 130; i++) {
            uint64_t index = 0;
            if (trace.due(index)) {
                EXPECT_EQ(index, i);
                due.push_back(index);
            }
        }
        EXPECT_EQ(trace.count(), 130u);
        EXPECT_EQ(due, c.due) << "every " << c.every << " first " << c.first;
    }
}

TEST(TraceEvery, ThreadsCountEveryOccurrenceOnce) {
    TraceEvery trace(100);
    std::atomic<int> due{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; i++) {
                due += trace.due() ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(trace.count(), 4000u);
    // The 4 * 1000 calls take indexes 0 to 3999, which hold 40 multiples of 100, whichever thread
    // draws them.
    EXPECT_EQ(due.load(), 40);
}

TEST(TraceOnce, OnlyTheFirstCallOfAnyThreadIsLetThrough) {
    TraceOnce once;
    std::atomic<int> first{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; i++) {
                first += once.first() ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(first.load(), 1);
}

} // namespace

} // namespace xlate::test
