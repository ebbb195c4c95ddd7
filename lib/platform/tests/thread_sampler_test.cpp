/*
 * Checks the thread sampler at two levels. Two tests park threads made with start_thread, let
 * sample_other_threads write its report to a captured stderr, and search that text for a thread's
 * header line. The last test starts no thread and steps a SampleSlot by hand through arm, expire,
 * begin_answer and finish_answer, to check which request may fill it.
 */
#include "../src/linux/sample_slot.h"
#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::test {

namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search resumes one character past the last hit, so overlapping matches count as well:
    // "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

std::string header(std::uint32_t tid) {
    return "[brx][sample] thread " + std::to_string(tid) + ":\n";
}

} // namespace

TEST(ThreadSampler, EveryOtherThreadOnceAndTheyGoOn) {
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    std::atomic<int> ready{0};
    std::vector<std::uint32_t> tids(3);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < tids.size(); ++i) {
        workers.push_back(start_thread([&, i] {
            // Each worker writes its own element of a vector that never grows, so no lock is
            // needed. The write comes before ready++, so once the main thread has read 3 it can
            // read all the ids.
            tids[i] = current_thread_id();
            std::unique_lock lock(mutex);
            ready++;
            wake.wait(lock, [&] { return release; });
        }));
    }
    while (ready.load() < 3) {
        std::this_thread::yield();
    }

    testing::internal::CaptureStderr();
    sample_other_threads();
    const std::string out = testing::internal::GetCapturedStderr();

    for (std::uint32_t tid : tids) {
        EXPECT_EQ(count_of(out, header(tid)), 1u) << out;
        // At least one frame follows each header.
        const std::size_t at = out.find(header(tid));
        ASSERT_NE(at, std::string::npos);
        // The six characters compared are the start of the line after the header, so frame 0 must
        // follow it directly.
        EXPECT_EQ(out.compare(at + header(tid).size(), 6, "  # 0 "), 0) << out;
    }
    EXPECT_EQ(count_of(out, header(current_thread_id())), 0u) << "the sampler samples itself";
    EXPECT_EQ(count_of(out, "[brx][sample] done\n"), 1u);
    // Frames count from 0, so #15 is the sixteenth and a #16 line would be one too many. The count
    // is unsigned, so "at most 0" means exactly 0.
    EXPECT_LE(count_of(out, "  #16  "), 0u) << "at most 16 frames per thread";

    // The sampled threads were only interrupted, never left stopped.
    {
        // The flag changes under the mutex the workers wait with. Otherwise a worker that had just
        // found it false, but was not yet asleep, could miss the notification and the join would
        // hang.
        std::lock_guard lock(mutex);
        release = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

TEST(ThreadSampler, AThreadHoldingTheOutputLockOnlyDelaysTheReport) {
    std::atomic<bool> holding{false};
    std::atomic<bool> let_go{false};
    std::uint32_t holder_tid = 0;
    testing::internal::CaptureStderr();
    std::thread holder = start_thread([&] {
        holder_tid = current_thread_id();
        flockfile(stderr);
        holding = true;
        while (!let_go.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        funlockfile(stderr);
    });
    while (!holding.load()) {
        std::this_thread::yield();
    }
    std::atomic<bool> finished{false};
    std::thread sampler = start_thread([&] {
        sample_other_threads();
        finished = true;
    });
    // The report waits for the lock; the holder's sample was already taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // This must come before the joins: the sampler may be waiting for the output lock, and the
    // holder gives that up only once let_go is set.
    let_go = true;
    sampler.join();
    holder.join();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(count_of(out, header(holder_tid)), 1u) << out;
    EXPECT_EQ(count_of(out, "[brx][sample] done\n"), 1u);
}

// A thread that answers only after the sampler gave up on it must not fill
// the slot of the request that follows.
TEST(SampleSlot, ALateAnswerIsDroppedAndTheNextRequestKeepsItsOwn) {
    sampler::SampleSlot slot;
    // The test only compares these addresses and never follows them.
    void* own_frames[] = {reinterpret_cast<void*>(0x2222), reinterpret_cast<void*>(0x3333)};

    const std::uint32_t first = slot.arm();
    // Nobody has begun to answer the first request, so giving up on it succeeds.
    EXPECT_TRUE(slot.expire(first));
    const std::uint32_t second = slot.arm();
    EXPECT_NE(first, second);

    // The first thread's answer comes in now: refused.
    EXPECT_FALSE(slot.begin_answer(first));
    EXPECT_FALSE(slot.filled(second));

    ASSERT_TRUE(slot.begin_answer(second));
    EXPECT_FALSE(slot.begin_answer(second)) << "one answer per request";
    EXPECT_FALSE(slot.expire(second)) << "an answer being written is waited for";
    slot.finish_answer(second, own_frames, 2);
    ASSERT_TRUE(slot.filled(second));
    ASSERT_EQ(slot.count(), 2);
    EXPECT_EQ(slot.frames()[0], own_frames[0]);
    EXPECT_EQ(slot.frames()[1], own_frames[1]);
    // The slot now holds an answer, but it belongs to the second request, so asking with the first
    // number still says no.
    EXPECT_FALSE(slot.filled(first));
}

} // namespace platform::test
