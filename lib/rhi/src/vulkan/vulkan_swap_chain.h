// The Vulkan swap chain: a window-system surface and a VkSwapchainKHR made by
// the first successful resize. Its textures wrap the swap chain's images.
#pragma once

#include <memory>
#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"

namespace strata {

class VulkanCommandQueue;
class VulkanTexture;

class VulkanSwapChain : public RenderSwapChain {
public:
    VulkanSwapChain(VulkanCommandQueue* queue, const RenderSwapChainDesc& desc);
    ~VulkanSwapChain() override;

    bool present(uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                 uint32_t waitSemaphoreCount) override;
    void wait() override;
    bool resize() override;
    bool needsResize() const override;
    void setVsyncEnabled(bool enabled) override;
    bool isVsyncEnabled() const override;
    uint32_t getWidth() const override { return width_; }
    uint32_t getHeight() const override { return height_; }
    RenderTexture* getTexture(uint32_t index) override;
    uint32_t getTextureCount() const override;
    bool acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) override;
    RenderWindow getWindow() const override { return desc_.window; }
    bool isEmpty() const override;
    uint32_t getRefreshRate() const override;

    VkSwapchainKHR swapChain() const { return swapChain_; }
    VulkanCommandQueue* queue() const { return queue_; }
    VkFormat format() const { return surfaceFormat_.format; }
    VkSurfaceKHR surface() const { return surface_; }
    VkPresentModeKHR presentMode() const { return presentMode_; }
    // The usage of the images of the last creation.
    VkImageUsageFlags imageUsage() const { return createInfo_.imageUsage; }
    // The description with the texture count in use.
    const RenderSwapChainDesc& desc() const { return desc_; }

private:
    // The surface's capabilities and the window's client size.
    VkResult readClientSize(VkSurfaceCapabilitiesKHR& capabilities, VkExtent2D& size) const;
    // Waits for the presents, then destroys the textures and the swap chain:
    // the images are gone with it.
    void retire();

    RenderSwapChainDesc desc_;
    VkSwapchainKHR swapChain_ = VK_NULL_HANDLE;
    VulkanCommandQueue* queue_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    VkSwapchainCreateInfoKHR createInfo_ = {};
    VkSurfaceFormatKHR surfaceFormat_ = {};
    VkPresentModeKHR presentMode_ = VK_PRESENT_MODE_FIFO_KHR;
    VkPresentModeKHR requestedPresentMode_ = VK_PRESENT_MODE_FIFO_KHR;
    VkCompositeAlphaFlagBitsKHR compositeAlpha_ = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    std::vector<std::unique_ptr<VulkanTexture>> textures_;
    uint64_t presentCount_ = 0;
    bool immediateSupported_ = false;
    // Creation went through every step; resize may build swap chains.
    bool usable_ = false;
};

} // namespace strata
