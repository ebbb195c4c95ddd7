/*
 * Creates and destroys the Vulkan objects behind pipeline layouts, shaders and pipelines, and
 * builds the render passes that graphics pipelines need. Constructors do not throw on a Vulkan
 * error: they report it and leave a null handle, which the destructors skip. Descriptions are
 * translated into thread-local scratch storage that Vulkan reads only during the create call, so
 * the next construction on that thread may overwrite it. A graphics pipeline makes its render pass
 * first and owns both.
 */
#include "vulkan/vulkan_pipelines.h"

#include <cstring>

#include "common/failure_report.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_pipeline_state.h"

namespace strata {

VulkanPipelineLayout::VulkanPipelineLayout(VulkanDevice* device, const RenderPipelineLayoutDesc& desc)
    : device_(device) {
    // Emptied, not freed, by every call on the thread.
    thread_local std::vector<VkDescriptorSetLayout> setLayouts;
    setLayouts.clear();
    for (uint32_t i = 0; i < desc.pushConstantRangesCount; i++) {
        const RenderPushConstantRange& range = desc.pushConstantRanges[i];
        pushConstantRanges_.push_back({vulkanShaderStagesOf(range.stageFlags), range.offset, range.size});
    }
    for (uint32_t i = 0; i < desc.descriptorSetDescsCount; i++) {
        // Position in the description is the set number: entry 0 becomes set 0. This object owns
        // the set layouts, while the scratch vector holds just their raw handles for the create
        // call.
        descriptorSetLayouts_.push_back(std::make_unique<VulkanDescriptorSetLayout>(device, desc.descriptorSetDescs[i]));
        setLayouts.push_back(descriptorSetLayouts_.back()->layout());
    }
    auto info = vulkanStruct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    info.setLayoutCount = uint32_t(setLayouts.size());
    info.pSetLayouts = setLayouts.empty() ? nullptr : setLayouts.data();
    info.pushConstantRangeCount = uint32_t(pushConstantRanges_.size());
    info.pPushConstantRanges = pushConstantRanges_.empty() ? nullptr : pushConstantRanges_.data();
    const VkResult result = vkCreatePipelineLayout(device_->device(), &info, nullptr, &vk_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreatePipelineLayout", uint32_t(result));
        // Cleared explicitly so the destructor cannot act on whatever the failed call left in the
        // handle.
        vk_ = VK_NULL_HANDLE;
    }
}

// The body runs before the members are destroyed, so the pipeline layout goes first and its
// descriptor set layouts after it.
VulkanPipelineLayout::~VulkanPipelineLayout() {
    if (vk_ != VK_NULL_HANDLE) {
        vkDestroyPipelineLayout(device_->device(), vk_, nullptr);
    }
}

// A null entry point name falls back to "main", whereas an empty string is kept as it is. `data`
// is copied before use, so it needs to stay valid only during this call.
VulkanShader::VulkanShader(VulkanDevice* device, const void* data, uint64_t size, const char* entryPointName,
                           RenderShaderFormat format)
    // An empty entry point names no function in any module.
    : entryPointName_(entryPointName != nullptr ? entryPointName : "main"), device_(device), format_(format) {
    // Vulkan reads the code as words; embedded bytes carry no such alignment.
    thread_local std::vector<uint32_t> words;
    // Rounds up to whole words and zeroes them: 10 bytes take (10 + 3) / 4 = 3 words, with the
    // last two bytes left at 0. codeSize below still passes the byte count as given.
    words.assign((size_t(size) + 3) / 4, 0);
    // memcpy must not get a null pointer even for zero bytes, so an empty shader skips it.
    if (size != 0) {
        std::memcpy(words.data(), data, size_t(size));
    }
    auto info = vulkanStruct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    info.codeSize = size_t(size);
    info.pCode = words.data();
    const VkResult result = vkCreateShaderModule(device_->device(), &info, nullptr, &vk_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateShaderModule", uint32_t(result));
        vk_ = VK_NULL_HANDLE;
    }
}

VulkanShader::~VulkanShader() {
    if (vk_ != VK_NULL_HANDLE) {
        vkDestroyShaderModule(device_->device(), vk_, nullptr);
    }
}

namespace {

// The shader is dereferenced unchecked, so it must not be null, and the static_cast needs it to be
// a VulkanShader. The graphics constructor tests each optional stage before calling; a compute
// description has to supply its shader.
VkPipelineShaderStageCreateInfo stageOf(const RenderShader* shader, VkShaderStageFlagBits stage,
                                        const VkSpecializationInfo* specialization) {
    const auto& vulkanShader = static_cast<const VulkanShader&>(*shader);
    auto info = vulkanStruct<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    info.stage = stage;
    info.module = vulkanShader.module();
    // Borrows the shader's own string, so the shader must stay alive until the pipeline has been
    // created.
    info.pName = vulkanShader.entryPointName().c_str();
    info.pSpecializationInfo = specialization;
    return info;
}

VkPipelineLayout layoutOf(const RenderPipelineLayout* layout) {
    return layout != nullptr ? static_cast<const VulkanPipelineLayout*>(layout)->layout() : VK_NULL_HANDLE;
}

} // namespace

VulkanComputePipeline::VulkanComputePipeline(VulkanDevice* device, const RenderComputePipelineDesc& desc)
    : VulkanPipeline(device, RenderPipelineType::COMPUTE) {
    // Must outlive the create call, as the stage record points into it. Being per thread, it lets
    // several threads build pipelines at once without sharing the buffers.
    thread_local VulkanSpecialization specialization;
    specialization.build(desc.specConstants, desc.specConstantsCount);
    auto info = vulkanStruct<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
    info.stage = stageOf(desc.computeShader, VK_SHADER_STAGE_COMPUTE_BIT, specialization.pointer());
    info.layout = layoutOf(desc.pipelineLayout);
    const VkResult result = vkCreateComputePipelines(device_->device(), VK_NULL_HANDLE, 1, &info, nullptr, &vk_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateComputePipelines", uint32_t(result));
        vk_ = VK_NULL_HANDLE;
    }
}

VulkanComputePipeline::~VulkanComputePipeline() {
    if (vk_ != VK_NULL_HANDLE) {
        vkDestroyPipeline(device_->device(), vk_, nullptr);
    }
}

VulkanGraphicsPipeline::VulkanGraphicsPipeline(VulkanDevice* device, const RenderGraphicsPipelineDesc& desc)
    : VulkanPipeline(device, RenderPipelineType::GRAPHICS) {
    thread_local VulkanGraphicsState state;
    thread_local std::vector<VkPipelineShaderStageCreateInfo> stages;
    const auto& properties = device_->sampleLocationProperties();
    // Comes before everything that reads `state`: the specialization pointer, the colour formats
    // and the records linked into the create info all describe the latest build.
    state.build(desc, properties.sampleLocationCoordinateRange);
    stages.clear();
    // Null without constants; otherwise all stages of the pipeline share the same set of
    // constants.
    const VkSpecializationInfo* specialization = state.specialization.pointer();
    // Stages without a shader are left out, so a depth-only pipeline can go without a pixel
    // shader.
    if (desc.vertexShader != nullptr) {
        stages.push_back(stageOf(desc.vertexShader, VK_SHADER_STAGE_VERTEX_BIT, specialization));
    }
    if (desc.geometryShader != nullptr) {
        stages.push_back(stageOf(desc.geometryShader, VK_SHADER_STAGE_GEOMETRY_BIT, specialization));
    }
    if (desc.pixelShader != nullptr) {
        stages.push_back(stageOf(desc.pixelShader, VK_SHADER_STAGE_FRAGMENT_BIT, specialization));
    }

    renderPass_ = createVulkanRenderPass(device_, state.colorFormats.data(), uint32_t(state.colorFormats.size()),
                                         state.depthFormat, VkSampleCountFlagBits(desc.multisampling.sampleCount));
    // The builder has already reported the failure. Without a pass no pipeline can be created, so
    // construction stops here.
    if (renderPass_ == VK_NULL_HANDLE) {
        return;
    }

    auto info = vulkanStruct<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
    info.stageCount = uint32_t(stages.size());
    info.pStages = stages.data();
    // These point into the thread-local state, which is why it is filled in place and stays
    // unchanged until the create call returns.
    info.pVertexInputState = &state.vertexInput;
    info.pInputAssemblyState = &state.inputAssembly;
    info.pViewportState = &state.viewport;
    info.pRasterizationState = &state.rasterization;
    info.pMultisampleState = &state.multisample;
    info.pDepthStencilState = &state.depthStencil;
    info.pColorBlendState = &state.colorBlend;
    info.pDynamicState = &state.dynamic;
    info.layout = layoutOf(desc.pipelineLayout);
    info.renderPass = renderPass_;
    info.subpass = 0;
    const VkResult result = vkCreateGraphicsPipelines(device_->device(), VK_NULL_HANDLE, 1, &info, nullptr, &vk_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateGraphicsPipelines", uint32_t(result));
        vk_ = VK_NULL_HANDLE;
    }
}

// The two handles are tested separately because a failed pipeline creation leaves a render pass
// with no pipeline; that pass still has to be destroyed here.
VulkanGraphicsPipeline::~VulkanGraphicsPipeline() {
    if (vk_ != VK_NULL_HANDLE) {
        vkDestroyPipeline(device_->device(), vk_, nullptr);
    }
    if (renderPass_ != VK_NULL_HANDLE) {
        vkDestroyRenderPass(device_->device(), renderPass_, nullptr);
    }
}

// Attachments are the colours in order, then depth if there is one, all with the same sample
// count, used by a single subpass. The caller owns the result; failures are reported and give
// VK_NULL_HANDLE.
VkRenderPass createVulkanRenderPass(VulkanDevice* device, const VkFormat* colorFormats, uint32_t colorFormatsCount,
                                    VkFormat depthFormat, VkSampleCountFlagBits sampleCount) {
    thread_local std::vector<VkAttachmentDescription> attachments;
    thread_local std::vector<VkAttachmentReference> colorReferences;
    attachments.clear();
    colorReferences.clear();
    for (uint32_t i = 0; i < colorFormatsCount; i++) {
        VkAttachmentDescription attachment = {};
        attachment.format = colorFormats[i];
        attachment.samples = sampleCount;
        // Existing contents are loaded and results stored, so a pass can be ended and begun again
        // on the same images without losing what was drawn.
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // Initial and final layout are equal, so the pass makes no layout transition: images must
        // already be in this layout when it begins. The depth attachment follows the same rule
        // with its own layout.
        attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachments.push_back(attachment);
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }
    VkAttachmentReference depthReference = {};
    if (depthFormat != VK_FORMAT_UNDEFINED) {
        VkAttachmentDescription attachment = {};
        attachment.format = depthFormat;
        attachment.samples = sampleCount;
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        // Unlike for colours, stencil contents are kept, because a depth format may carry a
        // stencil part.
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        attachment.finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        // Computed before the push_back, so the size is the index the depth attachment is about to
        // take: with two colours it is 2.
        depthReference = {uint32_t(attachments.size()), VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        attachments.push_back(attachment);
    }
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = uint32_t(colorReferences.size());
    subpass.pColorAttachments = colorReferences.empty() ? nullptr : colorReferences.data();
    // A null pointer tells Vulkan that the subpass uses no depth. `depthReference` is declared
    // outside the block above so that it still exists when the create call reads it.
    subpass.pDepthStencilAttachment = depthFormat != VK_FORMAT_UNDEFINED ? &depthReference : nullptr;
    auto info = vulkanStruct<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
    info.attachmentCount = uint32_t(attachments.size());
    info.pAttachments = attachments.empty() ? nullptr : attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    const VkResult result = vkCreateRenderPass(device->device(), &info, nullptr, &renderPass);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateRenderPass", uint32_t(result));
        return VK_NULL_HANDLE;
    }
    return renderPass;
}

} // namespace strata
