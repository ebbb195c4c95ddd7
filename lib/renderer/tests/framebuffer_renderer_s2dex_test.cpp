// S2DEX backgrounds and raw RDP triangles drawn on the driver: a copy
// background of a drawn image, in strips or through the fast path, and a
// triangle of an RDP list, read back against pictures composed here.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "commands/gbi_tables.h"
#include "display_list/commands.h"
#include "framebuffer_renderer_frame_fixture.h"
#include "interpreter/interpreter.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"

namespace Glint::test {
namespace {

namespace dl = display_list;

constexpr uint32_t kBackgroundImage = 0x400000;
constexpr uint32_t kBackgroundRecord = 0x30000;
constexpr uint32_t kBackgroundCopyCycle = 2u << 20;
constexpr uint32_t kImageWidth = 32, kImageHeight = 20;
constexpr uint32_t kRedPixel = 0xFF0000FF, kGreenPixel = 0xFF00FF00, kBluePixel = 0xFFFF0000, kYellowPixel = 0xFF00FFFF;

class BackgroundFrame : public FrameTest {
protected:
    void fill(uint32_t color, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
        RDP& rdp = *state_->rdp;
        rdp.setOtherMode(kFrameFill | kNoDither, 0);
        rdp.setFillColor(color);
        rdp.fillRect(left << 2, top << 2, right << 2, bottom << 2);
    }
    // The 32 x 20 image: red, a green 16 x 8 corner, yellow rows 16 to 19.
    void drawImage() {
        RDP& rdp = *state_->rdp;
        rdp.setColorImage(0, 2, kImageWidth, kBackgroundImage);
        rdp.setScissor(0, 0, 0, kImageWidth << 2, kImageHeight << 2);
        fill(0xF801F801, 0, 0, kImageWidth - 1, kImageHeight - 1);
        fill(0x07C107C1, 0, 0, 15, 7);
        fill(0xFFC1FFC1, 0, 16, kImageWidth - 1, kImageHeight - 1);
        rdp.setColorImage(0, 2, kFrameWidth, kColorImage);
        rdp.setScissor(0, 0, 0, kFrameWidth << 2, kFrameHeight << 2);
        fill(0x003F003F, 0, 0, kFrameWidth - 1, kFrameHeight - 1); // blue
    }
    static uint32_t imagePixel(uint32_t x, uint32_t y) {
        if (y >= 16) {
            return kYellowPixel;
        }
        return x < 16 && y < 8 ? kGreenPixel : kRedPixel;
    }
    std::vector<uint32_t> drawFrame(uint64_t frame) {
        state_->fullSync();
        queue_->waitForProcessed(frame);
        queue_->sync();
        return readTarget();
    }
    // Every pixel of the frame against the picture: the image's first
    // `rows` rows at (100, 100), blue elsewhere.
    static void expectBackground(const std::vector<uint32_t>& pixels, uint32_t rows) {
        for (uint32_t y = 0; y < kFrameHeight; y++) {
            for (uint32_t x = 0; x < kFrameWidth; x++) {
                const bool inside = x >= 100 && x < 100 + kImageWidth && y >= 100 && y < 100 + rows;
                const uint32_t expected = inside ? imagePixel(x - 100, y - 100) : kBluePixel;
                ASSERT_EQ(pixels[y * kFrameWidth + x], expected) << x << ", " << y;
            }
        }
    }
    void copyBackground() {
        const dl::Background bg{.src_width = kImageWidth << 2,
                                .dst_x = 100 << 2,
                                .dst_width = kImageWidth << 2,
                                .src_height = kImageHeight << 2,
                                .dst_y = 100 << 2,
                                .dst_height = kImageHeight << 2,
                                .image = kBackgroundImage,
                                .size = dl::kImageSize16,
                                .scale_y = 8 << 2};
        const auto words = dl::background_words(bg);
        for (uint32_t i = 0; i < words.size(); i++) {
            rdram_.set_u32(0x80000000 | (kBackgroundRecord + 4 * i), words[i]);
        }
        state_->rdp->setOtherMode(kBackgroundCopyCycle | kNoDither, 0);
        state_->rsp->drawCopyBackground(kBackgroundRecord);
    }
};

TEST_F(BackgroundFrame, ACopyBackgroundInStripsLeavesThePartialStripUndrawn) {
    enhancement_.framebufferFastPath = false;
    drawImage();
    copyBackground();
    // Strips of 8 rows: rows 16 to 19 of the 20 are not drawn.
    expectBackground(drawFrame(1), 16);
}

TEST_F(BackgroundFrame, ACopyBackgroundOfAFramebufferTakesTheFastPathWhole) {
    drawImage();
    copyBackground();
    expectBackground(drawFrame(1), kImageHeight);
}

// A triangle of an RDP list in fill mode: rows 40 to 80, its left edge at
// x 40, its third vertex at (120, 80).
TEST_F(BackgroundFrame, ARawTriangleOfAnRDPListIsFilled) {
    Interpreter interpreter{gbiTableBuilders()};
    interpreter.setState(state_.get());
    RDP& rdp = *state_->rdp;
    rdp.setColorImage(0, 2, kFrameWidth, kColorImage);
    rdp.setScissor(0, 0, 0, kFrameWidth << 2, kFrameHeight << 2);
    fill(0x003F003F, 0, 0, kFrameWidth - 1, kFrameHeight - 1);
    rdp.setFillColor(0x07C107C1);
    constexpr uint32_t kTriangleAt = 0x60000;
    const uint32_t words[8] = {0x08000000 | (80 << 2), (80u << 2) << 16 | (40 << 2), 120u << 16, 0, 40u << 16, 0, 0, 0};
    for (uint32_t i = 0; i < 8; i++) {
        rdram_.set_u32(0x80000000 | (kTriangleAt + 4 * i), words[i]);
    }
    const uint8_t* first = rdram_.base() + kTriangleAt;
    interpreter.processRDPLists(kTriangleAt, first, first + sizeof(words));
    const std::vector<uint32_t> pixels = drawFrame(1);
    const auto at = [&](uint32_t x, uint32_t y) { return pixels[y * kFrameWidth + x]; };
    EXPECT_EQ(at(45, 75), kGreenPixel);
    EXPECT_EQ(at(41, 41), kGreenPixel);
    EXPECT_EQ(at(110, 78), kGreenPixel);
    EXPECT_EQ(at(39, 60), kBluePixel);
    EXPECT_EQ(at(110, 50), kBluePixel);
    EXPECT_EQ(at(60, 81), kBluePixel);
}

} // namespace
} // namespace Glint::test
