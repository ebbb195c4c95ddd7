/*
 * Translates portable recording calls into Direct3D 12 command list calls. Recording runs between
 * begin and end; the bound layouts, graphics pipeline and framebuffer are remembered, because
 * later calls look up root indices, topology and the depth texture through them. Descriptor heaps,
 * topology and sample positions are tracked in state_ and recorded shortly before a command that
 * depends on them. Two newer list interfaces are optional, and calls that need a missing one
 * record nothing. A layout has to be set before its constants or descriptors, as those calls
 * return early without it.
 */
#include "d3d12/d3d12_command_list.h"

#include <cstddef>
#include <vector>

#include "common/failure_report.h"
#include "d3d12/d3d12_descriptor_heap.h"
#include "d3d12/d3d12_descriptor_set.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_framebuffer.h"
#include "d3d12/d3d12_pipelines.h"
#include "d3d12/d3d12_pool.h"
#include "d3d12/d3d12_queue.h"
#include "d3d12/d3d12_raytracing.h"
#include "d3d12/d3d12_resources.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

namespace {

// The portable numbers against the real headers.
#define STRATA_SAME(ours, theirs) static_assert(uint32_t(ours) == uint32_t(theirs), #ours " differs from " #theirs)
// The conversions below cast portable values straight to the API's enums, so a number that differs
// has to stop the build rather than end up in a command.
STRATA_SAME(D3D12State::COMMON, D3D12_RESOURCE_STATE_COMMON);
// Direct3D 12 gives PRESENT and COMMON the same value, so one portable name covers both.
STRATA_SAME(D3D12State::COMMON, D3D12_RESOURCE_STATE_PRESENT);
STRATA_SAME(D3D12State::VERTEX_AND_CONSTANT_BUFFER, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
STRATA_SAME(D3D12State::INDEX_BUFFER, D3D12_RESOURCE_STATE_INDEX_BUFFER);
STRATA_SAME(D3D12State::RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
STRATA_SAME(D3D12State::UNORDERED_ACCESS, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
STRATA_SAME(D3D12State::DEPTH_WRITE, D3D12_RESOURCE_STATE_DEPTH_WRITE);
STRATA_SAME(D3D12State::DEPTH_READ, D3D12_RESOURCE_STATE_DEPTH_READ);
STRATA_SAME(D3D12State::NON_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
STRATA_SAME(D3D12State::PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
STRATA_SAME(D3D12State::COPY_DEST, D3D12_RESOURCE_STATE_COPY_DEST);
STRATA_SAME(D3D12State::COPY_SOURCE, D3D12_RESOURCE_STATE_COPY_SOURCE);
STRATA_SAME(D3D12State::RESOLVE_DEST, D3D12_RESOURCE_STATE_RESOLVE_DEST);
STRATA_SAME(D3D12State::RESOLVE_SOURCE, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
STRATA_SAME(D3D12State::RAYTRACING_ACCELERATION_STRUCTURE,
            D3D12ResourceStateValue::STATE_RAYTRACING_ACCELERATION_STRUCTURE);
STRATA_SAME(D3D12BarrierKind::TRANSITION, D3D12_RESOURCE_BARRIER_TYPE_TRANSITION);
STRATA_SAME(D3D12BarrierKind::UAV, D3D12_RESOURCE_BARRIER_TYPE_UAV);
STRATA_SAME(kD3D12ClearFlagDepth, D3D12_CLEAR_FLAG_DEPTH);
STRATA_SAME(kD3D12ClearFlagStencil, D3D12_CLEAR_FLAG_STENCIL);
STRATA_SAME(D3D12ResolveModeValue::MIN, D3D12_RESOLVE_MODE_MIN);
STRATA_SAME(D3D12ResolveModeValue::MAX, D3D12_RESOLVE_MODE_MAX);
STRATA_SAME(D3D12ResolveModeValue::AVERAGE, D3D12_RESOLVE_MODE_AVERAGE);
STRATA_SAME(kD3D12QueryTypeTimestamp, D3D12_QUERY_TYPE_TIMESTAMP);
#undef STRATA_SAME
// The portable struct is flat where the API nests a footprint inside the placed one, so the outer
// and inner offsets are added before the comparison.
static_assert(sizeof(D3D12PlacedFootprintValues) == sizeof(D3D12_PLACED_SUBRESOURCE_FOOTPRINT),
              "footprint values differ in size");
static_assert(offsetof(D3D12PlacedFootprintValues, format) == offsetof(D3D12_PLACED_SUBRESOURCE_FOOTPRINT, Footprint) +
                                                                  offsetof(D3D12_SUBRESOURCE_FOOTPRINT, Format),
              "footprint values differ in layout");
static_assert(offsetof(D3D12PlacedFootprintValues, rowPitch) ==
                  offsetof(D3D12_PLACED_SUBRESOURCE_FOOTPRINT, Footprint) +
                      offsetof(D3D12_SUBRESOURCE_FOOTPRINT, RowPitch),
              "footprint values differ in layout");
static_assert(sizeof(D3D12_SAMPLE_POSITION) == sizeof(RenderMultisamplingLocation), "sample positions are two bytes");

// The cast is unchecked: null stays null, and any other pointer has to be a texture of this back
// end.
const D3D12Texture* textureOf(const RenderTexture* texture) {
    return static_cast<const D3D12Texture*>(texture);
}

ID3D12Resource* resourceOf(const RenderBuffer* buffer) {
    return buffer != nullptr ? static_cast<const D3D12Buffer*>(buffer)->resource() : nullptr;
}

// Without a buffer the offset is ignored and the result is 0, so an offset alone never passes for
// an address. A buffer at 0x10000 with offset 256 gives 0x10100.
uint64_t addressOf(RenderBufferReference reference) {
    return reference.ref != nullptr ? reference.ref->getDeviceAddress() + reference.offset : 0;
}

// The kind picks which member of the API's union is filled. Everything but TRANSITION is written
// as a UAV barrier, so NONE records have to be dropped before this call, as barriers does.
D3D12_RESOURCE_BARRIER barrierOf(const D3D12BarrierRecord& record, ID3D12Resource* resource) {
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE(record.kind);
    barrier.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    if (record.kind == D3D12BarrierKind::TRANSITION) {
        barrier.Transition.pResource = resource;
        // The tracked state belongs to the whole resource, not to single mip levels or layers, so
        // a transition moves all of them together.
        barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
        barrier.Transition.StateBefore = D3D12_RESOURCE_STATES(record.stateBefore);
        barrier.Transition.StateAfter = D3D12_RESOURCE_STATES(record.stateAfter);
    } else {
        barrier.UAV.pResource = resource;
    }
    return barrier;
}

// The type decides which pointer is read: a placed footprint describes rows of texels inside a
// buffer, anything else names one subresource of a texture. A null buffer or texture becomes a
// null resource.
D3D12_TEXTURE_COPY_LOCATION copyLocationOf(const RenderTextureCopyLocation& location) {
    D3D12_TEXTURE_COPY_LOCATION out = {};
    if (location.type == RenderTextureCopyType::PLACED_FOOTPRINT) {
        out.pResource = resourceOf(location.buffer);
        out.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        const D3D12PlacedFootprintValues footprint = d3d12PlacedFootprintOf(location);
        out.PlacedFootprint.Offset = footprint.offset;
        out.PlacedFootprint.Footprint.Format = DXGI_FORMAT(footprint.format);
        out.PlacedFootprint.Footprint.Width = footprint.width;
        out.PlacedFootprint.Footprint.Height = footprint.height;
        out.PlacedFootprint.Footprint.Depth = footprint.depth;
        out.PlacedFootprint.Footprint.RowPitch = footprint.rowPitch;
    } else {
        const D3D12Texture* texture = textureOf(location.texture);
        out.pResource = texture != nullptr ? texture->resource() : nullptr;
        out.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        // Direct3D 12 counts mip levels first and array layers second, which is why the texture's
        // level count is needed: with 10 levels, level 3 of layer 2 is 2 * 10 + 3 = 23.
        out.SubresourceIndex = texture != nullptr
                                   ? d3d12SubresourceIndex(location.subresource.mipLevel,
                                                           location.subresource.arrayIndex, texture->desc().mipLevels)
                                   : 0;
    }
    return out;
}

D3D12_RECT rectOf(const RenderRect& rect) {
    return D3D12_RECT{rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

// Creates the allocator first, because the list is created on top of it, and stops at the first
// failure. A failed CreateCommandList leaves list_ null, which begin and end test; the recording
// methods don't test it and expect a list that was created.
D3D12CommandList::D3D12CommandList(D3D12CommandQueue* queue) : queue_(queue) {
    const std::optional<D3D12ListType> listType = d3d12ListTypeOf(queue_->type());
    if (!listType) {
        return;
    }
    ID3D12Device8* device = queue_->device()->device();
    const D3D12_COMMAND_LIST_TYPE type = D3D12_COMMAND_LIST_TYPE(*listType);
    HRESULT result =
        device->CreateCommandAllocator(type, __uuidof(ID3D12CommandAllocator), reinterpret_cast<void**>(&allocator_));
    if (FAILED(result)) {
        reportFailure("CreateCommandAllocator", uint32_t(result));
        allocator_ = nullptr;
        return;
    }
    result = device->CreateCommandList(0, type, allocator_, nullptr, __uuidof(ID3D12GraphicsCommandList),
                                       reinterpret_cast<void**>(&list_));
    if (FAILED(result)) {
        reportFailure("CreateCommandList", uint32_t(result));
        list_ = nullptr;
        return;
    }
    // A missing interface is not reported as a failure. Without list1_, sample positions are never
    // recorded and resolveTextureRegion returns at once.
    if (FAILED(list_->QueryInterface(__uuidof(ID3D12GraphicsCommandList1), reinterpret_cast<void**>(&list1_)))) {
        list1_ = nullptr;
    }
    // Without list4_, acceleration structure builds and traceRays return early and setPipeline
    // binds no raytracing state object.
    if (FAILED(list_->QueryInterface(kIID_ID3D12GraphicsCommandList4, reinterpret_cast<void**>(&list4_)))) {
        list4_ = nullptr;
    }
    // A new list is already open for recording. It is closed here because begin resets it, and
    // Reset accepts only a closed list.
    list_->Close();
}

// QueryInterface took a separate reference for each newer interface, so each pointer needs its own
// Release. The tests cover a constructor that stopped half way.
D3D12CommandList::~D3D12CommandList() {
    if (list4_) {
        list4_->Release();
    }
    if (list1_) {
        list1_->Release();
    }
    if (list_) {
        list_->Release();
    }
    if (allocator_) {
        allocator_->Release();
    }
}

// Resetting the allocator reuses the memory of the commands recorded last time, so the GPU must
// have finished with them before this is called. The list must be closed at this point, which the
// constructor and end both see to.
void D3D12CommandList::begin() {
    if (!list_) {
        return;
    }
    allocator_->Reset();
    list_->Reset(allocator_, nullptr);
}

void D3D12CommandList::end() {
    if (!list_) {
        return;
    }
    // This may still record a command, so it has to come before Close.
    recordSamplePositions(state_.ended(), nullptr);
    list_->Close();
    // A list starts its next recording with nothing bound. If these pointers survived, later calls
    // would look up root indices or depth textures of objects the new recording was never given.
    framebuffer_ = nullptr;
    computeLayout_ = nullptr;
    graphicsLayout_ = nullptr;
    graphicsPipeline_ = nullptr;
    graphicsStateBound_ = false;
}

// ---- Sample positions and descriptor heaps -----------------------------------------

void D3D12CommandList::recordSamplePositions(D3D12SamplePositionsAction action, const D3D12Texture* texture) {
    // Carries out the action that state_ decided on; an action other than SET or RESET records
    // nothing. The texture matters only for SET, so callers pass null where no positions can be
    // set.
    if (list1_ == nullptr) {
        return;
    }
    if (action == D3D12SamplePositionsAction::SET && texture != nullptr) {
        const RenderMultisampling& multisampling = texture->desc().multisampling;
        // Direct3D 12 allows at most 16 samples per pixel, so a larger count is cut to 16.
        const uint32_t count = multisampling.sampleCount < 16 ? multisampling.sampleCount : 16;
        // The vector keeps its capacity between calls and exists once per thread, so lists
        // recorded on different threads don't share it. It has to be cleared because the last
        // call's elements are still there.
        thread_local std::vector<D3D12_SAMPLE_POSITION> positions;
        positions.clear();
        for (uint32_t i = 0; i < count; i++) {
            positions.push_back({multisampling.sampleLocations[i].x, multisampling.sampleLocations[i].y});
        }
        // The 1 is the number of pixels in the pattern: the same positions repeat for each pixel.
        list1_->SetSamplePositions(count, 1, positions.data());
    } else if (action == D3D12SamplePositionsAction::RESET) {
        // Zero counts with a null pointer bring back the standard sample positions.
        list1_->SetSamplePositions(0, 0, nullptr);
    }
}

// Reads the texture's description, so the texture must not be null. Copies, resolves and single
// depth barriers call this first and resetSamplePositions afterwards.
void D3D12CommandList::applySamplePositions(const D3D12Texture* texture) {
    recordSamplePositions(state_.applyPositions(texture->desc().multisampling), texture);
}

void D3D12CommandList::resetSamplePositions() {
    recordSamplePositions(state_.resetPositions(), nullptr);
}

// Draws and clears call this each time, so they work with the depth texture's positions even after
// a copy or barrier in between has changed or reset them. Without a framebuffer or depth texture,
// state_ gets null and chooses the action for that case.
void D3D12CommandList::applyFramebufferPositions() {
    const D3D12Texture* depth = framebuffer_ != nullptr ? framebuffer_->depthTexture() : nullptr;
    recordSamplePositions(state_.framebufferPositions(depth != nullptr ? &depth->desc().multisampling : nullptr),
                          depth);
}

// Runs before descriptor tables are set, because a table handle refers to a heap that must already
// be bound. When state_ says no, the heaps are left as they are.
void D3D12CommandList::checkDescriptorHeaps() {
    if (!state_.takeDescriptorHeaps()) {
        return;
    }
    D3D12Device* device = queue_->device();
    ID3D12DescriptorHeap* heaps[] = {device->viewHeap()->heap(), device->samplerHeap()->heap()};
    // Both heaps go into one call, since each SetDescriptorHeaps replaces the whole earlier
    // selection; binding them one by one would leave only the last.
    list_->SetDescriptorHeaps(2, heaps);
}

// ---- Barriers, dispatches and draws --------------------------------------------------

void D3D12CommandList::barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                                uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                                uint32_t textureBarriersCount) {
    // Turns the requested accesses and layouts into Direct3D 12 states and gathers the resulting
    // barriers into one batch. The state before comes from the resource itself, not from the
    // caller, so the order in which barriers are recorded matters.
    thread_local std::vector<D3D12_RESOURCE_BARRIER> batch;
    batch.clear();
    const bool copyQueue = queue_->type() == RenderCommandListType::COPY;
    for (uint32_t i = 0; i < bufferBarriersCount; i++) {
        auto* buffer = static_cast<D3D12Buffer*>(bufferBarriers[i].buffer);
        const RenderBufferFlags flags = buffer->desc().flags;
        // The next state depends on the buffer's flags, the requested access and the stages
        // together. For textures below, the layout takes the place of the access bits.
        const D3D12State next = d3d12BufferBarrierStateOf(flags, bufferBarriers[i].accessBits, stages);
        const D3D12BarrierRecord record =
            d3d12TrackBarrier(buffer->resourceState, next, d3d12BufferTakesUnorderedBarriers(flags), copyQueue);
        // NONE means that tracking found nothing to record, so a call whose barriers all end this
        // way issues no command.
        if (record.kind != D3D12BarrierKind::NONE) {
            batch.push_back(barrierOf(record, buffer->resource()));
        }
    }
    bool locatedDepthBarriers = false;
    for (uint32_t i = 0; i < textureBarriersCount; i++) {
        auto* texture = static_cast<D3D12Texture*>(textureBarriers[i].texture);
        const RenderTextureDesc& desc = texture->desc();
        const D3D12State next = d3d12TextureBarrierStateOf(desc.flags, textureBarriers[i].layout, stages);
        const D3D12BarrierRecord record = d3d12TrackBarrier(
            texture->resourceState, next, hasAny(desc.flags, RenderTextureFlags::UNORDERED_ACCESS), copyQueue);
        if (record.kind != D3D12BarrierKind::NONE) {
            const D3D12_RESOURCE_BARRIER barrier = barrierOf(record, texture->resource());
            // Such a barrier needs this texture's own sample positions in effect, and a batch
            // could hold textures with different ones. It is therefore issued at once, ahead of
            // the whole batch: of three texture barriers with one such texture, that one goes
            // first and the other two follow in a single call.
            if (d3d12BarrierRunsAlone(desc)) {
                applySamplePositions(texture);
                list_->ResourceBarrier(1, &barrier);
                locatedDepthBarriers = true;
            } else {
                batch.push_back(barrier);
            }
        }
        // The layout is stored even when no barrier was recorded, so it follows the last request
        // and not the last command.
        texture->layout = textureBarriers[i].layout;
    }
    // One reset after the loop is enough, because each single barrier sets its own positions
    // before it runs.
    if (locatedDepthBarriers) {
        resetSamplePositions();
    }
    if (!batch.empty()) {
        list_->ResourceBarrier(UINT(batch.size()), batch.data());
    }
}

void D3D12CommandList::dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) {
    list_->Dispatch(threadGroupCountX, threadGroupCountY, threadGroupCountZ);
}

// The table's address and the group offsets are combined into the ranges DispatchRays reads. The
// pipeline, layout and descriptors have to be set before, with the raytracing methods of this
// class.
void D3D12CommandList::traceRays(uint32_t width, uint32_t height, uint32_t depth,
                                 RenderBufferReference shaderBindingTable,
                                 const RenderShaderBindingGroupsInfo& groups) {
    if (list4_ == nullptr) {
        return;
    }
    const D3D12DispatchRaysValues desc =
        d3d12DispatchRaysOf(addressOf(shaderBindingTable), groups, width, height, depth);
    list4_->DispatchRays(&desc);
}

void D3D12CommandList::drawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex,
                                     uint32_t firstInstance) {
    // A Direct3D 12 pipeline state fixes only the broad topology type; the exact topology belongs
    // to the list. It is set here at the draw, and only when state_ asks for it, so switching
    // between pipelines costs nothing until something is drawn.
    if (graphicsPipeline_ != nullptr && state_.takeTopology(uint32_t(graphicsPipeline_->topology()))) {
        list_->IASetPrimitiveTopology(graphicsPipeline_->topology());
    }
    // Comes right before the draw, because a copy, resolve or barrier since the last one may have
    // left other positions.
    applyFramebufferPositions();
    list_->DrawInstanced(vertexCount, instanceCount, firstVertex, firstInstance);
}

void D3D12CommandList::drawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                            int32_t baseVertex, uint32_t firstInstance) {
    // The same preparation as for a draw without indices, so the two kinds can be mixed freely and
    // share the tracked topology.
    if (graphicsPipeline_ != nullptr && state_.takeTopology(uint32_t(graphicsPipeline_->topology()))) {
        list_->IASetPrimitiveTopology(graphicsPipeline_->topology());
    }
    applyFramebufferPositions();
    list_->DrawIndexedInstanced(indexCount, instanceCount, firstIndex, baseVertex, firstInstance);
}

// ---- Binding ---------------------------------------------------------------------

void D3D12CommandList::setPipeline(const RenderPipeline* pipeline) {
    // Binds the pipeline state and notes whether a graphics one is bound now. Compute, graphics
    // and raytracing pipelines replace one another on the list, and setDepthBias relies on that
    // note.
    const auto* d3d12Pipeline = static_cast<const D3D12Pipeline*>(pipeline);
    switch (d3d12Pipeline->type()) {
    case RenderPipelineType::COMPUTE:
        list_->SetPipelineState(static_cast<const D3D12ComputePipeline*>(pipeline)->pipelineState());
        // graphicsPipeline_ is kept while only the flag drops. Otherwise a later depth bias change
        // would put a graphics state over the compute one.
        graphicsStateBound_ = false;
        break;
    case RenderPipelineType::GRAPHICS:
        graphicsPipeline_ = static_cast<const D3D12GraphicsPipeline*>(pipeline);
        // The depth bias is part of the pipeline state, so a bias set before this call has to
        // choose the variant here.
        list_->SetPipelineState(graphicsPipeline_->pipelineStateFor(state_.depthBias()));
        graphicsStateBound_ = true;
        break;
    case RenderPipelineType::RAYTRACING:
        graphicsStateBound_ = false;
        if (list4_ != nullptr) {
            // Raytracing pipelines are state objects rather than pipeline states, so they need the
            // newer call.
            list4_->SetPipelineState1(static_cast<const D3D12RaytracingPipeline*>(pipeline)->stateObject());
        }
        break;
    default:
        break;
    }
}

// The layout is kept because constants and descriptor sets find their root parameters through it.
// Setting a different root signature drops the earlier root arguments, so constants and sets have
// to be bound after this call, and again after a change.
void D3D12CommandList::setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    computeLayout_ = static_cast<const D3D12PipelineLayout*>(pipelineLayout);
    list_->SetComputeRootSignature(computeLayout_ != nullptr ? computeLayout_->rootSignature() : nullptr);
}

void D3D12CommandList::setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    // Graphics and compute root signatures are separate slots on the list, so each has its own
    // pointer and changing one leaves the other's bindings alone.
    graphicsLayout_ = static_cast<const D3D12PipelineLayout*>(pipelineLayout);
    list_->SetGraphicsRootSignature(graphicsLayout_ != nullptr ? graphicsLayout_->rootSignature() : nullptr);
}

void D3D12CommandList::setRaytracingPipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    // Direct3D 12 reads the arguments of DispatchRays from the compute root signature. Setting a
    // raytracing layout therefore replaces the compute layout, and the reverse.
    setComputePipelineLayout(pipelineLayout);
}

// The range index doubles as the root parameter index, so a layout's push constant ranges have to
// be its first root parameters, in the same order. An unknown range or a missing layout is
// ignored.
void D3D12CommandList::pushConstants(const D3D12PipelineLayout* layout, bool graphics, uint32_t rangeIndex,
                                     const void* data, uint32_t byteOffset, uint32_t byteSize) {
    if (layout == nullptr || rangeIndex >= layout->pushConstantRanges().size()) {
        return;
    }
    // The API counts in 32-bit values, not bytes: 16 bytes are four of them. The offset applies
    // only to the destination; data is passed on unchanged and has to point at the first value to
    // write, not at the start of the range.
    const D3D12RootConstantsValues values =
        d3d12RootConstantsOf(layout->pushConstantRanges()[rangeIndex].size, byteOffset, byteSize);
    if (graphics) {
        list_->SetGraphicsRoot32BitConstants(rangeIndex, values.count, data, values.destOffset);
    } else {
        list_->SetComputeRoot32BitConstants(rangeIndex, values.count, data, values.destOffset);
    }
}

void D3D12CommandList::setComputePushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                               uint32_t byteSize) {
    pushConstants(computeLayout_, false, rangeIndex, data, byteOffset, byteSize);
}

void D3D12CommandList::setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                                uint32_t byteSize) {
    pushConstants(graphicsLayout_, true, rangeIndex, data, byteOffset, byteSize);
}

void D3D12CommandList::setRaytracingPushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                                  uint32_t byteSize) {
    // Raytracing constants are compute root constants, so they go through the compute layout.
    pushConstants(computeLayout_, false, rangeIndex, data, byteOffset, byteSize);
}

// A set can take up two root tables, one for views and one for samplers, because Direct3D 12 keeps
// samplers in a heap of their own. A missing layout or set, or an index beyond the layout's sets,
// binds nothing.
void D3D12CommandList::bindDescriptorSet(const D3D12PipelineLayout* layout, bool graphics,
                                         const RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    if (layout == nullptr || descriptorSet == nullptr || setIndex >= layout->setCount()) {
        return;
    }
    // Has to come before the first table is set, since the handles below point into these heaps.
    checkDescriptorHeaps();
    const auto* set = static_cast<const D3D12DescriptorSet*>(descriptorSet);
    D3D12Device* device = queue_->device();
    const auto bind = [&](uint32_t rootIndex, D3D12_GPU_DESCRIPTOR_HANDLE handle) {
        if (graphics) {
            list_->SetGraphicsRootDescriptorTable(rootIndex, handle);
        } else {
            list_->SetComputeRootDescriptorTable(rootIndex, handle);
        }
    };
    // A set without views has no block in the view heap, and its offset would then be only a
    // marker. The same goes for samplers below, so a set can bind one table, both or none.
    if (set->viewBlockOffset() != D3D12DescriptorSet::kNoBlock) {
        // The root index comes from the layout and the heap position from the set, so the set must
        // match the layout at that index.
        bind(layout->setViewRootIndices()[setIndex], device->viewHeap()->getGPUHandleAt(set->viewBlockOffset()));
    }
    if (set->samplerBlockOffset() != D3D12DescriptorSet::kNoBlock) {
        bind(layout->setSamplerRootIndices()[setIndex],
             device->samplerHeap()->getGPUHandleAt(set->samplerBlockOffset()));
    }
}

void D3D12CommandList::setComputeDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(computeLayout_, false, descriptorSet, setIndex);
}

void D3D12CommandList::setGraphicsDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(graphicsLayout_, true, descriptorSet, setIndex);
}

void D3D12CommandList::setRaytracingDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(computeLayout_, false, descriptorSet, setIndex);
}

// A root descriptor is a bare GPU address that needs no heap, so checkDescriptorHeaps isn't
// called. Nor does it carry a size: the API gets only the start of the data. A reference without a
// buffer passes address 0.
void D3D12CommandList::setGraphicsRootDescriptor(RenderBufferReference bufferReference, uint32_t rootDescriptorIndex) {
    if (graphicsLayout_ == nullptr || rootDescriptorIndex >= graphicsLayout_->rootDescriptorSlots().size()) {
        return;
    }
    const auto& [rootIndex, type] = graphicsLayout_->rootDescriptorSlots()[rootDescriptorIndex];
    const D3D12_GPU_VIRTUAL_ADDRESS address = addressOf(bufferReference);
    // Each descriptor type has its own API call, and the layout's slot, not the caller, says which
    // one applies.
    switch (type) {
    case RenderRootDescriptorType::CONSTANT_BUFFER:
        list_->SetGraphicsRootConstantBufferView(rootIndex, address);
        break;
    case RenderRootDescriptorType::SHADER_RESOURCE:
        list_->SetGraphicsRootShaderResourceView(rootIndex, address);
        break;
    case RenderRootDescriptorType::UNORDERED_ACCESS:
        list_->SetGraphicsRootUnorderedAccessView(rootIndex, address);
        break;
    default:
        break;
    }
}

void D3D12CommandList::setIndexBuffer(const RenderIndexBufferView* view) {
    // A null view unbinds the index buffer; the conversion below reads the view and must not be
    // reached without one.
    if (view == nullptr) {
        list_->IASetIndexBuffer(nullptr);
        return;
    }
    D3D12_INDEX_BUFFER_VIEW out = {};
    out.BufferLocation = addressOf(view->buffer);
    out.SizeInBytes = view->size;
    out.Format = DXGI_FORMAT(dxgiFormatOf(view->format));
    list_->IASetIndexBuffer(&out);
}

void D3D12CommandList::setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                                        const RenderInputSlot* inputSlots) {
    // Without views, the slots from startSlot on are unbound, viewCount of them.
    if (views == nullptr || viewCount == 0) {
        list_->IASetVertexBuffers(startSlot, viewCount, nullptr);
        return;
    }
    thread_local std::vector<D3D12_VERTEX_BUFFER_VIEW> list;
    list.clear();
    for (uint32_t i = 0; i < viewCount; i++) {
        D3D12_VERTEX_BUFFER_VIEW out = {};
        out.BufferLocation = addressOf(views[i].buffer);
        out.SizeInBytes = views[i].size;
        // The portable view has no stride, while Direct3D 12 wants it here, so it is looked up by
        // slot number in inputSlots, which is taken to have viewCount entries. With startSlot 2
        // and three views, the strides of slots 2, 3 and 4 are used.
        out.StrideInBytes = d3d12VertexStrideOf(inputSlots, viewCount, startSlot + i);
        list.push_back(out);
    }
    list_->IASetVertexBuffers(startSlot, viewCount, list.data());
}

void D3D12CommandList::setViewports(const RenderViewport* viewports, uint32_t count) {
    const auto viewportOf = [](const RenderViewport& viewport) {
        return D3D12_VIEWPORT{viewport.x,      viewport.y,        viewport.width,
                              viewport.height, viewport.minDepth, viewport.maxDepth};
    };
    // The usual single viewport goes through a local and skips the list. This path reads
    // viewports[0] for a count of 0 too, so the array needs at least one element. Each call
    // replaces all viewports set before.
    if (count < 2) {
        const D3D12_VIEWPORT single = viewportOf(viewports[0]);
        list_->RSSetViewports(1, &single);
        return;
    }
    thread_local std::vector<D3D12_VIEWPORT> list;
    list.clear();
    for (uint32_t i = 0; i < count; i++) {
        list.push_back(viewportOf(viewports[i]));
    }
    list_->RSSetViewports(count, list.data());
}

void D3D12CommandList::setScissors(const RenderRect* scissorRects, uint32_t count) {
    // As with viewports, fewer than two rectangles means the first one is read and set alone.
    if (count < 2) {
        const D3D12_RECT single = rectOf(scissorRects[0]);
        list_->RSSetScissorRects(1, &single);
        return;
    }
    thread_local std::vector<D3D12_RECT> list;
    list.clear();
    for (uint32_t i = 0; i < count; i++) {
        list.push_back(rectOf(scissorRects[i]));
    }
    list_->RSSetScissorRects(count, list.data());
}

// Binds the targets but no sample positions. state_ is told about the change, and the next draw or
// clear passes it the new depth texture's positions.
void D3D12CommandList::setFramebuffer(const RenderFramebuffer* framebuffer) {
    framebuffer_ = static_cast<const D3D12Framebuffer*>(framebuffer);
    state_.framebufferChanged();
    // Null unbinds the color targets and the depth target; the pointer is stored before this, so
    // later clears see that there is no framebuffer.
    if (framebuffer_ == nullptr) {
        list_->OMSetRenderTargets(0, nullptr, FALSE, nullptr);
        return;
    }
    const std::vector<D3D12_CPU_DESCRIPTOR_HANDLE>& colors = framebuffer_->colorHandles();
    const D3D12_CPU_DESCRIPTOR_HANDLE depth = framebuffer_->depthHandle();
    // FALSE says that the color handles are listed one by one and need not be neighbours in their
    // heap. A framebuffer with depth alone passes count 0 and a null list. The depth handle is
    // handed over only if there is a depth texture to go with it.
    list_->OMSetRenderTargets(UINT(colors.size()), colors.empty() ? nullptr : colors.data(), FALSE,
                              framebuffer_->depthTexture() != nullptr ? &depth : nullptr);
}

void D3D12CommandList::setDepthBias(float constantFactor, float clamp, float slopeFactor) {
    // The bias is part of the pipeline state here: the bound pipeline moves
    // to its variant for this bias, and later ones start in it.
    state_.setDepthBias(d3d12DepthBiasOf(constantFactor, clamp, slopeFactor));
    // The flag is tested first because it also guarantees a graphics pipeline: it is set only
    // after graphicsPipeline_ and cleared together with it in end. Without the test, a bias change
    // between dispatches would replace the bound compute state. Pipelines without a dynamic bias
    // keep their state.
    if (graphicsStateBound_ && graphicsPipeline_->dynamicDepthBias()) {
        list_->SetPipelineState(graphicsPipeline_->pipelineStateFor(state_.depthBias()));
    }
}

// ---- Clears, copies, resolves, builds and queries ------------------------------------------

void D3D12CommandList::clearColor(uint32_t attachmentIndex, const float colorValue[4], const RenderRect* clearRects,
                                  uint32_t clearRectsCount) {
    // An index past the color attachments, or a call without a framebuffer, clears nothing.
    if (framebuffer_ == nullptr || attachmentIndex >= framebuffer_->colorHandles().size()) {
        return;
    }
    applyFramebufferPositions();
    thread_local std::vector<D3D12_RECT> rects;
    rects.clear();
    for (uint32_t i = 0; i < clearRectsCount; i++) {
        rects.push_back(rectOf(clearRects[i]));
    }
    // A count of 0 with a null list clears the whole view, so leaving out the rectangles means
    // everything and not nothing.
    list_->ClearRenderTargetView(framebuffer_->colorHandles()[attachmentIndex], colorValue, clearRectsCount,
                                 clearRectsCount != 0 ? rects.data() : nullptr);
}

void D3D12CommandList::clearDepth(bool clearDepth, bool clearStencil, float depthValue, uint32_t stencilValue,
                                  const RenderRect* clearRects, uint32_t clearRectsCount) {
    if (framebuffer_ == nullptr || framebuffer_->depthTexture() == nullptr) {
        return;
    }
    // Depth values depend on where the samples lie, so the clear runs under the same positions as
    // the draws to this texture.
    applyFramebufferPositions();
    thread_local std::vector<D3D12_RECT> rects;
    rects.clear();
    for (uint32_t i = 0; i < clearRectsCount; i++) {
        rects.push_back(rectOf(clearRects[i]));
    }
    // Stencil values have 8 bits, so higher bits are cut off: 0x1FF clears to 0xFF. As for color,
    // no rectangles means the whole view.
    list_->ClearDepthStencilView(
        framebuffer_->depthHandle(), D3D12_CLEAR_FLAGS(d3d12ClearFlagsOf(clearDepth, clearStencil)), depthValue,
        UINT8(stencilValue & 0xFF), clearRectsCount, clearRectsCount != 0 ? rects.data() : nullptr);
}

void D3D12CommandList::copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                        uint64_t size) {
    // Offsets and size are in bytes. Both ranges have to lie inside their buffers, and the buffers
    // must already be in the copy states, as no barrier is recorded here.
    list_->CopyBufferRegion(resourceOf(dstBuffer.ref), dstBuffer.offset, resourceOf(srcBuffer.ref), srcBuffer.offset,
                            size);
}

// Either side can be a buffer footprint or a texture subresource, so one method handles uploads,
// readbacks and copies between textures.
void D3D12CommandList::copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                                         const RenderTextureCopyLocation& srcLocation, uint32_t dstX, uint32_t dstY,
                                         uint32_t dstZ, const RenderBox* srcBox) {
    const D3D12_TEXTURE_COPY_LOCATION dst = copyLocationOf(dstLocation);
    const D3D12_TEXTURE_COPY_LOCATION src = copyLocationOf(srcLocation);
    // Only a texture destination has sample positions to apply; for a copy into a buffer this step
    // is skipped.
    if (dstLocation.texture != nullptr) {
        applySamplePositions(textureOf(dstLocation.texture));
    }
    D3D12_BOX box = {};
    if (srcBox != nullptr) {
        box = {srcBox->left, srcBox->top, srcBox->front, srcBox->right, srcBox->bottom, srcBox->back};
    }
    // Without a box the whole source subresource is copied. The box itself is half open: left 0
    // and right 16 cover 16 texels.
    list_->CopyTextureRegion(&dst, dstX, dstY, dstZ, &src, srcBox != nullptr ? &box : nullptr);
    // Runs for buffer destinations as well; state_ decides whether there is anything to undo.
    resetSamplePositions();
}

void D3D12CommandList::copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    // Copies the complete resource, which requires buffers of the same size; copyBufferRegion is
    // the call for parts.
    list_->CopyResource(resourceOf(dstBuffer), resourceOf(srcBuffer));
}

void D3D12CommandList::copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    // The destination's sample positions are in effect for the copy and taken back after it. Both
    // textures are read through their pointers, so neither may be null, and they need matching
    // dimensions and compatible formats.
    applySamplePositions(textureOf(dstTexture));
    list_->CopyResource(textureOf(dstTexture)->resource(), textureOf(srcTexture)->resource());
    resetSamplePositions();
}

// Resolves subresource 0 into subresource 0, that is the first mip level of the first layer;
// others are not reached from here. The format is the destination's and tells the API how to read
// the samples when it averages them.
void D3D12CommandList::resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    const D3D12Texture* dst = textureOf(dstTexture);
    applySamplePositions(dst);
    list_->ResolveSubresource(dst->resource(), 0, textureOf(srcTexture)->resource(), 0,
                              DXGI_FORMAT(dxgiFormatOf(dst->desc().format)));
    resetSamplePositions();
}

void D3D12CommandList::resolveTextureRegion(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                            const RenderTexture* srcTexture, const RenderRect* srcRect,
                                            RenderResolveMode resolveMode) {
    // Resolving a region or choosing a mode exists only on the newer interface, and there is no
    // fallback to the plain resolve.
    if (list1_ == nullptr) {
        return;
    }
    const D3D12Texture* dst = textureOf(dstTexture);
    applySamplePositions(dst);
    D3D12_RECT rect = {};
    if (srcRect != nullptr) {
        rect = rectOf(*srcRect);
    }
    // A null rectangle takes the whole source, while dstX and dstY still place the result in the
    // destination.
    list1_->ResolveSubresourceRegion(
        dst->resource(), 0, dstX, dstY, textureOf(srcTexture)->resource(), 0, srcRect != nullptr ? &rect : nullptr,
        DXGI_FORMAT(dxgiFormatOf(dst->desc().format)), D3D12_RESOLVE_MODE(d3d12ResolveModeOf(resolveMode)));
    resetSamplePositions();
}

void D3D12CommandList::buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                          RenderBufferReference scratchBuffer,
                                          const RenderBottomLevelASBuildInfo& buildInfo) {
    // Raytracing builds exist only on the newer interface, so without it the destination keeps
    // whatever it held.
    if (list4_ == nullptr) {
        return;
    }
    D3D12BuildDescValues desc;
    desc.destAccelerationStructureData =
        static_cast<const D3D12AccelerationStructure*>(dstAccelerationStructure)->address();
    desc.inputs.type = kD3D12AccelerationStructureBottomLevel;
    desc.inputs.flags = d3d12BuildFlagsOf(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    desc.inputs.numDescs = buildInfo.meshCount;
    desc.inputs.descsLayout = kD3D12ElementsLayoutArray;
    // The bytes in buildData are read as geometry records, so they must have been written as such,
    // with at least meshCount of them. The API reads them during this call, but the vertex and
    // index buffers they point to have to last until the GPU has run the build.
    desc.inputs.geometryDescs = reinterpret_cast<const D3D12GeometryValues*>(buildInfo.buildData.data());
    desc.scratchAccelerationStructureData = addressOf(scratchBuffer);
    // The 0 and null ask for no extra size information after the build.
    list4_->BuildRaytracingAccelerationStructure(&desc, 0, nullptr);
}

// Differs from the bottom-level build in where its input lies: the instances are in a GPU buffer
// and are read when the list executes, not now. That buffer has to stay unchanged until then. The
// bottom-level structures it refers to must be built before, with a barrier in between.
void D3D12CommandList::buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                       RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                       const RenderTopLevelASBuildInfo& buildInfo) {
    if (list4_ == nullptr) {
        return;
    }
    D3D12BuildDescValues desc;
    desc.destAccelerationStructureData =
        static_cast<const D3D12AccelerationStructure*>(dstAccelerationStructure)->address();
    desc.inputs.type = kD3D12AccelerationStructureTopLevel;
    desc.inputs.flags = d3d12BuildFlagsOf(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    desc.inputs.numDescs = buildInfo.instanceCount;
    desc.inputs.descsLayout = kD3D12ElementsLayoutArray;
    // A plain GPU address, 0 without a buffer; behind it instanceCount records of 64 bytes each
    // are expected, one after another.
    desc.inputs.instanceDescs = addressOf(instancesBuffer);
    desc.scratchAccelerationStructureData = addressOf(scratchBuffer);
    list4_->BuildRaytracingAccelerationStructure(&desc, 0, nullptr);
}

void D3D12CommandList::discardTexture(const RenderTexture* texture) {
    // Null stands for the whole resource. Its contents are undefined afterwards, so it has to be
    // cleared, copied to or drawn over before it is read.
    list_->DiscardResource(textureOf(texture)->resource(), nullptr);
}

void D3D12CommandList::resetQueryPool(const RenderQueryPool*, uint32_t, uint32_t) {
    // Direct3D 12 query heaps need no reset.
}

void D3D12CommandList::writeTimestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) {
    const auto* pool = static_cast<const D3D12QueryPool*>(queryPool);
    // A pool that lacks its heap or its readback buffer records nothing, so its results are not
    // updated.
    if (pool->queryHeap() == nullptr || pool->readbackBuffer() == nullptr) {
        return;
    }
    const D3D12_QUERY_TYPE type = D3D12_QUERY_TYPE(kD3D12QueryTypeTimestamp);
    // A timestamp is a single point in time, so it has an end but no matching BeginQuery. The
    // resolve has to follow it, since it copies the value this query writes.
    list_->EndQuery(pool->queryHeap(), type, queryIndex);
    // Each timestamp reaches its slot of the readback buffer right away.
    list_->ResolveQueryData(pool->queryHeap(), type, queryIndex, 1, pool->readbackBuffer()->resource(),
                            d3d12TimestampOffsetOf(queryIndex));
}

} // namespace strata
