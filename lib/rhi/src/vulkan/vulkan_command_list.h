// A Vulkan command list: a command pool with one primary command buffer, on
// the queue family of its queue's type.
#pragma once

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"

namespace strata {

class VulkanCommandQueue;

class VulkanCommandList : public RenderCommandList {
public:
    explicit VulkanCommandList(VulkanCommandQueue* queue);
    ~VulkanCommandList() override;

    void begin() override;
    void end() override;

    VkCommandBuffer commandBuffer() const { return commandBuffer_; }
    VulkanCommandQueue* queue() const { return queue_; }

private:
    VkCommandBuffer commandBuffer_ = VK_NULL_HANDLE;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    VulkanCommandQueue* queue_;
};

} // namespace strata
