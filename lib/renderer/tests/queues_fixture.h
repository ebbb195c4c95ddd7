// A workload queue over real shared resources, with a scripted producer, a
// fixed clock and a processing stand-in that records every output frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "queues/shared_resources.h"
#include "queues/workload_queue.h"

namespace Glint::test {

struct RecordedFrame {
    uint64_t workloadId = 0;
    float weightStart = 0.0f;
    float weightEnd = 0.0f;
    uint32_t interpolatedFrameNumber = 0;
    bool hasTarget = false;
    bool matched = false;
};

inline constexpr uint32_t kDisplayedAddress = 0x100000;

class QueueHarness {
public:
    // targetRate 0: refresh rate "Original"; otherwise "Manual" at that rate.
    explicit QueueHarness(uint32_t targetRate, bool displayed = true, bool fixedClock = true);
    ~QueueHarness();

    void setTargetRate(uint32_t targetRate);
    // Fills the slot at the write cursor as one game frame and publishes it.
    uint64_t publish(uint32_t gameRate, uint64_t presentId = 0);
    // Until the thread has finished everything published.
    void drain();
    void waitForFrames(size_t count);
    std::vector<RecordedFrame> frames();
    // Output frames per workload, in workload order.
    std::vector<uint32_t> framesPerWorkload();

    SharedResources shared;
    std::unique_ptr<WorkloadQueue> queue;
    uint64_t nextId = 1;
    uint32_t matchCalls = 0;
    // Set before publishing: each frame first waits for the gate.
    bool gated = false;
    // Each frame takes a random 0-300 microseconds.
    bool jitter = false;
    void openGate();

private:
    void record(const WorkloadQueue::ProcessArguments& arguments);

    std::mutex mutex;
    std::condition_variable condition;
    std::vector<RecordedFrame> recorded;
    bool gateOpen = false;
};

} // namespace Glint::test
