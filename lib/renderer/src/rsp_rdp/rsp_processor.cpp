/*
 * Sets up and records two compute passes over a workload's vertices: one writes positions,
 * texcoords and colours to the shared output streams, the other patches positions with recorded
 * modifications. updateBuffers works out the vertex range, moves the shared write offsets on and
 * fills both descriptor sets. recordProcessing then uses the parameters and sets left behind, so
 * it has to follow updateBuffers and be given the same output streams. Processing comes first
 * because the modify pass writes over its positions.
 */
#include "rsp_rdp/rsp_processor.h"

#include <algorithm>

#include "shaders/shader_library.h"
#include "workers/render_worker.h"

namespace Glint {

using strata::RenderBarrierStages;
using strata::RenderBufferAccess;
using strata::RenderBufferBarrier;
using strata::RenderBufferStructuredView;
using strata::RenderDescriptorSet;

namespace {

// These sizes serve both as the strides bound for the outputs and as the divisors that turn byte
// offsets into vertex numbers: a position offset of 160 is vertex 10.
constexpr uint64_t kPositionBytes = 16, kTexcoordBytes = 8, kColorBytes = 16;

// The first typed view of a holder, or none.
const strata::RenderBufferFormattedView* view(const BufferPair& pair, std::size_t i = 0) {
    // An index past the holder's views gives null, so asking a one-view holder for view 1 reads
    // nothing out of range.
    return i < pair.views.size() ? pair.views[i].get() : nullptr;
}

void bindFormatted(RenderDescriptorSet& set, uint32_t index, const BufferPair& pair, std::size_t viewIndex = 0) {
    set.setBuffer(index, pair.targetBuffer.get(), 0, nullptr, view(pair, viewIndex));
}

void bindStructured(RenderDescriptorSet& set, uint32_t index, const strata::RenderBuffer* buffer, uint32_t stride) {
    const RenderBufferStructuredView structured = {stride, 0};
    set.setBuffer(index, buffer, 0, &structured);
}

// Elements of `bytes` each the output buffer holds past `start` elements.
uint64_t roomFor(const OutputBuffer* output, uint64_t start, uint64_t bytes) {
    // A missing stream or buffer counts as no room, which brings the shared vertex count in
    // updateBuffers down to 0.
    if (output == nullptr || output->buffer == nullptr) {
        return 0;
    }
    // A partial element at the end is not counted: 100 bytes of 16 hold 6, so start 4 leaves 2,
    // and start 7 gives 0 instead of wrapping round.
    const uint64_t elements = output->capacity / bytes;
    return elements > start ? elements - start : 0;
}

} // namespace

// The initialiser is positional, so its order has to follow the struct's fields. The pointers
// refer into `buffers`, which has to outlive them.
RSPOutputStreams RSPOutputStreams::of(DrawBuffers& buffers) {
    return {&buffers.output(OutputBufferKind::TransformedPositions), &buffers.output(OutputBufferKind::Texcoords),
            &buffers.output(OutputBufferKind::Colors)};
}

RSPProcessor::RSPProcessor(strata::RenderDevice* device) : processSet(device), modifySet(device) {}

RSPProcessor::~RSPProcessor() = default;

// drawData and drawBuffers have to be set; only the output streams may be null. A second call
// replaces the parameters, so record the first range before calling again.
void RSPProcessor::updateBuffers(const RSPProcessorInputs& inputs) {
    const RSPOutputStreams& out = inputs.outputs;
    const uint64_t vertexTotal = inputs.drawData->worldIndices.size();
    // The position offset doubles as the count of vertices already taken. At 1600 bytes the start
    // is 100, and a workload of 250 vertices leaves 150 to process.
    const uint64_t start = out.positions != nullptr ? out.positions->writeOffset / kPositionBytes : 0;
    uint64_t count = vertexTotal > start ? vertexTotal - start : 0;
    // The shader writes at start + i in all three outputs: never past them.
    count = std::min(
        {count, roomFor(out.positions, start, kPositionBytes),
         roomFor(out.texcoords, out.texcoords ? out.texcoords->writeOffset / kTexcoordBytes : 0, kTexcoordBytes),
         roomFor(out.colors, out.colors ? out.colors->writeOffset / kColorBytes : 0, kColorBytes),
         uint64_t(UINT32_MAX)});
    processParams.vertexStart = uint32_t(std::min<uint64_t>(start, UINT32_MAX));
    processParams.vertexCount = uint32_t(count);
    processParams.prevFrameWeight = inputs.prevFrameWeight;
    processParams.curFrameWeight = inputs.curFrameWeight;
    if (out.positions != nullptr) {
        // The offsets move by the clamped count, so vertices that did not fit still lie ahead of
        // them. Using one count for all three keeps the streams at matching vertices.
        out.positions->writeOffset += count * kPositionBytes;
    }
    if (out.texcoords != nullptr) {
        out.texcoords->writeOffset += count * kTexcoordBytes;
    }
    if (out.colors != nullptr) {
        out.colors->writeOffset += count * kColorBytes;
    }

    DrawBuffers& b = *inputs.drawBuffers;
    RenderDescriptorSet& p = *processSet.descriptorSet;
    bindFormatted(p, processSet.srcPos, b.holder(Holder::Positions));
    bindFormatted(p, processSet.srcVel, b.holder(Holder::Velocities));
    bindFormatted(p, processSet.srcTc, b.holder(Holder::Texcoords));
    bindFormatted(p, processSet.srcTcVel, b.holder(Holder::TexcoordVelocities));
    // The same four bytes a vertex are bound twice, through view 0 as colour and view 1 as normal.
    bindFormatted(p, processSet.srcCol, b.holder(Holder::NormalColors), 0);
    bindFormatted(p, processSet.srcNorm, b.holder(Holder::NormalColors), 1);
    bindFormatted(p, processSet.srcViewProjIndices, b.holder(Holder::ViewProjIndices));
    bindFormatted(p, processSet.srcWorldIndices, b.holder(Holder::WorldIndices));
    bindFormatted(p, processSet.srcFogIndices, b.holder(Holder::FogIndices));
    bindFormatted(p, processSet.srcLightIndices, b.holder(Holder::LightIndices));
    bindFormatted(p, processSet.srcLightCounts, b.holder(Holder::LightCounts));
    bindFormatted(p, processSet.srcLookAtIndices, b.holder(Holder::LookAtIndices));
    bindStructured(p, processSet.rspViewportVector, b.holder(Holder::RspViewports).targetBuffer.get(),
                   sizeof(RSPViewport));
    bindStructured(p, processSet.rspFogVector, b.holder(Holder::RspFogs).targetBuffer.get(), sizeof(RSPFog));
    bindStructured(p, processSet.rspLightVector, b.holder(Holder::RspLights).targetBuffer.get(), sizeof(RSPLight));
    bindStructured(p, processSet.rspLookAtVector, b.holder(Holder::RspLookAts).targetBuffer.get(), sizeof(RSPLookAt));
    bindStructured(p, processSet.viewProjTransforms, b.holder(Holder::ViewProjTransforms).targetBuffer.get(),
                   sizeof(RSPMatrix));
    bindStructured(p, processSet.worldTransforms, b.holder(Holder::WorldTransforms).targetBuffer.get(),
                   sizeof(RSPMatrix));
    // A null stream leaves its binding as it was. The count is then 0, so the processing pass is
    // not dispatched with it.
    if (out.positions != nullptr) {
        bindStructured(p, processSet.dstPos, out.positions->buffer.get(), uint32_t(kPositionBytes));
    }
    if (out.texcoords != nullptr) {
        bindStructured(p, processSet.dstTc, out.texcoords->buffer.get(), uint32_t(kTexcoordBytes));
    }
    if (out.colors != nullptr) {
        bindStructured(p, processSet.dstCol, out.colors->buffer.get(), uint32_t(kColorBytes));
    }

    // Two words a modification.
    modifyParams.modifyCount = uint32_t(std::min<uint64_t>(inputs.drawData->modifyRecords.size() / 2, UINT32_MAX));
    RenderDescriptorSet& m = *modifySet.descriptorSet;
    // RSP::modifyVertex pushes these as pairs: twice the vertex number, plus 1 for depth, then the
    // raw value. Six words make a count of 3. The count covers the whole workload, not just the
    // records added since the last call.
    bindFormatted(m, modifySet.srcModifyPos, b.holder(Holder::ModifyRecords));
    if (out.positions != nullptr) {
        bindStructured(m, modifySet.screenPos, out.positions->buffer.get(), uint32_t(kPositionBytes));
    }
}

void RSPProcessor::recordProcessing(RenderWorker* worker, const ShaderLibrary& library,
                                    const RSPOutputStreams& outputs) {
    strata::RenderCommandList& list = *worker->commandList;
    if (processParams.vertexCount != 0 && outputs.positions && outputs.texcoords && outputs.colors) {
        RenderBufferBarrier targets[] = {{outputs.positions->buffer.get(), RenderBufferAccess::WRITE},
                                         {outputs.texcoords->buffer.get(), RenderBufferAccess::WRITE},
                                         {outputs.colors->buffer.get(), RenderBufferAccess::WRITE}};
        // The outputs have to be in the write state for compute before the dispatch touches them.
        list.barriers(RenderBarrierStages::COMPUTE, targets, 3, nullptr, 0);
        list.setPipeline(library.rspProcess.pipeline.get());
        list.setComputePipelineLayout(library.rspProcess.pipelineLayout.get());
        list.setComputePushConstants(0, &processParams);
        list.setComputeDescriptorSet(processSet.descriptorSet.get(), 0);
        // 130 vertices need 3 groups, or 192 threads, so the last group runs past the range; the
        // exact count goes along in the push constants.
        list.dispatch(groupCount(processParams.vertexCount), 1, 1);
        for (RenderBufferBarrier& barrier : targets) {
            barrier.accessBits = RenderBufferAccess::READ;
        }
        list.barriers(RenderBarrierStages::GRAPHICS, targets, 3, nullptr, 0);
    }
    if (modifyParams.modifyCount != 0 && outputs.positions != nullptr) {
        // The processing pass may have just left positions readable for graphics. This takes them
        // back to compute writes and orders the modifications after the processed values they
        // replace. It also runs when there are no new vertices.
        RenderBufferBarrier target = {outputs.positions->buffer.get(), RenderBufferAccess::WRITE};
        list.barriers(RenderBarrierStages::COMPUTE, &target, 1, nullptr, 0);
        list.setPipeline(library.rspModify.pipeline.get());
        list.setComputePipelineLayout(library.rspModify.pipelineLayout.get());
        list.setComputePushConstants(0, &modifyParams);
        list.setComputeDescriptorSet(modifySet.descriptorSet.get(), 0);
        list.dispatch(groupCount(modifyParams.modifyCount), 1, 1);
        target.accessBits = RenderBufferAccess::READ;
        list.barriers(RenderBarrierStages::GRAPHICS, &target, 1, nullptr, 0);
    }
}

} // namespace Glint
