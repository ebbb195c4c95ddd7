// The VI blit on the test device: a known picture drawn into offscreen
// targets of the swap chain's format and read back, the descriptor set kept
// or rebuilt as the filter changes layout, and the trace every 120th blit.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shaders/shader_library.h"
#include "vi/vi_blit.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"

namespace Glint::test {
namespace {

using namespace strata;

// Draws a generated picture through VIBlit on a real device and checks the pixels, the reuse of
// the descriptor set and the trace output. The fixture uploads two textures once per test;
// parameters fills in a blit request except for its command list, and blitInto supplies that list,
// runs one or more frames and returns the target's bytes. The blit object lives in the test,
// outside the frames, because what it keeps between draws is part of what is tested.
constexpr uint32_t kPictureWidth = 320;
constexpr uint32_t kPictureHeight = 240;

// A 16-bit 320 x 240 VI: 474 active half-lines at scale 1 give 240 lines.
VIRegisters pictureVI(uint32_t status = 0x3) {
    VIRegisters vi;
    vi.status = status;
    vi.origin = 0x100280;
    vi.width = kPictureWidth;
    // The span is 0x2EC - 0x6C = 640 columns; an x scale of half the unit value 0x400 turns that
    // into the 320 texels of the picture.
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

// Never black, so a picture texel drawn outside the scissor would show.
std::array<uint8_t, 4> texel(uint32_t x, uint32_t y) {
    // The casts wrap modulo 256, so neighbouring texels differ and a shift by one shows. For x =
    // 100 and y = 50: 700 wraps to 188, green is 250, and 100 ^ 50 = 86 gives blue 214.
    return {uint8_t(x * 7), uint8_t(y * 5), uint8_t(0x80 | ((x ^ y) & 0x7F)), 255};
}

class VIBlitTest : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        // The base class makes the device and interface that the lines below use, so it has to run
        // first.
        VulkanTest::SetUp();
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->setupCommonShaders(*interface_, *device_);
        std::vector<uint8_t> texels;
        for (uint32_t y = 0; y < kPictureHeight; y++) {
            for (uint32_t x = 0; x < kPictureWidth; x++) {
                const auto t = texel(x, y);
                texels.insert(texels.end(), t.begin(), t.end());
            }
        }
        picture_ = pictureTexture(texels);
        std::vector<uint8_t> plain;
        for (uint32_t i = 0; i < kPictureWidth * kPictureHeight; i++) {
            plain.insert(plain.end(), {0x20, 0x30, 0x40, 0xFF});
        }
        other_ = pictureTexture(plain);
    }

    std::unique_ptr<RenderTexture> pictureTexture(const std::vector<uint8_t>& texels) {
        auto texture = strata::test::makeTexture(*device_, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::NONE,
                                                 kPictureWidth, kPictureHeight);
        // The upload buffer is local to this method, so submitCommands must have finished the copy
        // by the time it returns.
        auto upload = device_->createBuffer({texels.size(), RenderHeapType::UPLOAD});
        strata::test::upload(*upload, texels);
        submitCommands([&](RenderCommandList& list) {
            const RenderBufferBarrier source = {upload.get(), RenderBufferAccess::READ};
            const RenderTextureBarrier destination = {texture.get(), RenderTextureLayout::COPY_DEST};
            // The buffer has to be readable and the texture in its copy layout before the copy is
            // recorded.
            list.barriers(RenderBarrierStages::COPY, &source, 1, &destination, 1);
            list.copyTextureRegion(strata::test::subresourceOf(texture.get()),
                                   strata::test::footprintOf(upload.get(), RenderFormat::R8G8B8A8_UNORM, kPictureWidth,
                                                             kPictureHeight, kPictureWidth));
        });
        return texture;
    }

    void TearDown() override {
        // Textures and shaders are released before the base class takes down the device that made
        // them.
        other_.reset();
        picture_.reset();
        library_.reset();
        VulkanTest::TearDown();
    }

    // The command list is left unset because it exists only inside a submission; the caller's
    // lambda fills it in before drawing.
    VIBlitParameters parameters(uint32_t width, uint32_t height, uint32_t filterMode) {
        VIBlitParameters p;
        p.device = device_.get();
        p.texture = picture_.get();
        p.targetWidth = width;
        p.targetHeight = height;
        p.shaderLibrary = library_.get();
        p.textureWidth = kPictureWidth;
        p.textureHeight = kPictureHeight;
        p.filterMode = filterMode;
        p.vi = pictureVI();
        return p;
    }

    // Clears a width x height target of the swap chain's format to black,
    // then records `blit` in each of `frames` submissions, as the present
    // does once a frame, and reads the target back as B, G, R, A bytes.
    std::vector<uint8_t> blitInto(uint32_t width, uint32_t height, const std::function<void(RenderCommandList&)>& blit,
                                  uint32_t frames = 1) {
        auto target = strata::test::makeTexture(*device_, RenderFormat::B8G8R8A8_UNORM,
                                                RenderTextureFlags::RENDER_TARGET, width, height);
        const RenderTexture* colors[] = {target.get()};
        RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        auto framebuffer = device_->createFramebuffer(desc);
        auto readback = device_->createBuffer({uint64_t(width) * height * 4, RenderHeapType::READBACK});
        for (uint32_t frame = 0; frame < frames; frame++) {
            submitCommands([&](RenderCommandList& list) {
                // Both pictures are made readable in each frame, so a test can switch textures
                // without adding barriers of its own.
                const RenderTextureBarrier barriers[] = {{target.get(), RenderTextureLayout::COLOR_WRITE},
                                                         {picture_.get(), RenderTextureLayout::SHADER_READ},
                                                         {other_.get(), RenderTextureLayout::SHADER_READ}};
                list.barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, barriers, 3);
                list.setFramebuffer(framebuffer.get());
                // Clearing once lets later frames draw over the earlier ones.
                if (frame == 0) {
                    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                    list.clearColor(0, black);
                }
                blit(list);
                // The framebuffer is unbound before the last frame copies its target into the
                // readback buffer.
                list.setFramebuffer(nullptr);
                if (frame + 1 == frames) {
                    strata::test::recordReadback(list, target.get(), readback.get(), RenderFormat::B8G8R8A8_UNORM,
                                                 width, height);
                }
            });
        }
        return strata::test::readBack<uint8_t>(*readback, size_t(width) * height * 4);
    }

    std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<RenderTexture> picture_;
    // A second picture, plain 0x203040.
    std::unique_ptr<RenderTexture> other_;
};

TEST_F(VIBlitTest, NearestPictureIsCentredAndBlackOutsideTheScissor) {
    struct Case {
        uint32_t width, height;
        float x, k; // viewport left and fit factor
        RenderRect scissor;
    };
    // The factor is the height over 240 lines: 1080 / 240 = 4.5, so the picture is 1440 wide and
    // starts at (1920 - 1440) / 2 = 240. The scissor cuts to texels 4 to 316 across and 4 to 232
    // down: 240 + 4 * 4.5 = 258 on the left, 232 * 4.5 = 1044 at the bottom.
    const Case cases[] = {{1280, 960, 0.0f, 4.0f, {16, 16, 1264, 928}},
                          {1920, 1080, 240.0f, 4.5f, {258, 18, 1662, 1044}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const VIOutputViewport output = computeVIOutputViewport(c.width, c.height, pictureVI(), 1.0f, 1.0f, 1, false);
        // These are ASSERTs because the pixel checks below sort pixels by the same rectangle and
        // would mean little if it were wrong.
        ASSERT_EQ(output.scissor.left, c.scissor.left);
        ASSERT_EQ(output.scissor.top, c.scissor.top);
        ASSERT_EQ(output.scissor.right, c.scissor.right);
        ASSERT_EQ(output.scissor.bottom, c.scissor.bottom);

        VIBlit blit;
        VIBlitParameters p = parameters(c.width, c.height, 0);
        const auto pixels = blitInto(c.width, c.height, [&](RenderCommandList& list) {
            p.commandList = &list;
            blit.draw(p);
        });
        uint32_t wrongInside = 0, wrongOutside = 0, checked = 0;
        for (uint32_t y = 0; y < c.height; y++) {
            for (uint32_t x = 0; x < c.width; x++) {
                const uint8_t* bgra = &pixels[(size_t(y) * c.width + x) * 4];
                const bool inside = int32_t(x) >= c.scissor.left && int32_t(x) < c.scissor.right &&
                                    int32_t(y) >= c.scissor.top && int32_t(y) < c.scissor.bottom;
                if (!inside) {
                    // Alpha is left out, as the clear sets it to 1 and only the colour has to stay
                    // black.
                    wrongOutside += (bgra[0] | bgra[1] | bgra[2]) != 0;
                    continue;
                }
                // Pixel centres in texels; those near a texel edge may fall either way.
                const float u = (float(x) + 0.5f - c.x) / c.k, v = (float(y) + 0.5f) / c.k;
                // At factor 4 the centres fall at fractions such as 0.125 and none is skipped. At
                // 4.5 one column and one row in nine land on an edge: the pixel 22 to the right of
                // the viewport's left is at 22.5 / 4.5 = 5.0.
                if (std::fabs(u - std::round(u)) < 0.05f || std::fabs(v - std::round(v)) < 0.05f) {
                    continue;
                }
                const auto t = texel(uint32_t(u), uint32_t(v));
                checked++;
                // The target stores blue first and the picture red first, hence the swapped
                // indices.
                wrongInside += bgra[0] != t[2] || bgra[1] != t[1] || bgra[2] != t[0] || bgra[3] != 255;
            }
        }
        // Guards against a pass with hardly anything compared. Both sizes compare 1248 * 912 =
        // 1138176 pixels, above half of even the larger target, 1036800.
        EXPECT_GT(checked, c.width * c.height / 2);
        EXPECT_EQ(wrongInside, 0u);
        EXPECT_EQ(wrongOutside, 0u);
    }
}

TEST_F(VIBlitTest, SetIsKeptWithinALayoutAndRebuiltAcrossLayouts) {
    VIBlit blit;
    // A request without a texture must return before it needs a command list, since none is set
    // here, and must not create a descriptor set.
    VIBlitParameters nothing = parameters(64, 48, 0);
    nothing.texture = nullptr;
    blit.draw(nothing);
    EXPECT_EQ(blit.descriptorSet(), nullptr);
    struct Step {
        uint32_t filterMode;
        const PipelineEntry* layoutEntry;
        bool rebuilt;
    };
    // Filters 1 and 2 share the linear layout, so moving between them keeps the set, while going
    // to 0 and back rebuilds it. The out-of-range 7 is handled as linear.
    const Step steps[] = {{1, &library_->videoInterfaceLinear, true},
                          {2, &library_->videoInterfaceLinear, false},
                          {0, &library_->videoInterfaceNearest, true},
                          {0, &library_->videoInterfaceNearest, false},
                          {7, &library_->videoInterfaceLinear, true}};
    const VideoInterfaceDescriptorSet* previous = nullptr;
    std::vector<uint8_t> pixels;
    for (const Step& step : steps) {
        SCOPED_TRACE("filter " + std::to_string(step.filterMode));
        VIBlitParameters p = parameters(64, 48, step.filterMode);
        pixels = blitInto(64, 48, [&](RenderCommandList& list) {
            p.commandList = &list;
            blit.draw(p);
        });
        EXPECT_EQ(blit.setLayoutEntry(), step.layoutEntry);
        // The previous pointer starts as null, so for the first step this only asks that a set was
        // made.
        EXPECT_EQ(blit.descriptorSet() != previous, step.rebuilt);
        previous = blit.descriptorSet();
        // Every filter shows the picture inside the scissor: not black.
        const uint8_t* centre = &pixels[(24 * 64 + 32) * 4];
        // The first byte is blue, and each texel has its 0x80 bit set, so blending neighbours
        // cannot bring it to 0.
        EXPECT_NE(centre[0], 0);
    }
    // Another texture in the next frame is drawn through the same set.
    VIBlitParameters p = parameters(64, 48, 1);
    // The set object stays, but what it points at must be updated; otherwise the old picture would
    // be drawn. A plain colour makes the result exact under linear filtering too.
    p.texture = other_.get();
    pixels = blitInto(64, 48, [&](RenderCommandList& list) {
        p.commandList = &list;
        blit.draw(p);
    });
    EXPECT_EQ(blit.descriptorSet(), previous);
    const uint8_t* centre = &pixels[(24 * 64 + 32) * 4];
    // The upload was 0x20, 0x30, 0x40 in red, green, blue order and is read back reversed.
    EXPECT_EQ(centre[0], 0x40);
    EXPECT_EQ(centre[1], 0x30);
    EXPECT_EQ(centre[2], 0x20);
}

TEST_F(VIBlitTest, TracesTheFirstBlitAndEvery120thWithScaledAndUnscaledSizes) {
    VIBlit blit;
    VIBlitParameters p = parameters(64, 48, 1);
    p.vi = pictureVI(0x3 | 0x08); // gamma correction on
    // Doubling the scale turns the 320 x 240 video size into 640 x 480 in the trace, while the
    // texture size stays unscaled.
    p.resolutionScale[0] = 2.0f;
    p.resolutionScale[1] = 2.0f;
    testing::internal::CaptureStderr();
    blitInto(
        64, 48,
        [&](RenderCommandList& list) {
            p.commandList = &list;
            blit.draw(p);
        },
        240);
    const std::string output = testing::internal::GetCapturedStderr();
    std::vector<int> numbers;
    size_t at = 0;
    while ((at = output.find("[brx][viblit#", at)) != std::string::npos) {
        int n = 0;
        char rest[128] = {};
        // Two conversions must succeed, the blit number and the rest of the line. The width of 127
        // leaves room for the terminator in the 128-byte buffer.
        ASSERT_EQ(std::sscanf(output.c_str() + at, "[brx][viblit#%d] %127[^\n]", &n, rest), 2);
        EXPECT_STREQ(rest, "vi.fbSize=320x240 videoRes=(640,480) texRes=(320,240) gamma=0");
        numbers.push_back(n);
        // Stepping past the start of this match keeps the next search from finding it again.
        at++;
    }
    // Whatever blits ran before in this process, 240 in a row hold two traced ones.
    ASSERT_EQ(numbers.size(), 2u) << output;
    // Traced numbers are one above a multiple of 120. If 8 blits ran earlier, these are 9 to 248
    // and the traced ones are 121 and 241.
    EXPECT_EQ(numbers[0] % 120, 1);
    EXPECT_EQ(numbers[1], numbers[0] + 120);
}

} // namespace
} // namespace Glint::test
