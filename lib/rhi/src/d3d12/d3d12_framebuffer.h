// A Direct3D 12 framebuffer: render-target and depth-stencil views taken
// from the device's heaps, returned when it is destroyed.
#pragma once

#include <vector>

#include "d3d12/d3d12_api.h"
#include "strata/render_interface.h"

namespace strata {

class D3D12Device;
class D3D12Texture;

class D3D12Framebuffer : public RenderFramebuffer {
  public:
    static constexpr uint32_t kNoDescriptor = 0xFFFFFFFF;

    D3D12Framebuffer(D3D12Device* device, const RenderFramebufferDesc& desc);
    ~D3D12Framebuffer() override;

    uint32_t getWidth() const override { return width_; }
    uint32_t getHeight() const override { return height_; }

    // All empty when a descriptor heap was full: such a framebuffer is
    // refused whole rather than bound with targets in the wrong slots.
    const std::vector<const D3D12Texture*>& colorTextures() const { return colorTextures_; }
    const std::vector<D3D12_CPU_DESCRIPTOR_HANDLE>& colorHandles() const { return colorHandles_; }
    const D3D12Texture* depthTexture() const { return depthTexture_; }
    D3D12_CPU_DESCRIPTOR_HANDLE depthHandle() const { return depthHandle_; }

  private:
    D3D12Device* device_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<const D3D12Texture*> colorTextures_;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> colorHandles_;
    const D3D12Texture* depthTexture_ = nullptr;
    std::vector<uint32_t> colorIndices_;
    D3D12_CPU_DESCRIPTOR_HANDLE depthHandle_ = {};
    uint32_t depthIndex_ = kNoDescriptor;
};

} // namespace strata
