// The Direct3D 12 swap chain: a DXGI flip-model swap chain with a
// frame-latency waitable object. Its textures wrap the back buffers.
#pragma once

#include <memory>
#include <vector>

#include "d3d12/d3d12_api.h"
#include "strata/render_interface.h"

namespace strata {

class D3D12CommandQueue;
class D3D12Texture;

class D3D12SwapChain : public RenderSwapChain {
public:
    D3D12SwapChain(D3D12CommandQueue* queue, const RenderSwapChainDesc& desc);
    ~D3D12SwapChain() override;

    bool present(uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                 uint32_t waitSemaphoreCount) override;
    void wait() override;
    bool resize() override;
    bool needsResize() const override;
    void setVsyncEnabled(bool enabled) override { vsync_ = enabled; }
    bool isVsyncEnabled() const override { return vsync_; }
    uint32_t getWidth() const override { return width_; }
    uint32_t getHeight() const override { return height_; }
    RenderTexture* getTexture(uint32_t index) override;
    uint32_t getTextureCount() const override;
    bool acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) override;
    RenderWindow getWindow() const override { return window_; }
    bool isEmpty() const override;
    uint32_t getRefreshRate() const override { return 0; }
    DXGI_FORMAT dxgiFormat() const { return dxgiFormat_; }

private:
    // Makes the wrappers of back buffers 0 to textureCount - 1; false when one
    // cannot be fetched, with none kept.
    bool fetchBuffers();
    void releaseBuffers();
    HWND hwnd() const;

    RenderWindow window_;
    RenderFormat format_;
    uint32_t textureCount_;
    bool usePresentWait_;
    uint32_t maxFrameLatency_;
    IDXGISwapChain3* swapChain_ = nullptr;
    HANDLE waitableObject_ = nullptr;
    D3D12CommandQueue* queue_;
    std::vector<std::unique_ptr<D3D12Texture>> textures_;
    std::vector<ID3D12Resource*> buffers_;
    DXGI_FORMAT dxgiFormat_ = DXGI_FORMAT_UNKNOWN;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool vsync_ = true;
    uint32_t flags_ = 0;
};

} // namespace strata
