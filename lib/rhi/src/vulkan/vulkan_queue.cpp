/*
 * Maps each command queue onto a hardware queue of its family, submits command lists there and
 * waits on fences. A submission gathers the usable handles into per-thread arrays, then calls
 * vkQueueSubmit under the hardware queue's mutex, since several command queues can share that
 * queue. If the submission fails, the error code is stored in the fence, and waitForCommandFence()
 * returns it as a failure instead of blocking on a signal that cannot come.
 */
#include "vulkan/vulkan_queue.h"

#include <cstdio>
#include <vector>

#include "common/argument_checks.h"
#include "common/failure_report.h"
#include "vulkan/vulkan_choice.h"
#include "vulkan/vulkan_command_list.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_swap_chain.h"

namespace strata {

namespace {

// Per thread, so concurrent submissions never share them and their storage is
// reused from call to call.
thread_local std::vector<VkSemaphore> tWaitSemaphores;
// Runs parallel to tWaitSemaphores: Vulkan reads one stage mask for each wait semaphore.
thread_local std::vector<VkPipelineStageFlags> tWaitStages;
thread_local std::vector<VkSemaphore> tSignalSemaphores;
thread_local std::vector<VkCommandBuffer> tCommandBuffers;

// Replaces the contents of out with the usable handles, so the result can be shorter than count.
// Clearing keeps the vector's capacity for the next call.
void collectSemaphores(RenderCommandSemaphore* const* semaphores, uint32_t count, std::vector<VkSemaphore>& out) {
    out.clear();
    for (uint32_t i = 0; i < count; i++) {
        auto* semaphore = static_cast<VulkanCommandSemaphore*>(semaphores[i]);
        // A semaphore whose creation failed has said so already.
        if (semaphore && semaphore->semaphore() != VK_NULL_HANDLE) {
            out.push_back(semaphore->semaphore());
        }
    }
}

} // namespace

// ---- Queue -----------------------------------------------------------------------

VulkanCommandQueue::VulkanCommandQueue(VulkanDevice* device, RenderCommandListType type)
    : device_(device), type_(type) {
    familyIndex_ = device_->queueFamilyOf(type);
    std::vector<VulkanHardwareQueue>& queues = device_->queueFamilies()[familyIndex_].queues;
    // Entry i is the number of command queues already on hardware queue i, so the chosen index can
    // be used directly on queues.
    std::vector<size_t> assigned;
    for (const VulkanHardwareQueue& queue : queues) {
        assigned.push_back(queue.commandQueues.size());
    }
    queueIndex_ = uint32_t(chooseVulkanHardwareQueue(assigned));
    // Points into the device's vector, which must not reallocate while this command queue exists.
    queue_ = &queues[queueIndex_];
    // The first command queue on a hardware queue creates the mutex; later ones find it and share
    // it.
    if (!queue_->mutex) {
        queue_->mutex = std::make_unique<std::mutex>();
    }
    // Registering raises the count that the next constructor reads when it picks a queue.
    queue_->commandQueues.insert(this);
}

// Takes this queue out of the count again. The mutex stays with the hardware queue for the others
// that share it.
VulkanCommandQueue::~VulkanCommandQueue() {
    queue_->commandQueues.erase(this);
}

std::unique_ptr<RenderCommandList> VulkanCommandQueue::createCommandList() {
    return std::make_unique<VulkanCommandList>(this);
}

std::unique_ptr<RenderSwapChain> VulkanCommandQueue::createSwapChain(const RenderSwapChainDesc& desc) {
    return std::make_unique<VulkanSwapChain>(this, desc);
}

void VulkanCommandQueue::executeCommandLists(RenderCommandList* const* commandLists, uint32_t commandListCount,
                                             RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                                             RenderCommandSemaphore* const* signalSemaphores,
                                             uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) {
    collectSemaphores(waitSemaphores, waitSemaphoreCount, tWaitSemaphores);
    collectSemaphores(signalSemaphores, signalSemaphoreCount, tSignalSemaphores);
    // Sized from the filtered list, not from waitSemaphoreCount: 3 semaphores of which one is null
    // give 2 handles and 2 masks.
    tWaitStages.assign(tWaitSemaphores.size(), kVulkanSemaphoreWaitStages);
    tCommandBuffers.clear();
    for (uint32_t i = 0; i < commandListCount; i++) {
        auto* list = static_cast<VulkanCommandList*>(commandLists[i]);
        // Null lists and lists without a command buffer are skipped, and the rest keep their
        // order.
        if (list && list->commandBuffer() != VK_NULL_HANDLE) {
            tCommandBuffers.push_back(list->commandBuffer());
        }
    }

    // Submitted even with no command buffers left, so the semaphores and the fence still get
    // signalled. The pointers lead into the per-thread vectors, which must not change before
    // vkQueueSubmit returns.
    auto submit = vulkanStruct<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.waitSemaphoreCount = uint32_t(tWaitSemaphores.size());
    submit.pWaitSemaphores = tWaitSemaphores.data();
    submit.pWaitDstStageMask = tWaitStages.data();
    submit.commandBufferCount = uint32_t(tCommandBuffers.size());
    submit.pCommandBuffers = tCommandBuffers.data();
    submit.signalSemaphoreCount = uint32_t(tSignalSemaphores.size());
    submit.pSignalSemaphores = tSignalSemaphores.data();

    auto* fence = static_cast<VulkanCommandFence*>(signalFence);
    const VkFence vkFence = fence ? fence->fence() : VK_NULL_HANDLE;
    VkResult result;
    {
        // Vulkan requires callers to synchronize access to a VkQueue. The inner scope releases the
        // lock before any failure is reported.
        std::lock_guard lock(*queue_->mutex);
        result = vkQueueSubmit(queue_->queue, 1, &submit, vkFence);
    }
    if (result != VK_SUCCESS) {
        reportFailure("vkQueueSubmit", uint32_t(result));
        if (fence) {
            // Leaves the code for waitForCommandFence(). Without it, that call would wait forever
            // on a fence nothing signals.
            fence->failedSubmission_.store(result);
        }
    }
}

bool VulkanCommandQueue::waitForCommandFence(RenderCommandFence* fence) {
    auto* vulkanFence = static_cast<VulkanCommandFence*>(fence);
    if (!fenceCreated(vulkanFence && vulkanFence->fence() != VK_NULL_HANDLE)) {
        return false;
    }
    // Reading and clearing in one step means a failed submission is reported by one wait only, and
    // the fence can be used again.
    const int32_t failed = vulkanFence->failedSubmission_.exchange(VK_SUCCESS);
    if (failed != VK_SUCCESS) {
        // The submission never reached the GPU, so nothing will ever signal
        // the fence; it is still unsignalled and ready for the next one.
        reportFailedFenceSubmission(uint32_t(failed));
        return false;
    }
    const VkFence handle = vulkanFence->fence();
    // There is no timeout, so a submission with this fence must have been made before the wait.
    VkResult result = vkWaitForFences(device_->device(), 1, &handle, VK_TRUE, UINT64_MAX);
    if (result != VK_SUCCESS) {
        reportFailure("vkWaitForFences", uint32_t(result));
        return false;
    }
    // Done only after a successful wait, so the fence is unsignalled again for its next
    // submission.
    vkResetFences(device_->device(), 1, &handle);
    return true;
}

// ---- Fence and semaphore --------------------------------------------------------

VulkanCommandFence::VulkanCommandFence(VulkanDevice* device) : device_(device) {
    auto info = vulkanStruct<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    VkResult result = vkCreateFence(device_->device(), &info, nullptr, &fence_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateFence", uint32_t(result));
        fence_ = VK_NULL_HANDLE;
    }
}

// Does not wait for the GPU; a submission that uses the fence must have finished before this runs.
VulkanCommandFence::~VulkanCommandFence() {
    if (fence_ != VK_NULL_HANDLE) {
        vkDestroyFence(device_->device(), fence_, nullptr);
    }
}

VulkanCommandSemaphore::VulkanCommandSemaphore(VulkanDevice* device) : device_(device) {
    auto info = vulkanStruct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    VkResult result = vkCreateSemaphore(device_->device(), &info, nullptr, &semaphore_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateSemaphore", uint32_t(result));
        semaphore_ = VK_NULL_HANDLE;
    }
}

VulkanCommandSemaphore::~VulkanCommandSemaphore() {
    if (semaphore_ != VK_NULL_HANDLE) {
        vkDestroySemaphore(device_->device(), semaphore_, nullptr);
    }
}

} // namespace strata
