/*
 * Works out the values a Direct3D 12 command list records, using plain types. Barrier functions
 * map access, layout and stages to a resource state, and the tracker compares it with the
 * resource's current state to decide which barrier is needed. D3D12RecordingState remembers what
 * one recording has already set, so its callers can skip repeats, and ended() clears it for the
 * next recording. The remaining functions convert root constants, strides, copy footprints, clear
 * flags and resolve modes and keep no state.
 */
#include "d3d12/portable/d3d12_command_values.h"

#include "d3d12/portable/d3d12_resource_values.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

// ---- Barriers --------------------------------------------------------------------

D3D12State d3d12BufferBarrierStateOf(RenderBufferFlags flags, RenderBufferAccess access, RenderBarrierStages stages) {
    using A = RenderBufferAccess;
    using F = RenderBufferFlags;
    using S = RenderBarrierStages;
    // The first match wins, so this comes ahead of all access tests: Direct3D 12 requires
    // acceleration-structure buffers to stay in this one state.
    if (hasAny(flags, F::ACCELERATION_STRUCTURE)) {
        return D3D12State::RAYTRACING_ACCELERATION_STRUCTURE;
    }
    // Stages are compared for equality, so COPY combined with another stage falls through to the
    // later tests.
    if (stages == S::COPY && access == A::WRITE) {
        return D3D12State::COPY_DEST;
    }
    if (stages == S::COPY && access == A::READ) {
        return D3D12State::COPY_SOURCE;
    }
    // Any write is enough here, including read and write together, and the stages do not matter.
    if (hasAny(flags, F::UNORDERED_ACCESS) && hasAny(access, A::WRITE)) {
        return D3D12State::UNORDERED_ACCESS;
    }
    if (stages == (S::GRAPHICS | S::COMPUTE) && access == A::READ) {
        return D3D12State::NON_PIXEL_SHADER_RESOURCE | D3D12State::PIXEL_SHADER_RESOURCE;
    }
    if (stages == S::GRAPHICS && access == A::READ) {
        if (hasAny(flags, F::VERTEX | F::CONSTANT)) {
            return D3D12State::VERTEX_AND_CONSTANT_BUFFER;
        }
        if (hasAny(flags, F::INDEX)) {
            return D3D12State::INDEX_BUFFER;
        }
        return D3D12State::PIXEL_SHADER_RESOURCE;
    }
    // Whatever matched nothing above, such as a read by COMPUTE alone. Direct3D 12 can promote a
    // buffer from COMMON implicitly on its first use.
    return D3D12State::COMMON;
}

D3D12State d3d12TextureBarrierStateOf(RenderTextureFlags flags, RenderTextureLayout layout,
                                      RenderBarrierStages stages) {
    using L = RenderTextureLayout;
    // The layout decides the state. The stages matter only for SHADER_READ and the resource flags
    // only for GENERAL.
    switch (layout) {
        case L::GENERAL:
            return hasAny(flags, RenderTextureFlags::UNORDERED_ACCESS) ? D3D12State::UNORDERED_ACCESS
                                                                       : D3D12State::COMMON;
        case L::SHADER_READ:
            if (stages == RenderBarrierStages::GRAPHICS) {
                return D3D12State::PIXEL_SHADER_RESOURCE;
            }
            if (stages == RenderBarrierStages::COMPUTE) {
                return D3D12State::NON_PIXEL_SHADER_RESOURCE;
            }
            // Any other stage combination gets both read states, so pixel and non-pixel shaders
            // may sample the texture.
            return D3D12State::NON_PIXEL_SHADER_RESOURCE | D3D12State::PIXEL_SHADER_RESOURCE;
        case L::COLOR_WRITE:
            return D3D12State::RENDER_TARGET;
        case L::DEPTH_WRITE:
            return D3D12State::DEPTH_WRITE;
        case L::DEPTH_READ:
            // Read states can be combined, which lets one texture be depth-tested and sampled at
            // the same time.
            return D3D12State::DEPTH_READ | D3D12State::NON_PIXEL_SHADER_RESOURCE | D3D12State::PIXEL_SHADER_RESOURCE;
        case L::COPY_SOURCE:
            return D3D12State::COPY_SOURCE;
        case L::COPY_DEST:
            return D3D12State::COPY_DEST;
        case L::RESOLVE_SOURCE:
            return D3D12State::RESOLVE_SOURCE;
        case L::RESOLVE_DEST:
            return D3D12State::RESOLVE_DEST;
        default:
            // Direct3D 12 gives COMMON and PRESENT the same value, so a back buffer that ends up
            // here can be presented.
            return D3D12State::COMMON;
    }
}

D3D12TrackedState d3d12BufferTrackedStateOf(const RenderBufferDesc& desc) {
    const D3D12State initial = D3D12State(d3d12BufferInitialStateOf(desc));
    // The current state and the one restored on a copy queue both start as the initial state.
    return {initial, initial};
}

D3D12BarrierRecord d3d12TrackBarrier(D3D12TrackedState& tracked, D3D12State next, bool unorderedAccess,
                                     bool copyQueue) {
    // Saved before tracked.current is overwritten, because the record needs the old state.
    const D3D12State before = tracked.current;
    if (copyQueue) {
        // On a copy queue the requested state is ignored: no barrier is recorded and the tracker
        // returns to the state set aside for this case.
        tracked.current = tracked.afterCopyQueue;
        return {D3D12BarrierKind::NONE, before, tracked.current};
    }
    tracked.current = next;
    if (before != next) {
        return {D3D12BarrierKind::TRANSITION, before, next};
    }
    // With the state unchanged there is nothing to transition, but unordered accesses still need a
    // UAV barrier to be ordered. Going from COPY_DEST to UNORDERED_ACCESS is a TRANSITION, and
    // asking for UNORDERED_ACCESS again is a UAV barrier.
    return {unorderedAccess ? D3D12BarrierKind::UAV : D3D12BarrierKind::NONE, before, next};
}

bool d3d12BarrierRunsAlone(const RenderTextureDesc& desc) {
    // True only for a multisampled depth target with custom sample locations, whose barriers
    // depend on the sample positions set at that moment.
    return hasAny(desc.flags, RenderTextureFlags::DEPTH_TARGET) && desc.multisampling.sampleCount >= 2 &&
           desc.multisampling.sampleLocationsEnabled;
}

bool d3d12BufferTakesUnorderedBarriers(RenderBufferFlags flags) {
    return hasAny(flags, RenderBufferFlags::ACCELERATION_STRUCTURE | RenderBufferFlags::UNORDERED_ACCESS);
}

// ---- State kept between calls of one recording -----------------------------------

bool D3D12RecordingState::takeTopology(uint32_t topology) {
    // False tells the caller that the topology is already set and the call can be skipped.
    if (topology == topology_) {
        return false;
    }
    topology_ = topology;
    return true;
}

bool D3D12RecordingState::takeDescriptorHeaps() {
    if (heapsBound_) {
        return false;
    }
    heapsBound_ = true;
    return true;
}

D3D12SamplePositionsAction D3D12RecordingState::framebufferPositions(const RenderMultisampling* depthMultisampling) {
    // Positions are taken from the framebuffer once, until resetPositions() or ended() clears the
    // mark. A framebuffer without depth also sets the mark but asks for no action.
    if (positionsApplied_) {
        return D3D12SamplePositionsAction::NONE;
    }
    const D3D12SamplePositionsAction action =
        depthMultisampling != nullptr ? applyPositions(*depthMultisampling) : D3D12SamplePositionsAction::NONE;
    // Set after applying, which may have cleared it.
    positionsApplied_ = true;
    return action;
}

D3D12SamplePositionsAction D3D12RecordingState::applyPositions(const RenderMultisampling& multisampling) {
    if (multisampling.sampleLocationsEnabled) {
        // SET is returned even when positions are already active, since the new locations may
        // differ from the old.
        positionsActive_ = true;
        return D3D12SamplePositionsAction::SET;
    }
    return resetPositions();
}

D3D12SamplePositionsAction D3D12RecordingState::resetPositions() {
    if (!positionsActive_) {
        return D3D12SamplePositionsAction::NONE;
    }
    // Clearing both marks lets the next framebufferPositions() apply its positions again. With
    // nothing active, neither the command nor the marks change.
    positionsActive_ = false;
    positionsApplied_ = false;
    return D3D12SamplePositionsAction::RESET;
}

D3D12SamplePositionsAction D3D12RecordingState::ended() {
    // Has to run before the state is wiped, or positionsActive_ would be lost and a needed RESET
    // never returned.
    const D3D12SamplePositionsAction action = resetPositions();
    *this = D3D12RecordingState{};
    return action;
}

// ---- Binding ---------------------------------------------------------------------

D3D12RootConstantsValues d3d12RootConstantsOf(uint32_t rangeSize, uint32_t byteOffset, uint32_t byteSize) {
    // A byte size of 0 means the whole range. Sizes are then counted in 32-bit values, rounded up:
    // 16 bytes give 4 and 6 bytes give 2.
    const uint32_t size = byteSize != 0 ? byteSize : rangeSize;
    return {(size + 3) / 4, (byteOffset + 3) / 4};
}

uint32_t d3d12VertexStrideOf(const RenderInputSlot* inputSlots, uint32_t count, uint32_t slot) {
    // Slots are matched by their index field, not their array position, and the first match wins.
    // A null array or an unknown slot gives stride 0.
    for (uint32_t i = 0; i < count && inputSlots != nullptr; i++) {
        if (inputSlots[i].index == slot) {
            return inputSlots[i].stride;
        }
    }
    return 0;
}

// ---- Copies, clears, resolves and queries ------------------------------------------

D3D12PlacedFootprintValues d3d12PlacedFootprintOf(const RenderTextureCopyLocation& location) {
    const auto& footprint = location.placedFootprint;
    D3D12PlacedFootprintValues values;
    values.offset = footprint.offset;
    values.format = dxgiFormatOf(footprint.format);
    values.width = footprint.width;
    values.height = footprint.height;
    values.depth = footprint.depth;
    if (isBlockCompressed(footprint.format)) {
        // Compressed formats are laid out in 4 x 4 blocks, so 10 x 5 texels become 12 x 8. A row
        // width of 10 is 3 blocks, or 24 bytes with 8-byte blocks.
        values.width = (footprint.width + 3) / 4 * 4;
        values.height = (footprint.height + 3) / 4 * 4;
        values.rowPitch = RenderFormatSize(footprint.format) * ((footprint.rowWidth + 3) / 4);
    } else {
        // The pitch is not aligned here. Direct3D 12 wants a multiple of 256, so rowWidth must
        // provide it: 64 texels of 4 bytes give 256.
        values.rowPitch = RenderFormatSize(footprint.format) * footprint.rowWidth;
    }
    return values;
}

uint32_t d3d12ClearFlagsOf(bool clearDepth, bool clearStencil) {
    return (clearDepth ? kD3D12ClearFlagDepth : 0) | (clearStencil ? kD3D12ClearFlagStencil : 0);
}

D3D12ResolveModeValue d3d12ResolveModeOf(RenderResolveMode mode) {
    switch (mode) {
        case RenderResolveMode::MIN:
            return D3D12ResolveModeValue::MIN;
        case RenderResolveMode::MAX:
            return D3D12ResolveModeValue::MAX;
        // Every mode other than MIN and MAX resolves by averaging.
        default:
            return D3D12ResolveModeValue::AVERAGE;
    }
}

} // namespace strata
