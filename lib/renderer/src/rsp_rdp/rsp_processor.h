// The GPU side of the RSP: the screen-space vertex pass over a workload's
// recorded vertices and the pass that applies the vertex modifications to
// its output. The display-list state and the workload queue own one each;
// used only on the owner's recording thread.
#pragma once

#include <cstdint>

#include "shaders/descriptor_sets.h"
#include "shaders/shader_records.h"
#include "workload/workload.h"

namespace Glint {

class ShaderLibrary;
struct RenderWorker;

// The three output streams the workload shares between its passes; each
// pass writes at the stream's write offset and moves it on.
struct RSPOutputStreams {
    OutputBuffer* positions = nullptr; // dstPos, 16 bytes a vertex
    OutputBuffer* texcoords = nullptr; // dstTc, 8 bytes a vertex
    OutputBuffer* colors = nullptr;    // dstCol, 16 bytes a vertex

    static RSPOutputStreams of(DrawBuffers& buffers);
};

struct RSPProcessorInputs {
    const DrawData* drawData = nullptr; // vertex and modification counts
    DrawBuffers* drawBuffers = nullptr; // source holders and their views
    RSPOutputStreams outputs;
    float prevFrameWeight = 0.0f;
    float curFrameWeight = 1.0f;
};

class RSPProcessor {
public:
    static constexpr uint32_t kGroupSize = 64; // threads a group of both programs

    explicit RSPProcessor(strata::RenderDevice* device);
    ~RSPProcessor();
    RSPProcessor(const RSPProcessor&) = delete;
    RSPProcessor& operator=(const RSPProcessor&) = delete;

    // Takes the vertices from the position stream's write offset to the
    // workload's vertex count, moves the three write offsets past them and
    // binds both sets. Vertices the output buffers cannot hold are left out.
    void updateBuffers(const RSPProcessorInputs& inputs);
    // Records the processing pass and then the modify pass on the worker's
    // list; a pass with nothing to do records nothing, not even barriers.
    void recordProcessing(RenderWorker* worker, const ShaderLibrary& library, const RSPOutputStreams& outputs);

    // Groups for `count` threads.
    static uint32_t groupCount(uint32_t count) { return (count + kGroupSize - 1) / kGroupSize; }

    RSPProcessCB processParams = {};
    RSPModifyCB modifyParams = {};
    RSPProcessDescriptorSet processSet;
    RSPModifyDescriptorSet modifySet;
};

} // namespace Glint
