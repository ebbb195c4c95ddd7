// Where the display-list State hands its work over: the workload and present
// rings and the raster shader cache. The State calls them only through this
// interface, so that it and the interpreter build without the render threads
// (the fuzz target links them alone); the queues' implementation is the one
// the workload queue points to.
#pragma once

#include <cstdint>

namespace Glint {

class PresentQueue;
class RasterShaderCache;
class WorkloadQueue;
struct ShaderDescription;

class StateHandOver {
public:
    virtual void publishWorkload(WorkloadQueue& queue) const = 0;
    virtual void publishPresent(PresentQueue& queue) const = 0;
    virtual void submitShader(RasterShaderCache& cache, const ShaderDescription& description) const = 0;
    // Until the ubershader pipelines are built.
    virtual void joinUbershaders(RasterShaderCache& cache) const = 0;
    // Until both rings processed the ids and left their critical sections.
    virtual void waitForRings(WorkloadQueue& workloads, PresentQueue& presents, uint64_t workloadId,
                              uint64_t presentId) const = 0;
    // Both rings take their newest entry again.
    virtual void replayLatest(WorkloadQueue& workloads, PresentQueue& presents) const = 0;

protected:
    ~StateHandOver() = default;
};

// The queues' implementation.
const StateHandOver& queueHandOver();

} // namespace Glint
