/*
 * Publishes made-up workloads into a real WorkloadQueue and keeps a record of each output frame
 * the queue asks to have processed. The constructor writes the configuration and installs the
 * callbacks and clock before setup, so the queue starts with them in place. The test thread then
 * publishes and waits, while record runs as the queue's process function; the two meet over the
 * recorded frames and the gate, both guarded by one mutex and signalled through one condition.
 */
#include "queues_fixture.h"

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "framebuffers/framebuffer.h"

namespace Glint::test {

QueueHarness::QueueHarness(uint32_t targetRate, bool displayed, bool fixedClock) {
    {
        std::lock_guard lock(shared.mutex);
        shared.userConfigChanged = false;
        shared.resolutionChanged = false;
        shared.refreshRate = 0;
    }
    setTargetRate(targetRate);
    if (displayed) {
        shared.framebufferManager->get(kDisplayedAddress, 2, 320, 240).displayed = true;
    }
    queue = std::make_unique<WorkloadQueue>();
    queue->setProcessFunction([this](WorkloadQueue&, const WorkloadQueue::ProcessArguments& a) { record(a); });
    queue->setMatchFunction(
        [this](InterpolationFrame&, RenderWorker*, WorkloadQueue&, InterpolationFrame&, BufferUploader*) {
            ++matchCalls;
            return MatchResult{};
        });
    if (fixedClock) {
        queue->setClock([] { return uint64_t{1000}; });
    }
    WorkloadQueue::References refs;
    refs.sharedResources = &shared;
    queue->setup(refs);
}

QueueHarness::~QueueHarness() {
    // A frame still waiting at the gate would never return, so the gate opens first. The queue is
    // then destroyed explicitly because the mutex, condition and records are declared after it and
    // would otherwise be gone before it.
    openGate();
    queue.reset();
}

void QueueHarness::setTargetRate(uint32_t targetRate) {
    std::lock_guard lock(shared.mutex);
    shared.userConfig.refreshRate =
        targetRate == 0 ? UserConfiguration::RefreshRate::Original : UserConfiguration::RefreshRate::Manual;
    shared.userConfig.refreshRateTarget = static_cast<int32_t>(targetRate);
}

uint64_t QueueHarness::publish(uint32_t gameRate, uint64_t presentId) {
    Workload& w = queue->workloads[queue->writeCursor.load()];
    const uint64_t id = nextId++;
    w.begin(id);
    w.addFramebufferPair(kDisplayedAddress, 0, 2, 320, 0);
    FramebufferPair& pair = w.currentFramebufferPair();
    pair.drawColorRect = FixedPointRect(0, 0, 320 << 2, 240 << 2);
    pair.drawCallCount = 2;
    w.gameFrameRate = gameRate;
    w.presentId = presentId;
    w.replay = false;
    // Advancing the cursor hands the slot over, so every field must be written before it.
    queue->advanceWriteCursor();
    return id;
}

void QueueHarness::drain() {
    queue->waitForProcessed(nextId - 1);
    queue->sync();
}

void QueueHarness::openGate() {
    std::lock_guard lock(mutex);
    gateOpen = true;
    condition.notify_all();
}

void QueueHarness::record(const WorkloadQueue::ProcessArguments& a) {
    // The sleep comes before the lock so that it does not hold up threads reading the records. The
    // fixed seed repeats the same delays on each run of a thread.
    if (jitter) {
        thread_local std::mt19937 random(3);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    }
    std::unique_lock lock(mutex);
    if (gated) {
        condition.wait(lock, [&] { return gateOpen; });
    }
    RecordedFrame frame;
    const uint32_t slot = a.current->workloads.at(0);
    frame.workloadId = queue->workloads[slot].id;
    frame.weightStart = a.weightStart;
    frame.weightEnd = a.weightEnd;
    frame.interpolatedFrameNumber = a.interpolatedFrameNumber;
    frame.hasTarget = a.interpolationTarget != nullptr;
    recorded.push_back(frame);
    condition.notify_all();
}

void QueueHarness::waitForFrames(size_t count) {
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return recorded.size() >= count; });
}

std::vector<RecordedFrame> QueueHarness::frames() {
    std::lock_guard lock(mutex);
    return recorded;
}

// The map sorts by id, which is publishing order. A workload without frames gets no entry: records
// for ids 1, 1 and 3 give 2, 1.
std::vector<uint32_t> QueueHarness::framesPerWorkload() {
    std::map<uint64_t, uint32_t> counts;
    for (const RecordedFrame& f : frames()) {
        ++counts[f.workloadId];
    }
    std::vector<uint32_t> out;
    for (const auto& [id, count] : counts) {
        out.push_back(count);
    }
    return out;
}

} // namespace Glint::test
