// The wide picture on the driver: a 16:9 output of three target pixels a
// native row, the 4:3 image widened, and a rectangle aligned to the image's
// right edge drawn by the workload thread into the scaled target, which is
// read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "framebuffer_renderer_frame_fixture.h"
#include "primitive_combine.h"
#include "rsp_rdp/rdp.h"

namespace Glint::test {
namespace {

constexpr uint32_t kWideWidth = 1280;
constexpr uint32_t kWideHeight = 720;
constexpr uint16_t kLeftEdge = 0;
constexpr uint16_t kRightEdge = 1024;

class WidePicture : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        {
            std::lock_guard lock(shared_->mutex);
            UserConfiguration& config = shared_->userConfig;
            config.aspectRatio = UserConfiguration::AspectRatio::Expand;
            config.extAspectRatio = UserConfiguration::AspectRatio::Expand;
            config.resolution = UserConfiguration::Resolution::Manual;
            config.resolutionMultiplier = 3.0;
        }
        shared_->setSwapChainSize(kWideWidth, kWideHeight);
    }

    // A red fill over the image, then a green rectangle 64 x 60 whose right
    // edge is the image's, inside the given scissor.
    std::vector<uint32_t> drawAlignedRectangle(const AlignRecord& scissorAlign) {
        RDP& rdp = *state_->rdp;
        rdp.setColorImage(0, 2, kFrameWidth, kColorImage);
        rdp.setScissor(0, 0, 0, kFrameWidth << 2, kFrameHeight << 2);
        rdp.setOtherMode(kFrameFill, 0);
        rdp.setFillColor(0xF801F801);
        rdp.fillRect(0, 0, (kFrameWidth - 1) << 2, (kFrameHeight - 1) << 2);
        const int32_t right = hasOrigin(scissorAlign.originRight) ? 0 : int32_t(kFrameWidth << 2);
        rdp.setScissorExtended(0, 0, 0, right, kFrameHeight << 2, scissorAlign);
        rdp.setOtherMode(0, 0);
        rdp.setCombine(kPrimitiveCombine);
        rdp.setPrimColor(0, 0, 0x00FF00FF);
        AlignRecord toRight;
        toRight.originLeft = toRight.originRight = kRightEdge;
        rdp.fillRectExtended(-64 << 2, 40 << 2, 0, 100 << 2, toRight);
        state_->fullSync();
        queue_->waitForProcessed(1);
        queue_->sync();
        return readTarget(kWideHeight, kColorImage, kWideWidth);
    }

    // The green columns of a row, as [first, last + 1).
    static std::pair<uint32_t, uint32_t> greenSpan(const std::vector<uint32_t>& pixels, uint32_t row) {
        constexpr uint32_t kGreen = 0xFF00FF00;
        uint32_t first = kWideWidth, end = 0;
        for (uint32_t x = 0; x < kWideWidth; x++) {
            if (pixels[row * kWideWidth + x] == kGreen) {
                first = std::min(first, x);
                end = x + 1;
            }
        }
        return {first, end};
    }
};

TEST_F(WidePicture, ARectangleAlignedToTheRightEdgeEndsAtTheWidenedEdge) {
    AlignRecord screen;
    screen.originLeft = kLeftEdge;
    screen.originRight = kRightEdge;
    const std::vector<uint32_t> pixels = drawAlignedRectangle(screen);
    const auto [first, end] = greenSpan(pixels, 70 * 3);
    EXPECT_EQ(pixels[0], 0xFF0000FFu) << "the fill covers the widened picture";
    EXPECT_EQ(pixels[kWideWidth - 1], 0xFF0000FFu);
    EXPECT_EQ(end - first, 64u * 3) << first << ".." << end;
    // The widened edge, 1280, snapped down to the vertical scale 3 (1278),
    // then moved left by the target's misalignment: half of the 320 columns
    // the 4:3 picture lacks, 160, lies 1 past a multiple of 3, 2 short of
    // the next.
    EXPECT_EQ(end, 1276u) << first << ".." << end;
}

TEST_F(WidePicture, AScissorWithoutOriginsKeepsTheRectangleInsideThe4By3Picture) {
    const std::vector<uint32_t> pixels = drawAlignedRectangle(AlignRecord{});
    const auto [first, end] = greenSpan(pixels, 70 * 3);
    EXPECT_EQ(end, 160u + 960u) << first << ".." << end;
}

} // namespace
} // namespace Glint::test
