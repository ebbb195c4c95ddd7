// The raster shader cache's queue, its compile threads and the build slot:
// with fake builds, and on the driver with a build that makes a pipeline
// from the ubershader's programs.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>

#include "raster/raster_shader_cache.h"
#include "shaders/shader_library.h"
#include "vulkan_fixture.h"

// Both are defined at global scope, so the declarations have to stay outside Glint::test or the
// linker would look for other symbols.
std::span<const uint8_t> rasterVSSpirv();
std::span<const uint8_t> rasterPSSpirv();

namespace Glint::test {
namespace {

using namespace strata;

// Spins without a timeout: a condition that never turns true hangs the test instead of failing it.
// The condition runs on the test's thread while compile threads work, so the tests poll the atomic
// counter or shaderCount(), not the plain vector.
template <typename Condition>
void waitUntil(Condition condition) {
    while (!condition()) {
        std::this_thread::yield();
    }
}

// A build that records what it built and can be held at its start.
struct BuildLog {
    std::mutex mutex;
    std::condition_variable released;
    // Guarded by mutex once a compile thread can run a build; a test that wants the first build
    // held sets it before creating the cache.
    bool hold = false;
    // Atomic because tests poll it without taking mutex.
    std::atomic<uint32_t> started{0};
    std::vector<uint32_t> built; // ccL of each finished build, in order

    RasterShaderBuild build(bool throwOnOdd = false) {
        // Captures this, so the log must outlive the cache that holds the function; the tests
        // declare the log first, which makes it the last destroyed.
        return [this, throwOnOdd](const RasterShaderBuildInputs& inputs) {
            // Counted before the hold, so a test can tell that a held build has begun.
            started++;
            std::unique_lock lock(mutex);
            // The predicate is checked under the lock before sleeping, so a release() that came
            // earlier is not missed, and a spurious wakeup goes back to waiting.
            released.wait(lock, [&] { return !hold; });
            // Throws before built is touched: with throwOnOdd, ccL 1 leaves no trace but the
            // started count, while ccL 2 is recorded. Unwinding unlocks the mutex for the next
            // build.
            if (throwOnOdd && (inputs.description.ccL & 1) != 0) {
                throw std::runtime_error("compile error");
            }
            built.push_back(inputs.description.ccL);
            auto shader = std::make_unique<RasterShader>();
            shader->description = inputs.description;
            return shader;
        };
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            hold = false;
        }
        // Notified after the lock is dropped, so a woken build need not block on the mutex again.
        released.notify_all();
    }
};

TEST(RasterShaderCacheCounts, HalfTheThreadsAndTheRestLessTwo) {
    const struct {
        // Half of 3 rounds down to 1, and 3 less 2 is also 1; 16 gives 8 and 14. For 0 and 1 both
        // formulas would reach zero or wrap below it, so one thread is the floor for each count.
        uint32_t hardware, compile, uber;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {3, 1, 1}, {4, 2, 2}, {16, 8, 14}};
    for (const auto& c : cases) {
        EXPECT_EQ(RasterShaderCache::compileThreadCountFor(c.hardware), c.compile) << c.hardware;
        EXPECT_EQ(RasterShaderCache::uberThreadCountFor(c.hardware), c.uber) << c.hardware;
    }
}

TEST(RasterShaderCache, ADescriptionIsQueuedOnceUntilDestroyAll) {
    BuildLog log;
    RasterShaderCache cache(2, 1);
    cache.build = log.build();
    const ShaderDescription d{7, 0, 0, 0, 0};
    cache.submit(d);
    cache.submit(d);
    waitUntil([&] { return cache.shaderCount() == 1; });
    // Waits out any build still running, so built can be read below without its mutex.
    cache.clearQueue();
    EXPECT_EQ(log.built.size(), 1u);
    ASSERT_NE(cache.getRasterShader(d), nullptr);
    EXPECT_EQ(cache.getRasterShader(d)->description, d);
    EXPECT_EQ(cache.getRasterShader({8, 0, 0, 0, 0}), nullptr);

    // Besides dropping the stored shaders, this forgets which descriptions were submitted, so the
    // same d is built again and the log ends with two builds.
    cache.destroyAll();
    EXPECT_EQ(cache.shaderCount(), 0u);
    EXPECT_EQ(cache.getRasterShader(d), nullptr);
    cache.submit(d);
    waitUntil([&] { return cache.shaderCount() == 1; });
    cache.clearQueue();
    EXPECT_EQ(log.built.size(), 2u);
}

TEST(RasterShaderCache, ClearQueueWaitsForTheBuildUnderWayAndDropsTheRest) {
    BuildLog log;
    log.hold = true;
    // A single compile thread, so while the first build is held, 2 and 3 have to stay in the
    // queue.
    RasterShaderCache cache(1, 1);
    cache.build = log.build();
    // Idle threads: at once.
    cache.clearQueue();
    for (uint32_t i = 1; i <= 3; i++) {
        cache.submit({i, 0, 0, 0, 0});
    }
    // Without this wait clearQueue could find 1 still queued and drop it with the others.
    waitUntil([&] { return log.started == 1; });
    EXPECT_EQ(cache.getRasterShader({1, 0, 0, 0, 0}), nullptr); // compiling
    // clearQueue blocks until the held build ends, so the hold must be lifted from another thread;
    // a release() placed after the call would never be reached.
    std::thread releaser([&] {
        std::this_thread::yield();
        log.release();
    });
    cache.clearQueue();
    releaser.join();
    // The one under way was stored before clearQueue returned; 2 and 3 were dropped.
    EXPECT_NE(cache.getRasterShader({1, 0, 0, 0, 0}), nullptr);
    EXPECT_EQ(cache.shaderCount(), 1u);
    // Dropped descriptions stay submitted.
    cache.submit({2, 0, 0, 0, 0});
    cache.clearQueue();
    EXPECT_EQ(log.started, 1u);
    EXPECT_EQ(cache.getRasterShader({2, 0, 0, 0, 0}), nullptr);
}

TEST(RasterShaderCache, AThrowingBuildStoresNothingAndTheThreadGoesOn) {
    BuildLog log;
    RasterShaderCache cache(1, 1);
    cache.build = log.build(true);
    ::testing::internal::CaptureStderr();
    cache.submit({1, 0, 0, 0, 0});
    cache.submit({2, 0, 0, 0, 0});
    // The one thread takes both descriptions, and 1 throws, so the count can reach 1 through 2
    // alone: the thread has outlived the exception.
    waitUntil([&] { return cache.shaderCount() == 1; });
    cache.clearQueue();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("failed to build: compile error"), std::string::npos);
    EXPECT_EQ(cache.getRasterShader({1, 0, 0, 0, 0}), nullptr);
    EXPECT_NE(cache.getRasterShader({2, 0, 0, 0, 0}), nullptr);
}

TEST(RasterShaderCache, WithTheEmptySlotNothingIsCompiled) {
    // The build slot is deliberately left unassigned; the threads must cope with submissions they
    // have no function for.
    RasterShaderCache cache(2, 1);
    for (uint32_t i = 0; i < 16; i++) {
        cache.submit({i, 0, 0, 0, 0});
    }
    cache.clearQueue();
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(cache.getRasterShader({i, 0, 0, 0, 0}), nullptr);
    }
    EXPECT_EQ(cache.shaderCount(), 0u);
    EXPECT_EQ(cache.getUber(), nullptr); // no setup yet
}

class RasterShaderCacheDevice : public strata::test::VulkanTest {};

TEST_F(RasterShaderCacheDevice, SetupBuildsTheUbershaderAndABuildMakesAPipeline) {
    ShaderLibrary library(false, false);
    // Has to come before cache.setup, which is handed the library to build the ubershader from.
    library.setupCommonShaders(*interface_, *device_);
    RasterShaderCache cache(2, 3);
    cache.build = [](const RasterShaderBuildInputs& inputs) {
        const std::span<const uint8_t> vs = rasterVSSpirv();
        const std::span<const uint8_t> ps = rasterPSSpirv();
        // The pipeline description takes raw pointers to both shaders, so these owners must live
        // until createPipeline returns.
        auto vertex = inputs.device->createShader(vs.data(), vs.size(), "VSMain", inputs.shaderFormat);
        auto pixel = inputs.device->createShader(ps.data(), ps.size(), "PSMain", inputs.shaderFormat);
        RasterPipelineDesc desc;
        desc.device = inputs.device;
        desc.layout = inputs.pipelineLayout;
        desc.vertexShader = vertex.get();
        desc.pixelShader = pixel.get();
        // The description submitted below carries kDepthCompare in omL, so this pipeline is made
        // with the depth test on.
        desc.depthTest = (inputs.description.omL & OtherMode::kDepthCompare) != 0;
        desc.multisampling = inputs.multisampling;
        auto shader = std::make_unique<RasterShader>();
        shader->description = inputs.description;
        shader->pipeline = RasterShader::createPipeline(desc);
        return shader;
    };
    cache.setup(device_.get(), RenderShaderFormat::SPIRV, &library, Multisampling{});
    RasterShaderUber* uber = cache.getUber();
    ASSERT_NE(uber, nullptr);
    // The builder threads fill the pipelines, so they must be joined before the array is read.
    uber->joinThreads();
    for (uint32_t i = 0; i < RasterShaderUber::kPipelineCount; i++) {
        EXPECT_NE(uber->pipelines[i], nullptr) << i;
    }
    EXPECT_NE(uber->postBlendAdd, nullptr);
    EXPECT_NE(uber->postBlendSubtract, nullptr);
    EXPECT_NE(uber->postBlendSubtractFull, nullptr);

    const ShaderDescription d{0xFC000000u, 0, OtherMode::kDepthCompare, 0, 0};
    cache.submit(d);
    waitUntil([&] { return cache.shaderCount() == 1; });
    cache.clearQueue();
    ASSERT_NE(cache.getRasterShader(d), nullptr);
    EXPECT_NE(cache.getRasterShader(d)->pipeline, nullptr);

    // A second setup replaces the ubershader.
    cache.setup(device_.get(), RenderShaderFormat::SPIRV, &library, Multisampling{});
    EXPECT_NE(cache.getUber(), nullptr);
    cache.getUber()->joinThreads();
}

} // namespace
} // namespace Glint::test
