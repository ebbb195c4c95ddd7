/*
 * Computes the byte layouts of raytracing records and shader binding tables from plain numbers,
 * without touching a device. One method fixes where each kind of record lies in a table; another
 * later turns that result, a table address and a first record into the region to trace with.
 */
#include "common/raytracing_layout.h"

#include <cstring>

namespace strata {

uint64_t alignedUp(uint64_t value, uint64_t alignment) {
    // Dividing rather than masking allows any alignment, not just powers of two: 300 at 256
    // becomes 555 / 256 * 256 = 512.
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

uint32_t meshPrimitiveCountOf(const RenderBottomLevelASMesh& mesh) {
    // The division drops a remainder, so 7 indices give 2 triangles.
    return (mesh.indexBuffer.ref != nullptr ? mesh.indexCount : mesh.vertexCount) / 3;
}

void writeInstanceRecord(const RenderTopLevelASInstance& instance, uint64_t bottomLevelAddress,
                         uint8_t record[kRenderInstanceRecordSize]) {
    // The masks keep an oversized value out of its neighbour's bits: ID 5 with mask 0xFF packs to
    // 0xFF000005.
    const uint32_t idAndMask = (instance.instanceID & 0xFFFFFF) | (instance.instanceMask & 0xFF) << 24;
    const uint32_t contributionAndFlags =
        (instance.instanceContributionToHitGroupIndex & 0xFFFFFF) | (instance.flags & 0xFF) << 24;
    std::memcpy(record, instance.transform, sizeof(instance.transform));
    std::memcpy(record + 48, &idAndMask, 4);
    std::memcpy(record + 52, &contributionAndFlags, 4);
    std::memcpy(record + 56, &bottomLevelAddress, 8);
}

uint64_t layoutShaderBindingGroups(const RenderShaderBindingGroups& groups, uint32_t stride,
                                   RenderShaderBindingGroupsInfo& info) {
    uint64_t offset = 0;
    const auto place = [&](const RenderShaderBindingGroup& group, RenderShaderBindingGroupInfo& out) {
        out = {};
        if (group.pipelineProgramsCount == 0) {
            return;
        }
        out.offset = offset;
        out.size = uint64_t(stride) * group.pipelineProgramsCount;
        out.stride = stride;
        offset += out.size;
    };
    place(groups.rayGen, info.rayGen);
    place(groups.miss, info.miss);
    place(groups.hitGroup, info.hitGroup);
    place(groups.callable, info.callable);
    return alignedUp(offset, kRaytracingSizeAlignment);
}

ShaderBindingRegion shaderBindingRegionOf(uint64_t tableAddress, const RenderShaderBindingGroupInfo& group) {
    if (group.size == 0) {
        return {};
    }
    // The region ends where the kind ends, so skipped records shorten it.
    const uint64_t skipped = uint64_t(group.stride) * group.startIndex;
    // With stride 64, size 192 and startIndex 2, 128 bytes are skipped and 64 remain.
    return {tableAddress + group.offset + skipped, group.size > skipped ? group.size - skipped : 0, group.stride};
}

} // namespace strata
