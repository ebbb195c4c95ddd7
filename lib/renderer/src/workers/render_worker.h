// One command queue with one command list and one fence: a place to record
// GPU work and run it to completion. Used by one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "strata/render_interface.h"

namespace Glint {

struct RenderWorker {
    strata::RenderDevice* device = nullptr;
    std::string name;
    std::unique_ptr<strata::RenderCommandQueue> commandQueue;
    std::unique_ptr<strata::RenderCommandList> commandList;
    std::unique_ptr<strata::RenderCommandFence> commandFence;

    // Makes the queue of `type`, its list and the fence, in that order.
    RenderWorker(strata::RenderDevice* device, std::string name, strata::RenderCommandListType type);
    ~RenderWorker();
    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // Submits the list, signalling the fence; does not wait.
    void execute();
    // Until the last execution has finished; false at once when it never
    // reached the GPU (the queue has printed why).
    bool wait();
};

// Begins the worker's list; the end of the scope ends it, executes it and
// waits, so the recorded work has finished on the GPU when the scope ends. A
// failed submission ends the scope with one line on standard error.
class RenderWorkerExecution {
public:
    explicit RenderWorkerExecution(RenderWorker* worker);
    ~RenderWorkerExecution();
    RenderWorkerExecution(const RenderWorkerExecution&) = delete;
    RenderWorkerExecution& operator=(const RenderWorkerExecution&) = delete;

private:
    RenderWorker* worker;
};

} // namespace Glint
