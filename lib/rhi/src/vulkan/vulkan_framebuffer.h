// A Vulkan framebuffer and the render pass it owns. Every attachment is
// loaded and stored, so a render pass keeps the targets' contents; clears
// are explicit commands.
#pragma once

#include <memory>
#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"

namespace strata {

class VulkanDevice;
class VulkanTexture;
class VulkanTextureView;

class VulkanFramebuffer : public RenderFramebuffer {
  public:
    VulkanFramebuffer(VulkanDevice* device, const RenderFramebufferDesc& desc);
    ~VulkanFramebuffer() override;

    uint32_t getWidth() const override { return width_; }
    uint32_t getHeight() const override { return height_; }

    VkFramebuffer framebuffer() const { return framebuffer_; }
    VkRenderPass renderPass() const { return renderPass_; }
    const std::vector<const VulkanTexture*>& colorTextures() const { return colorTextures_; }
    const VulkanTexture* depthTexture() const { return depthTexture_; }
    bool depthReadOnly() const { return depthReadOnly_; }

  private:
    VulkanDevice* device_;
    VkFramebuffer framebuffer_ = VK_NULL_HANDLE;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    std::vector<const VulkanTexture*> colorTextures_;
    const VulkanTexture* depthTexture_ = nullptr;
    // Made for a depth-stencil attachment, whose views must see depth alone.
    std::unique_ptr<VulkanTextureView> depthView_;
    bool depthReadOnly_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

} // namespace strata
