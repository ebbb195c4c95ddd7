/*
 * Turns the renderer's raytracing descriptions into plain Direct3D 12 records and works out sizes
 * and offsets for the memory they refer to. The functions keep no state: results depend on the
 * arguments alone, and no call here reaches the device. Those that fill an `out` record empty its
 * lists first, so one record can serve several calls. For shader records, the root parameters are
 * laid out first, and the resulting argument size then gives the record stride. State objects are
 * described by names only, and the order of the program names is part of the result.
 */
#include "d3d12/portable/d3d12_raytracing_values.h"

#include <algorithm>

#include "common/raytracing_layout.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

D3D12GeometryValues d3d12TriangleGeometryOf(const RenderBottomLevelASMesh& mesh, uint64_t vertexAddress,
                                            uint64_t indexAddress) {
    D3D12GeometryValues geometry;
    geometry.type = kD3D12GeometryTypeTriangles;
    // Any-hit shaders may run at most once per primitive and ray on every geometry. An opaque mesh
    // gets 0x2 | 0x1 = 0x3, any other 0x2.
    geometry.flags = kD3D12GeometryFlagNoDuplicateAnyHit | (mesh.isOpaque ? kD3D12GeometryFlagOpaque : 0);
    geometry.indexFormat = dxgiFormatOf(mesh.indexFormat);
    geometry.vertexFormat = dxgiFormatOf(mesh.vertexFormat);
    geometry.indexCount = mesh.indexCount;
    geometry.vertexCount = mesh.vertexCount;
    // A mesh without a buffer gets address 0 whatever address was passed in, so callers need not
    // special-case a missing index or vertex buffer.
    geometry.indexBuffer = mesh.indexBuffer.ref != nullptr ? indexAddress : 0;
    geometry.vertexBufferStart = mesh.vertexBuffer.ref != nullptr ? vertexAddress : 0;
    geometry.vertexBufferStride = mesh.vertexStride;
    return geometry;
}

uint32_t d3d12BuildFlagsOf(bool preferFastBuild, bool preferFastTrace) {
    return (preferFastBuild ? kD3D12BuildFlagPreferFastBuild : 0) |
           (preferFastTrace ? kD3D12BuildFlagPreferFastTrace : 0);
}

// The product is taken in 64 bits, since 2^26 instances of 64 bytes would already wrap a 32-bit
// one. Five instances need 320 bytes and yield 512.
uint64_t d3d12InstanceDataSizeOf(uint32_t instanceCount) {
    return alignedUp(uint64_t(kRenderInstanceRecordSize) * instanceCount, kRaytracingSizeAlignment);
}

D3D12DispatchRaysValues d3d12DispatchRaysOf(uint64_t tableAddress, const RenderShaderBindingGroupsInfo& groups,
                                            uint32_t width, uint32_t height, uint32_t depth) {
    D3D12DispatchRaysValues values;
    const ShaderBindingRegion rayGen = shaderBindingRegionOf(tableAddress, groups.rayGen);
    values.rayGenStart = rayGen.address;
    // The ray-generation record alone.
    values.rayGenSize = rayGen.stride;
    const ShaderBindingRegion miss = shaderBindingRegionOf(tableAddress, groups.miss);
    values.missStart = miss.address;
    values.missSize = miss.size;
    values.missStride = miss.stride;
    const ShaderBindingRegion hitGroup = shaderBindingRegionOf(tableAddress, groups.hitGroup);
    values.hitGroupStart = hitGroup.address;
    values.hitGroupSize = hitGroup.size;
    values.hitGroupStride = hitGroup.stride;
    const ShaderBindingRegion callable = shaderBindingRegionOf(tableAddress, groups.callable);
    values.callableStart = callable.address;
    values.callableSize = callable.size;
    values.callableStride = callable.stride;
    values.width = width;
    values.height = height;
    values.depth = depth;
    return values;
}

// Offsets run parallel to the parameters, one entry each. Three constants, a CBV and one more
// constant land at 0, 16 and 24, with a size of 28; the size is left unrounded because the stride
// calculation does the rounding.
void d3d12LocalRootArgumentsOf(std::span<const D3D12RootParameterValues> parameters, D3D12LocalRootArguments& out) {
    out.offsets.clear();
    uint32_t offset = 0;
    for (const D3D12RootParameterValues& parameter : parameters) {
        if (parameter.type == D3D12RootParameterTypeValue::CONSTANTS_32BIT) {
            out.offsets.push_back(offset);
            offset += 4 * parameter.num32BitValues;
        } else {
            // Only 8-byte values need padding in front; constants can follow directly, as the
            // running offset is always a multiple of 4.
            offset = uint32_t(alignedUp(offset, 8));
            out.offsets.push_back(offset);
            offset += 8;
        }
    }
    out.size = offset;
}

// Using the table alignment of 64, not the record alignment of 32, lets any record of an aligned
// table start a region of its own. Without arguments 32 becomes 64; 36 bytes of arguments make 68,
// which becomes 128.
uint32_t d3d12ShaderRecordStrideOf(uint32_t localRootArgumentsSize) {
    return uint32_t(alignedUp(kD3D12ShaderIdentifierSize + localRootArgumentsSize, kD3D12ShaderTableAlignment));
}

void d3d12StateObjectOf(const RenderRaytracingPipelineDesc& desc, D3D12StateObjectValues& out) {
    out.libraries.clear();
    out.hitGroups.clear();
    out.symbolNames.clear();
    out.programNames.clear();
    // A name's position is its program index, so a name seen again keeps its first place and adds
    // no second entry.
    const auto addProgram = [&out](const std::string& name) {
        if (std::find(out.programNames.begin(), out.programNames.end(), name) == out.programNames.end()) {
            out.programNames.push_back(name);
        }
    };
    for (uint32_t l = 0; l < desc.librariesCount; l++) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[l];
        std::vector<D3D12ExportValues>& exports = out.libraries.emplace_back();
        for (uint32_t s = 0; s < library.symbolsCount; s++) {
            const RenderRaytracingPipelineLibrarySymbol& symbol = library.symbols[s];
            const std::string importName = symbol.importName != nullptr ? symbol.importName : "";
            // A symbol without an export name is known by its import name.
            const std::string name = symbol.exportName != nullptr ? std::string(symbol.exportName) : importName;
            exports.push_back({name, importName});
            // This list keeps hit group members too, because the local root signature applies to
            // them although they get no identifier.
            out.symbolNames.push_back(name);
            addProgram(name);
        }
    }
    const auto nameOf = [](const char* name) { return name != nullptr ? std::string(name) : std::string(); };
    for (uint32_t h = 0; h < desc.hitGroupsCount; h++) {
        const RenderRaytracingPipelineHitGroup& hitGroup = desc.hitGroups[h];
        D3D12HitGroupValues& group = out.hitGroups.emplace_back();
        group.name = nameOf(hitGroup.hitGroupName);
        group.closestHit = nameOf(hitGroup.closestHitName);
        group.anyHit = nameOf(hitGroup.anyHitName);
        group.intersection = nameOf(hitGroup.intersectionName);
        // Symbols rgen, miss and chit with a group hg that uses chit first give rgen, miss, chit,
        // hg, then rgen, miss, hg. Erasing shifts later names down, so indices are final only
        // after the last group.
        addProgram(group.name);
        // Members are reached through their group and get no identifier.
        for (const std::string* member : {&group.closestHit, &group.anyHit, &group.intersection}) {
            if (!member->empty()) {
                std::erase(out.programNames, *member);
            }
        }
    }
    out.maxPayloadSize = desc.maxPayloadSize;
    out.maxAttributeSize = desc.maxAttributeSize;
    out.maxRecursionDepth = desc.maxRecursionDepth;
    out.flags = desc.stateUpdateEnabled ? kD3D12StateObjectFlagAllowAdditions : 0;
}

RenderPipelineLayoutDesc d3d12RaytracingEmptyLayoutOf(bool local) {
    RenderPipelineLayoutDesc desc;
    desc.isLocal = local;
    // Rays read no vertex input, and Direct3D 12 does not let a local root signature carry the
    // input-layout flag.
    desc.allowInputLayout = false;
    return desc;
}

} // namespace strata
