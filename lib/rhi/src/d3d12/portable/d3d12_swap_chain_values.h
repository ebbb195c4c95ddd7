// The DXGI values and decisions of the Direct3D 12 swap chain, as plain
// functions over the documented numbers so they build and are tested on any
// host; the Windows build checks every number against the real headers.
#pragma once

#include <cstdint>

#include "d3d12/portable/dxgi_values.h"
#include "strata/render_swap_chain.h"

namespace strata {

// DXGI_SWAP_CHAIN_FLAG.
inline constexpr uint32_t kDxgiSwapChainFlagFrameLatencyWaitableObject = 0x40;
inline constexpr uint32_t kDxgiSwapChainFlagAllowTearing = 0x800;
// DXGI_PRESENT_ALLOW_TEARING.
inline constexpr uint32_t kDxgiPresentAllowTearing = 0x200;
// DXGI_USAGE_RENDER_TARGET_OUTPUT.
inline constexpr uint32_t kDxgiUsageRenderTargetOutput = 0x20;
// DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_FLIP_DISCARD, DXGI_ALPHA_MODE_UNSPECIFIED.
inline constexpr uint32_t kDxgiScalingStretch = 0;
inline constexpr uint32_t kDxgiSwapEffectFlipDiscard = 4;
inline constexpr uint32_t kDxgiAlphaModeUnspecified = 0;
// DXGI_MWA_NO_ALT_ENTER: the program handles full screen itself.
inline constexpr uint32_t kDxgiMwaNoAltEnter = 0x2;
// D3D12_RESOURCE_STATE_PRESENT, the state back buffers are handed out in.
inline constexpr uint32_t kD3D12ResourceStatePresent = 0;

// The flags of creation and of every resize: a frame-latency waitable object,
// and tearing when the factory allows it.
uint32_t d3d12SwapChainFlagsOf(bool tearingSupported);

// The members of DXGI_SWAP_CHAIN_DESC1, in its order.
struct DxgiSwapChainValues {
    uint32_t width = 0;
    uint32_t height = 0;
    DxgiFormat format = DxgiFormat::UNKNOWN;
    bool stereo = false;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
    uint32_t bufferUsage = 0;
    uint32_t bufferCount = 0;
    uint32_t scaling = 0;
    uint32_t swapEffect = 0;
    uint32_t alphaMode = 0;
    uint32_t flags = 0;
};
DxgiSwapChainValues dxgiSwapChainValuesOf(const RenderSwapChainDesc& desc, uint32_t width, uint32_t height,
                                          uint32_t flags);

// The arguments of IDXGISwapChain::Present.
struct DxgiPresentValues {
    uint32_t syncInterval = 0;
    uint32_t flags = 0;
};
// Vertical sync waits for the refresh only when presents are not paced by the
// waitable object already; tearing needs vertical sync off and a swap chain
// created with the tearing flag.
DxgiPresentValues dxgiPresentValuesOf(bool vsyncEnabled, bool usePresentWait, uint32_t swapChainFlags);

// What needsResize and isEmpty decide from. The buffers are not valid after a
// failed ResizeBuffers: the textures are gone until a resize succeeds.
struct D3D12SwapChainStatus {
    bool hasSwapChain = false;
    bool buffersValid = false;
    uint32_t width = 0;
    uint32_t height = 0;
};
bool d3d12SwapChainNeedsResize(const D3D12SwapChainStatus& status, uint32_t clientWidth, uint32_t clientHeight);
bool d3d12SwapChainIsEmpty(const D3D12SwapChainStatus& status);

} // namespace strata
