/*
 * Turns a swap chain description and a few booleans into the plain numbers that DXGI calls take,
 * and decides when the chain needs a resize or counts as empty. The flags from
 * d3d12SwapChainFlagsOf go into the creation values and are read again by dxgiPresentValuesOf, so
 * both must be given the same value.
 */
#include "d3d12/portable/d3d12_swap_chain_values.h"

#include "d3d12/portable/d3d12_translation.h"

namespace strata {

uint32_t d3d12SwapChainFlagsOf(bool tearingSupported) {
    uint32_t flags = kDxgiSwapChainFlagFrameLatencyWaitableObject;
    if (tearingSupported) {
        flags |= kDxgiSwapChainFlagAllowTearing;
    }
    return flags;
}

DxgiSwapChainValues dxgiSwapChainValuesOf(const RenderSwapChainDesc& desc, uint32_t width, uint32_t height,
                                          uint32_t flags) {
    DxgiSwapChainValues values;
    values.width = width;
    values.height = height;
    values.format = dxgiFormatOf(desc.format);
    values.stereo = false;
    values.sampleCount = 1;
    values.sampleQuality = 0;
    values.bufferUsage = kDxgiUsageRenderTargetOutput;
    values.bufferCount = desc.textureCount;
    values.scaling = kDxgiScalingStretch;
    values.swapEffect = kDxgiSwapEffectFlipDiscard;
    values.alphaMode = kDxgiAlphaModeUnspecified;
    values.flags = flags;
    return values;
}

DxgiPresentValues dxgiPresentValuesOf(bool vsyncEnabled, bool usePresentWait, uint32_t swapChainFlags) {
    DxgiPresentValues values;
    // DXGI accepts the tearing flag only with interval 0, which holds because both need vertical
    // sync off. With vertical sync and present wait both on, the result is interval 0 and flags 0.
    values.syncInterval = vsyncEnabled && !usePresentWait ? 1 : 0;
    if (!vsyncEnabled && (swapChainFlags & kDxgiSwapChainFlagAllowTearing)) {
        values.flags = kDxgiPresentAllowTearing;
    }
    return values;
}

bool d3d12SwapChainNeedsResize(const D3D12SwapChainStatus& status, uint32_t clientWidth, uint32_t clientHeight) {
    return !status.hasSwapChain || !status.buffersValid || clientWidth != status.width || clientHeight != status.height;
}

bool d3d12SwapChainIsEmpty(const D3D12SwapChainStatus& status) {
    return !status.hasSwapChain || !status.buffersValid || status.width == 0 || status.height == 0;
}

} // namespace strata
