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

#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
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
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"
#include "workers/buffer_uploader.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using namespace strata;

constexpr uint32_t kColorImage = 0x200000;
constexpr uint32_t kFrameWidth = 320;
constexpr uint32_t kFrameHeight = 240;
constexpr uint32_t kFrameFill = 3u << 20;
constexpr uint32_t kNoDither = 3u << 6;

class FrameTest : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->setupCommonShaders(*interface_, *device_);
        library_->setupMultisamplingShaders(*interface_, *device_, Multisampling{});
        cache_ = std::make_unique<RasterShaderCache>(1, 2);
        cache_->setup(device_.get(), RenderShaderFormat::SPIRV, library_.get(), Multisampling{});
        cache_->getUber()->joinThreads();
        for (auto& uploader : uploaders_) {
            uploader = std::make_unique<BufferUploader>(device_.get());
        }
        framebufferWorker_ =
            std::make_unique<RenderWorker>(device_.get(), "Framebuffer Graphics", RenderCommandListType::DIRECT);
        workloadWorker_ =
            std::make_unique<RenderWorker>(device_.get(), "Workload Graphics", RenderCommandListType::DIRECT);
        shared_->userConfig.idleWorkActive = false;

        WorkloadQueue::References refs;
        refs.device = device_.get();
        refs.workloadWorker = workloadWorker_.get();
        for (int i = 0; i < 3; i++) {
            refs.bufferUploaders[i] = uploaders_[3 + i].get();
        }
        refs.sharedResources = shared_.get();
        refs.rasterShaderCache = cache_.get();
        refs.shaderLibrary = library_.get();
        queue_->setup(refs);

        State::ExternalContext context;
        context.device = device_.get();
        context.framebufferGraphicsWorker = framebufferWorker_.get();
        context.shaderLibrary = library_.get();
        for (int i = 0; i < 3; i++) {
            context.uploaders[i] = uploaders_[i].get();
        }
        context.workloadQueue = queue_.get();
        context.presentQueue = presents_.get();
        context.rasterShaderCache = cache_.get();
        context.emulatorConfig = &emulator_;
        context.enhancementConfig = &enhancement_;
        context.userConfig = &user_;
        emulator_.renderToRAM = false;
        state_->setup(context);
    }
    void TearDown() override {
        // Everything that holds device objects goes before the device.
        state_.reset();
        presents_.reset();
        queue_.reset();
        workloadWorker_.reset();
        framebufferWorker_.reset();
        for (auto& uploader : uploaders_) {
            uploader.reset();
        }
        shared_.reset();
        cache_.reset();
        library_.reset();
        VulkanTest::TearDown();
    }

    // The shared side's colour target of the image, `height` rows drawn,
    // read back as RGBA8.
    std::vector<uint32_t> readTarget(uint32_t height = kFrameHeight, uint32_t address = kColorImage) {
        std::lock_guard lock(shared_->renderMutex);
        RenderTarget* target = shared_->renderTargetManager->get({address, kFrameWidth, 2, RenderTarget::kColor}, true);
        EXPECT_EQ(target->width, kFrameWidth);
        EXPECT_EQ(target->height, height);
        auto readback = device_->createBuffer({kFrameWidth * height * 4, RenderHeapType::READBACK});
        submitCommands([&](RenderCommandList& list) {
            strata::test::recordReadback(list, target->texture.get(), readback.get(), RenderFormat::R8G8B8A8_UNORM,
                                         kFrameWidth, height);
        });
        return strata::test::readBack<uint32_t>(*readback, kFrameWidth * height);
    }

    xlate::test::Rdram rdram_;
    uint32_t miInterrupt_ = 0;
    std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<RasterShaderCache> cache_;
    std::array<std::unique_ptr<BufferUploader>, 6> uploaders_;
    std::unique_ptr<RenderWorker> framebufferWorker_;
    std::unique_ptr<RenderWorker> workloadWorker_;
    std::unique_ptr<SharedResources> shared_ = std::make_unique<SharedResources>();
    std::unique_ptr<WorkloadQueue> queue_ = std::make_unique<WorkloadQueue>();
    // Not set up: the entries the screen update queues stay in the ring.
    std::unique_ptr<PresentQueue> presents_ = std::make_unique<PresentQueue>();
    EmulatorConfiguration emulator_;
    EnhancementConfiguration enhancement_;
    UserConfiguration user_;
    std::unique_ptr<State> state_ = std::make_unique<State>(rdram_.base(), &miInterrupt_, nullptr);
};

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

} // namespace
} // namespace Glint::test
