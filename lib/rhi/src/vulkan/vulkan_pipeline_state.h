// Translation of pipeline descriptions into Vulkan create-info records: plain
// code that runs without a device, so every field can be checked in tests.
#pragma once

#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"

namespace strata {

VkShaderStageFlags vulkanShaderStagesOf(RenderShaderStageFlags flags);
// Values outside the tables become the Vulkan enumeration's MAX_ENUM.
VkCompareOp vulkanCompareOpOf(RenderComparisonFunction function);
VkStencilOp vulkanStencilOpOf(RenderStencilOp op);
VkPrimitiveTopology vulkanTopologyOf(RenderPrimitiveTopology topology);
bool vulkanPrimitiveRestartOf(RenderPrimitiveTopology topology);
VkCullModeFlags vulkanCullModeOf(RenderCullMode mode);
VkFrontFace vulkanFrontFaceOf(RenderFrontFace face);
VkBlendFactor vulkanBlendFactorOf(RenderBlend blend);
VkBlendOp vulkanBlendOpOf(RenderBlendOperation op);
VkLogicOp vulkanLogicOpOf(RenderLogicOperation op);
VkVertexInputRate vulkanInputRateOf(RenderInputSlotClassification classification);
// A coordinate of -8..7 sixteenths across the device's coordinate range.
float vulkanSampleLocationOf(int8_t coordinate, const float range[2]);

// Specialisation constants as Vulkan takes them; info is meaningful only when
// there is at least one constant.
struct VulkanSpecialization {
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<uint32_t> data;
    VkSpecializationInfo info = {};

    void build(const RenderSpecConstant* constants, uint32_t count);
    // Null when there are no constants.
    const VkSpecializationInfo* pointer() const { return entries.empty() ? nullptr : &info; }
};

// Every fixed-function record of a graphics pipeline. The pointers inside
// point into the record itself: it is filled in place and never copied.
struct VulkanGraphicsState {
    VulkanGraphicsState() = default;
    VulkanGraphicsState(const VulkanGraphicsState&) = delete;
    VulkanGraphicsState& operator=(const VulkanGraphicsState&) = delete;

    // Fills everything but the stages, the layout and the render pass.
    void build(const RenderGraphicsPipelineDesc& desc, const float sampleLocationRange[2]);

    VulkanSpecialization specialization;
    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    VkPipelineVertexInputStateCreateInfo vertexInput = {};
    VkPipelineInputAssemblyStateCreateInfo inputAssembly = {};
    VkPipelineViewportStateCreateInfo viewport = {};
    VkPipelineRasterizationStateCreateInfo rasterization = {};
    std::vector<VkSampleLocationEXT> sampleLocations;
    VkPipelineSampleLocationsStateCreateInfoEXT sampleLocationState = {};
    VkPipelineMultisampleStateCreateInfo multisample = {};
    VkPipelineDepthStencilStateCreateInfo depthStencil = {};
    std::vector<VkPipelineColorBlendAttachmentState> blendAttachments;
    VkPipelineColorBlendStateCreateInfo colorBlend = {};
    std::vector<VkDynamicState> dynamicStates;
    VkPipelineDynamicStateCreateInfo dynamic = {};
    std::vector<VkFormat> colorFormats;
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;
};

} // namespace strata
