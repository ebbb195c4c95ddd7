// The count register and the clock, address translation, host priority
// classes, and the OS layer's own host threads.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kestrel/clock.h"
#include "kestrel/kestrel.h"
#include "kestrel/threads.h"
#include "kestrel/timers.h"
#include "testsupport/manual_clock.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/recording_renderer.h"
#include "xlate/runtime.h"

namespace kestrel::test {

namespace {

using namespace std::chrono_literals;
using xlate::test::ManualClock;

// Time is cut to whole microseconds first, which is why 999 ns give 0. Then 1001 us * 46.875 =
// 46921.875 gives 46921. The count is the low 32 bits of the time: at 200 s, 9,375,000,000 - 2 *
// 2^32 = 785,065,408.
TEST(CountRegister, RunsAt46875CountsAMillisecondAndWrapsAt32Bits) {
    struct Case {
        std::chrono::nanoseconds since_start;
        uint32_t count;
        uint64_t time;
    };
    // 91,625,969 us is the first whole microsecond at or past 2^32 counts.
    const Case cases[] = {
        {0ns, 0, 0},
        {999ns, 0, 0},
        {1ms, 46875, 46875},
        {1001us, 46921, 46921},
        {91625968us, 4294967250u, 4294967250u},
        {91625969us, 0, 0x100000000ull},
        {200s, 785065408u, 9375000000ull},
    };
    ManualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.since_start.count());
        clock.set_since_start(c.since_start);
        EXPECT_EQ(kestrel::time_since_start(), c.since_start.count());
        EXPECT_EQ(kestrel::osGetCount(), c.count);
        EXPECT_EQ(kestrel::osGetTime(), c.time);
    }
}

// Rounding up means a sleep does not end before its target: 1200 us become 2 ms. A target that is
// now or already past gives no sleep.
TEST(Clock, SleepUntilRoundsTheRemainderUpToWholeMilliseconds) {
    const kestrel::steady_time now = kestrel::time_start() + 10s;
    struct Case {
        std::chrono::nanoseconds ahead;
        std::chrono::milliseconds sleep;
    };
    for (const Case& c : {Case{200us, 1ms}, Case{1ms, 1ms}, Case{1200us, 2ms}, Case{0ns, 0ms}, Case{-5ms, 0ms}}) {
        EXPECT_EQ(kestrel::sleep_duration_until(now + c.ahead, now), c.sleep) << c.ahead.count();
    }
}

// Addresses from 0x80000000 to 0xBFFFFFFF lose their top three bits, so 0xB0000000 becomes
// 0x10000000. Addresses on either side of that range come back unchanged.
TEST(Clock, VirtualToPhysicalMapsOnlyTheDirectSegments) {
    const uint32_t cases[][2] = {
        {0x80700000, 0x00700000}, {0xB0000000, 0x10000000}, {0x9FFFFFFF, 0x1FFFFFFF}, {0xBFFFFFFF, 0x1FFFFFFF},
        {0x00400000, 0x00400000}, {0xC0000000, 0xC0000000}, {0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kestrel::osVirtualToPhysical(c[0]), c[1]) << std::hex << c[0];
    }
    EXPECT_EQ(kestrel::__osPiDeviceBusy(), 0);
}

TEST(HostThreads, PriorityClassesAboveFourAreRefused) {
    for (uint32_t cls = 0; cls <= 4; cls++) {
        EXPECT_NO_THROW(kestrel::set_native_thread_priority(cls));
    }
    for (uint32_t cls : {5u, 6u, 0xFFFFFFFFu}) {
        try {
            kestrel::set_native_thread_priority(cls);
            // Reached only when the call did not throw; a plain failure here lets the loop go on
            // to the next class.
            ADD_FAILURE() << "class " << cls << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid thread priority!");
        }
    }
}

bool host_thread_named(const std::string& name) {
    // Linux lists each thread of the process here, with its name in comm. The kernel keeps at most
    // 15 characters of a name, so a longer one would not match. A thread that ends during the scan
    // just fails to open and is passed over.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            return true;
        }
    }
    return false;
}

bool eventually(const std::function<bool()>& condition) {
    // Polls for at least two seconds before giving up, and tests the condition before the first
    // sleep.
    for (int i = 0; i < 2000; i++) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(HostThreadsDeathTest, PreparationStartsTheTimerThreadAndCleanerWhichEndWithTheRuntime) {
    // Starting and quitting the runtime changes state of the whole process, so it happens in a
    // freshly started child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            xlate::test::Rdram rdram;
            kestrel::renderer::set_callbacks({xlate::test::recording_factory});
            kestrel::preinit(rdram, kestrel::kNoWindow);
            int failed = 0;
            if (!kestrel::is_game_thread() || kestrel::this_thread() != 0) {
                // Codes 1, 2 and 3 tell which stage failed. The quit and the join below run in
                // each case, and the first failure is the one reported.
                failed = 1;
            } else if (!eventually([] { return host_thread_named("Timer Thread"); })) {
                failed = 2;
            }
            xlate::quit();
            kestrel::join_thread_cleaner_thread();
            if (failed == 0 && !eventually([] { return !host_thread_named("Timer Thread"); })) {
                // Looked at only if the thread was seen running; otherwise its absence would prove
                // nothing.
                failed = 3;
            }
            std::exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace kestrel::test
