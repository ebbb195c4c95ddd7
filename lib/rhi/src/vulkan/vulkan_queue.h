// Vulkan command queues, fences and semaphores. Several command queues may
// share one hardware queue; the hardware queue's mutex is the only lock.
#pragma once

#include <atomic>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"

namespace strata {

class VulkanDevice;
struct VulkanHardwareQueue;

// Stages a semaphore wait holds back. A wait at the colour-output stage alone
// would let copies and dispatches of the waiting submission run ahead of the
// semaphore; any queue type can start with those, so waits hold back all
// commands.
inline constexpr VkPipelineStageFlags kVulkanSemaphoreWaitStages = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;

class VulkanCommandQueue : public RenderCommandQueue {
public:
    VulkanCommandQueue(VulkanDevice* device, RenderCommandListType type);
    ~VulkanCommandQueue() override;

    std::unique_ptr<RenderCommandList> createCommandList() override;
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) override;
    void executeCommandLists(RenderCommandList* const* commandLists, uint32_t commandListCount,
                             RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                             RenderCommandSemaphore* const* signalSemaphores, uint32_t signalSemaphoreCount,
                             RenderCommandFence* signalFence) override;
    bool waitForCommandFence(RenderCommandFence* fence) override;

    VulkanDevice* device() const { return device_; }
    VulkanHardwareQueue* hardwareQueue() const { return queue_; }
    uint32_t familyIndex() const { return familyIndex_; }
    uint32_t queueIndex() const { return queueIndex_; }
    RenderCommandListType type() const { return type_; }

private:
    VulkanHardwareQueue* queue_ = nullptr;
    VulkanDevice* device_;
    uint32_t familyIndex_ = 0;
    uint32_t queueIndex_ = 0;
    RenderCommandListType type_;
};

class VulkanCommandFence : public RenderCommandFence {
public:
    explicit VulkanCommandFence(VulkanDevice* device);
    ~VulkanCommandFence() override;

    VkFence fence() const { return fence_; }

private:
    friend class VulkanCommandQueue;

    VkFence fence_ = VK_NULL_HANDLE;
    VulkanDevice* device_;
    // The code of a submission that should have signalled the fence and never
    // reached the GPU; the next wait reports it instead of blocking.
    std::atomic<int32_t> failedSubmission_{VK_SUCCESS};
};

// A plain two-state semaphore.
class VulkanCommandSemaphore : public RenderCommandSemaphore {
public:
    explicit VulkanCommandSemaphore(VulkanDevice* device);
    ~VulkanCommandSemaphore() override;

    VkSemaphore semaphore() const { return semaphore_; }

private:
    VkSemaphore semaphore_ = VK_NULL_HANDLE;
    VulkanDevice* device_;
};

} // namespace strata
