/*
 * Checks thread names, priorities and ids by making each change on a short-lived worker, so the
 * thread running the tests keeps its own name and nice value. on_new_thread joins before it
 * returns, which is why the lambdas can write plain locals by reference and the tests can read
 * them afterwards without a lock.
 */
#include "platform/platform.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace platform::test {

namespace {

template <typename Body>
void on_new_thread(Body body) {
    std::thread worker(body);
    worker.join();
}

TEST(ThreadName, LongNamesAreCutToFifteenBytes) {
    struct Case {
        std::string given;
        std::string read_back;
    };
    // "Timer Thread 15" is exactly 15 bytes and stays whole; "Game Start Thread" has 17 and loses
    // two. "Sound Thread 1" is 14 bytes and the character after it takes two more, so the cut
    // falls back to 14. The explicit length 10 keeps the embedded null in the given string, and
    // the name ends there.
    const Case cases[] = {
        {"Gfx Thread", "Gfx Thread"},
        {"Timer Thread 15", "Timer Thread 15"},
        {"Game Start Thread", "Game Start Thre"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
        // A two-byte character over the limit goes whole, not half.
        {"Sound Thread 1\xC3\xA9", "Sound Thread 1"},
        {std::string("Pad\0hidden", 10), "Pad"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string name;
        on_new_thread([&] {
            platform::set_current_thread_name(c.given);
            name = platform::get_current_thread_name();
        });
        EXPECT_EQ(name, c.read_back) << "given \"" << c.given << "\"";
    }
}

int nice_of(pid_t tid) {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

pid_t current_tid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

TEST(ThreadPriority, LoweringChangesOnlyTheCallingThread) {
    const int process_nice = nice_of(getpid());
    const int main_nice = nice_of(current_tid());
    int after_low = 0;
    int after_lowest = 0;
    int after_idle = 0;
    bool low_ok = false;
    bool lowest_ok = false;
    bool idle_ok = false;
    on_new_thread([&] {
        // The steps only go downwards, because Linux normally lets an unprivileged thread raise
        // its nice value but not lower it again.
        low_ok = platform::set_current_thread_priority(platform::ThreadPriority::Low);
        after_low = nice_of(current_tid());
        lowest_ok = platform::set_current_thread_priority(platform::ThreadPriority::Lowest);
        after_lowest = nice_of(current_tid());
        idle_ok = platform::set_current_thread_priority(platform::ThreadPriority::Idle);
        after_idle = nice_of(current_tid());
    });
    EXPECT_TRUE(low_ok);
    EXPECT_TRUE(lowest_ok);
    EXPECT_TRUE(idle_ok);
    // 19 is the highest nice value. Started at 0, the worker reads 10, 15 and 19; started at 5, it
    // reads 15, then 19 instead of 20, then 19.
    EXPECT_EQ(after_low, std::min(process_nice + 10, 19));
    EXPECT_EQ(after_lowest, std::min(process_nice + 15, 19));
    EXPECT_EQ(after_idle, 19);
    EXPECT_EQ(nice_of(current_tid()), main_nice);
}

TEST(ThreadId, DiffersBetweenThreads) {
    const std::uint32_t main_id = platform::current_thread_id();
    std::uint32_t worker_id = main_id;
    on_new_thread([&] { worker_id = platform::current_thread_id(); });
    // On Linux the main thread's id equals the process id, so this holds only while the test runs
    // on the main thread.
    EXPECT_EQ(main_id, static_cast<std::uint32_t>(getpid()));
    EXPECT_NE(worker_id, main_id);
}

} // namespace

} // namespace platform::test
