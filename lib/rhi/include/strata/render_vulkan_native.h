// The Vulkan objects underneath strata's, for code that must hand them to a
// library of its own (the renderer inspector's UI back end), and the two
// native objects such code needs besides: a render pass that draws over a
// finished picture and a one-set descriptor pool. Entry points come from
// volk. Each getter answers a null handle (false) for an object of another
// API.
#pragma once

#include <cstdint>
#include <map>

#include <volk.h>

#include "strata/render_interface.h"

namespace strata {

struct VulkanNativeObjects {
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    // The swap chain's command queue: its family, its VkQueue, its format.
    uint32_t queueFamilyIndex = 0;
    VkQueue queue = VK_NULL_HANDLE;
    VkFormat swapChainFormat = VK_FORMAT_UNDEFINED;
    RenderCommandQueue* swapChainQueue = nullptr;
};

// False when the device or the swap chain is not a Vulkan one.
bool vulkanNativeObjects(RenderDevice* device, RenderSwapChain* swapChain, VulkanNativeObjects& out);

// The list's command buffer; with `inRenderPass`, the render pass of the
// list's framebuffer is begun first when one is set and none is open, so
// native draws land on that framebuffer. The list ends the pass as usual.
VkCommandBuffer vulkanCommandBuffer(RenderCommandList* list, bool inRenderPass);

// One subpass over one colour attachment per format, loaded and stored and
// kept in the colour-attachment layout, plus a depth attachment when
// `depthFormat` is not VK_FORMAT_UNDEFINED. Null (reported) on failure; the
// caller destroys it.
VkRenderPass createVulkanRenderPass(RenderDevice* device, const VkFormat* colorFormats, uint32_t colorCount,
                                    VkFormat depthFormat, VkSampleCountFlagBits sampleCount);

// One pool size per entry and at most one set. Null (reported) on failure;
// the caller destroys it.
VkDescriptorPool createVulkanDescriptorPool(RenderDevice* device, const std::map<VkDescriptorType, uint32_t>& sizes,
                                            bool updateAfterBind);

} // namespace strata
