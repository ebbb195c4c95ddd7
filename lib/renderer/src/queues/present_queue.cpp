// The present ring, its "Glint Present" thread and the thread's debug
// switches.
#include "queues/present_queue.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <thread>

#include "present_debug.h"
#include "queues/ring_cursor.h"
#include "queues/shared_resources.h"
#include "queues/workload_queue.h"
#include "utilities/thread_utilities.h"
#include "window/application_window.h"
#include "workers/render_worker.h"

namespace Glint {

namespace {

// A swap chain that reports no rate limits nothing.
constexpr uint32_t kNoRate = 0xFFFFFFFF;

} // namespace

PresentQueue::PresentQueue() = default;

// The order matters: running goes false first, then each condition the thread may sleep on is
// notified, then the thread is joined, and only after that are the objects it uses released. A
// queue that was never set up has a null sharedResources and no joinable thread, so both steps are
// passed over.
PresentQueue::~PresentQueue() {
    running.exchange(false);
    {
        // Notifying under the mutex closes the gap between the thread's test of running and its
        // sleep; without it the wake-up could fall in that gap and the join would hang.
        std::lock_guard lock(ringMutex);
        ringCondition.notify_all();
    }
    // The thread may wait for an interpolated frame nobody will draw.
    if (references.sharedResources != nullptr) {
        std::lock_guard lock(references.sharedResources->presentFramesMutex);
        references.sharedResources->presentFramesCondition.notify_all();
    }
    if (presentThread.joinable()) {
        presentThread.join();
    }
    {
        // Releases callers of waitForPresented, whose condition also accepts a stopped queue.
        std::lock_guard lock(presentedMutex);
        presentedCondition.notify_all();
    }
    {
        std::lock_guard lock(inspectorMutex);
        if (inspector != nullptr) {
            inspector->shutdown();
            inspector.reset();
        }
    }
    viBlit.reset();
    presentSemaphores.clear();
    acquireSemaphore.reset();
    swapChainFramebuffers.clear();
}

void PresentQueue::setup(const References& refs) {
    references = refs;
    viBlit = std::make_unique<VIBlit>();
    // Set before the thread starts, because threadLoop tests it first and would otherwise drain
    // and return at once.
    running.exchange(true);
    try {
        presentThread = platform::start_thread([this] { threadLoop(); });
    } catch (const std::system_error&) {
        // With no thread to serve entries, a true value would leave waitForPresented blocked.
        running.exchange(false);
        throw;
    }
}

// The caller must have filled entries[writeCursor] first. With writeCursor 2 and retireCursor 3
// the next slot is still held, so the call waits until retire moves retireCursor to 0, then stores
// 3.
void PresentQueue::advanceWriteCursor() {
    // The thread retires an entry within a present.
    ring::advance(writeCursor, retireCursor, ringMutex, ringCondition);
}

// The newest published slot is the one before writeCursor: 1 for a cursor of 2, and 3 for a cursor
// of 0.
uint32_t PresentQueue::latestIndex() const {
    return ring::previous(writeCursor.load());
}

// This can also move readCursor back: with both cursors at 2 it becomes 1, and slot 1 is served
// again. Only an entry with replay set leaves retireCursor where it is when served.
void PresentQueue::skipToLatest() {
    ring::skipToLatest(readCursor, writeCursor, ringMutex, ringCondition);
}

// Blocks while an entry is being served, since threadLoop holds presentMutex around the whole of
// serveEntry.
void PresentQueue::sync() {
    std::lock_guard lock(presentMutex);
}

// A return does not prove that the frame was shown: skipped entries also raise presentedId, and a
// stopped queue ends the wait.
void PresentQueue::waitForPresented(uint64_t presentId) {
    std::unique_lock lock(presentedMutex);
    presentedCondition.wait(lock, [&] { return presentedId >= presentId || !running.load(); });
}

// serveEntry holds the same mutex throughout waitForProcessed, so this blocks until that wait
// ends, and later entries see the null pointer.
void PresentQueue::detachWorkloadQueue() {
    std::lock_guard lock(workloadQueueMutex);
    references.workloadQueue = nullptr;
}

PresentTotals PresentQueue::totals() {
    std::lock_guard lock(presentMutex);
    return totals_;
}

// The list only grows: with two semaphores and three textures one is added, and a smaller swap
// chain keeps the surplus.
void PresentQueue::appendPresentSemaphores() {
    const uint32_t count = references.swapChain->getTextureCount();
    while (presentSemaphores.size() < count) {
        presentSemaphores.push_back(references.device->createCommandSemaphore());
    }
}

void PresentQueue::detectRefreshRate(uint32_t lastSwapChainRate) {
    uint32_t windowRate = kNoRate;
    if (references.window != nullptr) {
        references.window->detectRefreshRate();
        windowRate = references.window->refreshRate();
    }
    SharedResources& shared = *references.sharedResources;
    std::lock_guard lock(shared.mutex);
    // The slower rate wins, so 144 and 60 give 60. kNoRate is the largest uint32_t, so an unknown
    // rate never wins against a known one.
    shared.refreshRate = std::min(windowRate, lastSwapChainRate);
}

void PresentQueue::threadLoop() {
    platform::set_current_thread_name("Glint Present");
    acquireSemaphore = references.device->createCommandSemaphore();
    appendPresentSemaphores();
    const strata::RenderDeviceCapabilities& capabilities = references.device->getCapabilities();
    presentWaitSupported = capabilities.presentWait;
    const bool displayTiming = capabilities.displayTiming;
    bool swapChainValid = !references.swapChain->needsResize();
    uint32_t lastSwapChainRate = kNoRate;
    static PresentLogFile ringLog("brx_pring_log.csv");

    for (;;) {
        if (!running.load()) {
            drainOnShutdown();
            return;
        }
        // kSlots is no valid slot and stays in place only when the wait ends because of shutdown;
        // the loop then returns to its top and drains.
        uint32_t index = ring::kSlots;
        bool more = false;
        {
            std::unique_lock lock(ringMutex);
            ringCondition.wait(lock, [&] { return writeCursor.load() != readCursor.load() || !running.load(); });
            if (running.load()) {
                index = readCursor.load();
                // Taking an entry moves only readCursor. retireCursor still holds the slot, so the
                // producer cannot refill it while it is being served.
                readCursor.store(ring::next(index));
                // With readCursor now 2 and writeCursor 3, a newer entry waits and this one will
                // be skipped.
                more = writeCursor.load() != readCursor.load();
                if (presentEnvironment().luminance) {
                    char line[96];
                    std::snprintf(line, sizeof(line), "%.1f,proc,%d,%d,%d\n", steadyMilliseconds(),
                                  static_cast<int>(index), static_cast<int>(writeCursor.load()), more ? 1 : 0);
                    ringLog.line(line);
                }
            }
        }
        if (index == ring::kSlots) {
            continue;
        }
        // Taken only after the ring wait, so sync and totals do not block while the thread is
        // idle.
        std::lock_guard present(presentMutex);
        serveEntry(index, more, swapChainValid, lastSwapChainRate, displayTiming);
    }
}

void PresentQueue::serveEntry(uint32_t index, bool more, bool& swapChainValid, uint32_t& lastSwapChainRate,
                              bool displayTiming) {
    strata::RenderSwapChain* swapChain = references.swapChain;
    SharedResources& shared = *references.sharedResources;
    PresentEntry& entry = entries[index];
    totals_.entries += 1;

    bool detect = false;
    if (swapChain->needsResize() || !swapChainValid) {
        // The GPU goes idle before the textures are replaced.
        RenderWorker* worker = references.presentWorker;
        worker->commandList->begin();
        worker->commandList->end();
        worker->execute();
        worker->wait();
        swapChainValid = swapChain->resize();
        // The framebuffers were built on the replaced textures, so they go even when the resize
        // fails.
        swapChainFramebuffers.clear();
        totals_.resizes += 1;
        if (swapChainValid) {
            shared.setSwapChainSize(swapChain->getWidth(), swapChain->getHeight());
            appendPresentSemaphores();
        }
        detect = true;
    } else if (references.window != nullptr && references.window->detectWindowMoved()) {
        // A moved window may be on a display with another refresh rate.
        detect = true;
    }
    if (detect) {
        detectRefreshRate(lastSwapChainRate);
    }
    if (displayTiming) {
        uint32_t rate = swapChain->getRefreshRate();
        if (rate == 0) {
            // Zero means the rate is unknown; left as it is, it would win the minimum below.
            rate = kNoRate;
        }
        if (rate != lastSwapChainRate) {
            const uint32_t windowRate = references.window != nullptr ? references.window->refreshRate() : kNoRate;
            std::lock_guard lock(shared.mutex);
            shared.refreshRate = std::min(rate, windowRate);
            lastSwapChainRate = rate;
        }
    }

    const bool skip = more || swapChain->isEmpty();
    {
        // The frame is never shown before its workload's first frame exists.
        std::lock_guard lock(workloadQueueMutex);
        if (references.workloadQueue != nullptr) {
            // Entries about to be skipped wait here too, before publishSkipped touches the frame
            // record.
            references.workloadQueue->waitForProcessed(entry.workloadId);
        }
    }
    // Shutdown may have begun during the wait. The entry is then neither published nor retired,
    // and waitForPresented is released by running being false.
    if (!running.load()) {
        return;
    }
    if (skip) {
        totals_.skipped += 1;
        publishSkipped(entry);
    } else {
        presentFrame(entry, swapChainValid);
    }
    if (!entry.replay) {
        retire(entry);
    }
}

void PresentQueue::publishSkipped(const PresentEntry& entry) {
    SharedResources& shared = *references.sharedResources;
    {
        std::lock_guard lock(shared.presentFramesMutex);
        PresentFrames& record = recordShowing(entry.vi.framebufferAddress());
        // Counts every frame of the record as presented, so that nobody waits for a present that
        // will not come.
        record.presentedCount = record.frameCount;
        shared.presentFramesCondition.notify_all();
    }
    std::lock_guard lock(presentedMutex);
    presentedId = entry.presentId;
    presentedCondition.notify_all();
}

// The slot's contents are cleaned up before retireCursor moves, because the producer may refill
// the slot from then on.
void PresentQueue::retire(PresentEntry& entry) {
    if (!entry.operations.empty()) {
        // Every change texture the entry holds goes back, run or skipped.
        std::lock_guard lock(operationsMutex);
        for (const FramebufferOperation& operation : entry.operations) {
            if (operation.type == FramebufferOperationType::WriteChanges) {
                operationsChangePool.release(operation.id);
            }
        }
        // Emptied so that the same change textures cannot be released twice.
        entry.operations.clear();
    }
    std::lock_guard lock(ringMutex);
    // No notification is needed, as ring::advance polls this cursor. After slot 3 it wraps to 0.
    retireCursor.store(ring::next(retireCursor.load()));
}

void PresentQueue::drainOnShutdown() {
    strata::RenderSwapChain* swapChain = references.swapChain;
    uint32_t index = 0;
    // Without an acquired image there is nothing to consume.
    if (swapChain->isEmpty() || !swapChain->acquireTexture(acquireSemaphore.get(), &index)) {
        return;
    }
    // The acquired image is consumed by a wait so that nothing is left
    // pending on the semaphore; nothing is presented.
    RenderWorker* worker = references.presentWorker;
    strata::RenderTextureBarrier barrier{swapChain->getTexture(index), strata::RenderTextureLayout::COLOR_WRITE};
    worker->commandList->begin();
    worker->commandList->barriers(strata::RenderBarrierStages::NONE, nullptr, 0, &barrier, 1);
    worker->commandList->end();
    strata::RenderCommandList* lists[] = {worker->commandList.get()};
    strata::RenderCommandSemaphore* waits[] = {acquireSemaphore.get()};
    worker->commandQueue->executeCommandLists(lists, 1, waits, 1, nullptr, 0, worker->commandFence.get());
    // The GPU must have finished with acquireSemaphore before the thread ends, as the destructor
    // frees it after the join.
    worker->wait();
}

} // namespace Glint
