// Raytracing rules both back ends share: instance records, primitive counts,
// size rounding and where the records of a shader binding table lie. Plain
// arithmetic, tested without a device.
#pragma once

#include <cstdint>

#include "strata/render_raytracing.h"

namespace strata {

// Acceleration-structure sizes, instance data and tables are kept in
// multiples of this.
inline constexpr uint64_t kRaytracingSizeAlignment = 256;

// `value` raised to the next multiple of `alignment`; 0 and 1 align nothing.
uint64_t alignedUp(uint64_t value, uint64_t alignment);

// Triangles of a mesh: every three indices, or every three vertices without
// an index buffer.
uint32_t meshPrimitiveCountOf(const RenderBottomLevelASMesh& mesh);

// The 64-byte instance record VkAccelerationStructureInstanceKHR and
// D3D12_RAYTRACING_INSTANCE_DESC share: the transform, then the 24-bit ID
// under the 8-bit mask, the 24-bit hit-group contribution under the 8-bit
// flags, and the bottom-level structure's address.
void writeInstanceRecord(const RenderTopLevelASInstance& instance, uint64_t bottomLevelAddress,
                         uint8_t record[kRenderInstanceRecordSize]);

// Places rayGen, miss, hitGroup and callable records one kind after another
// from offset 0, each record `stride` bytes; a kind without programs gets all
// zeros. Returns the table's size, raised to a multiple of 256.
uint64_t layoutShaderBindingGroups(const RenderShaderBindingGroups& groups, uint32_t stride,
                                   RenderShaderBindingGroupsInfo& info);

// The part of a table traceRays hands the API for one kind: from its first
// used record to the end of the kind; address 0 for a kind without records.
struct ShaderBindingRegion {
    uint64_t address = 0;
    uint64_t size = 0;
    uint32_t stride = 0;
};
ShaderBindingRegion shaderBindingRegionOf(uint64_t tableAddress, const RenderShaderBindingGroupInfo& group);

} // namespace strata
