// One frame on the driver, from the RDP model to the render target: the
// State records a fill and a primitive-colour rectangle, the full sync
// uploads the draw data and hands the workload over, and the workload
// thread's processing draws it into the shared side's target, which is read
// back exactly.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "framebuffer_renderer_frame_fixture.h"
#include "presets/color_conversions.h"
#include "primitive_combine.h"
#include "queues/present_queue.h"
#include "queues/shared_resources.h"
#include "queues/workload_queue.h"
#include "raster/raster_shader_cache.h"
#include "raster/raster_shader_uber.h"
#include "rsp_rdp/rdp.h"
#include "shaders/shader_library.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "vulkan_fixture.h"
#include "workers/buffer_uploader.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using namespace strata;

TEST_F(FrameTest, AFillAndAPrimitiveRectangleReachTheTargetInsideTheScissor) {
    RDP& rdp = *state_->rdp;
    rdp.setColorImage(0, 2, kFrameWidth, kColorImage);
    rdp.setScissor(0, 0, 0, kFrameWidth << 2, kFrameHeight << 2);
    rdp.setOtherMode(kFrameFill, 0);
    rdp.setFillColor(0xF801F801); // red, alpha 1
    rdp.fillRect(0, 0, 1276, 956);
    rdp.setScissor(0, 8 << 2, 8 << 2, 312 << 2, 232 << 2);
    rdp.setOtherMode(0, 0);
    rdp.setCombine(kPrimitiveCombine);
    rdp.setPrimColor(0, 0, 0x00FF00FF);
    rdp.fillRect(0, 0, 60 << 2, 60 << 2);
    state_->fullSync();
    queue_->waitForProcessed(1);
    queue_->sync();

    const std::vector<uint32_t> pixels = readTarget();
    const auto at = [&](uint32_t x, uint32_t y) { return pixels[y * kFrameWidth + x]; };
    // Bytes R, G, B, A from the lowest address: 0xAABBGGRR.
    constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00;
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(319, 239), kRed);
    EXPECT_EQ(at(8, 8), kGreen);
    EXPECT_EQ(at(59, 59), kGreen);
    EXPECT_EQ(at(60, 30), kRed);
    // The rectangle's part outside the scissor is not drawn.
    EXPECT_EQ(at(7, 30), kRed);
    EXPECT_EQ(at(30, 7), kRed);

    // A second frame reuses the dummy depth target made for the first.
    RenderTarget* dummy = queue_->interpolationDummyTarget.get();
    ASSERT_NE(dummy, nullptr);
    rdp.fillRect(0, 0, 8, 8);
    state_->fullSync();
    queue_->waitForProcessed(2);
    queue_->sync();
    EXPECT_EQ(queue_->interpolationDummyTarget.get(), dummy);
}

// A fill that becomes a clear keeps to the scissor as the RDP's fill does;
// the target is as tall as the scissor lets the image be drawn.
TEST_F(FrameTest, AFillRectangleClearsOnlyInsideTheScissor) {
    RDP& rdp = *state_->rdp;
    rdp.setColorImage(0, 2, kFrameWidth, kColorImage);
    rdp.setScissor(0, 16 << 2, 16 << 2, 304 << 2, 224 << 2);
    rdp.setOtherMode(kFrameFill, 0);
    rdp.setFillColor(0xF801F801);
    rdp.fillRect(0, 0, 1276, 956);
    state_->fullSync();
    queue_->waitForProcessed(1);
    queue_->sync();

    const std::vector<uint32_t> pixels = readTarget(224);
    constexpr uint32_t kRed = 0xFF0000FF;
    for (uint32_t y = 0; y < 224; y++) {
        for (uint32_t x = 0; x < kFrameWidth; x++) {
            const bool inside = x >= 16 && x < 304 && y >= 16;
            ASSERT_EQ(pixels[y * kFrameWidth + x] == kRed, inside) << x << ", " << y;
        }
    }
}

// Another image drawn over the first one's RDRAM marks it for reading back:
// the next pair that draws it resets its target first, so what the first
// frame drew there is gone. The pair's rows come from RDRAM (all zero), the
// rest is the clear value.
TEST_F(FrameTest, AnImageDrawnOverByAnotherIsResetBeforeItsNextPairDraws) {
    RDP& rdp = *state_->rdp;
    const auto fill = [&](uint32_t address, uint32_t color, uint32_t right, uint32_t bottom) {
        rdp.setColorImage(0, 2, kFrameWidth, address);
        rdp.setScissor(0, 0, 0, kFrameWidth << 2, kFrameHeight << 2);
        rdp.setOtherMode(kFrameFill, 0);
        rdp.setFillColor(color);
        rdp.fillRect(0, 0, right << 2, bottom << 2);
    };
    fill(kColorImage, 0xF801F801, kFrameWidth - 1, kFrameHeight - 1); // red
    state_->fullSync();
    queue_->waitForProcessed(1);
    // Ten rows of another image from row 100 of the first one on.
    fill(kColorImage + 100 * kFrameWidth * 2, 0x07C107C1, kFrameWidth - 1, 9);
    state_->fullSync();
    queue_->waitForProcessed(2);
    // The next list run captures RDRAM for the pair; a green 8 x 8 block.
    state_->checkFramebufferRAM();
    rdp.setColorImage(0, 2, kFrameWidth, kColorImage);
    rdp.setOtherMode(0, 0);
    rdp.setCombine(kPrimitiveCombine);
    rdp.setPrimColor(0, 0, 0x00FF00FF);
    rdp.fillRect(0, 0, 8 << 2, 8 << 2);
    state_->fullSync();
    queue_->waitForProcessed(3);
    queue_->sync();

    const std::vector<uint32_t> pixels = readTarget();
    const auto at = [&](uint32_t x, uint32_t y) { return pixels[y * kFrameWidth + x]; };
    EXPECT_EQ(at(0, 0), 0xFF00FF00u);
    EXPECT_EQ(at(100, 4), 0x00000000u) << "the pair's rows hold RDRAM";
    EXPECT_EQ(at(100, 50), 0xFF000000u) << "the rest of the target is cleared";
    EXPECT_EQ(at(319, 239), 0xFF000000u);
}

// Image A drawn, 32 x 16 of its texels loaded from its RDRAM and drawn as a
// texture rectangle into image B: the rectangle shows what A's target holds,
// which RDRAM (all zero) does not.
TEST_F(FrameTest, ATileLoadedFromADrawnImageSamplesItsTarget) {
    constexpr uint32_t kOther = 0x300000;
    RDP& rdp = *state_->rdp;
    const auto fill = [&](uint32_t color, uint32_t right, uint32_t bottom) {
        rdp.setOtherMode(kFrameFill, 0);
        rdp.setFillColor(color);
        rdp.fillRect(0, 0, right << 2, bottom << 2);
    };
    rdp.setScissor(0, 0, 0, kFrameWidth << 2, kFrameHeight << 2);
    rdp.setColorImage(0, 2, kFrameWidth, kColorImage);
    fill(0xF801F801, kFrameWidth - 1, kFrameHeight - 1); // red
    fill(0x07C107C1, 15, 15);                            // a green 16 x 16 corner
    rdp.setColorImage(0, 2, kFrameWidth, kOther);
    fill(0x003F003F, kFrameWidth - 1, kFrameHeight - 1); // blue
    rdp.setTextureImage(0, 2, kFrameWidth, kColorImage);
    rdp.setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadTile(7, 0, 0, 31 << 2, 15 << 2);
    // Colour and alpha: (0 - 0) x 0 + texel 0, in both cycles.
    constexpr uint64_t kTexelD = (uint64_t((1u << 15) | (1u << 6) | (1u << 9) | 1u) << 32);
    constexpr uint64_t kPrimitiveD = (uint64_t((3u << 15) | (3u << 6) | (3u << 9) | 3u) << 32);
    rdp.setOtherMode(0, 0);
    rdp.setCombine((kPrimitiveCombine & ~kPrimitiveD) | kTexelD);
    rdp.setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTileSize(0, 0, 0, 31 << 2, 15 << 2);
    rdp.texRect(100 << 2, 100 << 2, 132 << 2, 116 << 2, 0, 0, 0, 1024, 1024, false);
    state_->fullSync();
    queue_->waitForProcessed(1);
    queue_->sync();

    const std::vector<uint32_t> pixels = readTarget(kFrameHeight, kOther);
    const auto at = [&](uint32_t x, uint32_t y) { return pixels[y * kFrameWidth + x]; };
    constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;
    EXPECT_EQ(at(99, 100), kBlue);
    EXPECT_EQ(at(100, 100), kGreen);
    EXPECT_EQ(at(115, 115), kGreen);
    EXPECT_EQ(at(116, 100), kRed);
    EXPECT_EQ(at(131, 115), kRed);
    EXPECT_EQ(at(132, 100), kBlue);
    EXPECT_EQ(at(100, 116), kBlue);
}

// The same tile read as 8-bit texels at twice the line width goes through a
// reinterpretation of the tile copy: without a palette the reinterpreted
// copy keeps each pixel's colour over two texels, so the rectangle, 64
// texels wide, shows A's 32 pixels doubled. Both images are drawn without
// dither, so the colours are exact.
TEST_F(FrameTest, ATileLoadedFromADrawnImageAndReadAsEightBitTexelsIsReinterpreted) {
    constexpr uint32_t kOther = 0x300000;
    RDP& rdp = *state_->rdp;
    const auto fill = [&](uint32_t color, uint32_t right, uint32_t bottom) {
        rdp.setOtherMode(kFrameFill | kNoDither, 0);
        rdp.setFillColor(color);
        rdp.fillRect(0, 0, right << 2, bottom << 2);
    };
    rdp.setScissor(0, 0, 0, kFrameWidth << 2, kFrameHeight << 2);
    rdp.setColorImage(0, 2, kFrameWidth, kColorImage);
    fill(0xF801F801, kFrameWidth - 1, kFrameHeight - 1);
    fill(0x07C107C1, 15, 15);
    rdp.setColorImage(0, 2, kFrameWidth, kOther);
    fill(0x003F003F, kFrameWidth - 1, kFrameHeight - 1);
    rdp.setTextureImage(0, 2, kFrameWidth, kColorImage);
    rdp.setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadTile(7, 0, 0, 31 << 2, 15 << 2);
    constexpr uint64_t kTexelD = (uint64_t((1u << 15) | (1u << 6) | (1u << 9) | 1u) << 32);
    constexpr uint64_t kPrimitiveD = (uint64_t((3u << 15) | (3u << 6) | (3u << 9) | 3u) << 32);
    rdp.setOtherMode(kNoDither, 0);
    rdp.setCombine((kPrimitiveCombine & ~kPrimitiveD) | kTexelD);
    rdp.setTile(0, 4, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTileSize(0, 0, 0, 63 << 2, 15 << 2);
    rdp.texRect(100 << 2, 100 << 2, 164 << 2, 116 << 2, 0, 0, 0, 1024, 1024, false);
    state_->fullSync();
    queue_->waitForProcessed(1);
    queue_->sync();

    const std::vector<uint32_t> pixels = readTarget(kFrameHeight, kOther);
    const auto at = [&](uint32_t x, uint32_t y) { return pixels[y * kFrameWidth + x]; };
    constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;
    const struct {
        uint32_t x;
        uint32_t color;
    } cases[] = {{99, kBlue}, {100, kGreen}, {131, kGreen}, {132, kRed}, {163, kRed}, {164, kBlue}};
    for (const auto& c : cases) {
        EXPECT_EQ(at(c.x, 108), c.color) << c.x;
    }
    EXPECT_EQ(at(120, 116), kBlue);
}

TEST_F(FrameTest, ACPUWriteIntoTheShownImageQueuesAPresentThatStartsWithAChangeWrite) {
    RDP& rdp = *state_->rdp;
    rdp.setColorImage(0, 2, kFrameWidth, kColorImage);
    rdp.setScissor(0, 0, 0, kFrameWidth << 2, kFrameHeight << 2);
    rdp.setOtherMode(kFrameFill, 0);
    rdp.setFillColor(0x07C107C1);
    rdp.fillRect(0, 0, 1276, 956);
    state_->fullSync();
    queue_->waitForProcessed(1);
    // The check before the next list finds RDRAM as the full sync left it.
    state_->checkFramebufferRAM();
    EXPECT_TRUE(state_->pendingDiscards.empty());

    VIRegisters vi;
    vi.status = 2;
    vi.width = kFrameWidth;
    vi.origin = kColorImage + kFrameWidth * 2;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (37u << 16) | 511u;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    state_->updateScreen(vi, false);
    ASSERT_EQ(presents_->writeCursor.load(), 1u);
    EXPECT_TRUE(presents_->entries[0].operations.empty());
    state_->updateScreen(vi, false);
    EXPECT_EQ(presents_->writeCursor.load(), 1u);

    rdram_.base()[kColorImage + 2 * 100] = 0xF8;
    state_->updateScreen(vi, false);
    ASSERT_EQ(presents_->writeCursor.load(), 2u);
    const PresentEntry& entry = presents_->entries[1];
    ASSERT_FALSE(entry.operations.empty());
    EXPECT_EQ(entry.operations.front().type, FramebufferOperationType::WriteChanges);
    EXPECT_EQ(entry.operations.front().address, kColorImage);
    // The stored hash now matches: the next identical tick queues nothing.
    state_->updateScreen(vi, false);
    EXPECT_EQ(presents_->writeCursor.load(), 2u);
}

// Render to RAM: the State draws the pairs itself and RDRAM holds the
// images after the full sync. Post-blend noise is off so that the pixels
// are exact.
class RenderToRAMTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        emulator_.renderToRAM = true;
        emulator_.postBlendNoise = false;
    }

    // The State's own colour target of the image, read back as RGBA8.
    std::vector<uint32_t> readStateTarget(uint32_t address, uint32_t width, uint32_t height) {
        RenderTarget* target = state_->renderTargetManager.get({address, width, 2, RenderTarget::kColor}, true);
        EXPECT_GE(target->width, width);
        EXPECT_GE(target->height, height);
        auto readback = device_->createBuffer({target->width * height * 4, RenderHeapType::READBACK});
        submitCommands([&](RenderCommandList& list) {
            strata::test::recordReadback(list, target->texture.get(), readback.get(), RenderFormat::R8G8B8A8_UNORM,
                                         target->width, height);
        });
        std::vector<uint32_t> rows = strata::test::readBack<uint32_t>(*readback, target->width * height);
        std::vector<uint32_t> pixels(width * height);
        for (uint32_t y = 0; y < height; y++) {
            std::copy_n(rows.begin() + y * target->width, width, pixels.begin() + y * width);
        }
        return pixels;
    }

    // RDRAM at a physical address.
    uint16_t ramU16(uint32_t address) const { return rdram_.u16(0x80000000u | address); }
    uint32_t ramU32(uint32_t address) const { return rdram_.u32(0x80000000u | address); }

    void fill(uint32_t address, uint32_t width, uint32_t color, uint32_t right, uint32_t bottom) {
        RDP& rdp = *state_->rdp;
        rdp.setColorImage(0, 2, width, address);
        rdp.setScissor(0, 0, 0, width << 2, kFrameHeight << 2);
        rdp.setOtherMode(kFrameFill | kNoDither, 0);
        rdp.setFillColor(color);
        rdp.fillRect(0, 0, right << 2, bottom << 2);
    }
};

// RGBA8 (bytes R, G, B, A from the lowest address) as a 5551 pixel.
uint16_t encode5551(uint32_t rgba) {
    const auto five = [](uint32_t v) { return (v * 31 + 127) / 255; };
    return uint16_t(five(rgba & 0xFF) << 11 | five((rgba >> 8) & 0xFF) << 6 | five((rgba >> 16) & 0xFF) << 1 |
                    ((rgba >> 24) >= 128 ? 1 : 0));
}

// A fill over the whole image and a primitive rectangle: the drawn rows of
// RDRAM are the State's target encoded, the rows below are left as they
// were. A width of 319 makes rows that end inside a word; at resolution
// scale 2 the State still draws at the image's own size. The check before
// the next list finds no CPU change.
TEST_F(RenderToRAMTest, TheDrawnRowsOfTheColourImageAreInRDRAMAfterTheFullSync) {
    const struct {
        uint32_t width;
        double scale;
    } cases[] = {{320, 1.0}, {319, 1.0}, {320, 2.0}};
    uint32_t syncs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide at scale " << c.scale);
        user_.resolution = UserConfiguration::Resolution::Manual;
        user_.resolutionMultiplier = c.scale;
        constexpr uint32_t kRows = 200;
        const uint32_t address = kColorImage + 0x40000 * syncs;
        rdram_.base()[(address + c.width * 2 * (kRows + 1)) ^ 3] = 0x5A;
        fill(address, c.width, 0xF801F801, c.width - 1, kRows - 1);
        RDP& rdp = *state_->rdp;
        rdp.setOtherMode(kNoDither, 0);
        rdp.setCombine(kPrimitiveCombine);
        rdp.setPrimColor(0, 0, 0x8442C6FF);
        rdp.fillRect(10 << 2, 20 << 2, 70 << 2, 90 << 2);
        state_->fullSync();
        queue_->waitForProcessed(++syncs);
        queue_->sync();

        const std::vector<uint32_t> pixels = readStateTarget(address, c.width, kRows);
        uint32_t mismatches = 0;
        for (uint32_t y = 0; y < kRows; y++) {
            for (uint32_t x = 0; x < c.width; x++) {
                mismatches += ramU16(address + (y * c.width + x) * 2) != encode5551(pixels[y * c.width + x]);
            }
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(ramU16(address), 0xF801);
        EXPECT_EQ(ramU16(address + (30 * c.width + 40) * 2), 0x8231);
        EXPECT_EQ(ramU16(address + (kRows * c.width - 1) * 2), 0xF801);
        EXPECT_EQ(ramU16(address + kRows * c.width * 2), 0u) << "the row below is not written";
        EXPECT_EQ(rdram_.base()[(address + c.width * 2 * (kRows + 1)) ^ 3], 0x5A);

        state_->checkFramebufferRAM();
        EXPECT_TRUE(state_->pendingDiscards.empty());
        EXPECT_TRUE(state_->pendingOperations.empty());
        // The screen update showing it uploads nothing: no CPU change.
        VIRegisters vi;
        vi.status = 2;
        vi.width = c.width;
        vi.origin = address + c.width * 2;
        vi.hStart = (108u << 16) | 748u;
        vi.vStart = (37u << 16) | 511u;
        vi.xScale = 0x200;
        vi.yScale = 0x400;
        const uint32_t before = presents_->writeCursor.load();
        state_->updateScreen(vi, false);
        ASSERT_EQ(presents_->writeCursor.load(), before + 1);
        EXPECT_TRUE(presents_->entries[before % presents_->entries.size()].operations.empty());
    }
}

// A depth clear drawn as colour into the depth image and a rectangle that
// writes the primitive depth: the depth image in RDRAM decodes to both.
TEST_F(RenderToRAMTest, AWrittenBackDepthImageDecodesToTheDrawnDepths) {
    constexpr uint32_t kDepthImage = 0x300000;
    constexpr uint16_t kClear = 0x8AB0;
    fill(kDepthImage, kFrameWidth, uint32_t(kClear) << 16 | kClear, kFrameWidth - 1, kFrameHeight - 1);
    RDP& rdp = *state_->rdp;
    rdp.setDepthImage(kDepthImage);
    rdp.setColorImage(0, 2, kFrameWidth, kColorImage);
    // Z compare and update from the primitive depth.
    rdp.setOtherMode(kNoDither, 0x30 | 0x4);
    rdp.setCombine(kPrimitiveCombine);
    rdp.setPrimColor(0, 0, 0x00FF00FF);
    rdp.setPrimDepth(0x2000, 0);
    rdp.fillRect(10 << 2, 20 << 2, 70 << 2, 90 << 2);
    state_->fullSync();
    queue_->waitForProcessed(1);
    queue_->sync();

    const auto depthAt = [&](uint32_t x, uint32_t y) {
        return n64DepthToFloat(ramU16(kDepthImage + (y * kFrameWidth + x) * 2));
    };
    EXPECT_NEAR(depthAt(0, 0), n64DepthToFloat(kClear), 1e-4);
    EXPECT_NEAR(depthAt(319, 239), n64DepthToFloat(kClear), 1e-4);
    EXPECT_NEAR(depthAt(5, 50), n64DepthToFloat(kClear), 1e-4);
    EXPECT_NEAR(depthAt(40, 50), 0x2000 / 32767.0, 2e-3);
    EXPECT_GT(std::abs(depthAt(40, 50) - n64DepthToFloat(kClear)), 0.1);
}

// Each pair waits for the ones before it without "Copy with GPU"; with it,
// and no pair reading what another drew, the workload is one batch.
TEST_F(RenderToRAMTest, ThreePairsAreThreeBatchesWithoutCopyWithGPUAndOneWithIt) {
    for (const bool copyWithGPU : {false, true}) {
        SCOPED_TRACE(copyWithGPU);
        emulator_.copyWithGPU = copyWithGPU;
        const uint32_t colors[] = {0xF801F801, 0x07C107C1, 0x003F003F};
        for (uint32_t i = 0; i < 3; i++) {
            fill(kColorImage + i * 0x40000, kFrameWidth, colors[i], kFrameWidth - 1, 9);
        }
        state_->fullSync();
        queue_->waitForProcessed(copyWithGPU ? 2 : 1);
        EXPECT_EQ(state_->renderToRAMBatches, copyWithGPU ? 1u : 3u);
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(ramU32(kColorImage + i * 0x40000 + 4 * 100), colors[i]) << i;
        }
    }
}

} // namespace
} // namespace Glint::test
