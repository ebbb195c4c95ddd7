// The decisions of the Direct3D 12 command list as plain values over the
// documented numbers: resource states of barriers, what each barrier records,
// the state a list keeps between calls of one recording, copy footprints,
// root constants, clears, resolves and timestamps. They build and are tested
// on any host; the Windows list turns them into API calls and its build
// checks every number against the real headers.
#pragma once

#include <cstdint>
#include <optional>

#include "d3d12/portable/d3d12_pipeline_values.h"
#include "d3d12/portable/dxgi_values.h"
#include "strata/render_interface.h"

namespace strata {

// ---- Barriers --------------------------------------------------------------------

// D3D12_RESOURCE_STATES bits.
enum class D3D12State : uint32_t {
    COMMON = 0,
    VERTEX_AND_CONSTANT_BUFFER = 0x1,
    INDEX_BUFFER = 0x2,
    RENDER_TARGET = 0x4,
    UNORDERED_ACCESS = 0x8,
    DEPTH_WRITE = 0x10,
    DEPTH_READ = 0x20,
    NON_PIXEL_SHADER_RESOURCE = 0x40,
    PIXEL_SHADER_RESOURCE = 0x80,
    COPY_DEST = 0x400,
    COPY_SOURCE = 0x800,
    RESOLVE_DEST = 0x1000,
    RESOLVE_SOURCE = 0x2000,
    RAYTRACING_ACCELERATION_STRUCTURE = 0x400000,
};
template <>
struct IsRenderFlagSet<D3D12State> : std::true_type {};

// The state a buffer barrier moves the buffer to: the first rule that fits
// its flags, the access and the stages that use it afterwards.
D3D12State d3d12BufferBarrierStateOf(RenderBufferFlags flags, RenderBufferAccess access, RenderBarrierStages stages);
// The state a texture barrier moves the texture to; NONE, PRESENT and values
// outside the enumeration are COMMON (the same value as PRESENT).
D3D12State d3d12TextureBarrierStateOf(RenderTextureFlags flags, RenderTextureLayout layout, RenderBarrierStages stages);

// D3D12_RESOURCE_BARRIER_TYPE, with NONE for a barrier that records nothing.
enum class D3D12BarrierKind : uint32_t {
    TRANSITION = 0,
    UAV = 2,
    NONE = 0xFFFFFFFF,
};

// The state a resource is tracked in, and the state it is back in once a
// copy-queue list that used it has run. A copy queue has no transitions of
// its own: a resource in COMMON is promoted to the copy state it is used in
// and decays to COMMON when the list ends, while upload and readback buffers
// and acceleration structures never leave the one state they are made in.
struct D3D12TrackedState {
    D3D12State current = D3D12State::COMMON;
    D3D12State afterCopyQueue = D3D12State::COMMON;
};
D3D12TrackedState d3d12BufferTrackedStateOf(const RenderBufferDesc& desc);

// What one barrier records from the tracked state: a transition of every
// subresource when the state changes; otherwise an unordered-access barrier
// for resources shaders may write unordered, and nothing for the rest. On a
// copy queue nothing is recorded.
struct D3D12BarrierRecord {
    D3D12BarrierKind kind = D3D12BarrierKind::NONE;
    D3D12State stateBefore = D3D12State::COMMON;
    D3D12State stateAfter = D3D12State::COMMON;
};
// Also moves `tracked` on to the state the resource is really in afterwards.
D3D12BarrierRecord d3d12TrackBarrier(D3D12TrackedState& tracked, D3D12State next, bool unorderedAccess, bool copyQueue);

// Multisampled depth targets with sample locations keep their samples where
// the positions put them: their barriers run alone, under those positions.
bool d3d12BarrierRunsAlone(const RenderTextureDesc& desc);

// Buffers that get unordered-access barriers between uses in one state.
bool d3d12BufferTakesUnorderedBarriers(RenderBufferFlags flags);

// ---- State kept between calls of one recording -----------------------------------

// What a sample-position step records.
enum class D3D12SamplePositionsAction : uint32_t {
    NONE = 0,
    // SetSamplePositions with the texture's sampleCount locations, one pixel.
    SET = 1,
    // SetSamplePositions(0, 0, null).
    RESET = 2,
};

// The flags a list keeps between calls, with the decisions that read them.
// end clears everything.
class D3D12RecordingState {
public:
    // True when the topology differs from the last one set on the list.
    bool takeTopology(uint32_t topology);
    // True once per recording: the descriptor heaps must be bound now.
    bool takeDescriptorHeaps();
    // A draw or clear: the first one after setFramebuffer applies the
    // positions of the framebuffer's depth texture (null: none), later ones
    // record nothing.
    D3D12SamplePositionsAction framebufferPositions(const RenderMultisampling* depthMultisampling);
    // Applying a texture's positions: SET when it has sample locations, RESET
    // when it has none and positions are active.
    D3D12SamplePositionsAction applyPositions(const RenderMultisampling& multisampling);
    // After copies, resolves and barriers of located depth targets: RESET
    // when positions are active.
    D3D12SamplePositionsAction resetPositions();
    void framebufferChanged() { positionsApplied_ = false; }
    // The bias of the last setDepthBias in this recording: pipelines with
    // dynamic depth bias are bound in its variant. None before the first.
    void setDepthBias(const D3D12DepthBiasValues& bias) { depthBias_ = bias; }
    const std::optional<D3D12DepthBiasValues>& depthBias() const { return depthBias_; }
    // At end: the reset of still active positions, before Close.
    D3D12SamplePositionsAction ended();

    bool positionsActive() const { return positionsActive_; }
    bool positionsApplied() const { return positionsApplied_; }
    bool descriptorHeapsBound() const { return heapsBound_; }

private:
    static constexpr uint32_t kNoTopology = 0xFFFFFFFF;

    uint32_t topology_ = kNoTopology;
    bool heapsBound_ = false;
    bool positionsApplied_ = false;
    bool positionsActive_ = false;
    std::optional<D3D12DepthBiasValues> depthBias_;
};

// ---- Binding ---------------------------------------------------------------------

// SetComputeRoot32BitConstants / SetGraphicsRoot32BitConstants arguments: the
// values written and where they start, in 32-bit values; a byte size of 0 is
// the range's whole size.
struct D3D12RootConstantsValues {
    uint32_t count = 0;
    uint32_t destOffset = 0;
};
D3D12RootConstantsValues d3d12RootConstantsOf(uint32_t rangeSize, uint32_t byteOffset, uint32_t byteSize);

// The stride of the vertex buffer bound at `slot`: that of the input slot
// with this index, 0 when none has it.
uint32_t d3d12VertexStrideOf(const RenderInputSlot* inputSlots, uint32_t count, uint32_t slot);

// ---- Copies, clears, resolves and queries ------------------------------------------

// The members of D3D12_PLACED_SUBRESOURCE_FOOTPRINT, in its order.
struct D3D12PlacedFootprintValues {
    uint64_t offset = 0;
    DxgiFormat format = DxgiFormat::UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t rowPitch = 0;
};
// Block-compressed formats round width and height up to whole blocks and
// measure the pitch in blocks of a row. The caller keeps the pitch a
// multiple of 256 and the offset of 512.
D3D12PlacedFootprintValues d3d12PlacedFootprintOf(const RenderTextureCopyLocation& location);

// D3D12_CLEAR_FLAGS.
inline constexpr uint32_t kD3D12ClearFlagDepth = 0x1;
inline constexpr uint32_t kD3D12ClearFlagStencil = 0x2;
uint32_t d3d12ClearFlagsOf(bool clearDepth, bool clearStencil);

// D3D12_RESOLVE_MODE.
enum class D3D12ResolveModeValue : uint32_t {
    MIN = 1,
    MAX = 2,
    AVERAGE = 3,
};
// Values above AVERAGE resolve as AVERAGE.
D3D12ResolveModeValue d3d12ResolveModeOf(RenderResolveMode mode);

// D3D12_QUERY_TYPE_TIMESTAMP, and the byte of the pool's readback buffer
// each timestamp is resolved to.
inline constexpr uint32_t kD3D12QueryTypeTimestamp = 2;
inline constexpr uint64_t d3d12TimestampOffsetOf(uint32_t queryIndex) {
    return uint64_t(queryIndex) * sizeof(uint64_t);
}

} // namespace strata
