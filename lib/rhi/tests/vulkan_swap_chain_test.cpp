// The Vulkan swap chain: its decisions on made-up surfaces, and real windows
// of a private X server presented to by this machine's driver under
// validation with its synchronisation checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/x_server.h"
#include "vulkan/vulkan_command_list.h"
#include "vulkan/vulkan_queue.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan/vulkan_swap_chain.h"
#include "vulkan/vulkan_swap_chain_rules.h"
#include "vulkan_fixture.h"

namespace strata::test {
namespace {

using ::testing::HasSubstr;

// ---- Decisions -------------------------------------------------------------------

TEST(VulkanSwapChainRulesTest, TextureCountIsClampedToTheSurfaceLimits) {
    struct Case {
        uint32_t requested;
        uint32_t minImageCount;
        uint32_t maxImageCount;
        uint32_t expected;
    };
    // The limits win over the request: 5 within 2..4 becomes 4, and 2 with a minimum of 3 is
    // raised to 3. A maximum of 0 is Vulkan's way of saying there is none and must not be used as
    // a bound.
    const Case cases[] = {
        {3, 2, 0, 3}, // no upper limit
        {3, 2, 2, 2},
        {2, 3, 0, 3},
        {5, 2, 4, 4},
        {2, 1, 3, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vulkanSwapChainTextureCount(c.requested, c.minImageCount, c.maxImageCount), c.expected)
            << c.requested << " within " << c.minImageCount << ".." << c.maxImageCount;
    }
}

TEST(VulkanSwapChainRulesTest, SurfaceChoicesPreferOpaqueAlphaAndTheFirstPairOfTheFormat) {
    EXPECT_EQ(chooseVulkanCompositeAlpha(VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR),
              VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);
    // Without opaque the choice falls to inherit, even though post-multiplied is offered as well.
    const VkCompositeAlphaFlagsKHR noOpaque =
        VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR | VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR;
    EXPECT_EQ(chooseVulkanCompositeAlpha(noOpaque), VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR);
    // Pre-multiplied alone gives no choice at all, so the caller has to handle an empty result.
    EXPECT_EQ(chooseVulkanCompositeAlpha(VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR), std::nullopt);

    // The first pair has another format, and the other two share the wanted format but differ in
    // colour space. That separates matching by format from simply taking the first entry.
    const VkSurfaceFormatKHR formats[] = {
        {VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
        {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT},
        {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
    };
    const std::optional<VkSurfaceFormatKHR> chosen = chooseVulkanSurfaceFormat(formats, VK_FORMAT_B8G8R8A8_UNORM);
    ASSERT_TRUE(chosen.has_value());
    // The earlier of the two matching pairs wins, so the order in which the surface lists them
    // decides the colour space.
    EXPECT_EQ(chosen->colorSpace, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT);
    EXPECT_EQ(chooseVulkanSurfaceFormat(formats, VK_FORMAT_R8G8B8A8_UNORM), std::nullopt);
}

TEST(VulkanSwapChainRulesTest, VsyncOffTakesImmediateOnlyWhereOffered) {
    // The arguments are whether vsync is wanted and whether IMMEDIATE is offered. FIFO is the
    // fallback because it is the one mode Vulkan requires a surface to support.
    EXPECT_EQ(vulkanPresentModeFor(true, true), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(vulkanPresentModeFor(true, false), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(vulkanPresentModeFor(false, false), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(vulkanPresentModeFor(false, true), VK_PRESENT_MODE_IMMEDIATE_KHR);
    EXPECT_TRUE(vulkanPresentModeSyncs(VK_PRESENT_MODE_FIFO_KHR));
    // Mailbox counts as synchronised because it swaps only at the vertical blank. Relaxed FIFO
    // does not, since a late frame is shown at once and may tear.
    EXPECT_TRUE(vulkanPresentModeSyncs(VK_PRESENT_MODE_MAILBOX_KHR));
    EXPECT_FALSE(vulkanPresentModeSyncs(VK_PRESENT_MODE_IMMEDIATE_KHR));
    EXPECT_FALSE(vulkanPresentModeSyncs(VK_PRESENT_MODE_FIFO_RELAXED_KHR));
}

TEST(VulkanSwapChainRulesTest, ImagesCanBeCopiedFromWhereTheSurfaceAllowsIt) {
    // These four usages are the most the chain asks for; the result is this set cut down to what
    // the surface supports.
    const VkImageUsageFlags all = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                  VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    EXPECT_EQ(vulkanSwapChainUsageOf(all | VK_IMAGE_USAGE_STORAGE_BIT), all) << "storage is never asked for";
    EXPECT_EQ(vulkanSwapChainUsageOf(VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT),
              VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
    // Colour attachment stays even when the surface reports nothing, because the frames are
    // rendered into these images.
    EXPECT_EQ(vulkanSwapChainUsageOf(0), VkImageUsageFlags(VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT));
}

TEST(VulkanSwapChainRulesTest, AnUnknownSurfaceSizeKeepsTheLastKnownOne) {
    VkSurfaceCapabilitiesKHR capabilities = {};
    capabilities.currentExtent = {800, 600};
    EXPECT_EQ(vulkanClientExtentOf(capabilities, {640, 480}).width, 800u);
    EXPECT_EQ(vulkanClientExtentOf(capabilities, {640, 480}).height, 600u);
    // All bits set in both fields is Vulkan's marker for a surface whose size is decided by the
    // swap chain. Taken literally it would ask for images four billion pixels wide, so the
    // fallback is used.
    capabilities.currentExtent = {0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(vulkanClientExtentOf(capabilities, {640, 480}).width, 640u);
    EXPECT_EQ(vulkanClientExtentOf(capabilities, {640, 480}).height, 480u);
}

TEST(VulkanSwapChainRulesTest, PresentWaitsKeepAtMostTheLatencyOutstanding) {
    struct Case {
        uint64_t presents;
        uint32_t latency;
        std::optional<uint64_t> target;
    };
    // The target is presents - latency + 1: after 10 presents with a latency of 3 it is 8, which
    // leaves only 9 and 10 outstanding. With fewer presents than the latency, as in 1 and 2, there
    // is nothing to wait for.
    const Case cases[] = {
        {0, 1, std::nullopt}, {0, 2, std::nullopt}, {1, 2, std::nullopt}, {1, 1, 1},
        {3, 1, 3},            {3, 2, 2},            {10, 3, 8},
        {2, 0, 2}, // a latency of 0 counts as 1, never as a wait for a later present
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vulkanPresentWaitTarget(c.presents, c.latency), c.target) << c.presents << " / " << c.latency;
    }
}

TEST(VulkanSwapChainRulesTest, RefreshRateRoundsTheCycleToWholeHertz) {
    // The cycle is in nanoseconds, so the rate is 10^9 divided by it: 6944444 gives 144.00001,
    // which rounds to 144.
    EXPECT_EQ(refreshRateOfCycle(16666667), 60u);
    EXPECT_EQ(refreshRateOfCycle(6944444), 144u);
    EXPECT_EQ(refreshRateOfCycle(16683350), 60u); // 59.94 Hz
    EXPECT_EQ(refreshRateOfCycle(400000000), 3u); // 2.5 rounds away from zero
    // A cycle of 0 has to be caught before the division and gives a rate of 0.
    EXPECT_EQ(refreshRateOfCycle(0), 0u);
}

// ---- A private X server ------------------------------------------------------------

// SDL's video on the tests' X server, started once; empty when both are up.
std::string start_video() {
    // The server comes first, as SDL needs a display to connect to; its error is passed on before
    // SDL is touched.
    const xlate::test::XServer& server = xlate::test::XServer::get();
    if (!server.error().empty()) {
        return server.error();
    }
    // A local static runs SDL_Init once for the whole process. A failure is kept too, so later
    // tests get the same message instead of trying again.
    static const std::string sdl =
        SDL_Init(SDL_INIT_VIDEO) == 0 ? "" : std::string("SDL video on the X server failed: ") + SDL_GetError();
    return sdl;
}

// ---- Windows and frames ------------------------------------------------------------

class VulkanSwapChainTest : public VulkanTest {
  protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    // Does not call the base SetUp: it builds its own interface, device and queue, since the plain
    // fixture's interface cannot present. The base TearDown still runs, so the objects are stored
    // in the same inherited members.
    void SetUp() override {
        // A server that is missing only skips the test, while one that is present but failed to
        // start is a failure, reported by the assertion below.
        if (xlate::test::XServer::get().missing()) {
            GTEST_SKIP() << xlate::test::XServer::get().error();
        }
        const std::string video = start_video();
        ASSERT_TRUE(video.empty()) << video;
        window_ = SDL_CreateWindow("strata swap chain test", 0, 0, kWidth, kHeight, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        SDL_SysWMinfo info;
        // SDL reads the version to learn which layout of the struct the caller was built with, so
        // it must be filled in before the query.
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info)) << SDL_GetError();
        // The window data is a union, and its x11 member is valid only for this subsystem.
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        // Only the description is filled in here. Each test creates its own chain, so it can
        // change the description first.
        desc_.window = {uint64_t(info.info.x11.window), info.info.x11.display};
        desc_.format = RenderFormat::B8G8R8A8_UNORM;
        desc_.textureCount = 2;

        interface_ = createVulkanInterface(hookedOptions(false));
        ASSERT_NE(interface_, nullptr);
        device_ = interface_->createDevice("");
        ASSERT_NE(device_, nullptr);
        vulkan_ = static_cast<VulkanDevice*>(device_.get());
        queue_ = device_->createCommandQueue(RenderCommandListType::DIRECT);
        list_ = queue_->createCommandList();
        fence_ = device_->createCommandFence();
        // One acquire semaphore is enough, because presentFrame waits for the GPU to finish each
        // frame before the next acquire can use it again.
        acquired_ = device_->createCommandSemaphore();
    }

    // Releases things in order of dependence. Framebuffers refer to the chain's textures, and the
    // chain goes before the semaphores its presents wait on and before the queue. The device
    // follows in the base class, and the window under the surface goes last. It also runs after a
    // skipped SetUp, when these members are still null.
    void TearDown() override {
        framebuffers_.clear();
        swapChain_.reset();
        presented_.clear();
        acquired_.reset();
        fence_.reset();
        list_.reset();
        queue_.reset();
        VulkanTest::TearDown();
        // Null when SetUp stopped early or when a test has already destroyed the window itself.
        if (window_) {
            SDL_DestroyWindow(window_);
        }
    }

    VulkanSwapChain& vulkanChain() { return static_cast<VulkanSwapChain&>(*swapChain_); }

    // Resizes the chain and makes what its frames need.
    bool resize() {
        // The old framebuffers refer to views that the resize replaces, so they have to go first,
        // even if the resize then fails.
        framebuffers_.clear();
        if (!swapChain_->resize()) {
            return false;
        }
        for (uint32_t i = 0; i < swapChain_->getTextureCount(); i++) {
            const RenderTexture* texture = swapChain_->getTexture(i);
            RenderFramebufferDesc desc;
            // Points at the loop's local variable, so the framebuffer has to be created before
            // this iteration ends.
            desc.colorAttachments = &texture;
            desc.colorAttachmentsCount = 1;
            framebuffers_.push_back(device_->createFramebuffer(desc));
        }
        // One semaphore per image, since a present may still be waiting on its semaphore until
        // that image is acquired again. The list only grows, so the semaphores survive a resize to
        // fewer images.
        while (presented_.size() < swapChain_->getTextureCount()) {
            presented_.push_back(device_->createCommandSemaphore());
        }
        return true;
    }

    // One frame the way the present thread records it: acquire, clear, and
    // when `readback` is given the luminance capture's copy; then present.
    // Returns the index presented.
    uint32_t presentFrame(const float color[4], RenderBuffer* readback = nullptr) {
        // Starts out of range, so an acquire that fails without setting it is caught by the check
        // below.
        uint32_t index = ~0u;
        EXPECT_TRUE(swapChain_->acquireTexture(acquired_.get(), &index));
        EXPECT_LT(index, swapChain_->getTextureCount());
        // The expectations above record a failure but do not stop the function, so this keeps a
        // bad index away from the framebuffers and semaphores.
        if (index >= framebuffers_.size()) {
            return index;
        }
        RenderTexture* texture = swapChain_->getTexture(index);
        list_->begin();
        // The first barrier of the frame also has to take over from the acquire, so that the
        // layout changes only once the presentation engine has let go of the image.
        const RenderTextureBarrier toColor = {texture, RenderTextureLayout::COLOR_WRITE};
        list_->barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &toColor, 1);
        list_->setFramebuffer(framebuffers_[index].get());
        list_->clearColor(0, color);
        if (readback) {
            const RenderTextureBarrier toCopy = {texture, RenderTextureLayout::COPY_SOURCE};
            list_->barriers(RenderBarrierStages::COPY, nullptr, 0, &toCopy, 1);
            RenderTextureCopyLocation dst;
            dst.buffer = readback;
            dst.type = RenderTextureCopyType::PLACED_FOOTPRINT;
            // The row width equals the image width, so the rows are packed without padding and
            // pixel (x, y) lies at byte (y * width + x) * 4 of the readback buffer.
            dst.placedFootprint = {RenderFormat::B8G8R8A8_UNORM, swapChain_->getWidth(), swapChain_->getHeight(), 1,
                                   swapChain_->getWidth(), 0};
            RenderTextureCopyLocation src;
            src.texture = texture;
            src.type = RenderTextureCopyType::SUBRESOURCE;
            src.subresource = {0, 0};
            list_->copyTextureRegion(dst, src);
        }
        // The image must be in the present layout before it is handed back, whether the last use
        // was the clear or the copy.
        const RenderTextureBarrier toPresent = {texture, RenderTextureLayout::PRESENT};
        list_->barriers(RenderBarrierStages::NONE, nullptr, 0, &toPresent, 1);
        list_->end();
        RenderCommandList* lists[] = {list_.get()};
        RenderCommandSemaphore* waits[] = {acquired_.get()};
        RenderCommandSemaphore* signals[] = {presented_[index].get()};
        // The submission waits for the acquire, signals the semaphore of this image for the
        // present, and signals the fence for the CPU.
        queue_->executeCommandLists(lists, 1, waits, 1, signals, 1, fence_.get());
        // Waiting here is what lets the next frame reuse the command list and the acquire
        // semaphore, and lets the caller map the readback buffer right after the return.
        EXPECT_TRUE(queue_->waitForCommandFence(fence_.get()));
        // Waits on the semaphore the submission just signalled, so the image is not shown before
        // its commands are done.
        EXPECT_TRUE(swapChain_->present(index, signals, 1));
        return index;
    }

    void resizeWindow(int width, int height) {
        SDL_SetWindowSize(window_, width, height);
        // Pumping the events lets SDL process what the X server sends back about the new size.
        SDL_PumpEvents();
    }

    SDL_Window* window_ = nullptr;
    RenderSwapChainDesc desc_;
    std::unique_ptr<RenderCommandQueue> queue_;
    std::unique_ptr<RenderCommandList> list_;
    std::unique_ptr<RenderCommandFence> fence_;
    std::unique_ptr<RenderCommandSemaphore> acquired_;
    // Indexed by image, not by frame.
    std::vector<std::unique_ptr<RenderCommandSemaphore>> presented_;
    std::unique_ptr<RenderSwapChain> swapChain_;
    // Indexed by image and rebuilt by each resize, because a framebuffer is tied to the views of
    // one generation of textures.
    std::vector<std::unique_ptr<RenderFramebuffer>> framebuffers_;
};

TEST_F(VulkanSwapChainTest, FirstResizeMakesTexturesThatWrapTheImagesAtTheWindowSize) {
    // Creation alone yields no images; the chain stays empty and asks for a resize, which builds
    // the real one.
    swapChain_ = queue_->createSwapChain(desc_);
    EXPECT_TRUE(swapChain_->isEmpty());
    EXPECT_TRUE(swapChain_->needsResize());
    EXPECT_EQ(swapChain_->getTextureCount(), 0u);
    EXPECT_EQ(swapChain_->getTexture(0), nullptr);
    uint32_t index = 0;
    EXPECT_FALSE(swapChain_->acquireTexture(acquired_.get(), &index)) << "nothing to acquire before the first resize";

    ASSERT_TRUE(resize());
    EXPECT_FALSE(swapChain_->isEmpty());
    EXPECT_FALSE(swapChain_->needsResize());
    EXPECT_TRUE(swapChain_->isVsyncEnabled());
    EXPECT_EQ(swapChain_->getWidth(), uint32_t(kWidth));
    EXPECT_EQ(swapChain_->getHeight(), uint32_t(kHeight));
    EXPECT_EQ(swapChain_->getWindow().window, desc_.window.window);
    EXPECT_EQ(swapChain_->getRefreshRate(), 0u) << "the driver has no display timing";

    VkSurfaceCapabilitiesKHR capabilities;
    ASSERT_EQ(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vulkan_->physicalDevice(), vulkanChain().surface(),
                                                        &capabilities),
              VK_SUCCESS);
    const uint32_t expectedCount =
        vulkanSwapChainTextureCount(2, capabilities.minImageCount, capabilities.maxImageCount);
    // The requested count is only a minimum to Vulkan and the driver may create more images, so
    // this cannot test for equality.
    EXPECT_GE(swapChain_->getTextureCount(), expectedCount);
    // The description must report the count the driver really gave, as callers size their
    // per-image arrays from it.
    EXPECT_EQ(vulkanChain().desc().textureCount, swapChain_->getTextureCount());
    // Copying from the images is optional for a surface, so it is expected only where the surface
    // lists it.
    if (capabilities.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) {
        EXPECT_TRUE(vulkanChain().imageUsage() & VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    }

    uint32_t imageCount = 0;
    // The first call, without an array, only returns the count; the second fills the array of that
    // size.
    vkGetSwapchainImagesKHR(vulkan_->device(), vulkanChain().swapChain(), &imageCount, nullptr);
    std::vector<VkImage> images(imageCount);
    vkGetSwapchainImagesKHR(vulkan_->device(), vulkanChain().swapChain(), &imageCount, images.data());
    // An assertion and not an expectation, because the loop indexes the chain's textures and the
    // driver's images with the same number.
    ASSERT_EQ(imageCount, swapChain_->getTextureCount());
    for (uint32_t i = 0; i < imageCount; i++) {
        auto& texture = static_cast<VulkanTexture&>(*swapChain_->getTexture(i));
        // The order has to match the driver's, since the index that acquire returns picks the
        // texture.
        EXPECT_EQ(texture.image(), images[i]);
        EXPECT_NE(texture.defaultView(), VK_NULL_HANDLE);
        EXPECT_EQ(texture.layout, RenderTextureLayout::NONE);
        EXPECT_EQ(texture.desc().dimension, RenderTextureDimension::TEXTURE_2D);
        EXPECT_EQ(texture.desc().width, uint32_t(kWidth));
        EXPECT_EQ(texture.desc().height, uint32_t(kHeight));
        EXPECT_EQ(texture.desc().format, RenderFormat::B8G8R8A8_UNORM);
        EXPECT_EQ(texture.desc().flags, RenderTextureFlags::RENDER_TARGET);

        // Work on an acquired image waits for the acquire at these stages; a
        // barrier whose source stages miss them would change the layout while
        // the presentation engine may still read the image.
        for (RenderTextureLayout from : {RenderTextureLayout::NONE, RenderTextureLayout::PRESENT}) {
            // Sets the tracked state by hand to the two an image can have at the start of a frame:
            // never used, or last presented.
            texture.layout = from;
            texture.barrierStages = RenderBarrierStages::NONE;
            const RenderTextureBarrier barrier = {&texture, RenderTextureLayout::COLOR_WRITE};
            VulkanBarrierBatch batch;
            buildVulkanBarriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1, {}, batch);
            // Comparing with the whole mask demands each wait stage; a plain non-zero test would
            // accept a barrier that covers just one of them.
            EXPECT_EQ(batch.srcStages & kVulkanSemaphoreWaitStages, kVulkanSemaphoreWaitStages)
                << "from layout " << uint32_t(from);
        }
        // No command was recorded, so the tracked state is put back to that of an untouched image.
        texture.layout = RenderTextureLayout::NONE;
        texture.barrierStages = RenderBarrierStages::NONE;
    }
    EXPECT_EQ(swapChain_->getTexture(imageCount), nullptr);
    // Destroying the chain destroys the wrappers' views and never the images
    // one by one: validation would report either.
}

TEST_F(VulkanSwapChainTest, FramesAreClearedCopiedAndPresentedInOrderWithTheAcquire) {
    swapChain_ = queue_->createSwapChain(desc_);
    ASSERT_TRUE(resize());
    RenderBufferDesc readbackDesc;
    // 320 x 240 pixels of four bytes, 307200 bytes.
    readbackDesc.size = uint64_t(kWidth) * kHeight * 4;
    readbackDesc.heapType = RenderHeapType::READBACK;
    auto readback = device_->createBuffer(readbackDesc);
    // More frames than images, so every image is acquired again after its
    // present: each first barrier must wait for the presentation engine.
    for (int frame = 0; frame < 8; frame++) {
        // Steps of an eighth are exact in a float and give each frame its own colour, so pixels
        // left over from an earlier frame do not match.
        const float shade = float(frame) / 8.0f;
        const float color[4] = {shade, 0.5f, 1.0f - shade, 1.0f};
        presentFrame(color, readback.get());
        const auto* pixels = static_cast<const uint8_t*>(readback->map());
        ASSERT_NE(pixels, nullptr);
        // The last pixel starts at byte 76799 * 4 = 307196. Checking both ends catches a clear or
        // a copy that covers only part of the image or uses a wrong row width.
        const size_t last = (size_t(kWidth) * kHeight - 1) * 4;
        for (size_t at : {size_t(0), last}) {
            // The bytes lie in the order blue, green, red, alpha. In frame 1 the shade is 0.125,
            // so blue is 223.125 rounded to 223 and red is 31.875 rounded to 32.
            EXPECT_EQ(pixels[at + 0], uint8_t(std::lround((1.0f - shade) * 255.0f))) << "blue, frame " << frame;
            EXPECT_EQ(pixels[at + 1], 128) << "green, frame " << frame;
            EXPECT_EQ(pixels[at + 2], uint8_t(std::lround(shade * 255.0f))) << "red, frame " << frame;
        }
        readback->unmap();
    }
}

TEST_F(VulkanSwapChainTest, WindowSizeAndVsyncChangesAskForAResizeThatReplacesTheTextures) {
    swapChain_ = queue_->createSwapChain(desc_);
    ASSERT_TRUE(resize());
    const float color[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Presents once so that the following resize has to replace a chain already in use, not a
    // fresh one.
    presentFrame(color);

    resizeWindow(400, 300);
    // The chain has to notice the new size from the surface, as nobody tells it about the window's
    // change.
    EXPECT_TRUE(swapChain_->needsResize());
    EXPECT_EQ(swapChain_->getWidth(), uint32_t(kWidth)) << "the stored size changes only in resize";
    ASSERT_TRUE(resize());
    EXPECT_FALSE(swapChain_->needsResize());
    EXPECT_EQ(swapChain_->getWidth(), 400u);
    EXPECT_EQ(swapChain_->getHeight(), 300u);
    // Looks at the texture as well as the chain, since the stored size could change while the old
    // images stayed.
    EXPECT_EQ(static_cast<const VulkanTexture*>(swapChain_->getTexture(0))->desc().width, 400u);
    presentFrame(color);

    uint32_t count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(vulkan_->physicalDevice(), vulkanChain().surface(), &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(vulkan_->physicalDevice(), vulkanChain().surface(), &count,
                                              modes.data());
    // Support for IMMEDIATE depends on the surface, so the expectations below take both outcomes
    // from this flag.
    const bool immediate = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();
    swapChain_->setVsyncEnabled(false);
    EXPECT_EQ(swapChain_->needsResize(), immediate) << "without IMMEDIATE the chain keeps FIFO";
    EXPECT_TRUE(swapChain_->isVsyncEnabled()) << "the mode changes at the next resize";
    ASSERT_TRUE(resize());
    EXPECT_EQ(swapChain_->isVsyncEnabled(), !immediate);
    EXPECT_EQ(vulkanChain().presentMode(), immediate ? VK_PRESENT_MODE_IMMEDIATE_KHR : VK_PRESENT_MODE_FIFO_KHR);
    presentFrame(color);
    swapChain_->setVsyncEnabled(true);
    // Going back needs a rebuild only if the previous one really left FIFO.
    EXPECT_EQ(swapChain_->needsResize(), immediate);
    ASSERT_TRUE(resize());
    EXPECT_TRUE(swapChain_->isVsyncEnabled());
    presentFrame(color);
}

TEST_F(VulkanSwapChainTest, AFailedRebuildLeavesAnEmptyChainThatAsksForAnother) {
    swapChain_ = queue_->createSwapChain(desc_);
    ASSERT_TRUE(resize());
    const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    presentFrame(color);

    // The window goes away under the surface: no chain can be built for it,
    // and the old one, whose images were still shown, must not stay usable.
    SDL_DestroyWindow(window_);
    // Cleared so that TearDown does not destroy the window a second time.
    window_ = nullptr;
    testing::internal::CaptureStderr();
    // The helper drops the framebuffers before it tries, so none of them outlives the views of the
    // old chain.
    EXPECT_FALSE(resize());
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(" failed with error code 0x"));
    EXPECT_TRUE(swapChain_->isEmpty());
    // Staying in need of a resize lets a render loop try again later instead of taking the empty
    // chain for a finished one.
    EXPECT_TRUE(swapChain_->needsResize());
    EXPECT_EQ(swapChain_->getTextureCount(), 0u);
    EXPECT_EQ(swapChain_->getTexture(0), nullptr);
    EXPECT_EQ(vulkanChain().swapChain(), VK_NULL_HANDLE);
    uint32_t index = 0;
    EXPECT_FALSE(swapChain_->acquireTexture(acquired_.get(), &index));
    // Index 0 was valid before the failure; on the emptied chain it must be refused and not reach
    // the driver.
    EXPECT_FALSE(swapChain_->present(0, nullptr, 0));
    // Destruction then releases only what is left; validation reports any
    // view or chain destroyed twice.
}

TEST_F(VulkanSwapChainTest, CreationThatStopsEarlyLeavesAnEmptyChain) {
    RenderSwapChainDesc noFormat = desc_;
    // Relies on no surface offering a 128-bit integer format, so the search for a matching pair
    // comes back empty.
    noFormat.format = RenderFormat::R32G32B32A32_SINT;
    RenderSwapChainDesc noDisplay = desc_;
    noDisplay.window.display = nullptr;
    struct Case {
        const char* name;
        RenderSwapChainDesc desc;
        const char* message;
    };
    const Case cases[] = {
        {"format", noFormat, "No compatible surface formats were found.\n"},
        {"display", noDisplay, "The window has no X11 display to present on.\n"},
    };
    // Each chain is local to its iteration, so the destructor of a partly created chain is
    // exercised as well.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        auto chain = queue_->createSwapChain(c.desc);
        // Compares the whole output, so a second message following from the first failure would be
        // noticed too.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
        EXPECT_TRUE(chain->isEmpty()) << c.name;
        // A resize cannot repair a chain whose creation stopped; it reports failure and leaves the
        // chain empty.
        EXPECT_FALSE(chain->resize()) << c.name;
        EXPECT_TRUE(chain->isEmpty()) << c.name;
        EXPECT_EQ(chain->getTextureCount(), 0u) << c.name;
        uint32_t index = 0;
        EXPECT_FALSE(chain->acquireTexture(acquired_.get(), &index)) << c.name;
        EXPECT_FALSE(chain->present(0, nullptr, 0)) << c.name;
    }
}

// The plain fixture's interface has no window-system extensions.
TEST_F(VulkanTest, AHeadlessInterfaceMakesOnlyEmptySwapChains) {
    auto queue = device_->createCommandQueue(RenderCommandListType::DIRECT);
    // The window is left unset: the exact message below shows that the headless check answers
    // before the window matters.
    RenderSwapChainDesc desc;
    desc.format = RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    testing::internal::CaptureStderr();
    auto chain = queue->createSwapChain(desc);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "A headless render interface cannot present.\n");
    EXPECT_TRUE(chain->isEmpty());
    // The chain keeps asking for a resize that can never succeed, so a caller must go by the
    // result of resize and not loop until the need is gone.
    EXPECT_TRUE(chain->needsResize());
    EXPECT_FALSE(chain->resize());
    EXPECT_EQ(chain->getTextureCount(), 0u);
}

TEST_F(VulkanSwapChainTest, PresentWaitsOnADeviceWithoutThemAreDroppedAndWaitReturns) {
    // The test is about the fallback, which a driver with present waits never takes.
    if (device_->getCapabilities().presentWait) {
        GTEST_SKIP() << "the driver has present waits";
    }
    // Changed before the chain is created, because the request is judged and dropped at creation,
    // where the message is printed.
    desc_.usePresentWait = true;
    desc_.maxFrameLatency = 2;
    testing::internal::CaptureStderr();
    swapChain_ = queue_->createSwapChain(desc_);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("presents are not paced"));
    ASSERT_TRUE(resize());
    const float color[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // With a latency of 2 the second present would already give a wait target, 2 - 2 + 1 = 1, and
    // the third gives 2. Three frames therefore reach the point where wait would block if the
    // request had not been dropped.
    for (int frame = 0; frame < 3; frame++) {
        // A present id on this device would be reported by validation.
        presentFrame(color);
        swapChain_->wait();
    }
}

} // namespace
} // namespace strata::test
