/*
 * Consumes recorded workloads from a ring of slots on one thread while a second thread submits
 * tiny compute dispatches whenever the GPU worker is free. A producer publishes a slot by moving
 * writeCursor; threadLoop takes the slot at readCursor and draws it under processingMutex, and
 * other threads wait on processedWorkloadId. Setup must run before any workload is drawn, and the
 * destructor clears running, wakes the waiters and joins both threads before it frees GPU objects.
 * The free functions compute interpolation weights, judge framebuffer pairs and format trace text.
 */
#include "queues/workload_queue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framebuffers/framebuffer.h"
#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "queues/present_queue.h"
#include "queues/ring_cursor.h"
#include "queues/shared_resources.h"
#include "raster/framebuffer_renderer.h"
#include "rsp_rdp/rsp_processor.h"
#include "shaders/shader_library.h"
#include "textures/texture_cache.h"
#include "utilities/thread_utilities.h"
#include "workers/render_worker.h"
#include "xlate/trace_counter.h"

namespace Glint {

namespace {

// Every 61st workload taken is traced.
xlate::TraceEvery workloadTrace(61);

// Magnitudes are added so that coordinates of opposite sign do not cancel: -3 and 3 give 6, not 0.
double absoluteSum(const float* values, size_t count) {
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        sum += std::fabs(values[i]);
    }
    return sum;
}

// A thread that was never started is not joinable and join would throw, so the destructor can use
// this even when setup never ran.
void joinThread(std::thread& thread) {
    if (thread.joinable()) {
        thread.join();
    }
}

} // namespace

// Places the start and end of a game step within one target step, each limited to 0..1. targetRate
// must not be zero because both results divide by it.
void interpolationWeights(uint64_t gameAccumulator, uint64_t targetAccumulator, uint32_t gameRate, uint32_t targetRate,
                          float& weightStart, float& weightEnd) {
    // The game side may lead the display side: signed differences.
    const double game = static_cast<double>(gameAccumulator);
    const double target = static_cast<double>(targetAccumulator);
    const double rate = static_cast<double>(targetRate);
    // With game 100, target 120, gameRate 20 and targetRate 40, the start is (100 - 120 + 40) / 40
    // = 0.5 and the end is (120 - 120 + 40) / 40 = 1.0.
    weightStart = static_cast<float>(std::clamp((game - target + rate) / rate, 0.0, 1.0));
    weightEnd = static_cast<float>(std::clamp((game + gameRate - target + rate) / rate, 0.0, 1.0));
}

std::string workloadTraces(const Workload& workload, int number) {
    std::string out;
    char line[512];
    const std::vector<float>& raw = workload.drawData.rawPositions;
    float v[8] = {};
    // A buffer with fewer than eight floats leaves the rest of v at zero, so the trace never reads
    // past its end.
    std::copy_n(raw.begin(), std::min<size_t>(raw.size(), 8), v);
    std::snprintf(line, sizeof(line),
                  "[brx][rawtris] count=%zu sum=%.1f v0=(%.1f,%.1f,%.1f,%.1f) v1=(%.1f,%.1f,%.1f,%.1f)\n",
                  raw.size() / 4, absoluteSum(raw.data(), std::min<size_t>(raw.size(), 256)), v[0], v[1], v[2], v[3],
                  v[4], v[5], v[6], v[7]);
    out += line;

    const std::vector<float>& positions = workload.drawData.positions;
    const auto* rdpBytes = reinterpret_cast<const uint8_t*>(workload.drawData.rdpParams.data());
    const size_t rdpSize = workload.drawData.rdpParams.size() * sizeof(RDPParams);
    uint32_t rdpSum = 0;
    // Only the first 512 bytes are summed, which bounds the cost; the largest total, 512 * 255 =
    // 130560, fits easily in 32 bits.
    for (size_t i = 0; i < std::min<size_t>(rdpSize, 512); ++i) {
        rdpSum += rdpBytes[i];
    }
    std::snprintf(line, sizeof(line),
                  "[brx][workload#%d] fbPairs=%d posFloats=%zu posSum=%.1f rdpParams=%zu rdpSum=0x%X\n", number,
                  static_cast<int>(workload.fbPairCount), positions.size(),
                  absoluteSum(positions.data(), std::min<size_t>(positions.size(), 256)), rdpSize / 128, rdpSum);
    out += line;

    // Both limits are needed: fbPairCount says how many entries count, and the vector size keeps
    // the index in range.
    for (uint32_t i = 0; i < workload.fbPairCount && i < workload.fbPairs.size(); ++i) {
        const FramebufferPair& p = workload.fbPairs[i];
        const bool clearDepthOnly = (p.flags & 1) != 0;
        // The shift by two drops the fractional bits of the rectangle edges, so 1279 prints as
        // 319.
        std::snprintf(
            line, sizeof(line),
            "[brx]   fbPair[%u]: color=0x%X w=%d fmt=%d siz=%d depth=0x%X calls=%u projs=%u clearDepthOnly=%d "
            "fillRectOnly=%d drawRect=(%d,%d)-(%d,%d)\n",
            i, p.colorAddress, p.colorWidth, p.colorFormat, p.colorSiz, p.depthAddress, p.drawCallCount,
            p.projectionCount, clearDepthOnly ? 1 : 0, p.fillRectOnly ? 1 : 0, p.drawColorRect.left >> 2,
            p.drawColorRect.top >> 2, p.drawColorRect.right >> 2, p.drawColorRect.bottom >> 2);
        out += line;
    }
    return out;
}

// Returns false only for a pair with exactly one draw call when a rectangle projection holds a
// call that matches the mode test below.
bool isInterpolationCandidate(const FramebufferPair& pair) {
    if (pair.drawCallCount != 1) {
        return true;
    }
    for (uint32_t p = 0; p < pair.projectionCount && p < pair.projections.size(); ++p) {
        const Projection& projection = pair.projections[p];
        if (projection.type != Projection::Rectangle) {
            continue;
        }
        for (uint32_t c = 0; c < projection.drawCallCount && c < projection.drawCalls.size(); ++c) {
            const DrawCall& call = projection.drawCalls[c];
            const uint32_t cycleType = (call.omH >> 20) & 3;
            // The first pattern rejects in any cycle type, the second only outside cycle type 2.
            // For example, omL 0x3210000 rejects the pair with cycle type 1 but not with 2.
            if ((call.omL & 0xCCC0000) == 0xC840000 || ((call.omL & 0x3330000) == 0x3210000 && cycleType != 2)) {
                return false;
            }
        }
    }
    return true;
}

WorkloadQueue::WorkloadQueue() : handOver(&queueHandOver()) {
    for (Workload& workload : workloads) {
        workload.reset();
    }
}

// Running is cleared before the wake-ups, and each mutex is held while notifying. Otherwise a
// thread could test its condition, miss the notification and then sleep, and the join would hang.
WorkloadQueue::~WorkloadQueue() {
    running.exchange(false);
    {
        std::lock_guard lock(ringMutex);
        ringCondition.notify_all();
    }
    {
        std::lock_guard lock(idleMutex);
        idleCondition.notify_all();
    }
    // The thread may wait on the present side's handshake.
    if (references.sharedResources != nullptr) {
        std::lock_guard lock(references.sharedResources->presentFramesMutex);
        references.sharedResources->presentFramesCondition.notify_all();
    }
    // The present thread may wait for a workload the thread will not draw.
    {
        std::lock_guard lock(processedMutex);
        processedCondition.notify_all();
    }
    joinThread(workloadThread);
    joinThread(idleThread);
    {
        std::lock_guard lock(processedMutex);
        processedCondition.notify_all();
    }
    // Destroyed before the present queue: its thread must not wait on us.
    if (references.presentQueue != nullptr) {
        references.presentQueue->detachWorkloadQueue();
    }
    interpolationDummyTarget.reset();
    framebufferStorageCache.reset();
    timestampPool.reset();
    rspProcessor.reset();
    framebufferRenderer.reset();
}

void WorkloadQueue::setup(const References& refs) {
    references = refs;
    framebufferStorageCache = std::make_unique<FramebufferStorageCache>(references.device);
    setUpProcessors();
    // Must be set before the threads start, since both loops test it first and would exit at once.
    running.exchange(true);
    workloadThread = platform::start_thread([this] { threadLoop(); });
    idleThread = platform::start_thread([this] { idleThreadLoop(); });
}

// The slot must be completely written before this call, because a writeCursor that differs from
// readCursor is what lets threadLoop take it.
void WorkloadQueue::advanceWriteCursor() {
    ring::advance(writeCursor, lastProcessedCursor, ringMutex, ringCondition);
}

// writeCursor names the next slot to fill, so the newest published one lies just before it. Before
// the first publish the result names a slot with no published workload.
uint32_t WorkloadQueue::latestIndex() const {
    return ring::previous(writeCursor.load());
}

void WorkloadQueue::skipToLatest() {
    ring::skipToLatest(readCursor, writeCursor, ringMutex, ringCondition);
}

// threadLoop holds this mutex for the whole of a workload, so taking and dropping it waits out the
// one being drawn, not those still queued.
void WorkloadQueue::sync() {
    std::lock_guard lock(processingMutex);
}

// A later id also satisfies the wait: with 7 processed, waiting for 5 returns at once. Shutdown
// ends the wait too, so returning does not prove the workload was drawn.
void WorkloadQueue::waitForProcessed(uint64_t workloadId) {
    std::unique_lock lock(processedMutex);
    processedCondition.wait(lock, [&] { return processedWorkloadId >= workloadId || !running.load(); });
}

void WorkloadQueue::resetForSampleCount() {
    if (framebufferStorageCache != nullptr) {
        framebufferStorageCache->clear();
    }
    interpolationDummyTarget.reset();
    if (framebufferRenderer != nullptr) {
        framebufferRenderer->resetDummyTargets();
    }
}

// An injected clock takes precedence. The fallback counts microseconds on a monotonic clock, so
// changes to the system time cannot make it run backwards.
uint64_t WorkloadQueue::now() const {
    if (clock) {
        return clock();
    }
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void WorkloadQueue::threadLoop() {
    platform::set_current_thread_name("Glint Workload");
    // Declared outside the loop so that settings and accumulators carry over from one workload to
    // the next.
    FrameSettings settings;
    Accumulators acc;
    while (running.load()) {
        uint32_t index = 0;
        {
            std::unique_lock lock(ringMutex);
            ringCondition.wait(lock, [&] { return writeCursor.load() != readCursor.load() || !running.load(); });
            // Shutdown wins over pending work: the loop condition then ends the thread and queued
            // workloads stay undrawn.
            if (!running.load()) {
                continue;
            }
            index = readCursor.load();
            // The cursor moves when the slot is taken, not when it is finished, so readCursor says
            // nothing about completion.
            readCursor.store(ring::next(index));
        }
        std::lock_guard processing(processingMutex);
        uint64_t count = 0;
        if (workloadTrace.due(count)) {
            std::fputs(workloadTraces(workloads[index], static_cast<int>(count + 1)).c_str(), stderr);
        }
        processTakenWorkload(index, settings, acc);
    }
}

void WorkloadQueue::idleThreadLoop() {
    platform::set_current_thread_name("Glint Idle");
    while (running.load()) {
        {
            std::unique_lock lock(idleMutex);
            idleCondition.wait(lock, [&] { return idleWorkEnabled || !running.load(); });
        }
        RenderWorker* worker = references.workloadWorker;
        const ShaderLibrary* library = references.shaderLibrary;
        if (running.load() && worker != nullptr && library != nullptr && library->idle.pipeline != nullptr) {
            // Never blocks on the worker: if another thread holds it, this round is skipped so
            // that idle work does not queue behind real work.
            std::unique_lock worker_lock(workerMutex, std::try_to_lock);
            if (worker_lock.owns_lock()) {
                worker->commandList->begin();
                worker->commandList->setPipeline(library->idle.pipeline.get());
                worker->commandList->setComputePipelineLayout(library->idle.pipelineLayout.get());
                worker->commandList->dispatch(1, 1, 1);
                worker->commandList->end();
                worker->execute();
                // The wait happens with workerMutex still held, so no other holder can record into
                // the command list while the GPU is executing it.
                worker->wait();
            }
        }
        // Sleeping with no lock held limits the loop to about one dispatch per millisecond and
        // gives others a chance to take the worker.
        sleepMilliseconds(1);
    }
}

} // namespace Glint
