// Direct3D 12 raytracing records as plain values over the documented numbers
// and layouts: geometry descriptions, build inputs, ray dispatches, the
// exports of a raytracing state object and the layout of shader records.
// The cross compiler's headers declare none of these structures, so the
// records below are what the Windows back end hands the runtime; their sizes
// are checked here, on every host.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "d3d12/portable/d3d12_pipeline_values.h"
#include "d3d12/portable/dxgi_values.h"
#include "strata/render_interface.h"

namespace strata {

// ---- Numbers ---------------------------------------------------------------------

// D3D12_RAYTRACING_GEOMETRY_TYPE_TRIANGLES and D3D12_RAYTRACING_GEOMETRY_FLAGS.
inline constexpr uint32_t kD3D12GeometryTypeTriangles = 0;
inline constexpr uint32_t kD3D12GeometryFlagOpaque = 0x1;
inline constexpr uint32_t kD3D12GeometryFlagNoDuplicateAnyHit = 0x2;
// D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE.
inline constexpr uint32_t kD3D12AccelerationStructureTopLevel = 0;
inline constexpr uint32_t kD3D12AccelerationStructureBottomLevel = 1;
// D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS, the same bits as Vulkan's.
inline constexpr uint32_t kD3D12BuildFlagPreferFastTrace = 0x4;
inline constexpr uint32_t kD3D12BuildFlagPreferFastBuild = 0x8;
// D3D12_ELEMENTS_LAYOUT_ARRAY.
inline constexpr uint32_t kD3D12ElementsLayoutArray = 0;
// D3D12_SRV_DIMENSION_RAYTRACING_ACCELERATION_STRUCTURE.
inline constexpr uint32_t kD3D12SrvDimensionAccelerationStructure = 11;

// D3D12_STATE_SUBOBJECT_TYPE.
enum class D3D12SubobjectType : uint32_t {
    STATE_OBJECT_CONFIG = 0,
    GLOBAL_ROOT_SIGNATURE = 1,
    LOCAL_ROOT_SIGNATURE = 2,
    DXIL_LIBRARY = 5,
    SUBOBJECT_TO_EXPORTS_ASSOCIATION = 7,
    RAYTRACING_SHADER_CONFIG = 9,
    RAYTRACING_PIPELINE_CONFIG = 10,
    HIT_GROUP = 11,
};
// D3D12_STATE_OBJECT_TYPE_RAYTRACING_PIPELINE, D3D12_HIT_GROUP_TYPE_TRIANGLES
// and D3D12_STATE_OBJECT_FLAG_ALLOW_STATE_OBJECT_ADDITIONS.
inline constexpr uint32_t kD3D12StateObjectRaytracingPipeline = 3;
inline constexpr uint32_t kD3D12HitGroupTriangles = 0;
inline constexpr uint32_t kD3D12StateObjectFlagAllowAdditions = 0x4;

// D3D12_SHADER_IDENTIFIER_SIZE_IN_BYTES and the alignments of shader records
// and tables.
inline constexpr uint32_t kD3D12ShaderIdentifierSize = 32;
inline constexpr uint32_t kD3D12ShaderRecordAlignment = 32;
inline constexpr uint32_t kD3D12ShaderTableAlignment = 64;

// ---- Records ---------------------------------------------------------------------

// D3D12_RAYTRACING_GEOMETRY_DESC with its triangles member.
struct D3D12GeometryValues {
    uint32_t type = kD3D12GeometryTypeTriangles;
    uint32_t flags = 0;
    uint64_t transform3x4 = 0;
    DxgiFormat indexFormat = DxgiFormat::UNKNOWN;
    DxgiFormat vertexFormat = DxgiFormat::UNKNOWN;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    uint64_t indexBuffer = 0;
    uint64_t vertexBufferStart = 0;
    uint64_t vertexBufferStride = 0;
};
static_assert(sizeof(D3D12GeometryValues) == 56, "D3D12_RAYTRACING_GEOMETRY_DESC is 56 bytes");

// D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS: geometries for a
// bottom level, an instance address for a top level.
struct D3D12BuildInputsValues {
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t numDescs = 0;
    uint32_t descsLayout = kD3D12ElementsLayoutArray;
    union {
        uint64_t instanceDescs = 0;
        const D3D12GeometryValues* geometryDescs;
    };
};
static_assert(sizeof(D3D12BuildInputsValues) == 24, "the build inputs are 24 bytes");

// D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO.
struct D3D12PrebuildInfoValues {
    uint64_t resultDataMaxSizeInBytes = 0;
    uint64_t scratchDataSizeInBytes = 0;
    uint64_t updateScratchDataSizeInBytes = 0;
};

// D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC.
struct D3D12BuildDescValues {
    uint64_t destAccelerationStructureData = 0;
    D3D12BuildInputsValues inputs;
    uint64_t sourceAccelerationStructureData = 0;
    uint64_t scratchAccelerationStructureData = 0;
};
static_assert(sizeof(D3D12BuildDescValues) == 48, "the build description is 48 bytes");

// D3D12_DISPATCH_RAYS_DESC: the ray-generation record and three tables.
struct D3D12DispatchRaysValues {
    uint64_t rayGenStart = 0;
    uint64_t rayGenSize = 0;
    uint64_t missStart = 0;
    uint64_t missSize = 0;
    uint64_t missStride = 0;
    uint64_t hitGroupStart = 0;
    uint64_t hitGroupSize = 0;
    uint64_t hitGroupStride = 0;
    uint64_t callableStart = 0;
    uint64_t callableSize = 0;
    uint64_t callableStride = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
};
static_assert(sizeof(D3D12DispatchRaysValues) == 104, "D3D12_DISPATCH_RAYS_DESC is 104 bytes");

// ---- Builds, dispatches and shader records --------------------------------------------

D3D12GeometryValues d3d12TriangleGeometryOf(const RenderBottomLevelASMesh& mesh, uint64_t vertexAddress,
                                            uint64_t indexAddress);
uint32_t d3d12BuildFlagsOf(bool preferFastBuild, bool preferFastTrace);
// Bytes of instance data: whole 64-byte records, raised to a multiple of 256.
uint64_t d3d12InstanceDataSizeOf(uint32_t instanceCount);

// The four regions of a table at `tableAddress`, as traceRays passes them.
D3D12DispatchRaysValues d3d12DispatchRaysOf(uint64_t tableAddress, const RenderShaderBindingGroupsInfo& groups,
                                            uint32_t width, uint32_t height, uint32_t depth);

// Where each root parameter's value lies in a shader record's local root
// arguments, sized by its type: root constants take 4 bytes per value at
// 4-byte alignment, descriptor tables (GPU descriptor handles) and root
// descriptors (GPU addresses) 8 bytes at 8-byte alignment.
struct D3D12LocalRootArguments {
    std::vector<uint32_t> offsets;
    uint32_t size = 0;
};
void d3d12LocalRootArgumentsOf(std::span<const D3D12RootParameterValues> parameters, D3D12LocalRootArguments& out);
// The shader identifier and the arguments, raised to the table alignment.
uint32_t d3d12ShaderRecordStrideOf(uint32_t localRootArgumentsSize);

// ---- State objects -----------------------------------------------------------------

struct D3D12ExportValues {
    // The name the pipeline knows the shader by, and the library function.
    std::string name;
    std::string importName;
};

// Member names are empty when the hit group has no such shader.
struct D3D12HitGroupValues {
    std::string name;
    std::string closestHit;
    std::string anyHit;
    std::string intersection;
};

// What a raytracing state object is made of, as UTF-8: the exports of each
// library, the hit groups, every symbol's name (the local root signature's
// exports) and the names that get shader identifiers: every symbol and hit
// group that is not a member of a hit group, in the order the program
// indices follow.
struct D3D12StateObjectValues {
    std::vector<std::vector<D3D12ExportValues>> libraries;
    std::vector<D3D12HitGroupValues> hitGroups;
    std::vector<std::string> symbolNames;
    std::vector<std::string> programNames;
    uint32_t maxPayloadSize = 0;
    uint32_t maxAttributeSize = 0;
    uint32_t maxRecursionDepth = 0;
    uint32_t flags = 0;
};
void d3d12StateObjectOf(const RenderRaytracingPipelineDesc& desc, D3D12StateObjectValues& out);

// The two empty layouts every raytracing state object names besides its own:
// a global one and a local one. The device builds them once.
RenderPipelineLayoutDesc d3d12RaytracingEmptyLayoutOf(bool local);

} // namespace strata
