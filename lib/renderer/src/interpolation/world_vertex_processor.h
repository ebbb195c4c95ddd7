// The world-space pass of an interpolated frame: every vertex of the
// workload at the frame's interpolated world matrices, with its normal and
// its motion since the previously presented frame. Updated only for frames
// with a matched previous game frame; recorded right after the screen-space
// vertex pass. Used only on the "Glint Workload" thread.
#pragma once

#include <cstdint>

#include "shaders/descriptor_sets.h"
#include "shaders/shader_records.h"
#include "workload/workload.h"

namespace Glint {

class ShaderLibrary;
struct RenderWorker;

struct WorldOutputStreams {
    OutputBuffer* positions = nullptr;  // dstPos, 16 bytes a vertex
    OutputBuffer* normals = nullptr;    // dstNorm
    OutputBuffer* velocities = nullptr; // dstVel

    static WorldOutputStreams of(DrawBuffers& buffers);
};

class WorldVertexProcessor {
public:
    static constexpr uint32_t kGroupSize = 64;

    explicit WorldVertexProcessor(strata::RenderDevice* device);

    // From the world positions' write offset to the workload's vertex
    // count: the push constants, the three write offsets moved on, and the
    // ten bindings. Vertices the outputs cannot hold are left out.
    void update(const DrawData& data, DrawBuffers& buffers, const WorldOutputStreams& outputs, float curWeight,
                float prevWeight);
    // Nothing when there is no vertex to process.
    void recordDispatch(RenderWorker* worker, const ShaderLibrary& library, const WorldOutputStreams& outputs) const;

    static uint32_t groupCount(uint32_t count) { return (count + kGroupSize - 1) / kGroupSize; }

    RSPWorldCB params = {};
    RSPWorldDescriptorSet descriptorSet;
};

} // namespace Glint
