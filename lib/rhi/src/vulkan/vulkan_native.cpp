/*
 * Gives code that calls Vulkan directly the handles behind the render interfaces, and creates
 * render passes and descriptor pools for it. Each function downcasts its interface pointer with
 * dynamic_cast, so null or an object of another backend yields false or VK_NULL_HANDLE instead of
 * a crash. Created handles are returned without being recorded here, which leaves their
 * destruction to the caller.
 */
#include "strata/render_vulkan_native.h"

#include <vector>

#include "common/failure_report.h"
#include "vulkan/vulkan_command_list.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_interface.h"
#include "vulkan/vulkan_pipelines.h"
#include "vulkan/vulkan_queue.h"
#include "vulkan/vulkan_swap_chain.h"

namespace strata {

// Both casts are checked before the first write, so `out` is untouched when this returns false.
// The queue and its family come from the swap chain, not from the device.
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
    // The pass is opened before the handle is handed out, so that what the caller records next
    // falls inside it.
    if (inRenderPass) {
        vulkanList->openFramebufferRenderPass();
    }
    return vulkanList->commandBuffer();
}

// The call below picks the overload taking a VulkanDevice*, because that is the static type of the
// cast result. Passing `device` itself would make this function call itself without end.
VkRenderPass createVulkanRenderPass(RenderDevice* device, const VkFormat* colorFormats, uint32_t colorCount,
                                    VkFormat depthFormat, VkSampleCountFlagBits sampleCount) {
    auto* vulkanDevice = dynamic_cast<VulkanDevice*>(device);
    if (vulkanDevice == nullptr) {
        return VK_NULL_HANDLE;
    }
    // The pipelines' own builder: a pass made here stays compatible with theirs.
    return createVulkanRenderPass(vulkanDevice, colorFormats, colorCount, depthFormat, sampleCount);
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
    // The pool serves a single descriptor set, so the counts in `sizes` are the totals for that
    // one set.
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
