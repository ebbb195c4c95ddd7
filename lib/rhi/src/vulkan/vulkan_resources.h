// Vulkan buffers, textures and their views, with memory from the device's
// allocator or from a pool. A failed creation prints the call and leaves a
// null handle; the object still exists.
#pragma once

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"
#include "vulkan/vulkan_memory.h"

namespace strata {

class VulkanDevice;
class VulkanPool;

class VulkanBuffer : public RenderBuffer {
  public:
    VulkanBuffer(VulkanDevice* device, VulkanPool* pool, const RenderBufferDesc& desc);
    ~VulkanBuffer() override;

    void* map(uint32_t subresource, const RenderRange* readRange) override;
    void unmap(uint32_t subresource, const RenderRange* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override;
    void setName(const char* name) override;
    uint64_t getDeviceAddress() const override;

    VkBuffer buffer() const { return buffer_; }
    VulkanDevice* device() const { return device_; }
    const RenderBufferDesc& desc() const { return desc_; }
    const VulkanAllocationInfo& allocationInfo() const { return allocationInfo_; }
    // The stages of the buffer's last barrier.
    RenderBarrierStages barrierStages = RenderBarrierStages::NONE;

  private:
    VkBuffer buffer_ = VK_NULL_HANDLE;
    VulkanDevice* device_;
    VulkanPool* pool_;
    VulkanMemoryAllocation* allocation_ = nullptr;
    VulkanAllocationInfo allocationInfo_;
    RenderBufferDesc desc_;
    bool deviceAddressable_ = false;
};

class VulkanBufferFormattedView : public RenderBufferFormattedView {
  public:
    VulkanBufferFormattedView(VulkanBuffer* buffer, RenderFormat format);
    ~VulkanBufferFormattedView() override;

    VkBufferView view() const { return view_; }

  private:
    VkBufferView view_ = VK_NULL_HANDLE;
    VulkanBuffer* buffer_;
};

class VulkanTexture : public RenderTexture {
  public:
    VulkanTexture(VulkanDevice* device, VulkanPool* pool, const RenderTextureDesc& desc);
    // Wraps an image it does not own (a swap chain's), with a 2D colour default
    // view of its one level and layer.
    VulkanTexture(VulkanDevice* device, VkImage image, VkFormat format, const RenderTextureDesc& desc);
    ~VulkanTexture() override;

    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) override;
    void setName(const char* name) override;

    VkImage image() const { return image_; }
    VkImageView defaultView() const { return defaultView_; }
    VkFormat format() const { return format_; }
    VkImageAspectFlags viewAspect() const { return aspect_; }
    const VkImageSubresourceRange& defaultRange() const { return defaultRange_; }
    VulkanDevice* device() const { return device_; }
    const RenderTextureDesc& desc() const { return desc_; }
    // Changed only by barriers.
    RenderTextureLayout layout = RenderTextureLayout::NONE;
    RenderBarrierStages barrierStages = RenderBarrierStages::NONE;
    // Stages at which a semaphore wait makes the texture available, which
    // every barrier on it waits for: a swap chain sets its images' acquire
    // wait stages (kVulkanSemaphoreWaitStages), so that the first layout
    // change of an acquired image happens after the acquire.
    VkPipelineStageFlags availabilityWaitStages = 0;

  private:
    VkImage image_ = VK_NULL_HANDLE;
    VkImageView defaultView_ = VK_NULL_HANDLE;
    VkFormat format_ = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags aspect_ = VK_IMAGE_ASPECT_COLOR_BIT;
    VkImageSubresourceRange defaultRange_ = {};
    VulkanDevice* device_;
    VulkanPool* pool_;
    VulkanMemoryAllocation* allocation_ = nullptr;
    VulkanAllocationInfo allocationInfo_;
    bool ownsImage_ = true;
    RenderTextureDesc desc_;
};

class VulkanTextureView : public RenderTextureView {
  public:
    VulkanTextureView(const VulkanTexture* texture, const RenderTextureViewDesc& desc);
    ~VulkanTextureView() override;

    VkImageView view() const { return view_; }
    const VulkanTexture* texture() const { return texture_; }
    const RenderTextureViewDesc& desc() const { return desc_; }

  private:
    VkImageView view_ = VK_NULL_HANDLE;
    const VulkanTexture* texture_;
    RenderTextureViewDesc desc_;
};

} // namespace strata
