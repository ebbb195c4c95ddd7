// The frame fixture of the framebuffer renderer's device tests: a State set
// up over the workload queue and its workers on the driver, and the shared
// side's colour target read back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "queues/present_queue.h"
#include "queues/shared_resources.h"
#include "queues/workload_queue.h"
#include "raster/raster_shader_cache.h"
#include "raster/raster_shader_uber.h"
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

// Builds a whole renderer on the test device, so that a test drives the State through its RDP and
// checks the pixels that come out. SetUp makes the shader library, shader cache, uploaders and
// workers, wires them into the workload queue and then hands all of it to the State. The fixture
// owns these objects and passes on plain pointers, so TearDown takes them down from the State
// inwards. A test records, calls fullSync, waits for the queue and then reads the shared target
// under its mutex.
constexpr uint32_t kColorImage = 0x200000;
constexpr uint32_t kFrameWidth = 320;
// At two bytes a pixel an image takes 320 x 240 x 2 = 0x25800 bytes, so the one at 0x200000 ends
// below 0x225800 and images placed 0x40000 apart do not overlap.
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
        // The first three uploaders go to the State and the last three to the workload queue,
        // index 3 + i below, so the two sides do not share one.
        for (auto& uploader : uploaders_) {
            uploader = std::make_unique<BufferUploader>(device_.get());
        }
        framebufferWorker_ =
            std::make_unique<RenderWorker>(device_.get(), "Framebuffer Graphics", RenderCommandListType::DIRECT);
        workloadWorker_ =
            std::make_unique<RenderWorker>(device_.get(), "Workload Graphics", RenderCommandListType::DIRECT);
        // This configuration is a separate object from user_, which the State is given; a change
        // to one does not reach the other.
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
        // The configurations are passed by address. RenderToRAMTest relies on that when it changes
        // emulator_ after this SetUp has run, and they have to outlive the State.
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
        // The queue was given pointers to the workload worker, three uploaders, the shared
        // resources, the cache and the library, so it goes before them.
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
    // read back as RGBA8; `width` and `height` in target pixels.
    std::vector<uint32_t> readTarget(uint32_t height = kFrameHeight, uint32_t address = kColorImage,
                                     uint32_t width = kFrameWidth) {
        // Held until the return, so the target found below stays in place while it is copied.
        std::lock_guard lock(shared_->renderMutex);
        // The key takes the image's own width, while `width` is what the target is expected to
        // measure.
        RenderTarget* target = shared_->renderTargetManager->get({address, kFrameWidth, 2, RenderTarget::kColor}, true);
        // An ASSERT needs a function that returns void, so a wrong size is reported and the copy
        // still goes on.
        EXPECT_EQ(target->width, width);
        EXPECT_EQ(target->height, height);
        auto readback = device_->createBuffer({uint64_t(width) * height * 4, RenderHeapType::READBACK});
        submitCommands([&](RenderCommandList& list) {
            strata::test::recordReadback(list, target->texture.get(), readback.get(), RenderFormat::R8G8B8A8_UNORM,
                                         width, height);
        });
        return strata::test::readBack<uint32_t>(*readback, size_t(width) * height);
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
    // Declared last because its initialiser uses rdram_ and miInterrupt_, and members are
    // initialised in order of declaration.
    std::unique_ptr<State> state_ = std::make_unique<State>(rdram_.base(), &miInterrupt_, nullptr);
};

} // namespace
} // namespace Glint::test
