/*
 * Creates samplers, memory pools and timestamp query pools, and reads timestamps back as
 * nanoseconds. Constructors do not throw on a Vulkan error: they report it and leave a null
 * handle, which destructors and later calls test for. A memory pool passes itself to the buffers
 * and textures it creates. A query pool keeps its results on the CPU side, and they change only
 * when queryResults() succeeds.
 */
#include "vulkan/vulkan_pool.h"

#include <cstdio>

#include "common/argument_checks.h"
#include "common/failure_report.h"
#include "common/resource_rules.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_resource_translation.h"
#include "vulkan/vulkan_resources.h"

namespace strata {

VulkanSampler::VulkanSampler(VulkanDevice* device, const RenderSamplerDesc& desc) : device_(device) {
    const VkSamplerCreateInfo info = vulkanSamplerInfoOf(desc);
    VkResult result = vkCreateSampler(device_->device(), &info, nullptr, &sampler_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateSampler", uint32_t(result));
        // Put back to null so that the destructor and sampler() see one clear mark of failure.
        sampler_ = VK_NULL_HANDLE;
    }
}

VulkanSampler::~VulkanSampler() {
    if (sampler_ != VK_NULL_HANDLE) {
        vkDestroySampler(device_->device(), sampler_, nullptr);
    }
}

VulkanPool::VulkanPool(VulkanDevice* device, const RenderPoolDesc& desc) : device_(device) {
    VulkanPoolDesc poolDesc;
    // The all-ones mask excludes no memory type, so the choice rests on the heap type's allocation
    // settings alone.
    VkResult result = device_->allocator()->findMemoryTypeIndex(0xFFFFFFFF, vulkanPoolAllocationOf(desc.heapType),
                                                                &poolDesc.memoryTypeIndex);
    if (result != VK_SUCCESS) {
        reportFailure("vmaFindMemoryTypeIndex", uint32_t(result));
        // pool_ keeps its null initializer here, the same state as after a failed createPool.
        return;
    }
    poolDesc.flags = desc.useLinearAlgorithm ? VulkanPoolFlags::LINEAR_ALGORITHM : VulkanPoolFlags::NONE;
    poolDesc.minBlockCount = desc.minBlockCount;
    poolDesc.maxBlockCount = desc.maxBlockCount;
    result = device_->allocator()->createPool(poolDesc, &pool_);
    if (result != VK_SUCCESS) {
        reportFailure("vmaCreatePool", uint32_t(result));
        pool_ = nullptr;
    }
}

VulkanPool::~VulkanPool() {
    device_->allocator()->destroyPool(pool_);
}

// Returns an object even if the pool is null; the failure then shows in the buffer, not in this
// pointer.
std::unique_ptr<RenderBuffer> VulkanPool::createBuffer(const RenderBufferDesc& desc) {
    return std::make_unique<VulkanBuffer>(device_, this, desc);
}

std::unique_ptr<RenderTexture> VulkanPool::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<VulkanTexture>(device_, this, desc);
}

VulkanQueryPool::VulkanQueryPool(VulkanDevice* device, uint32_t queryCount) : device_(device) {
    if (!queryCountAccepted(queryCount)) {
        // A refused count leaves the handle null and results_ empty, so getCount() answers 0 and
        // queryResults() does nothing.
        return;
    }
    auto info = vulkanStruct<VkQueryPoolCreateInfo>(VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO);
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = queryCount;
    VkResult result = vkCreateQueryPool(device_->device(), &info, nullptr, &queryPool_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateQueryPool", uint32_t(result));
        queryPool_ = VK_NULL_HANDLE;
        return;
    }
    // Sized only after creation succeeded, so a non-zero getCount() implies a live pool. Results
    // read as 0 until the first successful read-back.
    results_.assign(queryCount, 0);
}

VulkanQueryPool::~VulkanQueryPool() {
    if (queryPool_ != VK_NULL_HANDLE) {
        vkDestroyQueryPool(device_->device(), queryPool_, nullptr);
    }
}

void VulkanQueryPool::queryResults() {
    if (queryPool_ == VK_NULL_HANDLE || results_.empty()) {
        return;
    }
    // Ticks land in a temporary, so a failed read leaves the earlier results_ untouched.
    std::vector<uint64_t> ticks(results_.size());
    // Each result is one 64-bit value, so 4 queries fill 32 bytes at a stride of 8. No wait flag
    // is passed: if a timestamp is not available yet, the call returns VK_NOT_READY and takes the
    // failure path below.
    VkResult result =
        vkGetQueryPoolResults(device_->device(), queryPool_, 0, uint32_t(ticks.size()), ticks.size() * sizeof(uint64_t),
                              ticks.data(), sizeof(uint64_t), VK_QUERY_RESULT_64_BIT);
    if (result != VK_SUCCESS) {
        reportFailure("vkGetQueryPoolResults", uint32_t(result));
        return;
    }
    // The period is in nanoseconds per tick, so 1000 ticks at a period of 2.5 stand for 2500 ns.
    const float period = device_->properties().limits.timestampPeriod;
    for (size_t i = 0; i < ticks.size(); i++) {
        results_[i] = vulkanTicksToNanoseconds(ticks[i], period);
    }
}

} // namespace strata
