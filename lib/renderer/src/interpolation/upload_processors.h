// The four streams that change with every presented frame while frames are
// interpolated: RDP tile coordinates, lookAt vectors, world matrices and
// view-projection matrices. Each processor derives them anew on the CPU for
// the frame's weights and re-uploads them through a buffer uploader of its
// own into the buffers the full sync filled. They run on the "Glint
// Workload" thread under the queue's processing lock.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "interpolation/frame_match.h"
#include "workers/buffer_uploader.h"

namespace Glint {

struct ProcessorContext {
    RenderWorker* worker = nullptr;
    std::span<Workload> ring;
    const FrameMatchState* current = nullptr;
    const FrameMatchState* previous = nullptr; // null: no interpolation
    float curWeight = 1.0f;
    float prevWeight = 0.0f;
    float aspectScale = 1.0f;
};

class UploadProcessor {
public:
    UploadProcessor() = default;
    ~UploadProcessor();
    UploadProcessor(const UploadProcessor&) = delete;
    UploadProcessor& operator=(const UploadProcessor&) = delete;

    // A new uploader on the worker's device; the old one stops after.
    void setup(RenderWorker* worker);
    BufferUploader* bufferUploader() const { return uploader.get(); }

protected:
    // Hands the requests to the uploader; false when there were none.
    bool submit(const ProcessorContext& context, bool evenWhenEmpty);

    std::unique_ptr<BufferUploader> uploader;
    std::vector<BufferUploader::Upload> requests;
};

class TileProcessor : public UploadProcessor {
public:
    void process(const ProcessorContext& context);
    bool upload(const ProcessorContext& context);
};

class LookAtProcessor : public UploadProcessor {
public:
    void process(const ProcessorContext& context);
    bool upload(const ProcessorContext& context);
};

class WorldTransformProcessor : public UploadProcessor {
public:
    void process(const ProcessorContext& context);
    bool upload(const ProcessorContext& context);
};

class ViewProjectionProcessor : public UploadProcessor {
public:
    void process(const ProcessorContext& context);
    bool upload(const ProcessorContext& context);
    // The view, projection and their product of every entry of the group at
    // both weights: widescreen narrowing, the free camera, interpolation.
    static void processGroup(const ProcessorContext& context, const ProjectionGroup& group, uint32_t groupIndex);
};

// Which processors an output frame runs: view-projection for a widescreen
// scale, a matched previous frame or the free camera; world transforms for
// a matched previous frame; tiles and lookAts when matching found them
// changed.
struct ProcessorRuns {
    bool viewProjection = false;
    bool worldTransforms = false;
    bool tiles = false;
    bool lookAts = false;
};
ProcessorRuns processorRuns(float aspectScale, bool previousMatched, bool freeCamera, const MatchResult& match);

// The transpose of the general inverse (cofactors over the determinant);
// a singular matrix gives non-finite values.
Matrix4 inverseTranspose(const Matrix4& m);
// The narrowing factor of a projection: 1 / aspectScale when its group asks
// for it, or in automatic mode when it covers the pair's scissor width with
// a landscape view that names no viewport origin; else 1.
float aspectFactor(const Workload& workload, const ProjectionRef& ref, float aspectScale);

} // namespace Glint
