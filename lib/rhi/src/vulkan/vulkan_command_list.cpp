#include "vulkan/vulkan_command_list.h"

#include <cstdio>

#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_queue.h"

namespace strata {

VulkanCommandList::VulkanCommandList(VulkanCommandQueue* queue) : queue_(queue) {
    VkDevice device = queue_->device()->device();
    auto poolInfo = vulkanStruct<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = queue_->device()->queueFamilyOf(queue_->type());
    VkResult result = vkCreateCommandPool(device, &poolInfo, nullptr, &pool_);
    if (result != VK_SUCCESS) {
        std::fprintf(stderr, "vkCreateCommandPool failed with error code 0x%X.\n", uint32_t(result));
        pool_ = VK_NULL_HANDLE;
        return;
    }
    auto allocateInfo = vulkanStruct<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    allocateInfo.commandPool = pool_;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    result = vkAllocateCommandBuffers(device, &allocateInfo, &commandBuffer_);
    if (result != VK_SUCCESS) {
        std::fprintf(stderr, "vkAllocateCommandBuffers failed with error code 0x%X.\n", uint32_t(result));
        commandBuffer_ = VK_NULL_HANDLE;
    }
}

VulkanCommandList::~VulkanCommandList() {
    VkDevice device = queue_->device()->device();
    if (commandBuffer_ != VK_NULL_HANDLE) {
        vkFreeCommandBuffers(device, pool_, 1, &commandBuffer_);
    }
    if (pool_ != VK_NULL_HANDLE) {
        vkDestroyCommandPool(device, pool_, nullptr);
    }
}

void VulkanCommandList::begin() {
    if (commandBuffer_ == VK_NULL_HANDLE) {
        return;
    }
    vkResetCommandBuffer(commandBuffer_, 0);
    auto info = vulkanStruct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VkResult result = vkBeginCommandBuffer(commandBuffer_, &info);
    if (result != VK_SUCCESS) {
        std::fprintf(stderr, "vkBeginCommandBuffer failed with error code 0x%X.\n", uint32_t(result));
    }
}

void VulkanCommandList::end() {
    if (commandBuffer_ == VK_NULL_HANDLE) {
        return;
    }
    VkResult result = vkEndCommandBuffer(commandBuffer_);
    if (result != VK_SUCCESS) {
        std::fprintf(stderr, "vkEndCommandBuffer failed with error code 0x%X.\n", uint32_t(result));
    }
}

} // namespace strata
