// Direct3D 12 command queues, fences and semaphores.
#pragma once

#include <atomic>

#include "d3d12/d3d12_api.h"
#include "strata/render_interface.h"

namespace strata {

class D3D12Device;

class D3D12CommandQueue : public RenderCommandQueue {
public:
    D3D12CommandQueue(D3D12Device* device, RenderCommandListType type);
    ~D3D12CommandQueue() override;

    std::unique_ptr<RenderCommandList> createCommandList() override;
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) override;
    void executeCommandLists(RenderCommandList* const* commandLists, uint32_t commandListCount,
                             RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                             RenderCommandSemaphore* const* signalSemaphores, uint32_t signalSemaphoreCount,
                             RenderCommandFence* signalFence) override;
    bool waitForCommandFence(RenderCommandFence* fence) override;

    // Null for type NONE and when creation failed.
    ID3D12CommandQueue* queue() const { return queue_; }
    D3D12Device* device() const { return device_; }
    RenderCommandListType type() const { return type_; }

private:
    ID3D12CommandQueue* queue_ = nullptr;
    D3D12Device* device_;
    RenderCommandListType type_;
};

// A fence value that only grows, and an auto-reset event set when the GPU
// reaches the last value signalled.
class D3D12CommandFence : public RenderCommandFence {
public:
    explicit D3D12CommandFence(D3D12Device* device);
    ~D3D12CommandFence() override;

    ID3D12Fence* fence() const { return fence_; }

private:
    friend class D3D12CommandQueue;

    ID3D12Fence* fence_ = nullptr;
    D3D12Device* device_;
    HANDLE event_ = nullptr;
    uint64_t nextValue_ = 1;
    // The code of a submission that should have signalled the fence and never
    // got its signal queued; the next wait reports it instead of blocking.
    std::atomic<int32_t> failedSubmission_{S_OK};
};

// Starts signalled (value 1): a wait before the first signal does not block.
// Each signal raises the value by one; each wait waits for the current value.
class D3D12CommandSemaphore : public RenderCommandSemaphore {
public:
    explicit D3D12CommandSemaphore(D3D12Device* device);
    ~D3D12CommandSemaphore() override;

    ID3D12Fence* fence() const { return fence_; }

private:
    friend class D3D12CommandQueue;

    ID3D12Fence* fence_ = nullptr;
    D3D12Device* device_;
    uint64_t value_ = 1;
};

} // namespace strata
