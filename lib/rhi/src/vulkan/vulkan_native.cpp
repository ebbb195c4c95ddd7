#include "strata/render_vulkan_native.h"

#include <vector>

#include "common/failure_report.h"
#include "vulkan/vulkan_command_list.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_interface.h"
#include "vulkan/vulkan_queue.h"
#include "vulkan/vulkan_swap_chain.h"

namespace strata {

bool vulkanNativeObjects(RenderDevice* device, RenderSwapChain* swapChain, VulkanNativeObjects& out) {
    auto* vulkanDevice = dynamic_cast<VulkanDevice*>(device);
    auto* vulkanSwapChain = dynamic_cast<VulkanSwapChain*>(swapChain);
    if (vulkanDevice == nullptr || vulkanSwapChain == nullptr) {
        return false;
    }
    VulkanCommandQueue* queue = vulkanSwapChain->queue();
    out.instance = vulkanDevice->owner()->instance();
    out.physicalDevice = vulkanDevice->physicalDevice();
    out.device = vulkanDevice->device();
    out.queueFamilyIndex = queue->familyIndex();
    out.queue = queue->hardwareQueue()->queue;
    out.swapChainFormat = vulkanSwapChain->format();
    out.swapChainQueue = queue;
    return true;
}

VkCommandBuffer vulkanCommandBuffer(RenderCommandList* list, bool inRenderPass) {
    auto* vulkanList = dynamic_cast<VulkanCommandList*>(list);
    if (vulkanList == nullptr) {
        return VK_NULL_HANDLE;
    }
    if (inRenderPass) {
        vulkanList->openFramebufferRenderPass();
    }
    return vulkanList->commandBuffer();
}

VkRenderPass createVulkanRenderPass(RenderDevice* device, const VkFormat* colorFormats, uint32_t colorCount,
                                    VkFormat depthFormat, VkSampleCountFlagBits sampleCount) {
    auto* vulkanDevice = dynamic_cast<VulkanDevice*>(device);
    if (vulkanDevice == nullptr) {
        return VK_NULL_HANDLE;
    }
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkAttachmentReference> colorReferences;
    for (uint32_t i = 0; i < colorCount; i++) {
        VkAttachmentDescription a = {};
        a.format = colorFormats[i];
        a.samples = sampleCount;
        a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        a.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        a.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachments.push_back(a);
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }
    VkAttachmentReference depthReference = {colorCount, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    if (depthFormat != VK_FORMAT_UNDEFINED) {
        VkAttachmentDescription a = {};
        a.format = depthFormat;
        a.samples = sampleCount;
        a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        a.initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        a.finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        attachments.push_back(a);
    }
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = colorCount;
    subpass.pColorAttachments = colorReferences.data();
    subpass.pDepthStencilAttachment = depthFormat != VK_FORMAT_UNDEFINED ? &depthReference : nullptr;
    auto info = vulkanStruct<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
    info.attachmentCount = uint32_t(attachments.size());
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    const VkResult result = vkCreateRenderPass(vulkanDevice->device(), &info, nullptr, &renderPass);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateRenderPass", uint32_t(result));
        return VK_NULL_HANDLE;
    }
    return renderPass;
}

VkDescriptorPool createVulkanDescriptorPool(RenderDevice* device, const std::map<VkDescriptorType, uint32_t>& sizes,
                                            bool updateAfterBind) {
    auto* vulkanDevice = dynamic_cast<VulkanDevice*>(device);
    if (vulkanDevice == nullptr) {
        return VK_NULL_HANDLE;
    }
    std::vector<VkDescriptorPoolSize> poolSizes;
    for (const auto& [type, count] : sizes) {
        poolSizes.push_back({type, count});
    }
    auto info = vulkanStruct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    info.flags = updateAfterBind ? VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT : 0;
    info.maxSets = 1;
    info.poolSizeCount = uint32_t(poolSizes.size());
    info.pPoolSizes = poolSizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    const VkResult result = vkCreateDescriptorPool(vulkanDevice->device(), &info, nullptr, &pool);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateDescriptorPool", uint32_t(result));
        return VK_NULL_HANDLE;
    }
    return pool;
}

} // namespace strata
