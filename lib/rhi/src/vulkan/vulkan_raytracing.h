// Vulkan raytracing: pipelines of shader groups over
// VK_KHR_ray_tracing_pipeline, acceleration structures over
// VK_KHR_acceleration_structure, and the records of their builds and shader
// binding tables. The device's raytracing operations live here too.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"
#include "vulkan/vulkan_pipelines.h"

namespace strata {

class VulkanDevice;

// ---- Decisions that need no device ------------------------------------------------

// 0 for NONE and values outside the enumeration.
VkShaderStageFlagBits vulkanRaytracingStageOf(RenderRaytracingPipelineLibrarySymbolType type);

// The stages and shader groups of a pipeline description, and the group each
// program name selects. Ray-generation, miss and callable symbols each get a
// general group, in library and symbol order; hit groups follow.
struct VulkanRaytracingGroups {
    struct Stage {
        uint32_t library = 0;
        uint32_t symbol = 0;
        VkShaderStageFlagBits stage = VkShaderStageFlagBits(0);
    };
    std::vector<Stage> stages;
    std::vector<VkRayTracingShaderGroupCreateInfoKHR> groups;
    std::unordered_map<std::string, uint32_t> programs;
};
void vulkanRaytracingGroupsOf(const RenderRaytracingPipelineDesc& desc, VulkanRaytracingGroups& out);

// Bytes per table record: the handle size raised to the handle alignment,
// then to the group base alignment.
uint32_t vulkanShaderBindingStrideOf(const VkPhysicalDeviceRayTracingPipelinePropertiesKHR& properties);

// The triangle geometry of a mesh at the given buffer addresses (0 without
// that buffer).
VkAccelerationStructureGeometryKHR vulkanTriangleGeometryOf(const RenderBottomLevelASMesh& mesh,
                                                            VkDeviceAddress vertexAddress,
                                                            VkDeviceAddress indexAddress);

// MAX_ENUM for NONE and values outside the enumeration.
VkAccelerationStructureTypeKHR vulkanAccelerationStructureTypeOf(RenderAccelerationStructureType type);

// ---- Objects ---------------------------------------------------------------------

class VulkanRaytracingPipeline : public VulkanPipeline {
  public:
    VulkanRaytracingPipeline(VulkanDevice* device, const RenderRaytracingPipelineDesc& desc);
    ~VulkanRaytracingPipeline() override;

    // kRenderNoProgram for a name the pipeline does not have.
    RenderPipelineProgram getProgram(const std::string& name) const override;

    VkPipeline pipeline() const { return vk_; }
    // 0 when creation failed.
    uint32_t groupCount() const { return groupCount_; }
    uint32_t descriptorSetCount() const { return descriptorSetCount_; }

  private:
    VkPipeline vk_ = VK_NULL_HANDLE;
    std::unordered_map<std::string, uint32_t> programs_;
    uint32_t groupCount_ = 0;
    uint32_t descriptorSetCount_ = 0;
};

class VulkanAccelerationStructure : public RenderAccelerationStructure {
  public:
    VulkanAccelerationStructure(VulkanDevice* device, const RenderAccelerationStructureDesc& desc);
    ~VulkanAccelerationStructure() override;

    VkAccelerationStructureKHR handle() const { return vk_; }
    RenderAccelerationStructureType type() const { return type_; }

  private:
    VkAccelerationStructureKHR vk_ = VK_NULL_HANDLE;
    VulkanDevice* device_;
    RenderAccelerationStructureType type_;
};

} // namespace strata
