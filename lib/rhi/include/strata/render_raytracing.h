// Hardware raytracing: pipelines made of shader libraries and hit groups,
// acceleration structures placed in buffers, the build infos that size and
// describe their builds, and the layout of shader binding tables. The device
// fills the infos; command lists build the structures and trace rays with
// them. Every name is a zero-terminated UTF-8 string.
#pragma once

#include <cstdint>
#include <vector>

#include "strata/render_pipelines.h"
#include "strata/render_records.h"

namespace strata {

// ---- Pipelines -----------------------------------------------------------------

enum class RenderRaytracingPipelineLibrarySymbolType : uint32_t {
    NONE = 0,
    RAYGEN = 1,
    MISS = 2,
    CLOSEST_HIT = 3,
    ANY_HIT = 4,
    INTERSECTION = 5,
    CALLABLE = 6,
};

// One shader of a library.
struct RenderRaytracingPipelineLibrarySymbol {
    // The function inside the library (SPIR-V entry point, DXIL export).
    const char* importName = nullptr;
    RenderRaytracingPipelineLibrarySymbolType type = RenderRaytracingPipelineLibrarySymbolType::NONE;
    // What hit groups, shader groups and getProgram call it; null: importName.
    const char* exportName = nullptr;
    // Vulkan only.
    const RenderSpecConstant* specConstants = nullptr;
    uint32_t specConstantsCount = 0;
};

struct RenderRaytracingPipelineLibrary {
    const RenderShader* shader = nullptr;
    const RenderRaytracingPipelineLibrarySymbol* symbols = nullptr;
    uint32_t symbolsCount = 0;
};

// Triangle hit groups; the members are export names of symbols, or null.
struct RenderRaytracingPipelineHitGroup {
    const char* hitGroupName = nullptr;
    const char* closestHitName = nullptr;
    const char* anyHitName = nullptr;
    const char* intersectionName = nullptr;
};

struct RenderRaytracingPipelineDesc {
    const RenderRaytracingPipelineLibrary* libraries = nullptr;
    uint32_t librariesCount = 0;
    const RenderRaytracingPipelineHitGroup* hitGroups = nullptr;
    uint32_t hitGroupsCount = 0;
    // On Direct3D 12 the local root signature of every shader: made with isLocal.
    const RenderPipelineLayout* pipelineLayout = nullptr;
    // Direct3D 12 only, in bytes.
    uint32_t maxPayloadSize = 0;
    uint32_t maxAttributeSize = 0;
    uint32_t maxRecursionDepth = 1;
    // Direct3D 12: the state object accepts additions, and a pipeline created
    // with a previous one extends it (needs raytracingStateUpdate).
    bool stateUpdateEnabled = false;
};

// The program getProgram answers for a name the pipeline does not have;
// shader binding tables leave its records empty.
inline constexpr uint32_t kRenderNoProgram = 0xFFFFFFFF;

// ---- Acceleration structures ---------------------------------------------------

enum class RenderAccelerationStructureType : uint32_t {
    NONE = 0,
    TOP_LEVEL = 1,
    BOTTOM_LEVEL = 2,
};

struct RenderAccelerationStructureDesc {
    RenderAccelerationStructureType type = RenderAccelerationStructureType::NONE;
    // A buffer made with the ACCELERATION_STRUCTURE flag (never null) and the
    // structure's offset in it, a multiple of 256.
    RenderBufferReference buffer;
    // accelerationStructureSize of the build info.
    uint64_t size = 0;
};

class RenderAccelerationStructure {
  public:
    virtual ~RenderAccelerationStructure() = default;
};

// Triangles of one mesh. Without an index buffer every three vertices make a
// triangle.
struct RenderBottomLevelASMesh {
    RenderBufferReference indexBuffer;
    RenderBufferReference vertexBuffer;
    // R16_UINT, R32_UINT or R8_UINT; NONE without indices.
    RenderFormat indexFormat = RenderFormat::NONE;
    // The format of the position.
    RenderFormat vertexFormat = RenderFormat::NONE;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    uint32_t vertexStride = 0;
    bool isOpaque = false;
};

struct RenderBottomLevelASBuildInfo {
    uint32_t meshCount = 0;
    // Vulkan only: the sum of meshPrimitiveCounts.
    uint32_t primitiveCount = 0;
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    // Multiples of 256.
    uint64_t scratchSize = 0;
    uint64_t accelerationStructureSize = 0;
    // The API's geometry records, one per mesh.
    std::vector<uint8_t> buildData;
    // Vulkan only: the triangles of each mesh, one build range each.
    std::vector<uint32_t> meshPrimitiveCounts;
};

struct RenderTopLevelASInstance {
    // The buffer and offset of the bottom-level structure.
    RenderBufferReference bottomLevelAS;
    // Low 24 bits.
    uint32_t instanceID = 0;
    // Low 8 bits.
    uint32_t instanceMask = 0xFF;
    // Low 24 bits.
    uint32_t instanceContributionToHitGroupIndex = 0;
    // Low 8 bits; the instance flags mean the same in both APIs.
    uint32_t flags = 0;
    // Row-major 3 x 4: places the bottom-level structure in the scene.
    float transform[12] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
};

// Bytes of one API instance record.
inline constexpr uint32_t kRenderInstanceRecordSize = 64;

struct RenderTopLevelASBuildInfo {
    // 64-byte instance records the caller copies into the instances buffer
    // it gives buildTopLevelAS.
    std::vector<uint8_t> instancesBufferData;
    uint32_t instanceCount = 0;
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    uint64_t scratchSize = 0;
    uint64_t accelerationStructureSize = 0;
};

// ---- Shader binding tables -----------------------------------------------------

// Programs of one record kind, as getProgram gave them.
struct RenderShaderBindingGroup {
    const uint32_t* pipelineProgramIndices = nullptr;
    uint32_t pipelineProgramsCount = 0;
};

struct RenderShaderBindingGroups {
    RenderShaderBindingGroup rayGen;
    RenderShaderBindingGroup miss;
    RenderShaderBindingGroup hitGroup;
    RenderShaderBindingGroup callable;
};

// Where one record kind lies in the table; all 0 for a kind without records.
struct RenderShaderBindingGroupInfo {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t stride = 0;
    // The first record traceRays uses.
    uint32_t startIndex = 0;
};

// The four record kinds in the order traceRays reads them.
struct RenderShaderBindingGroupsInfo {
    RenderShaderBindingGroupInfo rayGen;
    RenderShaderBindingGroupInfo miss;
    RenderShaderBindingGroupInfo hitGroup;
    RenderShaderBindingGroupInfo callable;
};

struct RenderShaderBindingTableInfo {
    // Copied by the caller into a buffer made with the SHADER_BINDING_TABLE flag.
    std::vector<uint8_t> tableBufferData;
    RenderShaderBindingGroupsInfo groups;
};

} // namespace strata
