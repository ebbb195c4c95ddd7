// The present thread on a real window: which picture an entry shows, what is
// counted, skipped entries, the swap chain following the window and the
// refresh rate it keeps in the shared resources.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "queues_present_fixture.h"

namespace Glint::test {
namespace {

constexpr uint32_t kAddressA = 0x100000;
constexpr uint32_t kAddressB = 0x200000;
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// RGBA16 rows in RDRAM order: the left half red, the right half blue.
std::vector<uint8_t> halvesPattern() {
    std::vector<uint8_t> bytes(kPictureWidth * kPictureHeight * 2);
    for (uint32_t y = 0; y < kPictureHeight; ++y) {
        for (uint32_t x = 0; x < kPictureWidth; ++x) {
            // Five bits each for red, green and blue, with alpha in the lowest bit: 0xF801 is
            // opaque red and 0x003F opaque blue.
            const uint16_t pixel = x < kPictureWidth / 2 ? 0xF801 : 0x003F;
            // Halfwords of a word swap places in RDRAM order.
            const size_t at = ((y * kPictureWidth + x) * 2) ^ 2;
            // The low byte comes first, so pixel 0 fills bytes 2 and 3 with 01 F8, and pixel 1
            // fills bytes 0 and 1.
            bytes[at] = static_cast<uint8_t>(pixel);
            bytes[at + 1] = static_cast<uint8_t>(pixel >> 8);
        }
    }
    return bytes;
}

// Each case publishes a single entry and reads one pixel on either side of the middle. A
// framebuffer gives one colour on both sides, while the RDRAM copy gives red and blue, so the two
// sources can't be confused.
TEST_F(PresentQueueTest, EachEntryShowsThePictureItsVIChose) {
    struct Case {
        const char* name;
        bool knownAtOrigin;
        bool blank;
        bool fromRAM;
        const char* left;
        const char* right;
        // Index into the totals' counters by kind of picture: 0 for black, 1 for a framebuffer and
        // 3 for the RDRAM copy.
        uint32_t kind;
    };
    const Case cases[] = {
        {"the framebuffer at the VI origin", true, false, false, "FF0000", "FF0000", 1},
        {"a blank VI: one black frame", true, true, false, "000000", "000000", 0},
        {"an unknown origin: rebuilt from the RDRAM copy", false, false, false, "FF0000", "0000FF", 3},
        {"presentFromRAM: the RDRAM copy although the origin is known", true, false, true, "FF0000", "0000FF", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the totals again from zero, so that each case can expect exactly one present.
        restart();
        if (c.knownAtOrigin) {
            // Green appears nowhere in the RDRAM copy, so with presentFromRAM a framebuffer shown
            // by mistake would be noticed; red would match the left half.
            colourFramebuffer(kAddressA, c.fromRAM ? kGreen : kRed);
        }
        startQueue();
        // Stored before the entry is published, so the present thread can't pick the entry up with
        // the old setting.
        queue->presentFromRAM.store(c.fromRAM);
        const uint64_t id = publish([&](PresentEntry& e) {
            e.vi = pictureVI(kAddressA);
            if (c.blank) {
                e.vi.status = 0;
            }
            // Every case supplies the copy, so the framebuffer and blank cases also show that it
            // is passed over when it isn't wanted.
            e.ramCopy = halvesPattern();
        });
        waitForPresented(id);
        EXPECT_EQ(waitForPixel(60, 120, c.left), c.left);
        EXPECT_EQ(waitForPixel(260, 120, c.right), c.right);
        const PresentTotals totals = queue->totals();
        EXPECT_EQ(totals.presents, 1u);
        EXPECT_EQ(totals.kinds[c.kind], 1u);
        EXPECT_EQ(totals.black, c.blank ? 1u : 0u);
        std::lock_guard lock(shared->presentFramesMutex);
        // The frame record must end up complete even for the black frame.
        EXPECT_EQ(shared->presentFrames[0].presentedCount, shared->presentFrames[0].frameCount);
    }
}

TEST_F(PresentQueueTest, AShortRDRAMCopyShowsOnlyItsWholeRows) {
    startQueue();
    std::vector<uint8_t> bytes = halvesPattern();
    // That is 100 x 640 + 1 = 64001 bytes. Row 50 has its data, the odd byte makes no row of its
    // own, and row 200 stays black.
    bytes.resize(100 * kPictureWidth * 2 + 1); // 100 rows and a byte of the next
    const uint64_t id = publish([&](PresentEntry& e) {
        e.vi = pictureVI(kAddressA);
        e.ramCopy = bytes;
    });
    waitForPresented(id);
    EXPECT_EQ(waitForPixel(60, 50, "FF0000"), "FF0000");
    // No waiting is needed here, since the check above has already seen this frame on the screen.
    EXPECT_EQ(pixel(60, 200), "000000");
    EXPECT_EQ(queue->totals().kinds[3], 1u);
}

TEST_F(PresentQueueTest, SkipBufferingShowsTheNewestFramebufferAnEarlierVIShowed) {
    // The game drew B after A; a VI showed B before, the current one shows A.
    struct Case {
        EnhancementConfiguration::PresentationMode mode;
        const char* expected;
    };
    const Case cases[] = {
        {EnhancementConfiguration::PresentationMode::Console, "00FF00"},
        {EnhancementConfiguration::PresentationMode::SkipBuffering, "0000FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        restart();
        colourFramebuffer(kAddressA, kGreen);
        colourFramebuffer(kAddressB, kBlue);
        shared->enhancementConfig.presentationMode = c.mode;
        // Newest drawing first: B was drawn after A.
        shared->presentFrames[0].frameAddresses = {kAddressB, kAddressA};
        startQueue();
        // Makes B a framebuffer that a VI has already shown. The second entry asks for A in both
        // modes, and only SkipBuffering answers it with B.
        waitForPresented(publish([](PresentEntry& e) { e.vi = pictureVI(kAddressB); }));
        const uint64_t id = publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); });
        waitForPresented(id);
        EXPECT_EQ(waitForPixel(160, 120, c.expected), c.expected);
        // Only the framebuffer shown counts as displayed for interpolation.
        const bool skip = c.mode == EnhancementConfiguration::PresentationMode::SkipBuffering;
        // The flags follow the picture that was shown and not the address in the VI: with
        // SkipBuffering B is marked although the last entry named A.
        EXPECT_EQ(shared->framebufferManager->find(kAddressB)->displayed, skip);
        EXPECT_EQ(shared->framebufferManager->find(kAddressA)->displayed, !skip);
    }
}

TEST_F(PresentQueueTest, InterpolatedFramesFollowTheHandshakeUntilTheWorkloadStops) {
    // One sample: frame 0 is the game's framebuffer, frame n the
    // interpolation target n - 1 once the workload thread made it ready.
    colourFramebuffer(kAddressA, kRed);
    // Green becomes interpolation target 0 and blue target 1, so the frames would run red, green,
    // blue.
    for (const float* colour : {kGreen, kBlue}) {
        auto target = std::make_unique<RenderTarget>(kAddressA, RenderTarget::kColor, Multisampling{}, false);
        target->resize(worker.get(), kPictureWidth, kPictureHeight);
        clearTarget(*worker, *target, colour);
        shared->interpolationTargets.push_back(std::move(target));
    }
    {
        std::lock_guard lock(shared->presentFramesMutex);
        // Three frames in all, with readyCount left at zero: the present thread can show the
        // game's frame at once but must wait for the other two.
        shared->presentFrames[0] = PresentFrames{.frameCount = 3, .frameAddresses = {kAddressA}};
    }
    startQueue();
    const uint64_t id = publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); });
    // The entry counts as shown after its first frame, before any other is ready.
    queue->waitForPresented(id);
    EXPECT_EQ(waitForPixel(160, 120, "FF0000"), "FF0000");
    {
        std::lock_guard lock(shared->presentFramesMutex);
        // Releases the green target. The test plays the part of the workload thread here: change
        // the record under the mutex, then notify.
        shared->presentFrames[0].readyCount = 1;
        shared->presentFramesCondition.notify_all();
    }
    {
        std::unique_lock lock(shared->presentFramesMutex);
        shared->presentFramesCondition.wait(lock, [&] { return shared->presentFrames[0].presentedCount >= 1; });
        // The red frame left the count at 0 and the green one raised it to 1. It can't be higher
        // yet, as the blue target was never made ready.
        EXPECT_EQ(shared->presentFrames[0].presentedCount, 1u);
        // The workload stops before its second interpolated frame.
        shared->presentFrames[0].stopped = true;
        shared->presentFramesCondition.notify_all();
    }
    queue->sync();
    EXPECT_EQ(waitForPixel(160, 120, "00FF00"), "00FF00");
    EXPECT_EQ(queue->totals().presents, 2u);
    std::lock_guard lock(shared->presentFramesMutex);
    // Stopping closes the record at its full frameCount of 3, although only red and green were
    // presented.
    EXPECT_EQ(shared->presentFrames[0].presentedCount, 3u);
    EXPECT_TRUE(shared->framebufferManager->find(kAddressA)->displayed);
}

// The entry names workload 2 in both cases, so its id alone can't pick the record. The framebuffer
// addresses in the records tell whose image the VI shows.
TEST_F(PresentQueueTest, AnEntryTakesTheRecordOfTheWorkloadThatDrewItsImage) {
    // Workload 1 drew A with one interpolated frame ready; the workload
    // thread has already taken workload 2, drawing B, when the entry comes.
    struct Case {
        const char* name;
        uint32_t shown;
        bool aDisplayed;
        bool bDisplayed;
        uint32_t olderPresented; // workload 1's record: 2 once it is over
        uint32_t newestPresented;
        uint64_t presents;
        const char* colour;
    };
    // Showing A presents red and then the interpolated blue, and leaves workload 2's record at 0.
    // Showing B presents green alone, completes workload 2's single frame and closes the older
    // record at its frameCount of 2.
    const Case cases[] = {
        {"A: workload 1's frames, its interpolated one last", kAddressA, true, false, 1, 0, 2, "0000FF"},
        {"B: workload 2's picture, workload 1's frames over", kAddressB, false, true, 2, 1, 1, "00FF00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Both flags start out false, so a true one at the end was set by the present thread.
        colourFramebuffer(kAddressA, kRed).displayed = false;
        colourFramebuffer(kAddressB, kGreen).displayed = false;
        auto target = std::make_unique<RenderTarget>(kAddressA, RenderTarget::kColor, Multisampling{}, false);
        target->resize(worker.get(), kPictureWidth, kPictureHeight);
        clearTarget(*worker, *target, kBlue);
        shared->interpolationTargets.push_back(std::move(target));
        {
            std::lock_guard lock(shared->presentFramesMutex);
            shared->presentFrames[0] =
                PresentFrames{.readyCount = 1, .frameCount = 2, .workloadId = 1, .frameAddresses = {kAddressA}};
            shared->presentFrames[1] = PresentFrames{.frameCount = 1, .workloadId = 2, .frameAddresses = {kAddressB}};
            // Index 1 is the newest record, so a present thread that looked only there would miss
            // workload 1's interpolated frame.
            shared->presentFramesIndex = 1;
        }
        startQueue();
        waitForPresented(publish([&](PresentEntry& e) {
            e.vi = pictureVI(c.shown);
            e.workloadId = 2;
        }));
        queue->sync();
        EXPECT_EQ(waitForPixel(160, 120, c.colour), c.colour);
        EXPECT_EQ(queue->totals().presents, c.presents);
        EXPECT_EQ(shared->framebufferManager->find(kAddressA)->displayed, c.aDisplayed);
        EXPECT_EQ(shared->framebufferManager->find(kAddressB)->displayed, c.bDisplayed);
        std::lock_guard lock(shared->presentFramesMutex);
        EXPECT_EQ(shared->presentFrames[0].presentedCount, c.olderPresented);
        EXPECT_EQ(shared->presentFrames[1].presentedCount, c.newestPresented);
    }
}

TEST_F(PresentQueueTest, AnEmptySwapChainSkipsEntriesAndCountsThemPresented) {
    // Set before the thread starts, so that even the first entry meets an empty swap chain.
    swapChain->empty.store(true);
    {
        std::lock_guard lock(shared->presentFramesMutex);
        shared->presentFrames[0].frameCount = 3;
    }
    startQueue();
    uint64_t id = 0;
    for (int i = 0; i < 3; ++i) {
        id = publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); });
    }
    waitForPresented(id);
    const PresentTotals totals = queue->totals();
    EXPECT_EQ(totals.skipped, 3u);
    EXPECT_EQ(totals.presents, 0u);
    // The emptiness has to be noticed before an image is acquired. The record is still completed
    // to its 3 frames, although none was shown.
    EXPECT_EQ(swapChain->acquires.load(), 0u);
    std::lock_guard lock(shared->presentFramesMutex);
    EXPECT_EQ(shared->presentFrames[0].presentedCount, 3u);
}

TEST_F(PresentQueueTest, TwoEntriesBeforeWakeUpSkipTheFirstAndReleaseItsChangeTexture) {
    // Created by hand because the change pool is needed before the first publish. startQueue later
    // keeps this queue and its two waiting entries.
    queue = std::make_unique<PresentQueue>();
    FramebufferChange* change = nullptr;
    {
        // The scope ends the worker's execution before the queue starts using the same worker.
        RenderWorkerExecution execution(worker.get());
        change = &queue->operationsChangePool.use(worker.get(), false, 64, 64, false);
    }
    const uint64_t changeId = change->id;
    publish([&](PresentEntry& e) {
        e.vi = pictureVI(kAddressA);
        FramebufferOperation operation;
        operation.type = FramebufferOperationType::WriteChanges;
        operation.address = kAddressB;
        operation.id = changeId;
        e.operations.push_back(operation);
    });
    const uint64_t second = publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); });
    // Capturing starts before the thread does, so a trace from the skipped entry's operation
    // couldn't slip past.
    testing::internal::CaptureStderr();
    startQueue();
    waitForPresented(second);
    const std::string traces = testing::internal::GetCapturedStderr();
    const PresentTotals totals = queue->totals();
    EXPECT_EQ(totals.skipped, 1u);
    EXPECT_EQ(totals.presents, 1u);
    EXPECT_TRUE(queue->entries[0].operations.empty());
    // The change must still be in the pool but no longer in use: skipping gives the texture back
    // for reuse and doesn't destroy it.
    ASSERT_NE(queue->operationsChangePool.find(changeId), nullptr);
    EXPECT_FALSE(queue->operationsChangePool.find(changeId)->inUse);
    // The skipped entry's operation never ran (the first operations of a
    // process are traced).
    EXPECT_EQ(traces.find("[brx][fbop#"), std::string::npos) << traces;
    // Skipped entries are retired as well, so the cursor passes both.
    EXPECT_EQ(queue->retireCursor.load(), 2u);
}

TEST_F(PresentQueueTest, AReplayEntryIsShownButNeverRetired) {
    startQueue();
    waitForPresented(publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); }));
    EXPECT_EQ(queue->retireCursor.load(), 1u);
    waitForPresented(publish([](PresentEntry& e) {
        e.vi = pictureVI(kAddressA);
        e.replay = true;
    }));
    // The replay raises the presents to 2 but leaves the retire cursor where the first entry put
    // it.
    EXPECT_EQ(queue->retireCursor.load(), 1u);
    EXPECT_EQ(queue->totals().presents, 2u);
}

TEST_F(PresentQueueTest, AResizedWindowRecreatesTheSwapChainAndFlagsTheChange) {
    startQueue();
    waitForPresented(publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); }));
    {
        std::lock_guard lock(shared->mutex);
        EXPECT_EQ(shared->swapChainWidth, uint32_t(kWindowWidth));
        // The first entry recorded the window's starting size. Clearing the flag here means a true
        // value later comes from the resize.
        shared->swapChainChanged = false;
    }
    const uint64_t resizesBefore = queue->totals().resizes;
    SDL_SetWindowSize(window, 400, 300);
    SDL_PumpEvents();
    // The driver notices the new size at the next acquire or present.
    bool resized = false;
    // Every turn publishes another entry, because the present thread compares sizes only while it
    // handles one. The loop gives up after 100 turns.
    for (int i = 0; i < 100 && !resized; ++i) {
        waitForPresented(publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); }));
        std::lock_guard lock(shared->mutex);
        resized = shared->swapChainWidth == 400 && shared->swapChainHeight == 300;
        if (!resized) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(resized);
    EXPECT_GT(queue->totals().resizes, resizesBefore);
    {
        std::lock_guard lock(shared->mutex);
        EXPECT_TRUE(shared->swapChainChanged);
    }
    // The frames after it still reach the whole window.
    colourFramebuffer(kAddressA, kRed);
    waitForPresented(publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); }));
    EXPECT_EQ(waitForPixel(200, 150, "FF0000"), "FF0000");
}

TEST_F(PresentQueueTest, AFailedAcquireStillPublishesAndTheNextEntryResizes) {
    startQueue();
    // Gets the work of the first present out of the way, so that the counters taken next are a
    // steady base for the differences below.
    waitForPresented(publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); }));
    const PresentTotals before = queue->totals();
    swapChain->failAcquires.store(1);
    {
        std::lock_guard lock(shared->presentFramesMutex);
        // A fresh record starts with nothing presented, so the count of 1 checked below must come
        // from the entry whose acquire failed.
        shared->presentFrames[0] = PresentFrames{};
        shared->presentFrames[0].frameCount = 1;
    }
    // Returns: the entry counts as shown although nothing reached the screen.
    waitForPresented(publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); }));
    PresentTotals after = queue->totals();
    EXPECT_EQ(after.acquireFailures, before.acquireFailures + 1);
    EXPECT_EQ(after.presents, before.presents);
    {
        std::lock_guard lock(shared->presentFramesMutex);
        EXPECT_EQ(shared->presentFrames[0].presentedCount, 1u);
    }
    // The failed acquire is made good one entry later: this one resizes the swap chain once and
    // then presents as usual.
    waitForPresented(publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); }));
    after = queue->totals();
    EXPECT_EQ(after.resizes, before.resizes + 1);
    EXPECT_EQ(after.presents, before.presents + 1);
}

TEST_F(PresentQueueTest, RefreshRateIsTheSmallerOfTheWindowsAndTheSwapChains) {
    struct Case {
        bool displayTiming;
        uint32_t window;
        uint32_t swapChain;
        uint32_t expected;
    };
    const Case cases[] = {
        {false, 60, 75, 60}, // without display timing only the window's rate
        {true, 60, 75, 60},  // the window's is smaller
        {true, 144, 75, 75}, // the swap chain's is smaller
        {true, 144, 0, 144}, // 0 from the swap chain limits nothing
    };
    // The capabilities belong to the device, which restart doesn't replace, so a value set here
    // lasts until it is changed again at the end of the test.
    auto& capabilities = const_cast<strata::RenderDeviceCapabilities&>(device_->getCapabilities());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.swapChain << " " << c.displayTiming);
        restart();
        capabilities.displayTiming = c.displayTiming;
        // Both rates are set after restart, which makes a new swap chain double with a rate of 0,
        // and before startQueue, so that the first entry already sees them.
        windowRate.store(c.window);
        swapChain->refreshRate.store(c.swapChain);
        // A window not seen before counts as moved: its rate is read.
        attachWindow();
        startQueue();
        waitForPresented(publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); }));
        std::lock_guard lock(shared->mutex);
        EXPECT_EQ(shared->refreshRate, c.expected);
    }
    capabilities.displayTiming = false;
}

TEST_F(PresentQueueTest, PresentWaitRunsBeforeEveryPresent) {
    auto& capabilities = const_cast<strata::RenderDeviceCapabilities&>(device_->getCapabilities());
    // The double's wait only counts and never reaches the real swap chain, so the capability can
    // be switched on even for a device without it.
    capabilities.presentWait = true;
    startQueue();
    uint64_t id = 0;
    for (int i = 0; i < 3; ++i) {
        id = publish([](PresentEntry& e) { e.vi = pictureVI(kAddressA); });
        // Waiting for each entry in turn keeps a newer one from causing a skip, which makes the
        // counts of exactly 3 hold.
        waitForPresented(id);
    }
    capabilities.presentWait = false;
    EXPECT_EQ(swapChain->presents.load(), 3u);
    EXPECT_EQ(swapChain->waits.load(), 3u);
}

} // namespace
} // namespace Glint::test
