// The DXGI swap chain's creation, present and resize decisions as the Windows
// back end hands them to DXGI, built and checked as data on any host.
#include <gtest/gtest.h>

#include <string>

#include "d3d12/portable/d3d12_swap_chain_values.h"

namespace strata::test {
namespace {

TEST(D3D12SwapChainValuesTest, FlipModelDescriptionOfTheWindowWithTheRequestedBuffers) {
    RenderSwapChainDesc desc;
    desc.format = RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 3;
    for (bool tearing : {false, true}) {
        const uint32_t flags = d3d12SwapChainFlagsOf(tearing);
        EXPECT_EQ(flags, tearing ? 0x840u : 0x40u) << "the waitable object always, tearing only when allowed";
        const DxgiSwapChainValues values = dxgiSwapChainValuesOf(desc, 1280, 960, flags);
        EXPECT_EQ(values.width, 1280u);
        EXPECT_EQ(values.height, 960u);
        EXPECT_EQ(values.format, DxgiFormat::B8G8R8A8_UNORM);
        EXPECT_FALSE(values.stereo);
        EXPECT_EQ(values.sampleCount, 1u);
        EXPECT_EQ(values.sampleQuality, 0u);
        EXPECT_EQ(values.bufferUsage, kDxgiUsageRenderTargetOutput);
        EXPECT_EQ(values.bufferCount, 3u);
        EXPECT_EQ(values.scaling, kDxgiScalingStretch);
        EXPECT_EQ(values.swapEffect, kDxgiSwapEffectFlipDiscard);
        EXPECT_EQ(values.alphaMode, kDxgiAlphaModeUnspecified);
        EXPECT_EQ(values.flags, flags);
    }
}

TEST(D3D12SwapChainValuesTest, PresentIntervalAndTearingFollowVsyncPacingAndCreationFlags) {
    const uint32_t plain = d3d12SwapChainFlagsOf(false);
    const uint32_t tearing = d3d12SwapChainFlagsOf(true);
    struct Case {
        bool vsync;
        bool presentWait;
        uint32_t flags;
        uint32_t syncInterval;
        uint32_t presentFlags;
    };
    const Case cases[] = {
        {true, false, plain, 1, 0},
        {true, false, tearing, 1, 0},
        // The waitable object paces the presents already.
        {true, true, tearing, 0, 0},
        {false, false, plain, 0, 0},
        {false, false, tearing, 0, kDxgiPresentAllowTearing},
        {false, true, tearing, 0, kDxgiPresentAllowTearing},
    };
    for (const Case& c : cases) {
        const DxgiPresentValues values = dxgiPresentValuesOf(c.vsync, c.presentWait, c.flags);
        EXPECT_EQ(values.syncInterval, c.syncInterval) << c.vsync << c.presentWait << c.flags;
        EXPECT_EQ(values.flags, c.presentFlags) << c.vsync << c.presentWait << c.flags;
    }
}

TEST(D3D12SwapChainValuesTest, ResizeIsNeededUntilBuffersMatchTheWindow) {
    struct Case {
        D3D12SwapChainStatus status;
        uint32_t clientWidth;
        uint32_t clientHeight;
        bool needsResize;
        bool empty;
    };
    const Case cases[] = {
        {{true, true, 1280, 960}, 1280, 960, false, false},
        {{true, true, 1280, 960}, 1024, 960, true, false},
        {{true, true, 1280, 960}, 1280, 720, true, false},
        // A creation that stopped early: nothing to present to, and a resize
        // (which fails) is asked for.
        {{false, false, 1280, 960}, 1280, 960, true, true},
        // A minimised window after the failed resize stored its size.
        {{true, true, 0, 0}, 0, 0, false, true},
        {{true, true, 0, 0}, 1280, 960, true, true},
        // After a failed ResizeBuffers no texture is handed out until a resize
        // succeeds, even at the stored size.
        {{true, false, 1280, 960}, 1280, 960, true, true},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.status.hasSwapChain) + std::to_string(c.status.buffersValid) + " " +
                                  std::to_string(c.status.width) + "x" + std::to_string(c.status.height) + " window " +
                                  std::to_string(c.clientWidth) + "x" + std::to_string(c.clientHeight);
        EXPECT_EQ(d3d12SwapChainNeedsResize(c.status, c.clientWidth, c.clientHeight), c.needsResize) << label;
        EXPECT_EQ(d3d12SwapChainIsEmpty(c.status), c.empty) << label;
    }
}

} // namespace
} // namespace strata::test
