// Vulkan samplers, memory pools and timestamp query pools.
#pragma once

#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"
#include "vulkan/vulkan_memory.h"

namespace strata {

class VulkanDevice;

class VulkanSampler : public RenderSampler {
  public:
    VulkanSampler(VulkanDevice* device, const RenderSamplerDesc& desc);
    ~VulkanSampler() override;

    // Null when creation failed, so check it before writing a descriptor.
    VkSampler sampler() const { return sampler_; }

  private:
    VkSampler sampler_ = VK_NULL_HANDLE;
    // Borrowed; the destructor calls through it, so the device must still exist then.
    VulkanDevice* device_;
};

class VulkanPool : public RenderPool {
  public:
    VulkanPool(VulkanDevice* device, const RenderPoolDesc& desc);
    ~VulkanPool() override;

    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;

    // Null when the pool could not be made; its buffers and textures then
    // fail too.
    VulkanMemoryPool* memoryPool() const { return pool_; }

  private:
    VulkanMemoryPool* pool_ = nullptr;
    VulkanDevice* device_;
};

// Call queryResults() once the GPU has written the timestamps, then read getResults(). Until then
// the array holds zeros or the previous read.
class VulkanQueryPool : public RenderQueryPool {
  public:
    VulkanQueryPool(VulkanDevice* device, uint32_t queryCount);
    ~VulkanQueryPool() override;

    void queryResults() override;
    // The array is sized once in the constructor, so the pointer stays valid for the pool's
    // lifetime while queryResults() rewrites the values behind it.
    const uint64_t* getResults() const override { return results_.data(); }
    uint32_t getCount() const override { return uint32_t(results_.size()); }

    VkQueryPool queryPool() const { return queryPool_; }

  private:
    VulkanDevice* device_;
    std::vector<uint64_t> results_;
    VkQueryPool queryPool_ = VK_NULL_HANDLE;
};

} // namespace strata
