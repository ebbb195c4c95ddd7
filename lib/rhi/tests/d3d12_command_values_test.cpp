// The Direct3D 12 command list's decisions and raytracing records as the
// Windows back end hands them to the runtime, built and checked as data on
// any host.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "d3d12/portable/d3d12_command_values.h"
#include "d3d12/portable/d3d12_raytracing_values.h"
#include "d3d12/portable/d3d12_resource_values.h"

namespace strata::test {
namespace {

using A = RenderBufferAccess;
using F = RenderBufferFlags;
using S = RenderBarrierStages;
using St = D3D12State;

// Several rows fit more than one rule, and the expected state shows which comes first. An
// acceleration structure keeps its state even when a copy writes it; next the copy stage beats the
// unordered-access flag; a buffer that is both vertex and index data gets the vertex state. What
// no rule covers ends in COMMON, such as a copy that reads and writes at once, or a graphics write
// to a plain storage buffer.
TEST(D3D12BarrierStateTest, BufferStatesFollowTheFirstRuleThatFits) {
    struct Case {
        F flags;
        A access;
        S stages;
        St expected;
    };
    const Case cases[] = {
        {F::ACCELERATION_STRUCTURE, A::WRITE, S::COPY, St::RAYTRACING_ACCELERATION_STRUCTURE},
        {F::UNORDERED_ACCESS, A::WRITE, S::COPY, St::COPY_DEST},
        {F::VERTEX, A::READ, S::COPY, St::COPY_SOURCE},
        {F::UNORDERED_ACCESS, A::READ | A::WRITE, S::COMPUTE, St::UNORDERED_ACCESS},
        {F::UNORDERED_ACCESS, A::READ, S::COMPUTE, St::COMMON},
        {F::STORAGE, A::READ, S::GRAPHICS | S::COMPUTE, St::NON_PIXEL_SHADER_RESOURCE | St::PIXEL_SHADER_RESOURCE},
        {F::CONSTANT, A::READ, S::GRAPHICS, St::VERTEX_AND_CONSTANT_BUFFER},
        {F::VERTEX | F::INDEX, A::READ, S::GRAPHICS, St::VERTEX_AND_CONSTANT_BUFFER},
        {F::INDEX, A::READ, S::GRAPHICS, St::INDEX_BUFFER},
        {F::STORAGE, A::READ, S::GRAPHICS, St::PIXEL_SHADER_RESOURCE},
        {F::STORAGE, A::READ | A::WRITE, S::COPY, St::COMMON},
        {F::STORAGE, A::WRITE, S::GRAPHICS, St::COMMON},
    };
    for (const Case& c : cases) {
        // The rows carry no names, so the message prints the raw inputs to identify the one that
        // failed.
        EXPECT_EQ(d3d12BufferBarrierStateOf(c.flags, c.access, c.stages), c.expected)
            << "flags " << uint32_t(c.flags) << " access " << uint32_t(c.access) << " stages " << uint32_t(c.stages);
    }
}

// The layout picks the state, and the other two inputs matter in few rows. GENERAL needs the
// UNORDERED_ACCESS flag to become an unordered-access state, since STORAGE alone gives COMMON.
// SHADER_READ follows the stages: graphics gives the pixel bit, compute the non-pixel bit, both
// give both. DEPTH_READ adds the two shader-read bits although graphics alone is named, so the
// texture can be depth-tested and sampled in the same state. The value 99 lies outside the enum
// and falls back to COMMON.
TEST(D3D12BarrierStateTest, TextureStatesFollowTheLayout) {
    using L = RenderTextureLayout;
    using T = RenderTextureFlags;
    struct Case {
        L layout;
        T flags;
        S stages;
        St expected;
    };
    const Case cases[] = {
        {L::GENERAL, T::UNORDERED_ACCESS, S::COMPUTE, St::UNORDERED_ACCESS},
        {L::GENERAL, T::STORAGE, S::COMPUTE, St::COMMON},
        {L::SHADER_READ, T::NONE, S::GRAPHICS, St::PIXEL_SHADER_RESOURCE},
        {L::SHADER_READ, T::NONE, S::COMPUTE, St::NON_PIXEL_SHADER_RESOURCE},
        {L::SHADER_READ, T::NONE, S::GRAPHICS | S::COMPUTE, St::NON_PIXEL_SHADER_RESOURCE | St::PIXEL_SHADER_RESOURCE},
        {L::COLOR_WRITE, T::RENDER_TARGET, S::GRAPHICS, St::RENDER_TARGET},
        {L::DEPTH_WRITE, T::DEPTH_TARGET, S::GRAPHICS, St::DEPTH_WRITE},
        {L::DEPTH_READ, T::DEPTH_TARGET, S::GRAPHICS,
         St::DEPTH_READ | St::NON_PIXEL_SHADER_RESOURCE | St::PIXEL_SHADER_RESOURCE},
        {L::COPY_SOURCE, T::NONE, S::COPY, St::COPY_SOURCE},
        {L::COPY_DEST, T::NONE, S::COPY, St::COPY_DEST},
        {L::RESOLVE_SOURCE, T::NONE, S::COPY, St::RESOLVE_SOURCE},
        {L::RESOLVE_DEST, T::NONE, S::COPY, St::RESOLVE_DEST},
        {L::PRESENT, T::RENDER_TARGET, S::GRAPHICS, St::COMMON},
        {L::NONE, T::NONE, S::GRAPHICS, St::COMMON},
        {L(99), T::NONE, S::GRAPHICS, St::COMMON},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d3d12TextureBarrierStateOf(c.flags, c.layout, c.stages), c.expected)
            << "layout " << uint32_t(c.layout);
    }
}

TEST(D3D12BarrierStateTest, RepeatedStatesRecordOnlyUnorderedAccessBarriers) {
    // Two SHADER_READ barriers on a texture: a transition, then nothing.
    D3D12TrackedState texture;
    const St read = d3d12TextureBarrierStateOf(RenderTextureFlags::NONE, RenderTextureLayout::SHADER_READ, S::GRAPHICS);
    // The call returns what to record and also moves the tracked state on, so the order of calls
    // matters. The third argument says whether the resource takes unordered-access barriers, the
    // fourth whether the list runs on a copy queue. A fresh tracker starts in COMMON, which is why
    // the first barrier is a transition.
    D3D12BarrierRecord record = d3d12TrackBarrier(texture, read, false, false);
    EXPECT_EQ(record.kind, D3D12BarrierKind::TRANSITION);
    EXPECT_EQ(record.stateBefore, St::COMMON);
    EXPECT_EQ(record.stateAfter, St::PIXEL_SHADER_RESOURCE);
    EXPECT_EQ(texture.current, St::PIXEL_SHADER_RESOURCE);
    EXPECT_EQ(d3d12TrackBarrier(texture, read, false, false).kind, D3D12BarrierKind::NONE);

    // Two GENERAL barriers on an unordered-access texture: a transition, then
    // an unordered-access barrier.
    const St general =
        d3d12TextureBarrierStateOf(RenderTextureFlags::UNORDERED_ACCESS, RenderTextureLayout::GENERAL, S::COMPUTE);
    // The texture is still in the pixel shader state from above, so the first call is a real
    // change of state. The second finds nothing to change, but two rounds of unordered access
    // still need a barrier between them to keep their writes in order, so the answer is UAV and
    // not NONE.
    EXPECT_EQ(d3d12TrackBarrier(texture, general, true, false).kind, D3D12BarrierKind::TRANSITION);
    EXPECT_EQ(d3d12TrackBarrier(texture, general, true, false).kind, D3D12BarrierKind::UAV);

    // An upload buffer starts readable everywhere; a copy read moves it.
    D3D12TrackedState upload = d3d12BufferTrackedStateOf({64, RenderHeapType::UPLOAD, F::NONE});
    // GENERIC_READ already contains the copy-source bit, yet a transition is recorded: the tracker
    // compares whole states and does not ask whether one includes the other.
    const D3D12BarrierRecord copy = d3d12TrackBarrier(upload, d3d12BufferBarrierStateOf(F::NONE, A::READ, S::COPY),
                                                      d3d12BufferTakesUnorderedBarriers(F::NONE), false);
    EXPECT_EQ(copy.kind, D3D12BarrierKind::TRANSITION);
    EXPECT_EQ(uint32_t(copy.stateBefore), 0xAC3u) << "GENERIC_READ";
    EXPECT_EQ(copy.stateAfter, St::COPY_SOURCE);

    // The flag for the acceleration structure itself is enough, while the scratch flag alone is
    // not. Further flags, such as VERTEX here, do not take the property away.
    EXPECT_TRUE(d3d12BufferTakesUnorderedBarriers(F::ACCELERATION_STRUCTURE));
    EXPECT_TRUE(d3d12BufferTakesUnorderedBarriers(F::UNORDERED_ACCESS | F::VERTEX));
    EXPECT_FALSE(d3d12BufferTakesUnorderedBarriers(F::ACCELERATION_STRUCTURE_SCRATCH));
}

// A copy-queue list records no barriers, and what it leaves behind is the
// state the resource is in when the list has run, which the next list on a
// direct queue transitions from.
TEST(D3D12BarrierStateTest, CopyQueueBarriersKeepTheStateTheResourceReturnsTo) {
    constexpr uint32_t kGenericRead = 0xAC3;
    // Each row names the state a resource starts in, the state the copy asks for, and the state
    // that must be tracked afterwards. The last follows from the heap: a default buffer goes back
    // to COMMON, an upload buffer stays generically readable, a readback buffer stays a copy
    // destination.
    const struct {
        const char* what;
        D3D12TrackedState start;
        St copyState;
        St kept;
    } cases[] = {
        {"a default buffer written by a copy", d3d12BufferTrackedStateOf({64, RenderHeapType::DEFAULT, F::VERTEX}),
         St::COPY_DEST, St::COMMON},
        {"an upload buffer read by a copy", d3d12BufferTrackedStateOf({64, RenderHeapType::UPLOAD, F::NONE}),
         St::COPY_SOURCE, St(kGenericRead)},
        {"a readback buffer written by a copy", d3d12BufferTrackedStateOf({64, RenderHeapType::READBACK, F::NONE}),
         St::COPY_DEST, St::COPY_DEST},
        {"a texture", D3D12TrackedState{}, St::COPY_DEST, St::COMMON},
    };
    for (const auto& c : cases) {
        // Works on a copy of the row's start state, because tracking changes it and the table is
        // constant.
        D3D12TrackedState tracked = c.start;
        const D3D12BarrierRecord onCopy = d3d12TrackBarrier(tracked, c.copyState, false, true);
        EXPECT_EQ(onCopy.kind, D3D12BarrierKind::NONE) << c.what;
        EXPECT_EQ(tracked.current, c.kept) << c.what;

        // Carries on with the same tracker, as the next list would. If the copy state had been
        // remembered, stateBefore would name a state the resource is no longer in, and the
        // transition would be invalid.
        const D3D12BarrierRecord onDirect = d3d12TrackBarrier(tracked, St::PIXEL_SHADER_RESOURCE, false, false);
        EXPECT_EQ(onDirect.kind, D3D12BarrierKind::TRANSITION) << c.what;
        EXPECT_EQ(onDirect.stateBefore, c.kept) << c.what;
        EXPECT_EQ(tracked.current, St::PIXEL_SHADER_RESOURCE) << c.what;
    }
    // Unordered access changes nothing there either.
    D3D12TrackedState writable = {St::UNORDERED_ACCESS, St::COMMON};
    EXPECT_EQ(d3d12TrackBarrier(writable, St::UNORDERED_ACCESS, true, true).kind, D3D12BarrierKind::NONE);
    EXPECT_EQ(writable.current, St::COMMON);
}

// Three conditions have to hold together: a depth target, more than one sample, and sample
// locations enabled. Each later step breaks one of them after restoring the one before, so every
// refusal has a single cause.
TEST(D3D12BarrierStateTest, OnlyLocatedMultisampledDepthBarriersRunAlone) {
    RenderTextureDesc desc;
    desc.flags = RenderTextureFlags::DEPTH_TARGET;
    desc.multisampling.sampleCount = 4;
    desc.multisampling.sampleLocationsEnabled = true;
    EXPECT_TRUE(d3d12BarrierRunsAlone(desc));
    desc.multisampling.sampleCount = 1;
    EXPECT_FALSE(d3d12BarrierRunsAlone(desc));
    desc.multisampling.sampleCount = 4;
    desc.flags = RenderTextureFlags::RENDER_TARGET;
    EXPECT_FALSE(d3d12BarrierRunsAlone(desc));
    desc.flags = RenderTextureFlags::DEPTH_TARGET;
    desc.multisampling.sampleLocationsEnabled = false;
    EXPECT_FALSE(d3d12BarrierRunsAlone(desc));
}

// Follows two separate facts: whether the framebuffer's positions have been dealt with since it
// was set, and whether any positions are active on the command list. A draw asks for the first,
// while a reset depends on the second. The steps form one recording, so each expectation rests on
// the calls before it.
TEST(D3D12RecordingStateTest, FramebufferPositionsApplyOnceAndResetWhenLeft) {
    using P = D3D12SamplePositionsAction;
    RenderMultisampling located;
    located.sampleCount = 4;
    located.sampleLocationsEnabled = true;
    RenderMultisampling plain;
    plain.sampleCount = 4;

    D3D12RecordingState state;
    state.framebufferChanged();
    // Three draws after setFramebuffer: positions once.
    EXPECT_EQ(state.framebufferPositions(&located), P::SET);
    EXPECT_EQ(state.framebufferPositions(&located), P::NONE);
    EXPECT_EQ(state.framebufferPositions(&located), P::NONE);
    EXPECT_TRUE(state.positionsActive());

    // A copy to a texture without locations resets them, and the next draw
    // applies the framebuffer's again.
    EXPECT_EQ(state.applyPositions(plain), P::RESET);
    EXPECT_FALSE(state.positionsApplied());
    EXPECT_EQ(state.resetPositions(), P::NONE) << "nothing active any more";
    EXPECT_EQ(state.framebufferPositions(&located), P::SET);

    // A framebuffer without a depth texture applies nothing, once.
    state.framebufferChanged();
    // A null pointer stands for the missing depth texture. The framebuffer still counts as dealt
    // with, so later draws need not look again.
    EXPECT_EQ(state.framebufferPositions(nullptr), P::NONE);
    EXPECT_TRUE(state.positionsApplied());

    // end resets active positions before closing, and forgets everything.
    EXPECT_EQ(state.ended(), P::RESET);
    EXPECT_FALSE(state.positionsActive());
    EXPECT_EQ(state.ended(), P::NONE);
}

// Each take call answers whether the caller has to record the command and remembers that it did,
// so asking the same thing twice gives true and then false. Calling one without recording the
// command would leave the state out of step with the list.
TEST(D3D12RecordingStateTest, TopologyAndHeapsAreSetOnlyWhenTheyChange) {
    D3D12RecordingState state;
    EXPECT_TRUE(state.takeTopology(4));
    EXPECT_FALSE(state.takeTopology(4));
    EXPECT_TRUE(state.takeTopology(5));
    EXPECT_TRUE(state.takeDescriptorHeaps());
    EXPECT_FALSE(state.takeDescriptorHeaps());
    // A new recording starts without the earlier list's topology or heaps, so the remembered
    // values must go, or topology 5 would be skipped as unchanged.
    state.ended();
    EXPECT_TRUE(state.takeTopology(5)) << "a new recording sets it again";
    EXPECT_TRUE(state.takeDescriptorHeaps());
}

TEST(D3D12CommandValuesTest, RootConstantsCountWholeValues) {
    struct Case {
        uint32_t rangeSize;
        uint32_t byteOffset;
        uint32_t byteSize;
        uint32_t count;
        uint32_t destOffset;
    };
    // Counts and offsets are in 4-byte values, and both round up. A size of 0 at offset 0 stands
    // for the whole range, so 16 bytes give 4 values and 10 bytes give 3. Offset 6 becomes value
    // 2, and 6 bytes at offset 8 become 2 values starting at value 2.
    const Case cases[] = {{16, 0, 0, 4, 0}, {16, 6, 4, 1, 2}, {10, 0, 0, 3, 0}, {64, 8, 6, 2, 2}};
    for (const Case& c : cases) {
        const D3D12RootConstantsValues values = d3d12RootConstantsOf(c.rangeSize, c.byteOffset, c.byteSize);
        EXPECT_EQ(values.count, c.count) << c.rangeSize << " " << c.byteOffset << " " << c.byteSize;
        EXPECT_EQ(values.destOffset, c.destOffset) << c.rangeSize << " " << c.byteOffset << " " << c.byteSize;
    }
}

TEST(D3D12CommandValuesTest, VertexStridesComeFromTheMatchingInputSlot) {
    // Slot 2 is listed before slot 0, so a lookup by array position would give the wrong stride.
    // The match is on the slot's own index, and per-instance slots count like per-vertex ones. A
    // slot that is not listed gives 0, as does an empty list with a null pointer.
    const RenderInputSlot slots[] = {{2, 24, RenderInputSlotClassification::PER_VERTEX_DATA},
                                     {0, 12, RenderInputSlotClassification::PER_INSTANCE_DATA}};
    EXPECT_EQ(d3d12VertexStrideOf(slots, 2, 0), 12u);
    EXPECT_EQ(d3d12VertexStrideOf(slots, 2, 2), 24u);
    EXPECT_EQ(d3d12VertexStrideOf(slots, 2, 1), 0u);
    EXPECT_EQ(d3d12VertexStrideOf(nullptr, 0, 0), 0u);
}

TEST(D3D12CommandValuesTest, FootprintsMeasureBlockRowsForCompressedFormats) {
    RenderTextureCopyLocation location;
    location.type = RenderTextureCopyType::PLACED_FOOTPRINT;
    // The values are format, width, height, depth, row width in texels and byte offset. BC1 stores
    // blocks of 4 by 4 texels, so 10 by 6 is raised to 12 by 8, and a row of 10 texels spans three
    // blocks.
    location.placedFootprint = {RenderFormat::BC1_UNORM, 10, 6, 1, 10, 1024};
    D3D12PlacedFootprintValues footprint = d3d12PlacedFootprintOf(location);
    EXPECT_EQ(footprint.offset, 1024u);
    EXPECT_EQ(footprint.format, DxgiFormat::BC1_UNORM);
    EXPECT_EQ(footprint.width, 12u);
    EXPECT_EQ(footprint.height, 8u);
    EXPECT_EQ(footprint.depth, 1u);
    EXPECT_EQ(footprint.rowPitch, 24u) << "three 8-byte blocks";

    // An uncompressed format keeps its size as it is. The pitch comes from the row width of 64 and
    // not from the width of 5: 64 texels of 8 bytes make 512.
    location.placedFootprint = {RenderFormat::R16G16B16A16_FLOAT, 5, 3, 2, 64, 0};
    footprint = d3d12PlacedFootprintOf(location);
    EXPECT_EQ(footprint.width, 5u);
    EXPECT_EQ(footprint.height, 3u);
    EXPECT_EQ(footprint.depth, 2u);
    EXPECT_EQ(footprint.rowPitch, 512u);
}

TEST(D3D12CommandValuesTest, ClearsResolvesAndTimestampsUseTheirNumbers) {
    EXPECT_EQ(d3d12ClearFlagsOf(true, false), kD3D12ClearFlagDepth);
    EXPECT_EQ(d3d12ClearFlagsOf(false, true), kD3D12ClearFlagStencil);
    EXPECT_EQ(d3d12ClearFlagsOf(true, true), kD3D12ClearFlagDepth | kD3D12ClearFlagStencil);
    EXPECT_EQ(d3d12ResolveModeOf(RenderResolveMode::MIN), D3D12ResolveModeValue::MIN);
    EXPECT_EQ(d3d12ResolveModeOf(RenderResolveMode::MAX), D3D12ResolveModeValue::MAX);
    EXPECT_EQ(d3d12ResolveModeOf(RenderResolveMode::AVERAGE), D3D12ResolveModeValue::AVERAGE);
    // A value outside the enum falls back to averaging.
    EXPECT_EQ(d3d12ResolveModeOf(RenderResolveMode(7)), D3D12ResolveModeValue::AVERAGE);
    // Query 5 resolves into bytes 40 to 47.
    EXPECT_EQ(d3d12TimestampOffsetOf(5), 40u);
}

// ---- Raytracing ----------------------------------------------------------------

D3D12RootParameterValues constants(uint32_t values) {
    D3D12RootParameterValues parameter;
    parameter.type = D3D12RootParameterTypeValue::CONSTANTS_32BIT;
    parameter.num32BitValues = values;
    return parameter;
}

// For tables and root descriptors the type alone settles the size, 8 bytes each, so nothing else
// needs filling in. Constants also need a count and have their own helper above.
D3D12RootParameterValues parameterOf(D3D12RootParameterTypeValue type) {
    D3D12RootParameterValues parameter;
    parameter.type = type;
    return parameter;
}

// What the device builds once for every raytracing state object: two empty
// root signatures, one global, one local, neither taking an input layout.
TEST(D3D12RaytracingValuesTest, TheSharedEmptyLayoutsAreOneGlobalAndOneLocal) {
    for (bool local : {false, true}) {
        D3D12RootSignatureValues values;
        d3d12RootSignatureOf(d3d12RaytracingEmptyLayoutOf(local), nullptr, values);
        EXPECT_TRUE(values.parameters.empty()) << local;
        EXPECT_TRUE(values.staticSamplers.empty()) << local;
        // The flags are compared for equality, so any extra flag, such as one that allows an input
        // layout, would fail the test.
        EXPECT_EQ(values.flags, local ? kD3D12RootFlagLocal : 0u);
    }
}

// Offsets run in declaration order. A constant takes 4 bytes per value, while tables and
// descriptors take 8 and start on a multiple of 8. In the last row the constants fill bytes 0 to
// 12 and 12 to 20, so the descriptor moves up to 24 and the size is 32. The stride adds the
// 32-byte shader identifier in front of the arguments and rounds up to 64: size 32 gives exactly
// 64, size 40 gives 72 and so 128.
TEST(D3D12RaytracingValuesTest, LocalRootArgumentsAreSizedByParameterType) {
    using P = D3D12RootParameterTypeValue;
    const D3D12RootParameterValues table = parameterOf(P::DESCRIPTOR_TABLE);
    struct Case {
        std::vector<D3D12RootParameterValues> parameters;
        std::vector<uint32_t> offsets;
        uint32_t size;
        uint32_t stride;
    };
    const Case cases[] = {
        {{}, {}, 0, 64},
        {{table, table, table}, {0, 8, 16}, 24, 64},
        {{table, table, table, table, table}, {0, 8, 16, 24, 32}, 40, 128},
        // Constants take their values, and the next 8-byte argument aligns.
        {{constants(1), table, parameterOf(P::CBV)}, {0, 8, 16}, 24, 64},
        {{constants(16), table}, {0, 64}, 72, 128},
        {{constants(3), constants(2), parameterOf(P::UAV)}, {0, 12, 24}, 32, 64},
    };
    for (const Case& c : cases) {
        D3D12LocalRootArguments arguments;
        d3d12LocalRootArgumentsOf(c.parameters, arguments);
        EXPECT_EQ(arguments.offsets, c.offsets) << c.parameters.size() << " parameters";
        EXPECT_EQ(arguments.size, c.size) << c.parameters.size() << " parameters";
        EXPECT_EQ(d3d12ShaderRecordStrideOf(arguments.size), c.stride) << c.parameters.size() << " parameters";
    }
}

// Each symbol is exported, but not each can be put in a shader table by itself. The closest-hit
// shader is reached through its hit group, so "shade" is among the symbol names and missing from
// the program names, where "Surface" follows the library's own programs. Both lists use the
// exported name, hence "Miss" and not "missMain".
TEST(D3D12RaytracingValuesTest, StateObjectsExportEveryShaderAndIdentifyOnlyReachablePrograms) {
    using Symbol = RenderRaytracingPipelineLibrarySymbolType;
    const RenderRaytracingPipelineLibrarySymbol symbols[] = {
        {"generate", Symbol::RAYGEN, nullptr, nullptr, 0},
        {"missMain", Symbol::MISS, "Miss", nullptr, 0},
        {"shade", Symbol::CLOSEST_HIT, nullptr, nullptr, 0},
        {"call", Symbol::CALLABLE, nullptr, nullptr, 0},
    };
    const RenderRaytracingPipelineLibrary library = {nullptr, symbols, 4};
    const RenderRaytracingPipelineHitGroup hitGroup = {"Surface", "shade", nullptr, nullptr};
    RenderRaytracingPipelineDesc desc;
    desc.libraries = &library;
    desc.librariesCount = 1;
    desc.hitGroups = &hitGroup;
    desc.hitGroupsCount = 1;
    desc.maxPayloadSize = 16;
    desc.maxAttributeSize = 8;
    desc.maxRecursionDepth = 2;
    desc.stateUpdateEnabled = true;
    D3D12StateObjectValues values;
    d3d12StateObjectOf(desc, values);

    ASSERT_EQ(values.libraries.size(), 1u);
    const std::vector<D3D12ExportValues>& exports = values.libraries[0];
    ASSERT_EQ(exports.size(), 4u);
    EXPECT_EQ(exports[0].name, "generate");
    EXPECT_EQ(exports[0].importName, "generate") << "no export name: both names are the import name";
    EXPECT_EQ(exports[1].name, "Miss");
    EXPECT_EQ(exports[1].importName, "missMain");
    EXPECT_EQ(values.symbolNames, (std::vector<std::string>{"generate", "Miss", "shade", "call"}));
    EXPECT_EQ(values.programNames, (std::vector<std::string>{"generate", "Miss", "call", "Surface"}));
    ASSERT_EQ(values.hitGroups.size(), 1u);
    EXPECT_EQ(values.hitGroups[0].closestHit, "shade");
    // Shaders the hit group leaves null arrive as empty names, which means the group has none of
    // that kind.
    EXPECT_TRUE(values.hitGroups[0].anyHit.empty());
    EXPECT_TRUE(values.hitGroups[0].intersection.empty());
    EXPECT_EQ(values.maxPayloadSize, 16u);
    EXPECT_EQ(values.maxAttributeSize, 8u);
    EXPECT_EQ(values.maxRecursionDepth, 2u);
    // This flag comes from stateUpdateEnabled and lets a later state object be built by adding to
    // this one.
    EXPECT_EQ(values.flags, kD3D12StateObjectFlagAllowAdditions);
}

TEST(D3D12RaytracingValuesTest, GeometryInstancesAndDispatchesLayTheirRecordsOut) {
    RenderBottomLevelASMesh mesh;
    mesh.vertexFormat = RenderFormat::R32G32B32_FLOAT;
    mesh.indexFormat = RenderFormat::R16_UINT;
    mesh.vertexCount = 4;
    mesh.indexCount = 6;
    mesh.vertexStride = 16;
    mesh.isOpaque = true;
    // The two addresses are passed in, but the mesh refers to no buffers, so both must be dropped
    // from the result. Formats and stride are carried over all the same.
    D3D12GeometryValues geometry = d3d12TriangleGeometryOf(mesh, 0x1000, 0x2000);
    EXPECT_EQ(geometry.type, kD3D12GeometryTypeTriangles);
    EXPECT_EQ(geometry.flags, kD3D12GeometryFlagOpaque | kD3D12GeometryFlagNoDuplicateAnyHit);
    EXPECT_EQ(geometry.vertexFormat, DxgiFormat::R32G32B32_FLOAT);
    EXPECT_EQ(geometry.indexFormat, DxgiFormat::R16_UINT);
    EXPECT_EQ(geometry.vertexBufferStart, 0u) << "no buffer, no address";
    EXPECT_EQ(geometry.indexBuffer, 0u);
    EXPECT_EQ(geometry.vertexBufferStride, 16u);
    EXPECT_EQ(geometry.transform3x4, 0u);
    // Asking for both preferences sets both bits; neither one overrides the other.
    EXPECT_EQ(d3d12BuildFlagsOf(true, true), kD3D12BuildFlagPreferFastBuild | kD3D12BuildFlagPreferFastTrace);

    // Three instances take 192 bytes, raised to 256.
    EXPECT_EQ(d3d12InstanceDataSizeOf(3), 256u);
    // Each instance record takes 64 bytes, and the total is rounded up to a multiple of 256. Four
    // records fill 256 exactly and gain nothing, while five need 320 and so get 512.
    EXPECT_EQ(d3d12InstanceDataSizeOf(4), 256u);
    EXPECT_EQ(d3d12InstanceDataSizeOf(5), 512u);

    RenderShaderBindingGroupsInfo groups;
    // Each group gives its offset, size, stride and first record. The miss group starts at byte 64
    // and skips one record of 64, so its table begins at byte 128 with 64 of its 128 bytes left.
    // The hit and callable groups are not set and come out as zero, with no table base added to
    // them.
    groups.rayGen = {0, 64, 64, 0};
    groups.miss = {64, 128, 64, 1};
    const D3D12DispatchRaysValues dispatch = d3d12DispatchRaysOf(0x40000, groups, 640, 480, 1);
    EXPECT_EQ(dispatch.rayGenStart, 0x40000u);
    EXPECT_EQ(dispatch.rayGenSize, 64u);
    EXPECT_EQ(dispatch.missStart, 0x40000u + 128);
    EXPECT_EQ(dispatch.missSize, 64u);
    EXPECT_EQ(dispatch.missStride, 64u);
    EXPECT_EQ(dispatch.hitGroupStart, 0u);
    EXPECT_EQ(dispatch.callableSize, 0u);
    EXPECT_EQ(dispatch.width, 640u);
    EXPECT_EQ(dispatch.height, 480u);
    EXPECT_EQ(dispatch.depth, 1u);
}

} // namespace
} // namespace strata::test
