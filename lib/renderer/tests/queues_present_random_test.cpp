// The workload and present threads together: thousands of workloads and
// present entries from one producer, as the State publishes them, with
// jittered drawing and presents on the window, under a watchdog. The drawing
// stand-in clears its target to a colour of the workload id.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "queues/workload_queue.h"
#include "queues_present_fixture.h"

namespace Glint::test {
namespace {

constexpr uint32_t kFramebufferAt = 0x100000;

TEST_F(PresentQueueTest, RandomisedWorkloadsAndPresentsFinish) {
    std::atomic<bool> finished{false};
    // A deadlocked queue thread could never be joined, so after 1000 naps of 100 ms the watchdog
    // ends the whole process instead of failing the test.
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !finished.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!finished.load()) {
            std::fputs("randomised present run: no progress within 100 seconds\n", stderr);
            std::abort();
        }
    });
    {
        std::lock_guard lock(shared->mutex);
        shared->userConfig.refreshRate = UserConfiguration::RefreshRate::Manual;
        // The target of 60 is two or three times the game frame rates of 30 and 20 used below,
        // which leaves room for interpolated frames.
        shared->userConfig.refreshRateTarget = 60;
        shared->userConfigChanged = false;
        shared->resolutionChanged = false;
    }
    shared->framebufferManager->get(kFramebufferAt, 2, kPictureWidth, kPictureHeight);
    RenderWorker workloadWorker(device_.get(), "Workload Graphics", strata::RenderCommandListType::DIRECT);
    std::atomic<uint64_t> drawn{0};
    auto workloads = std::make_unique<WorkloadQueue>();
    workloads->setProcessFunction([&](WorkloadQueue& q, const WorkloadQueue::ProcessArguments& a) {
        // The drawing has a generator of its own, as the producer loop uses another one on a
        // different thread at the same time.
        thread_local std::mt19937 random(5);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
        const uint64_t id = q.workloads[a.current->workloads.at(0)].id;
        // Workload 10 gives 3/6, 0/4 and 1/2, so the colour (0.5, 0, 0.5). No check below reads it
        // back.
        const float colour[4] = {float(id % 7) / 6.0f, float(id % 5) / 4.0f, float(id % 3) / 2.0f, 1.0f};
        // Held through the look-up, resize and clear. The targets mutex is taken second and only
        // around the look-up; keep that order.
        std::lock_guard render(shared->renderMutex);
        RenderTarget* target = a.interpolationTarget;
        // Without an interpolation target the draw goes to the game's own framebuffer.
        if (target == nullptr) {
            std::lock_guard targets(shared->targetsMutex);
            target = shared->renderTargetManager->get({kFramebufferAt, kPictureWidth, 2, RenderTarget::kColor});
        }
        target->resize(&workloadWorker, kPictureWidth, kPictureHeight);
        clearTarget(workloadWorker, *target, colour);
        drawn.fetch_add(1);
    });
    // Each queue gets a pointer to the other, so both must exist before either setup call.
    queue = std::make_unique<PresentQueue>();
    WorkloadQueue::References refs;
    refs.sharedResources = shared.get();
    refs.presentQueue = queue.get();
    workloads->setup(refs);
    startQueue(workloads.get());

    std::mt19937 random(13);
    uint64_t workloadId = 0;
    uint64_t presentId = 0;
    for (int i = 0; i < 2000; ++i) {
        // About one turn in four publishes no workload, and its present entry then names the same
        // workload as the one before.
        if (random() % 4 != 0) {
            Workload& w = workloads->workloads[workloads->writeCursor.load()];
            w.begin(++workloadId);
            w.addFramebufferPair(kFramebufferAt, 0, 2, kPictureWidth, 0);
            FramebufferPair& pair = w.currentFramebufferPair();
            // The coordinates carry two fraction bits: 320 becomes 1280.
            pair.drawColorRect = FixedPointRect(0, 0, kPictureWidth << 2, kPictureHeight << 2);
            pair.drawCallCount = 2;
            w.gameFrameRate = random() % 5 == 0 ? 20 : 30;
            w.presentId = presentId;
            workloads->advanceWriteCursor();
        }
        const uint64_t newest = workloadId;
        presentId = publish([&](PresentEntry& e) {
            e.vi = pictureVI(kFramebufferAt);
            e.workloadId = newest;
            if (random() % 10 == 0) {
                e.vi.status = 0; // a blank VI now and then
            }
        });
        if (random() % 3 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        }
    }
    queue->waitForPresented(presentId);
    workloads->waitForProcessed(workloadId);
    const PresentTotals totals = queue->totals();
    // Every entry is counted whether shown or skipped. How many are shown depends on timing, hence
    // the loose bound on presents.
    EXPECT_EQ(totals.entries, 2000u);
    EXPECT_GT(totals.presents, 0u);
    EXPECT_GT(drawn.load(), workloadId / 2);
    // In the program's order: the workload queue first, then the present queue.
    workloads.reset();
    queue.reset();
    // Set only after both queues are destroyed, so the watchdog also covers a hang while they shut
    // down.
    finished.store(true);
    watchdog.join();
}

} // namespace
} // namespace Glint::test
