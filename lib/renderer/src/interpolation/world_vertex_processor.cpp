// The world-space vertex pass: its parameters, bindings and dispatch.
#include "interpolation/world_vertex_processor.h"

#include <algorithm>

#include "shaders/shader_library.h"
#include "workers/render_worker.h"

namespace Glint {

using strata::RenderBufferAccess;
using strata::RenderBufferBarrier;

namespace {

// Converts between the byte offsets kept in the output buffers and vertex numbers, and is also the
// stride of the three output bindings.
constexpr uint64_t kVertexBytes = 16;

// A view index past the end of the pair's list binds a null view instead of reading outside the
// vector.
void bindFormatted(strata::RenderDescriptorSet& set, uint32_t index, const BufferPair& pair, size_t view) {
    set.setBuffer(index, pair.targetBuffer.get(), 0, nullptr,
                  view < pair.views.size() ? pair.views[view].get() : nullptr);
}

void bindStructured(strata::RenderDescriptorSet& set, uint32_t index, const strata::RenderBuffer* buffer,
                    uint32_t stride) {
    const strata::RenderBufferStructuredView structured = {stride, 0};
    set.setBuffer(index, buffer, 0, &structured);
}

// Whole vertices that still fit from start on. A capacity of 1000 bytes holds 62, so a start of 60
// leaves room for 2. A missing output gives 0, which brings the count in update down to 0.
uint64_t roomFor(const OutputBuffer* output, uint64_t start) {
    if (output == nullptr || output->buffer == nullptr) {
        return 0;
    }
    const uint64_t elements = output->capacity / kVertexBytes;
    return elements > start ? elements - start : 0;
}

} // namespace

WorldOutputStreams WorldOutputStreams::of(DrawBuffers& buffers) {
    return {&buffers.output(OutputBufferKind::WorldPositions), &buffers.output(OutputBufferKind::WorldNormals),
            &buffers.output(OutputBufferKind::WorldVelocities)};
}

WorldVertexProcessor::WorldVertexProcessor(strata::RenderDevice* device) : descriptorSet(device) {}

void WorldVertexProcessor::update(const DrawData& data, DrawBuffers& buffers, const WorldOutputStreams& out,
                                  float curWeight, float prevWeight) {
    // The positions' offset alone sets the start for all three streams, so their offsets have to
    // stay in step. An offset of 1600 bytes means starting at vertex 100.
    const uint64_t start = out.positions != nullptr ? out.positions->writeOffset / kVertexBytes : 0;
    const uint64_t total = data.worldIndices.size();
    // Compared before subtracting, because the unsigned difference would wrap to a huge count once
    // start passes total.
    uint64_t count = total > start ? total - start : 0;
    // The tightest output limits all three. With 500 vertices, a start of 100 and room for 300 in
    // the normals, 300 are processed and not 400.
    count = std::min({count, roomFor(out.positions, start), roomFor(out.normals, start), roomFor(out.velocities, start),
                      uint64_t(UINT32_MAX)});
    params.vertexStart = uint32_t(std::min<uint64_t>(start, UINT32_MAX));
    params.vertexCount = uint32_t(count);
    params.prevFrameWeight = prevWeight;
    params.curFrameWeight = curWeight;
    // The offsets move here and not when the dispatch is recorded, so another update without a
    // reset goes on behind this range. The start in params was taken before the move.
    for (OutputBuffer* o : {out.positions, out.normals, out.velocities}) {
        if (o != nullptr) {
            o->writeOffset += count * kVertexBytes;
        }
    }
    strata::RenderDescriptorSet& s = *descriptorSet.descriptorSet;
    const RSPWorldDescriptorSet& d = descriptorSet;
    bindFormatted(s, d.srcPos, buffers.holder(Holder::Positions), 0);
    bindFormatted(s, d.srcVel, buffers.holder(Holder::Velocities), 0);
    // Normals are read through the pair's second view, while the other formatted inputs use the
    // first.
    bindFormatted(s, d.srcNorm, buffers.holder(Holder::NormalColors), 1);
    bindFormatted(s, d.srcIndices, buffers.holder(Holder::WorldIndices), 0);
    bindStructured(s, d.worldMats, buffers.holder(Holder::WorldTransforms).targetBuffer.get(), sizeof(RSPMatrix));
    bindStructured(s, d.invTWorldMats, buffers.holder(Holder::InvTWorldTransforms).targetBuffer.get(),
                   sizeof(RSPMatrix));
    bindStructured(s, d.prevWorldMats, buffers.holder(Holder::PrevWorldTransforms).targetBuffer.get(),
                   sizeof(RSPMatrix));
    // The outputs are bound together or not at all. recordDispatch tests the same three pointers,
    // so it doesn't dispatch with these bindings left out.
    if (out.positions != nullptr && out.normals != nullptr && out.velocities != nullptr) {
        bindStructured(s, d.dstPos, out.positions->buffer.get(), uint32_t(kVertexBytes));
        bindStructured(s, d.dstNorm, out.normals->buffer.get(), uint32_t(kVertexBytes));
        bindStructured(s, d.dstVel, out.velocities->buffer.get(), uint32_t(kVertexBytes));
    }
}

// Relies on the params and bindings of the latest update, so it has to follow that call and be
// given the same outputs.
void WorldVertexProcessor::recordDispatch(RenderWorker* worker, const ShaderLibrary& library,
                                          const WorldOutputStreams& out) const {
    if (params.vertexCount == 0 || out.positions == nullptr || out.normals == nullptr || out.velocities == nullptr) {
        return;
    }
    strata::RenderCommandList& list = *worker->commandList;
    RenderBufferBarrier targets[] = {{out.positions->buffer.get(), RenderBufferAccess::WRITE},
                                     {out.normals->buffer.get(), RenderBufferAccess::WRITE},
                                     {out.velocities->buffer.get(), RenderBufferAccess::WRITE}};
    list.barriers(strata::RenderBarrierStages::COMPUTE, targets, 3, nullptr, 0);
    list.setPipeline(library.rspWorld.pipeline.get());
    list.setComputePipelineLayout(library.rspWorld.pipelineLayout.get());
    list.setComputePushConstants(0, &params);
    list.setComputeDescriptorSet(descriptorSet.descriptorSet.get(), 0);
    // The group count rounds up: 65 vertices take 2 groups of 64.
    list.dispatch(groupCount(params.vertexCount), 1, 1);
    // The same three barriers are reused with read access, so that later compute work sees the
    // finished writes.
    for (RenderBufferBarrier& barrier : targets) {
        barrier.accessBits = RenderBufferAccess::READ;
    }
    list.barriers(strata::RenderBarrierStages::COMPUTE, targets, 3, nullptr, 0);
}

} // namespace Glint
