/*
 * Turns the renderer's raytracing descriptions into Vulkan pipelines, acceleration structures and
 * shader binding tables. For a pipeline, the library symbols and hit groups are first flattened
 * into lists of stages and shader groups, and a program is the index of its group. That same index
 * later picks the group's handle when the binding table is filled, so the order of groups must not
 * change in between. The build-info methods prepare geometry or instance records and ask the
 * driver for sizes, which the caller needs before creating the acceleration structure. Without
 * raytracing support, creation fails with a report and the sizes come back as 0.
 */
#include "vulkan/vulkan_raytracing.h"

#include <cstring>

#include "common/failure_report.h"
#include "common/raytracing_layout.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_pipeline_state.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan/vulkan_translation.h"

namespace strata {

// ---- Decisions that need no device ------------------------------------------------

VkShaderStageFlagBits vulkanRaytracingStageOf(RenderRaytracingPipelineLibrarySymbolType type) {
    using T = RenderRaytracingPipelineLibrarySymbolType;
    switch (type) {
    case T::RAYGEN:
        return VK_SHADER_STAGE_RAYGEN_BIT_KHR;
    case T::MISS:
        return VK_SHADER_STAGE_MISS_BIT_KHR;
    case T::CLOSEST_HIT:
        return VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR;
    case T::ANY_HIT:
        return VK_SHADER_STAGE_ANY_HIT_BIT_KHR;
    case T::INTERSECTION:
        return VK_SHADER_STAGE_INTERSECTION_BIT_KHR;
    case T::CALLABLE:
        return VK_SHADER_STAGE_CALLABLE_BIT_KHR;
    default:
        // An unlisted symbol type yields no stage bit at all.
        return VkShaderStageFlagBits(0);
    }
}

// Plans a pipeline without touching the device. Symbols raygen, closest hit and miss become stages
// 0, 1 and 2; raygen and miss also open groups 0 and 1, whose general shaders are stages 0 and 2.
// A hit group naming the closest-hit symbol then becomes group 2 with closest-hit stage 1. The
// resulting programs are raygen 0, miss 1 and the hit group 2.
void vulkanRaytracingGroupsOf(const RenderRaytracingPipelineDesc& desc, VulkanRaytracingGroups& out) {
    out.stages.clear();
    out.groups.clear();
    out.programs.clear();
    // Export name -> stage index, for the hit groups.
    thread_local std::unordered_map<std::string, uint32_t> stageIndices;
    // The map outlives the call, so names from the previous pipeline have to go first.
    stageIndices.clear();
    // Marks every shader slot as unused, because 0 is a valid stage index and a zeroed slot would
    // refer to the first stage.
    const auto group = [](VkRayTracingShaderGroupTypeKHR type) {
        auto info = vulkanStruct<VkRayTracingShaderGroupCreateInfoKHR>(
            VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR);
        info.type = type;
        info.generalShader = VK_SHADER_UNUSED_KHR;
        info.closestHitShader = VK_SHADER_UNUSED_KHR;
        info.anyHitShader = VK_SHADER_UNUSED_KHR;
        info.intersectionShader = VK_SHADER_UNUSED_KHR;
        return info;
    };
    using T = RenderRaytracingPipelineLibrarySymbolType;
    for (uint32_t l = 0; l < desc.librariesCount; l++) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[l];
        for (uint32_t s = 0; s < library.symbolsCount; s++) {
            const RenderRaytracingPipelineLibrarySymbol& symbol = library.symbols[s];
            // The export name wins if there is one. Hit groups and getProgram() must use this
            // name, while the shader module is still entered through importName.
            const char* name = symbol.exportName != nullptr ? symbol.exportName : symbol.importName;
            // Taken before the stage is pushed, so it is the index that stage is about to get.
            const uint32_t stageIndex = uint32_t(out.stages.size());
            // These types stand alone and get a group each. Hit shaders only become stages here
            // and join groups in the hit-group loop.
            if (symbol.type == T::RAYGEN || symbol.type == T::MISS || symbol.type == T::CALLABLE) {
                VkRayTracingShaderGroupCreateInfoKHR general = group(VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR);
                general.generalShader = stageIndex;
                if (name != nullptr) {
                    // The index of the group pushed just below. If a name occurs twice, the later
                    // entry replaces the earlier one.
                    out.programs[name] = uint32_t(out.groups.size());
                }
                out.groups.push_back(general);
            }
            // Stores library and symbol indices, not pointers, so the plan can be matched to desc
            // again when the stages are built.
            out.stages.push_back({l, s, vulkanRaytracingStageOf(symbol.type)});
            if (name != nullptr) {
                stageIndices[name] = stageIndex;
            }
        }
    }
    // A null name and a name found in no library both give an unused slot, and neither is reported
    // here.
    const auto stageOf = [](const char* name) {
        if (name == nullptr) {
            return VK_SHADER_UNUSED_KHR;
        }
        const auto found = stageIndices.find(name);
        return found != stageIndices.end() ? found->second : VK_SHADER_UNUSED_KHR;
    };
    // Runs after all libraries are read, so a hit group can combine symbols from different
    // libraries. Hit groups come after every general group in the numbering.
    for (uint32_t h = 0; h < desc.hitGroupsCount; h++) {
        const RenderRaytracingPipelineHitGroup& hitGroup = desc.hitGroups[h];
        VkRayTracingShaderGroupCreateInfoKHR triangles =
            group(VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR);
        triangles.closestHitShader = stageOf(hitGroup.closestHitName);
        triangles.anyHitShader = stageOf(hitGroup.anyHitName);
        triangles.intersectionShader = stageOf(hitGroup.intersectionName);
        if (hitGroup.hitGroupName != nullptr) {
            out.programs[hitGroup.hitGroupName] = uint32_t(out.groups.size());
        }
        out.groups.push_back(triangles);
    }
}

// Rounds the handle size up to the handle alignment, then to the base alignment, so any record can
// also begin a table region. A 32-byte handle with handle alignment 32 and base alignment 64 gives
// a stride of 64.
uint32_t vulkanShaderBindingStrideOf(const VkPhysicalDeviceRayTracingPipelinePropertiesKHR& properties) {
    const uint64_t handle = alignedUp(properties.shaderGroupHandleSize, properties.shaderGroupHandleAlignment);
    return uint32_t(alignedUp(handle, properties.shaderGroupBaseAlignment));
}

VkAccelerationStructureGeometryKHR vulkanTriangleGeometryOf(const RenderBottomLevelASMesh& mesh,
                                                            VkDeviceAddress vertexAddress,
                                                            VkDeviceAddress indexAddress) {
    auto geometry =
        vulkanStruct<VkAccelerationStructureGeometryKHR>(VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR);
    geometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
    // A reference into the union, which is then given its own structure type before the fields are
    // set.
    auto& triangles = geometry.geometry.triangles;
    triangles = vulkanStruct<VkAccelerationStructureGeometryTrianglesDataKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR);
    triangles.vertexFormat = vulkanFormatOf(mesh.vertexFormat);
    triangles.vertexData.deviceAddress = vertexAddress;
    triangles.vertexStride = mesh.vertexStride;
    // This is the highest vertex index, not a count: 3 vertices give 2. The test keeps an empty
    // mesh at 0 instead of wrapping to 4294967295.
    triangles.maxVertex = mesh.vertexCount > 0 ? mesh.vertexCount - 1 : 0;
    if (mesh.indexBuffer.ref != nullptr) {
        triangles.indexType = vulkanIndexTypeOf(mesh.indexFormat);
        triangles.indexData.deviceAddress = indexAddress;
    } else {
        // Without an index buffer the vertices are used in order, and indexAddress is ignored.
        triangles.indexType = VK_INDEX_TYPE_NONE_KHR;
    }
    geometry.flags =
        VK_GEOMETRY_NO_DUPLICATE_ANY_HIT_INVOCATION_BIT_KHR | (mesh.isOpaque ? VK_GEOMETRY_OPAQUE_BIT_KHR : 0);
    return geometry;
}

VkAccelerationStructureTypeKHR vulkanAccelerationStructureTypeOf(RenderAccelerationStructureType type) {
    switch (type) {
    case RenderAccelerationStructureType::TOP_LEVEL:
        return VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    case RenderAccelerationStructureType::BOTTOM_LEVEL:
        return VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    default:
        return VK_ACCELERATION_STRUCTURE_TYPE_MAX_ENUM_KHR;
    }
}

// ---- Objects ---------------------------------------------------------------------

namespace {

// An absent buffer gives address 0 and its offset is dropped. A buffer at 0x1000 with offset 0x100
// gives 0x1100.
VkDeviceAddress addressOf(RenderBufferReference reference) {
    return reference.ref != nullptr ? reference.ref->getDeviceAddress() + reference.offset : 0;
}

// With neither preference set the result is 0, which leaves the trade-off to the driver.
VkBuildAccelerationStructureFlagsKHR buildFlagsOf(bool preferFastBuild, bool preferFastTrace) {
    return (preferFastBuild ? VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR : 0) |
           (preferFastTrace ? VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR : 0);
}

} // namespace

VulkanRaytracingPipeline::VulkanRaytracingPipeline(VulkanDevice* device, const RenderRaytracingPipelineDesc& desc)
    : VulkanPipeline(device, RenderPipelineType::RAYTRACING) {
    // The plan and both vectors are reused by later constructions on the same thread, so nothing
    // kept in the object may point into them.
    thread_local VulkanRaytracingGroups plan;
    thread_local std::vector<VulkanSpecialization> specializations;
    thread_local std::vector<VkPipelineShaderStageCreateInfo> stages;
    vulkanRaytracingGroupsOf(desc, plan);
    // Copied, because the next pipeline built on this thread clears the plan.
    programs_ = plan.programs;

    // Sized before any is built, so the pointers into them stay where they are.
    specializations.resize(plan.stages.size());
    stages.clear();
    for (size_t i = 0; i < plan.stages.size(); i++) {
        const VulkanRaytracingGroups::Stage& planned = plan.stages[i];
        const RenderRaytracingPipelineLibrary& library = desc.libraries[planned.library];
        const RenderRaytracingPipelineLibrarySymbol& symbol = library.symbols[planned.symbol];
        // Slot i belongs to stage i; its pointer is read when the pipeline is created below, so
        // the slot must not be rebuilt before then.
        specializations[i].build(symbol.specConstants, symbol.specConstantsCount);
        auto stage = vulkanStruct<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
        stage.stage = planned.stage;
        stage.module =
            library.shader != nullptr ? static_cast<const VulkanShader*>(library.shader)->module() : VK_NULL_HANDLE;
        // The entry point inside the module, which may differ from the exported name that programs
        // are looked up by.
        stage.pName = symbol.importName;
        stage.pSpecializationInfo = specializations[i].pointer();
        stages.push_back(stage);
    }

    const auto* layout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout);
    // A missing layout counts as zero descriptor sets.
    descriptorSetCount_ = layout != nullptr ? uint32_t(layout->descriptorSetLayouts().size()) : 0;
    auto info = vulkanStruct<VkRayTracingPipelineCreateInfoKHR>(VK_STRUCTURE_TYPE_RAY_TRACING_PIPELINE_CREATE_INFO_KHR);
    info.stageCount = uint32_t(stages.size());
    info.pStages = stages.data();
    info.groupCount = uint32_t(plan.groups.size());
    info.pGroups = plan.groups.data();
    info.maxPipelineRayRecursionDepth = desc.maxRecursionDepth;
    info.layout = layout != nullptr ? layout->layout() : VK_NULL_HANDLE;
    // Without the extensions there is no entry point to call.
    const VkResult result =
        device_->getCapabilities().raytracing
            ? vkCreateRayTracingPipelinesKHR(device_->device(), VK_NULL_HANDLE, VK_NULL_HANDLE, 1, &info, nullptr, &vk_)
            : VK_ERROR_EXTENSION_NOT_PRESENT;
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateRayTracingPipelinesKHR", uint32_t(result));
        vk_ = VK_NULL_HANDLE;
        return;
    }
    // Set only on success. setShaderBindingTableInfo() checks this count and the handle before it
    // asks for shader group handles.
    groupCount_ = uint32_t(plan.groups.size());
}

VulkanRaytracingPipeline::~VulkanRaytracingPipeline() {
    if (vk_ != VK_NULL_HANDLE) {
        vkDestroyPipeline(device_->device(), vk_, nullptr);
    }
}

// An unknown name gives kRenderNoProgram. The names are stored before creation is attempted, so
// finding one does not prove that the pipeline exists.
RenderPipelineProgram VulkanRaytracingPipeline::getProgram(const std::string& name) const {
    const auto found = programs_.find(name);
    return {found != programs_.end() ? found->second : kRenderNoProgram};
}

VulkanAccelerationStructure::VulkanAccelerationStructure(VulkanDevice* device,
                                                         const RenderAccelerationStructureDesc& desc)
    : device_(device), type_(desc.type) {
    auto info =
        vulkanStruct<VkAccelerationStructureCreateInfoKHR>(VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR);
    // The structure lives inside the caller's buffer from the given offset and allocates no
    // storage here, so that buffer must outlive it.
    info.buffer =
        desc.buffer.ref != nullptr ? static_cast<const VulkanBuffer*>(desc.buffer.ref)->buffer() : VK_NULL_HANDLE;
    info.offset = desc.buffer.offset;
    info.size = desc.size;
    info.type = vulkanAccelerationStructureTypeOf(desc.type);
    const VkResult result = device_->getCapabilities().raytracing
                                ? vkCreateAccelerationStructureKHR(device_->device(), &info, nullptr, &vk_)
                                : VK_ERROR_EXTENSION_NOT_PRESENT;
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateAccelerationStructureKHR", uint32_t(result));
        // Null marks the failure, and the destructor then skips the destroy call.
        vk_ = VK_NULL_HANDLE;
    }
}

VulkanAccelerationStructure::~VulkanAccelerationStructure() {
    if (vk_ != VK_NULL_HANDLE) {
        vkDestroyAccelerationStructureKHR(device_->device(), vk_, nullptr);
    }
}

// ---- The device's raytracing operations ------------------------------------------

std::unique_ptr<RenderPipeline> VulkanDevice::createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                                       const RenderPipeline*) {
    // The second pipeline argument is unused, so each call builds a whole pipeline from desc.
    return std::make_unique<VulkanRaytracingPipeline>(this, desc);
}

std::unique_ptr<RenderAccelerationStructure>
VulkanDevice::createAccelerationStructure(const RenderAccelerationStructureDesc& desc) {
    return std::make_unique<VulkanAccelerationStructure>(this, desc);
}

// Fills info with one geometry record and one primitive count per mesh, then asks for the sizes.
// The records contain device addresses as they are now, so the vertex and index buffers must
// remain in place until the build has used them.
void VulkanDevice::setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& info, const RenderBottomLevelASMesh* meshes,
                                             uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) {
    constexpr size_t kRecordSize = sizeof(VkAccelerationStructureGeometryKHR);
    info.meshCount = meshCount;
    info.preferFastBuild = preferFastBuild;
    info.preferFastTrace = preferFastTrace;
    // Sized in full before the loop, so record i sits at i * kRecordSize and the storage does not
    // move before pGeometries is taken.
    info.buildData.assign(kRecordSize * meshCount, 0);
    info.meshPrimitiveCounts.clear();
    info.primitiveCount = 0;
    for (uint32_t i = 0; i < meshCount; i++) {
        const RenderBottomLevelASMesh& mesh = meshes[i];
        const VkAccelerationStructureGeometryKHR geometry =
            vulkanTriangleGeometryOf(mesh, addressOf(mesh.vertexBuffer), addressOf(mesh.indexBuffer));
        std::memcpy(info.buildData.data() + kRecordSize * i, &geometry, kRecordSize);
        info.meshPrimitiveCounts.push_back(meshPrimitiveCountOf(mesh));
        // Meshes of 12 and 20 primitives leave the counts 12 and 20 and a total of 32.
        info.primitiveCount += info.meshPrimitiveCounts.back();
    }

    auto buildInfo = vulkanStruct<VkAccelerationStructureBuildGeometryInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR);
    buildInfo.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    buildInfo.flags = buildFlagsOf(preferFastBuild, preferFastTrace);
    buildInfo.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    buildInfo.geometryCount = meshCount;
    buildInfo.pGeometries = reinterpret_cast<const VkAccelerationStructureGeometryKHR*>(info.buildData.data());
    auto sizes = vulkanStruct<VkAccelerationStructureBuildSizesInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR);
    // Checked after the records and counts are written, so those are valid even where the size
    // query cannot be called.
    if (!capabilities_.raytracing) {
        info.scratchSize = 0;
        info.accelerationStructureSize = 0;
        return;
    }
    // Reads one maximum primitive count per geometry, so meshPrimitiveCounts must have meshCount
    // entries in the same order as the records.
    vkGetAccelerationStructureBuildSizesKHR(device_, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &buildInfo,
                                            info.meshPrimitiveCounts.data(), &sizes);
    info.scratchSize = alignedUp(sizes.buildScratchSize, kRaytracingSizeAlignment);
    info.accelerationStructureSize = alignedUp(sizes.accelerationStructureSize, kRaytracingSizeAlignment);
}

// Writes the instance records into a CPU-side byte array that the caller still has to place in a
// GPU buffer. The size query needs only the number of instances, so no instance address is set in
// the geometry.
void VulkanDevice::setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& info, const RenderTopLevelASInstance* instances,
                                          uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) {
    info.instanceCount = instanceCount;
    info.preferFastBuild = preferFastBuild;
    info.preferFastTrace = preferFastTrace;
    // Widened to size_t before multiplying, so a large instance count does not wrap in 32 bits.
    info.instancesBufferData.assign(size_t(kRenderInstanceRecordSize) * instanceCount, 0);
    for (uint32_t i = 0; i < instanceCount; i++) {
        // The bottom-level structure is referred to by the address of its buffer plus offset, or 0
        // if the instance has none.
        writeInstanceRecord(instances[i], addressOf(instances[i].bottomLevelAS),
                            info.instancesBufferData.data() + size_t(kRenderInstanceRecordSize) * i);
    }

    auto geometry =
        vulkanStruct<VkAccelerationStructureGeometryKHR>(VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR);
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances = vulkanStruct<VkAccelerationStructureGeometryInstancesDataKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR);
    auto buildInfo = vulkanStruct<VkAccelerationStructureBuildGeometryInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR);
    buildInfo.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    buildInfo.flags = buildFlagsOf(preferFastBuild, preferFastTrace);
    buildInfo.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    // All instances form a single geometry; their number goes in as its primitive count through
    // &instanceCount.
    buildInfo.geometryCount = 1;
    buildInfo.pGeometries = &geometry;
    auto sizes = vulkanStruct<VkAccelerationStructureBuildSizesInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR);
    if (!capabilities_.raytracing) {
        info.scratchSize = 0;
        info.accelerationStructureSize = 0;
        return;
    }
    vkGetAccelerationStructureBuildSizesKHR(device_, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &buildInfo,
                                            &instanceCount, &sizes);
    info.scratchSize = alignedUp(sizes.buildScratchSize, kRaytracingSizeAlignment);
    info.accelerationStructureSize = alignedUp(sizes.accelerationStructureSize, kRaytracingSizeAlignment);
}

// Reads the pipeline's group handles and copies them into table records in the order that groups
// lists its programs. The pipeline must be a non-null raytracing pipeline from this backend. The
// descriptor sets are not used.
void VulkanDevice::setShaderBindingTableInfo(RenderShaderBindingTableInfo& info,
                                             const RenderShaderBindingGroups& groups, const RenderPipeline* pipeline,
                                             const RenderDescriptorSet* const*) {
    const auto* raytracing = static_cast<const VulkanRaytracingPipeline*>(pipeline);
    const uint32_t handleSize = rtProperties_.shaderGroupHandleSize;
    const uint32_t groupCount = raytracing->groupCount();
    // Returns with info untouched, as does a failed handle query, so a caller that reuses info
    // still sees its old contents.
    if (raytracing->pipeline() == VK_NULL_HANDLE || groupCount == 0) {
        return;
    }
    thread_local std::vector<uint8_t> handles;
    // Handles come back tightly packed at handleSize apart, while table records lie stride apart.
    handles.resize(size_t(handleSize) * groupCount);
    const VkResult result = vkGetRayTracingShaderGroupHandlesKHR(device_, raytracing->pipeline(), 0, groupCount,
                                                                 handles.size(), handles.data());
    if (result != VK_SUCCESS) {
        reportFailure("vkGetRayTracingShaderGroupHandlesKHR", uint32_t(result));
        return;
    }

    const uint32_t stride = vulkanShaderBindingStrideOf(rtProperties_);
    // Laying out the groups fills info.groups and yields the table size, so it must come before
    // the writes that read those offsets. Zeroing clears the padding after each handle and any
    // skipped record.
    info.tableBufferData.assign(layoutShaderBindingGroups(groups, stride, info.groups), 0);
    const auto write = [&](const RenderShaderBindingGroup& group, const RenderShaderBindingGroupInfo& placed) {
        for (uint32_t j = 0; j < group.pipelineProgramsCount; j++) {
            const uint32_t program = group.pipelineProgramIndices[j];
            // A program the pipeline lacks keeps an empty record.
            if (program >= groupCount) {
                continue;
            }
            // With stride 64, handle size 32 and a region at offset 128, entry j = 2 for program 5
            // copies bytes 160 to 191 of handles to table offset 256.
            std::memcpy(info.tableBufferData.data() + placed.offset + uint64_t(stride) * j,
                        handles.data() + size_t(handleSize) * program, handleSize);
        }
    };
    write(groups.rayGen, info.groups.rayGen);
    write(groups.miss, info.groups.miss);
    write(groups.hitGroup, info.groups.hitGroup);
    write(groups.callable, info.groups.callable);
}

} // namespace strata
