// The workload thread's interpolation steps: matching a new game frame
// against the previous one, and the upload processors of each output frame
// under their run conditions.
#include "queues/workload_queue.h"
#include "workers/render_worker.h"

namespace Glint {

MatchResult WorkloadQueue::matchFrame(InterpolationFrame& current, InterpolationFrame& previous) {
    // When set, the function replaces the built-in matching; it gets the same worker, frames and
    // uploader.
    if (matchFunction) {
        return matchFunction(current, references.workloadWorker, *this, previous, references.bufferUploaders[1]);
    }
    return current.matchPrevious(references.workloadWorker, workloads, previous, references.bufferUploaders[1]);
}

// In the order view-projection, world transform, tile, lookAt.
void WorkloadQueue::setUpProcessors() {
    // Without a worker or its device the processors are left as they are and no error is raised.
    if (references.workloadWorker == nullptr || references.workloadWorker->device == nullptr) {
        return;
    }
    viewProjectionProcessor.setup(references.workloadWorker);
    worldTransformProcessor.setup(references.workloadWorker);
    tileProcessor.setup(references.workloadWorker);
    lookAtProcessor.setup(references.workloadWorker);
}

void WorkloadQueue::runUploadProcessors(const ProcessArguments& a) {
    // Cleared before the early return, so uploadTiles never waits for uploaders left over from the
    // last output frame.
    processorUploaders.clear();
    if (a.current == nullptr || a.settings == nullptr) {
        return;
    }
    // The end weight comes before the start weight here, the reverse of their order in the vertex
    // pass arguments.
    const ProcessorContext context{
        references.workloadWorker,   workloads, a.current, a.previous, a.weightEnd, a.weightStart,
        a.settings->aspectRatioScale};
    // The conditions are worked out once for all four processors, so they agree on whether the
    // previous frame was matched.
    const ProcessorRuns runs = processorRuns(a.settings->aspectRatioScale, a.previous != nullptr && a.previous->matched,
                                             a.current->usesFreeCamera(workloads), a.match);
    auto run = [&](auto& processor, bool condition) {
        if (!condition) {
            return;
        }
        processor.process(context);
        // A processor may run and have nothing to upload; only those that did upload are added to
        // the list the command list waits for.
        if (processor.upload(context)) {
            processorUploaders.push_back(processor.bufferUploader());
        }
    };
    run(viewProjectionProcessor, runs.viewProjection);
    run(worldTransformProcessor, runs.worldTransforms);
    run(tileProcessor, runs.tiles);
    run(lookAtProcessor, runs.lookAts);
}

const WorldVertexProcessor* WorkloadQueue::updateWorldPass(const ProcessArguments& a, Workload& workload,
                                                           const WorldOutputStreams& outputs) {
    // Without a matched previous frame there is nothing to interpolate from, and null tells the
    // recording to leave the world pass out.
    if (worldVertexProcessor == nullptr || a.previous == nullptr || !a.previous->matched) {
        return nullptr;
    }
    // The offsets start again for each output frame, since the same workload may be drawn several
    // times.
    workload.drawBuffers.resetWorldOutputOffsets();
    worldVertexProcessor->update(workload.drawData, workload.drawBuffers, outputs, a.weightEnd, a.weightStart);
    return worldVertexProcessor.get();
}

} // namespace Glint
