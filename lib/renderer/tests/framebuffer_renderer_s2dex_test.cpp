// S2DEX backgrounds, object loads and raw RDP triangles drawn on the
// driver: a copy background of a drawn image, in strips or through the fast
// path; backgrounds and object textures of an image in RDRAM, through the
// texture cache; and a triangle of an RDP list, read back against pictures
// composed here.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "commands/gbi_tables.h"
#include "display_list/commands.h"
#include "framebuffer_renderer_frame_fixture.h"
#include "interpreter/interpreter.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "textures/texture_cache.h"

namespace Glint::test {
namespace {

namespace dl = display_list;

constexpr uint32_t kBackgroundImage = 0x400000;
constexpr uint32_t kOtherImage = 0x410000;
constexpr uint32_t kObjectRecord = 0x30100;
constexpr uint32_t kBackgroundRecord = 0x30000;
constexpr uint32_t kBackgroundCopyCycle = 2u << 20;
constexpr uint32_t kImageWidth = 32, kImageHeight = 20;
constexpr uint32_t kRedPixel = 0xFF0000FF, kGreenPixel = 0xFF00FF00, kBluePixel = 0xFFFF0000, kYellowPixel = 0xFF00FFFF;

class BackgroundFrame : public FrameTest {
protected:
    // Images in RDRAM reach the frame through the texture cache.
    void SetUp() override {
        FrameTest::SetUp();
        direct_ = std::make_unique<RenderWorker>(device_.get(), "Texture Direct", RenderCommandListType::DIRECT);
        copy_ = std::make_unique<RenderWorker>(device_.get(), "Texture Copy", RenderCommandListType::COPY);
        textures_ = std::make_unique<TextureCache>(direct_.get(), copy_.get(), 1, library_.get());
        queue_->references.textureCache = textures_.get();
        state_->external.textureCache = textures_.get();
    }
    void TearDown() override {
        state_.reset();
        presents_.reset();
        queue_.reset();
        textures_.reset();
        copy_.reset();
        direct_.reset();
        FrameTest::TearDown();
    }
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
        clearFrame();
    }
    void clearFrame() {
        RDP& rdp = *state_->rdp;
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
    // The same picture as 16-bit texels in RDRAM, or all white.
    void writeImage(uint32_t address, bool white = false) {
        for (uint32_t y = 0; y < kImageHeight; y++) {
            for (uint32_t x = 0; x < kImageWidth; x++) {
                uint16_t texel = 0xFFFF;
                if (!white) {
                    const uint32_t pixel = imagePixel(x, y);
                    texel = pixel == kGreenPixel ? 0x07C1 : pixel == kYellowPixel ? 0xFFC1 : 0xF801;
                }
                rdram_.set_u16(0x80000000 | (address + 2 * (y * kImageWidth + x)), texel);
            }
        }
    }
    // Every pixel of the frame against `picture` over the w x h rectangle
    // at (100, 100), blue elsewhere.
    static void expectPicture(const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h,
                              const std::function<uint32_t(uint32_t, uint32_t)>& picture) {
        for (uint32_t y = 0; y < kFrameHeight; y++) {
            for (uint32_t x = 0; x < kFrameWidth; x++) {
                const bool inside = x >= 100 && x < 100 + w && y >= 100 && y < 100 + h;
                const uint32_t expected = inside ? picture(x - 100, y - 100) : kBluePixel;
                ASSERT_EQ(pixels[y * kFrameWidth + x], expected) << x << ", " << y;
            }
        }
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
        expectPicture(pixels, kImageWidth, rows, imagePixel);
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
    // A scaled background of the RDRAM image, 16 x 16 pixels at (100, 100)
    // with point sampling in one cycle, drawn as the texel.
    void scaledBackground(uint32_t srcX, uint32_t srcY, uint32_t scale) {
        const dl::Background bg{.src_x = srcX,
                                .src_width = kImageWidth << 2,
                                .dst_x = 100 << 2,
                                .dst_width = 16 << 2,
                                .src_y = srcY,
                                .src_height = kImageHeight << 2,
                                .dst_y = 100 << 2,
                                .dst_height = 16 << 2,
                                .image = kBackgroundImage,
                                .size = dl::kImageSize16,
                                .scale_x = scale,
                                .scale_y = scale};
        const auto words = dl::background_words(bg);
        for (uint32_t i = 0; i < words.size(); i++) {
            rdram_.set_u32(0x80000000 | (kBackgroundRecord + 4 * i), words[i]);
        }
        RDP& rdp = *state_->rdp;
        rdp.setOtherMode(kNoDither, 0);
        const dl::CommandWords texel = dl::combine({.d = dl::kInputTexel0, .alpha_d = dl::kInputTexel0});
        rdp.setCombine(uint64_t{texel.w1} << 32 | texel.w0);
        state_->rsp->drawScaledBackground(kBackgroundRecord);
    }
    // An object texture load of the whole image at `image` into TMEM 0,
    // guarded by status word 0 and `flag`.
    void objectLoad(uint32_t image, uint32_t flag) {
        const dl::ObjectTexture o{.type = dl::kObjectLoadTile | 0xFF1000, // 16-bit texels, the whole line
                                  .image = image,
                                  .width = kImageWidth - 1,
                                  .line = (kImageHeight - 1) << 2,
                                  .status_id = 0,
                                  .flag = flag,
                                  .mask = 0xFF};
        const auto words = dl::object_texture_words(o);
        for (uint32_t i = 0; i < words.size(); i++) {
            rdram_.set_u32(0x80000000 | (kObjectRecord + 4 * i), words[i]);
        }
        state_->rsp->loadObjectTexture(kObjectRecord, 24);
    }
    // What TMEM 0 holds, as a copy-mode rectangle of the image's size at
    // (100, 100 + `down`).
    void drawTMEM(uint32_t down) {
        RDP& rdp = *state_->rdp;
        rdp.setOtherMode(kBackgroundCopyCycle | kNoDither, 0);
        rdp.setTile(0, 0, 2, kImageWidth / 4, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.setTileSize(0, 0, 0, (kImageWidth - 1) << 2, (kImageHeight - 1) << 2);
        rdp.texRect(100 << 2, (100 + down) << 2, (100 + kImageWidth - 1) << 2, (100 + down + kImageHeight - 1) << 2, 0,
                    0, 0, 4096, 1024, false);
    }

    std::unique_ptr<RenderWorker> direct_, copy_;
    std::unique_ptr<TextureCache> textures_;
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

TEST_F(BackgroundFrame, ACopyBackgroundOfNeitherAReplacementNorAFramebufferFallsBackToStrips) {
    ASSERT_TRUE(enhancement_.framebufferFastPath);
    writeImage(kBackgroundImage);
    clearFrame();
    copyBackground();
    // The strips' mark: the partial last strip is not drawn.
    expectBackground(drawFrame(1), 16);
}

// Scaled backgrounds of the RDRAM image, 16 x 16 pixels at one texel a
// pixel: a start one image width and eight texels on wraps to column 8 one
// line lower.
TEST_F(BackgroundFrame, AScaledBackgroundStartingPastTheImageWidthWrapsOneLineLower) {
    writeImage(kBackgroundImage);
    clearFrame();
    scaledBackground((kImageWidth + 8) << 5, 0, 1024);
    expectPicture(drawFrame(1), 16, 16, [](uint32_t x, uint32_t y) { return imagePixel(x + 8, y + 1); });
}

// A scale of 0 is the smallest step, 1/1024 texel a pixel: the frame shows
// texel (15, 7), green, throughout; a larger step would reach the red of
// column 16 or row 8 within the 16 pixels.
TEST_F(BackgroundFrame, AScaledBackgroundOfScaleZeroActsAsTheSmallestStep) {
    writeImage(kBackgroundImage);
    clearFrame();
    scaledBackground(15 << 5, 7 << 5, 0);
    expectPicture(drawFrame(1), 16, 16, [](uint32_t, uint32_t) { return kGreenPixel; });
}

// Two object loads into TMEM 0 under the same status: the second, of a
// white image, is skipped and TMEM keeps the first; a new flag loads it.
TEST_F(BackgroundFrame, ASecondObjectLoadWithTheSameStatusIsSkipped) {
    writeImage(kBackgroundImage);
    writeImage(kOtherImage, true);
    clearFrame();
    objectLoad(kBackgroundImage, 1);
    objectLoad(kOtherImage, 1);
    drawTMEM(0);
    objectLoad(kOtherImage, 2);
    drawTMEM(kImageHeight);
    expectPicture(drawFrame(1), kImageWidth, 2 * kImageHeight,
                  [](uint32_t x, uint32_t y) { return y < kImageHeight ? imagePixel(x, y) : 0xFFFFFFFF; });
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
