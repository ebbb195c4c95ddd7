/*
 * Runs workloads through the queue owned by a QueueHarness and checks how many frames come out,
 * which interpolation weights they carry and what is left in the shared resources. The usual path
 * is to publish a workload at a game rate, drain, then compare the recorded frames, the ring
 * cursors or the shared state. Settings and handshake records are shared with the queue, so the
 * tests touch them under the matching mutex and release it before publishing or draining. Cases
 * that depend on state kept once per process run in a child process and report through its exit
 * code.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>

#include "queues_fixture.h"

namespace Glint::test {
namespace {

using std::chrono::milliseconds;

TEST(WorkloadRingTest, FramesPerWorkloadFollowTheRates) {
    struct Case {
        uint32_t targetRate;
        uint32_t gameRate;
        std::vector<uint32_t> expected;
        bool matches;
    };
    // Cumulative counts follow the whole part of n * 144 / 30: 4, 9, 14, 19, 24, 28, which gives
    // 4, 5, 5, 5, 5, 4 per workload. Six workloads are needed to see the cadence drop back to 4. A
    // target rate of 0 turns matching off, so matchCalls stays at zero.
    const Case cases[] = {
        {0, 30, {1, 1, 1, 1}, false}, {60, 30, {2, 2, 2, 2}, true}, {144, 30, {4, 5, 5, 5, 5, 4}, true},
        {30, 30, {1, 1, 1}, true}, // target not above the game rate
        {144, 0, {1, 1}, true},    // the workload carries no rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.targetRate << " from " << c.gameRate);
        QueueHarness h(c.targetRate);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            h.publish(c.gameRate);
            h.drain();
        }
        EXPECT_EQ(h.framesPerWorkload(), c.expected);
        EXPECT_EQ(h.matchCalls > 0, c.matches);
    }
}

TEST(WorkloadRingTest, WeightsOfTheSecondWorkloadStartAtZero) {
    // 30 -> 144: the second workload's first frame begins before its game
    // frame; unsigned arithmetic wrapped this to a weight of 1.
    QueueHarness h(144);
    h.publish(30);
    h.drain();
    h.publish(30);
    h.drain();
    const std::vector<RecordedFrame> frames = h.frames();
    // Four frames from the first workload and five from the second. This has to be an ASSERT
    // because the lines below index up to frame 8.
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_FLOAT_EQ(frames[0].weightStart, 0.0f);
    EXPECT_FLOAT_EQ(frames[0].weightEnd, 30.0f / 144.0f);
    // The first workload's frames cover 0 to 120 in steps of 30, so this one begins at 120 while
    // its game frame begins at 144. The start of -24 is held to 0, and the end is 150 - 144 = 6.
    EXPECT_FLOAT_EQ(frames[4].weightStart, 0.0f);
    EXPECT_FLOAT_EQ(frames[4].weightEnd, 6.0f / 144.0f);
    EXPECT_FLOAT_EQ(frames[8].weightStart, 96.0f / 144.0f);
    // Single-sample targets: the first frame draws into the game's own
    // framebuffers, the rest into numbered interpolation targets.
    EXPECT_FALSE(frames[4].hasTarget);
    EXPECT_EQ(frames[4].interpolatedFrameNumber, 0u);
    EXPECT_TRUE(frames[5].hasTarget);
    EXPECT_EQ(frames[8].interpolatedFrameNumber, 4u);
}

// The game position advances by the game rate per drawn frame, and the target position marks the
// end of the current game frame, which is targetRate long. For 270 and 288 at 30 to 144, the game
// frame begins at 288 - 144 = 144, so the start is 126/144; the end would be 156/144 and is held
// to 1.
TEST(WorkloadRingTest, WeightsTable) {
    struct Case {
        uint64_t game, target;
        uint32_t gameRate, targetRate;
        float start, end;
    };
    const Case cases[] = {
        {0, 144, 30, 144, 0.0f, 30.0f / 144.0f},
        {120, 288, 30, 144, 0.0f, 6.0f / 144.0f},
        {270, 288, 30, 144, 126.0f / 144.0f, 1.0f},
        {0, 60, 30, 60, 0.0f, 0.5f},
        {30, 60, 30, 60, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        // Neither -1 is a possible weight, so an output left unwritten fails the comparison.
        float start = -1.0f;
        float end = -1.0f;
        interpolationWeights(c.game, c.target, c.gameRate, c.targetRate, start, end);
        EXPECT_FLOAT_EQ(start, c.start) << c.game << " " << c.target;
        EXPECT_FLOAT_EQ(end, c.end) << c.game << " " << c.target;
    }
}

// After each rate change the count starts from zero again: 60 from 30 gives 2 frames, and the
// return to 144 gives 4, as for a first workload.
TEST(WorkloadRingTest, RateChangeResetsBothAccumulators) {
    QueueHarness h(144);
    h.publish(30);
    h.drain();
    h.publish(30);
    h.drain();
    h.setTargetRate(60);
    h.publish(30);
    h.drain();
    h.setTargetRate(144);
    h.publish(30);
    h.drain();
    // Without the reset the last workload would continue the 144 cadence (5).
    EXPECT_EQ(h.framesPerWorkload(), (std::vector<uint32_t>{4, 5, 2, 4}));
}

// Interpolation needs a displayed framebuffer. Without one the 144 target is ignored, and the
// single frame spans the whole game frame from 0 to 1 instead of the counts being 4, 5, 5.
TEST(WorkloadRingTest, NoDisplayedFramebufferGivesOneFrame) {
    QueueHarness h(144, /*displayed=*/false);
    for (int i = 0; i < 3; ++i) {
        h.publish(30);
        h.drain();
    }
    EXPECT_EQ(h.framesPerWorkload(), (std::vector<uint32_t>{1, 1, 1}));
    for (const RecordedFrame& f : h.frames()) {
        EXPECT_FLOAT_EQ(f.weightStart, 0.0f);
        EXPECT_FLOAT_EQ(f.weightEnd, 1.0f);
    }
}

// The variable is read once per process: these run in a process of their own.
void runWithoutInterpolation() {
    // Has to come before the harness is created, or the queue may already have read the variable.
    // The last argument replaces a value inherited from the environment.
    setenv("BRX_NO_INTERP", "1", 1);
    bool ok = false;
    {
        QueueHarness h(144);
        for (int i = 0; i < 3; ++i) {
            h.publish(30);
            h.drain();
        }
        ok = h.framesPerWorkload() == std::vector<uint32_t>{1, 1, 1};
    }
    // Ends the child at once, without static destructors or exit handlers. Local destructors are
    // not run either, which is why the harness lives in its own scope above.
    std::_Exit(ok ? 0 : 1);
}

// Traces are expected for workloads 1, 62 and 123, which are 61 apart, so 124 workloads reach the
// third trace and one beyond it. The harness is destroyed before the captured text is read, so
// output from its shutdown is included.
void run124Workloads() {
    testing::internal::CaptureStderr();
    {
        QueueHarness h(0);
        for (int i = 0; i < 124; ++i) {
            h.publish(30);
            h.drain();
        }
    }
    const std::string text = testing::internal::GetCapturedStderr();
    std::string numbers;
    for (size_t at = text.find("[brx][workload#"); at != std::string::npos; at = text.find("[brx][workload#", at + 1)) {
        // 15 is the length of the searched prefix, so this copies the digits up to the closing
        // bracket.
        numbers += text.substr(at + 15, text.find(']', at + 15) - at - 15) + ",";
    }
    const bool pairs = text.find("[brx]   fbPair[0]: color=0x100000 w=320 ") != std::string::npos;
    // Written after the capture has ended, so it reaches the real stderr, where EXPECT_EXIT
    // matches it; on failure it shows the numbers found.
    std::fprintf(stderr, "numbers=%s\n", numbers.c_str());
    std::_Exit(pairs && numbers == "1,62,123," ? 0 : 1);
}

TEST(WorkloadRingTest, NoInterpEnvironmentGivesOneFrame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process
    EXPECT_EXIT(runWithoutInterpolation(), testing::ExitedWithCode(0), "");
}

// Marks the already processed workload as a replay and runs it again without publishing. It adds
// one frame to the first four, weighted from 1 - 0.25 = 0.75 to 0.25. The processed cursor must
// not move for a replay, while the read cursor still catches up with the write cursor.
TEST(WorkloadRingTest, ReplayUsesItsWeightAndKeepsTheCursor) {
    QueueHarness h(144);
    h.publish(30);
    h.drain();
    const uint32_t lastProcessed = h.queue->lastProcessedCursor.load();
    Workload& latest = h.queue->workloads[h.queue->latestIndex()];
    latest.replay = true;
    latest.debuggerView.replayWeight = 0.25f;
    h.queue->skipToLatest();
    h.waitForFrames(5);
    h.queue->sync();
    const std::vector<RecordedFrame> frames = h.frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[4].workloadId, 1u);
    EXPECT_FLOAT_EQ(frames[4].weightStart, 0.75f);
    EXPECT_FLOAT_EQ(frames[4].weightEnd, 0.25f);
    EXPECT_EQ(h.queue->lastProcessedCursor.load(), lastProcessed);
    EXPECT_EQ(h.queue->readCursor.load(), h.queue->writeCursor.load());
}

TEST(WorkloadRingTest, SlotTwoWaitsForTheFirstWorkload) {
    QueueHarness h(0);
    h.gated = true;
    h.publish(30); // slot 0
    h.publish(30); // slot 1
    // Publishing blocks here until a slot is free, so it needs a thread of its own. The checks
    // before openGate are EXPECTs: returning early would leave the future's destructor waiting for
    // a publish that cannot finish.
    std::future<uint64_t> third = std::async(std::launch::async, [&] { return h.publish(30); });
    EXPECT_EQ(third.wait_for(milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(h.queue->writeCursor.load(), 2u);
    h.openGate();
    EXPECT_EQ(third.get(), 3u);
    h.drain();
    EXPECT_EQ(h.framesPerWorkload(), (std::vector<uint32_t>{1, 1, 1}));
}

TEST(WorkloadRingTest, WaitForProcessedReturnsOnceStopped) {
    QueueHarness h(0);
    std::promise<void> waiting;
    std::future<void> returned = std::async(std::launch::async, [&] {
        waiting.set_value();
        // No workload gets the id 99 here, so only stopping the queue can end this wait.
        h.queue->waitForProcessed(99);
    });
    waiting.get_future().wait();
    EXPECT_EQ(returned.wait_for(milliseconds(50)), std::future_status::timeout);
    // What the destructor does first: clear running and wake the waiters.
    h.queue->running.exchange(false);
    {
        // Notifying under the mutex after running is cleared avoids a lost wakeup: a waiter either
        // sees the cleared flag when it checks or is already waiting and gets the notification.
        std::lock_guard lock(h.queue->processedMutex);
        h.queue->processedCondition.notify_all();
    }
    returned.get();
}

TEST(WorkloadRingTest, TracesForWorkloads1_62_123) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the counter is per process
    EXPECT_EXIT(run124Workloads(), testing::ExitedWithCode(0), "numbers=1,62,123,");
}

TEST(WorkloadRingTest, TraceLinesOfAWorkload) {
    Workload w;
    w.begin(5);
    w.drawData.rawPositions = {1.0f, -2.0f, 3.0f, 4.0f};
    w.addFramebufferPair(0x200000, 0, 3, 640, 0x300000);
    FramebufferPair& pair = w.currentFramebufferPair();
    pair.drawColorRect = FixedPointRect(4, 8, 640 << 2, 480 << 2);
    pair.drawCallCount = 3;
    // The number in the trace comes from this argument, not from the 5 given to begin.
    const std::string text = workloadTraces(w, 62);
    // Four floats make one vertex. The sum adds magnitudes, 1 + 2 + 3 + 4 = 10, where a signed sum
    // would be 6, and the absent second vertex prints as zeros.
    EXPECT_NE(text.find("[brx][rawtris] count=1 sum=10.0 v0=(1.0,-2.0,3.0,4.0) v1=(0.0,0.0,0.0,0.0)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[brx][workload#62] fbPairs=1 "), std::string::npos) << text;
    EXPECT_NE(text.find("[brx]   fbPair[0]: color=0x200000 w=640 fmt=0 siz=3 depth=0x300000 calls=3 "),
              std::string::npos)
        << text;
    // Rectangle coordinates carry two fractional bits, so 4 and 8 print as 1 and 2.
    EXPECT_NE(text.find("drawRect=(1,2)-(640,480)\n"), std::string::npos) << text;
}

// Thousands of workloads against a present side that acknowledges frames at
// random, with jittered processing and the real clock, so frames are also
// dropped and stopped for newer workloads.
TEST(WorkloadRingTest, RandomisedRunFinishes) {
    std::atomic<bool> finished{false};
    // Allows 1200 waits of 100 ms, then aborts, so a deadlock ends the run instead of hanging it.
    std::thread watchdog([&] {
        for (int i = 0; i < 1200 && !finished.load(); ++i) {
            std::this_thread::sleep_for(milliseconds(100));
        }
        if (!finished.load()) {
            std::fputs("randomised run: no progress within two minutes\n", stderr);
            std::abort();
        }
    });
    {
        QueueHarness h(144, true, /*fixedClock=*/false);
        h.jitter = true;
        std::atomic<bool> presenting{true};
        std::thread presenter([&] {
            std::mt19937 random(7);
            while (presenting.load()) {
                {
                    std::lock_guard lock(h.shared.presentFramesMutex);
                    for (PresentFrames& record : h.shared.presentFrames) {
                        // Acknowledges at most one frame per record and pass, and never more than
                        // are ready.
                        if (record.presentedCount < record.readyCount && random() % 2 == 0) {
                            record.presentedCount += 1;
                        }
                    }
                    h.shared.presentFramesCondition.notify_all();
                }
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
            }
        });
        std::mt19937 random(11);
        uint64_t presentId = 0;
        for (int i = 0; i < 3000; ++i) {
            if (random() % 3 == 0) {
                // The id advances for about a third of the workloads, so neighbours often share a
                // present id.
                ++presentId;
            }
            if (random() % 500 == 0) {
                h.setTargetRate(random() % 2 == 0 ? 60 : 144);
            }
            h.publish(random() % 5 == 0 ? 20 : 30, presentId);
            if (random() % 50 == 0) {
                h.drain();
            }
        }
        // Drain while the presenter still acknowledges frames, since processing may be waiting for
        // it. The presenter is then joined before the harness goes, because it uses the shared
        // state.
        h.drain();
        presenting.store(false);
        presenter.join();
        // Workloads can be skipped when newer ones arrive, so only a lower bound of 750 frames
        // holds.
        EXPECT_GE(h.frames().size(), 3000u / 4);
    }
    // Set after the harness is destroyed, so the watchdog also covers a shutdown that hangs.
    finished.store(true);
    watchdog.join();
}

} // namespace
} // namespace Glint::test

namespace Glint::test {
namespace {

// What the settings refresh publishes into the shared resources for one
// workload of a 240-line picture.
TEST(WorkloadSettingsTest, SharedScaleAndRateFollowTheConfiguration) {
    using Config = UserConfiguration;
    struct Case {
        const char* name;
        Config::AspectRatio aspect;
        Config::Resolution resolution;
        Config::RefreshRate rate;
        int32_t rateTarget;
        uint32_t displayRate;
        float scaleX, scaleY;
        uint32_t targetRate;
    };
    // Swap chain 1280x720: 720/240 = 3 lines each, aspect 16:9.
    const Case cases[] = {
        {"original", Config::AspectRatio::Original, Config::Resolution::Original, Config::RefreshRate::Original, 60,
         144, 1.0f, 1.0f, 0},
        {"integer scale", Config::AspectRatio::Original, Config::Resolution::WindowIntegerScale,
         Config::RefreshRate::Display, 60, 144, 3.0f, 3.0f, 144},
        {"expand", Config::AspectRatio::Expand, Config::Resolution::WindowIntegerScale, Config::RefreshRate::Manual,
         120, 75, 3.0f * (16.0f / 9.0f) / (4.0f / 3.0f), 3.0f, 75},
        {"manual rate below display", Config::AspectRatio::Original, Config::Resolution::Manual,
         Config::RefreshRate::Manual, 50, 144, 2.0f, 2.0f, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueHarness h(0);
        {
            std::lock_guard lock(h.shared.mutex);
            h.shared.swapChainWidth = 1280;
            h.shared.swapChainHeight = 720;
            h.shared.refreshRate = c.displayRate;
            h.shared.userConfig.aspectRatio = c.aspect;
            h.shared.userConfig.resolution = c.resolution;
            h.shared.userConfig.resolutionMultiplier = 2.0;
            h.shared.userConfig.refreshRate = c.rate;
            h.shared.userConfig.refreshRateTarget = c.rateTarget;
        }
        h.publish(30);
        h.drain();
        std::lock_guard lock(h.shared.mutex);
        EXPECT_FLOAT_EQ(h.shared.resolutionScale.x, c.scaleX);
        EXPECT_FLOAT_EQ(h.shared.resolutionScale.y, c.scaleY);
        EXPECT_EQ(h.shared.targetRate, c.targetRate);
        EXPECT_EQ(h.shared.gameFrameRate, 30u);
    }
}

TEST(WorkloadSettingsTest, AppliedConfigurationAndHandshakeRecord) {
    QueueHarness h(60);
    {
        std::lock_guard lock(h.shared.mutex);
        h.shared.userConfigChanged = true;
    }
    h.publish(30, /*presentId=*/1);
    h.drain();
    {
        std::lock_guard lock(h.shared.mutex);
        EXPECT_TRUE(h.shared.userConfigApplied);
        EXPECT_FALSE(h.shared.userConfigChanged);
    }
    std::lock_guard lock(h.shared.presentFramesMutex);
    // A new present id flips to the other record.
    EXPECT_EQ(h.shared.presentFramesIndex, 1u);
    const PresentFrames& record = h.shared.presentFrames[1];
    // 60 from 30 gives two frames for this workload.
    EXPECT_EQ(record.frameCount, 2u);
    EXPECT_EQ(record.readyCount, 1u); // the interpolated frame; the first is the game's own
    EXPECT_FALSE(record.stopped);
    // The record names its workload and the image the present thread marks.
    EXPECT_EQ(record.workloadId, 1u);
    EXPECT_EQ(record.frameAddresses, std::vector<uint32_t>{kDisplayedAddress});
}

// Marks record 1 as still shown, so a workload with a new present id cannot take it over. Until
// the flag is cleared, the workload stays unprocessed and the index stays at 0.
TEST(WorkloadSettingsTest, ANewRecordWaitsUntilTheRecordItReplacesIsNoLongerShown) {
    QueueHarness h(60);
    {
        std::lock_guard lock(h.shared.presentFramesMutex);
        h.shared.presentFrames[1].showing = true;
    }
    const uint64_t id = h.publish(30, /*presentId=*/1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard lock(h.queue->processedMutex);
        EXPECT_LT(h.queue->processedWorkloadId, id);
    }
    {
        std::lock_guard lock(h.shared.presentFramesMutex);
        EXPECT_EQ(h.shared.presentFramesIndex, 0u);
        // The flag changes under the mutex and is followed by a notification, so the waiting queue
        // wakes and checks it again.
        h.shared.presentFrames[1].showing = false;
        h.shared.presentFramesCondition.notify_all();
    }
    h.drain();
    std::lock_guard lock(h.shared.presentFramesMutex);
    EXPECT_EQ(h.shared.presentFramesIndex, 1u);
    EXPECT_EQ(h.shared.presentFrames[1].workloadId, id);
}

} // namespace
} // namespace Glint::test
