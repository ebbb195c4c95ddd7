/*
 * Creates a DXGI swap chain for a window on a command queue and wraps its back buffers as
 * textures. Construction runs in fixed steps, and a failure before the buffers are fetched leaves
 * swapChain_ null, which the methods that call DXGI through it test first. A frame waits on the
 * latency object, acquires the current index, renders and presents. A resize drops the wrappers,
 * resizes the chain with the flags it was created with and fetches the buffers again. Sizes, flags
 * and present arguments are worked out by portable helpers that take plain values.
 */
#include "d3d12/d3d12_swap_chain.h"

#include "common/failure_report.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_interface.h"
#include "d3d12/d3d12_queue.h"
#include "d3d12/d3d12_resources.h"
#include "d3d12/portable/d3d12_swap_chain_values.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

namespace {

// Checks at compile time that the portable copies of the DXGI and D3D12 constants equal the SDK's.
// Both sides are cast because some are enumerators of different types.
#define STRATA_SAME(ours, theirs) static_assert(uint32_t(ours) == uint32_t(theirs), #ours " differs from " #theirs)
STRATA_SAME(kDxgiSwapChainFlagFrameLatencyWaitableObject, DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT);
STRATA_SAME(kDxgiSwapChainFlagAllowTearing, DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING);
STRATA_SAME(kDxgiPresentAllowTearing, DXGI_PRESENT_ALLOW_TEARING);
STRATA_SAME(kDxgiUsageRenderTargetOutput, DXGI_USAGE_RENDER_TARGET_OUTPUT);
STRATA_SAME(kDxgiScalingStretch, DXGI_SCALING_STRETCH);
STRATA_SAME(kDxgiSwapEffectFlipDiscard, DXGI_SWAP_EFFECT_FLIP_DISCARD);
STRATA_SAME(kDxgiAlphaModeUnspecified, DXGI_ALPHA_MODE_UNSPECIFIED);
STRATA_SAME(kDxgiMwaNoAltEnter, DXGI_MWA_NO_ALT_ENTER);
STRATA_SAME(kD3D12ResourceStatePresent, D3D12_RESOURCE_STATE_PRESENT);
#undef STRATA_SAME

// The window's client size; 0 x 0 while it is minimised.
void clientSizeOf(HWND window, uint32_t& width, uint32_t& height) {
    RECT rect = {};
    // A failed query counts as an empty window, and both sides become 0 even if only one is, so
    // callers never see a size such as 1280 x 0.
    if (!GetClientRect(window, &rect) || rect.right <= rect.left || rect.bottom <= rect.top) {
        width = 0;
        height = 0;
        return;
    }
    width = uint32_t(rect.right - rect.left);
    height = uint32_t(rect.bottom - rect.top);
}

} // namespace

D3D12SwapChain::D3D12SwapChain(D3D12CommandQueue* queue, const RenderSwapChainDesc& desc)
    : window_(desc.window), format_(desc.format), textureCount_(desc.textureCount),
      usePresentWait_(desc.usePresentWait), maxFrameLatency_(desc.maxFrameLatency), queue_(queue) {
    // 1.
    dxgiFormat_ = DXGI_FORMAT(dxgiFormatOf(format_));
    // Read before step 3, which puts the size into the description, and kept for the texture
    // descriptions in fetchBuffers().
    clientSizeOf(hwnd(), width_, height_);

    // 2.
    D3D12Interface* owner = queue_->device()->owner();
    // Stored because ResizeBuffers must be given the creation flags again, and present() derives
    // its own flags from them.
    flags_ = d3d12SwapChainFlagsOf(owner->tearingSupported());

    // 3.
    const DxgiSwapChainValues values = dxgiSwapChainValuesOf(desc, width_, height_, flags_);
    DXGI_SWAP_CHAIN_DESC1 swapChainDesc = {};
    swapChainDesc.Width = values.width;
    swapChainDesc.Height = values.height;
    swapChainDesc.Format = DXGI_FORMAT(values.format);
    swapChainDesc.Stereo = values.stereo ? TRUE : FALSE;
    swapChainDesc.SampleDesc.Count = values.sampleCount;
    swapChainDesc.SampleDesc.Quality = values.sampleQuality;
    swapChainDesc.BufferUsage = values.bufferUsage;
    swapChainDesc.BufferCount = values.bufferCount;
    swapChainDesc.Scaling = DXGI_SCALING(values.scaling);
    swapChainDesc.SwapEffect = DXGI_SWAP_EFFECT(values.swapEffect);
    swapChainDesc.AlphaMode = DXGI_ALPHA_MODE(values.alphaMode);
    swapChainDesc.Flags = values.flags;
    IDXGISwapChain1* swapChain1 = nullptr;
    // Direct3D 12 swap chains are created on the command queue, not the device. A missing queue
    // becomes E_INVALIDARG without calling DXGI, so it takes the same failure path.
    HRESULT result = queue_->queue() ? owner->factory()->CreateSwapChainForHwnd(queue_->queue(), hwnd(),
                                                                                &swapChainDesc, nullptr, nullptr,
                                                                                &swapChain1)
                                     : E_INVALIDARG;
    if (FAILED(result)) {
        reportFailure("CreateSwapChainForHwnd", uint32_t(result));
        return;
    }

    // 4.
    result = owner->factory()->MakeWindowAssociation(hwnd(), kDxgiMwaNoAltEnter);
    if (FAILED(result)) {
        reportFailure("MakeWindowAssociation", uint32_t(result));
        swapChain1->Release();
        return;
    }
    // The index of the current back buffer needs the third version.
    result = swapChain1->QueryInterface(__uuidof(IDXGISwapChain3), reinterpret_cast<void**>(&swapChain_));
    // A successful QueryInterface added its own reference, so this one is released whatever the
    // result.
    swapChain1->Release();
    if (FAILED(result)) {
        reportFailure("QueryInterface", uint32_t(result));
        swapChain_ = nullptr;
        return;
    }

    // 5.
    swapChain_->SetMaximumFrameLatency(maxFrameLatency_);
    waitableObject_ = swapChain_->GetFrameLatencyWaitableObject();

    // 6.
    fetchBuffers();
}

D3D12SwapChain::~D3D12SwapChain() {
    // The wrappers and back-buffer references go before the swap chain they came from.
    releaseBuffers();
    if (waitableObject_) {
        CloseHandle(waitableObject_);
    }
    if (swapChain_) {
        swapChain_->Release();
    }
}

HWND D3D12SwapChain::hwnd() const {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(window_.window));
}

bool D3D12SwapChain::fetchBuffers() {
    // Needs width_ and height_ up to date and both vectors empty, as they are in the constructor
    // and after releaseBuffers(). One description serves all back buffers.
    RenderTextureDesc textureDesc;
    textureDesc.dimension = RenderTextureDimension::TEXTURE_2D;
    textureDesc.width = width_;
    textureDesc.height = height_;
    textureDesc.format = format_;
    textureDesc.flags = RenderTextureFlags::RENDER_TARGET;
    for (uint32_t i = 0; i < textureCount_; i++) {
        ID3D12Resource* buffer = nullptr;
        HRESULT result = swapChain_->GetBuffer(i, __uuidof(ID3D12Resource), reinterpret_cast<void**>(&buffer));
        if (FAILED(result)) {
            reportFailure("GetBuffer", uint32_t(result));
            // Also drops the buffers already fetched: if index 2 fails, 0 and 1 are released, so
            // the textures are either complete or absent.
            releaseBuffers();
            return false;
        }
        // GetBuffer added a reference, which buffers_ holds until releaseBuffers(). The wrapper
        // only borrows the pointer.
        buffers_.push_back(buffer);
        textures_.push_back(std::make_unique<D3D12Texture>(queue_->device(), textureDesc, buffer));
    }
    return true;
}

void D3D12SwapChain::releaseBuffers() {
    // Wrappers go first, since they point at the resources released below.
    textures_.clear();
    for (ID3D12Resource* buffer : buffers_) {
        buffer->Release();
    }
    buffers_.clear();
}

bool D3D12SwapChain::resize() {
    if (!swapChain_) {
        return false;
    }
    clientSizeOf(hwnd(), width_, height_);
    // Leaves before releaseBuffers(), so a minimised window keeps its old textures although the
    // stored size is already 0 x 0.
    if (width_ == 0 || height_ == 0) {
        return false;
    }
    // DXGI resizes only when no reference to a back buffer is left, so the
    // wrappers go first; after a failure none is handed out until a resize
    // succeeds.
    releaseBuffers();
    // Zero sizes take the client area, a zero count keeps the number of buffers and UNKNOWN keeps
    // the format. The GPU must be done with the back buffers by now, as nothing here waits for it.
    HRESULT result = swapChain_->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, flags_);
    if (FAILED(result)) {
        reportFailure("ResizeBuffers", uint32_t(result));
        return false;
    }
    return fetchBuffers();
}

bool D3D12SwapChain::needsResize() const {
    uint32_t width = 0;
    uint32_t height = 0;
    clientSizeOf(hwnd(), width, height);
    // Compares the live client size with the stored one. Whether textures exist is passed too, so
    // the state after a failed resize is visible to the decision.
    return d3d12SwapChainNeedsResize({swapChain_ != nullptr, !textures_.empty(), width_, height_}, width, height);
}

bool D3D12SwapChain::isEmpty() const {
    return d3d12SwapChainIsEmpty({swapChain_ != nullptr, !textures_.empty(), width_, height_});
}

RenderTexture* D3D12SwapChain::getTexture(uint32_t index) {
    // The pointer is borrowed and dies at the next successful or failed ResizeBuffers, so callers
    // should fetch it again after resize().
    return index < textures_.size() ? textures_[index].get() : nullptr;
}

uint32_t D3D12SwapChain::getTextureCount() const {
    // Counts the wrappers that exist, so it is 0 after a failed fetch even though textureCount_
    // keeps the requested number.
    return uint32_t(textures_.size());
}

bool D3D12SwapChain::acquireTexture(RenderCommandSemaphore*, uint32_t* textureIndex) {
    if (!swapChain_ || !textureIndex) {
        return false;
    }
    *textureIndex = swapChain_->GetCurrentBackBufferIndex();
    return true;
}

// The index and semaphores are unused: DXGI presents its current back buffer, in order with the
// work on the queue the chain was created with.
bool D3D12SwapChain::present(uint32_t, RenderCommandSemaphore* const*, uint32_t) {
    if (!swapChain_) {
        return false;
    }
    const DxgiPresentValues values = dxgiPresentValuesOf(vsync_, usePresentWait_, flags_);
    // Success codes other than S_OK, such as the one for an occluded window, also return true.
    return SUCCEEDED(swapChain_->Present(values.syncInterval, values.flags));
}

void D3D12SwapChain::wait() {
    if (waitableObject_) {
        // Blocks until DXGI can accept another frame. Each wait uses up one signal, so it belongs
        // once per frame, before the frame's work starts.
        WaitForSingleObject(waitableObject_, INFINITE);
    }
}

} // namespace strata
