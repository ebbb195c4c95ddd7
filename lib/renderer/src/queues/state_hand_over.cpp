// The State's hand-over points over the real rings and shader cache.
#include "queues/state_hand_over.h"

#include "queues/present_queue.h"
#include "queues/workload_queue.h"
#include "raster/raster_shader_cache.h"
#include "raster/raster_shader_uber.h"

namespace Glint {

namespace {

// Holds no state of its own: each call goes straight to the ring or the cache it is given, so one
// shared constant instance can serve every caller.
class QueueHandOver final : public StateHandOver {
public:
    void publishWorkload(WorkloadQueue& queue) const override { queue.advanceWriteCursor(); }
    void publishPresent(PresentQueue& queue) const override { queue.advanceWriteCursor(); }
    void submitShader(RasterShaderCache& cache, const ShaderDescription& description) const override {
        cache.submit(description);
    }
    void joinUbershaders(RasterShaderCache& cache) const override {
        // getUber may give null, and then there are no pipeline threads to join and the call
        // returns at once.
        if (RasterShaderUber* uber = cache.getUber()) {
            uber->joinThreads();
        }
    }
    void waitForRings(WorkloadQueue& workloads, PresentQueue& presents, uint64_t workloadId,
                      uint64_t presentId) const override {
        // Both rings are first waited on for their ids and only then synced, so the syncs come
        // after the processing of those entries.
        workloads.waitForProcessed(workloadId);
        presents.waitForPresented(presentId);
        workloads.sync();
        presents.sync();
    }
    void replayLatest(WorkloadQueue& workloads, PresentQueue& presents) const override {
        workloads.skipToLatest();
        presents.skipToLatest();
    }
};

} // namespace

const StateHandOver& queueHandOver() {
    // Built on the first call and kept until the process ends, so callers may hold the reference.
    // C++ makes this first initialisation safe when several threads call at once.
    static const QueueHandOver handOver;
    return handOver;
}

} // namespace Glint
