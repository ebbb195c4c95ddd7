// Frame interpolation from end to end on a window: the State records game
// frames at 30 per second with a triangle moving steadily under its world
// matrix, the workload thread matches each against the one before and draws
// two output frames per workload at a "Manual" refresh rate of 60, and the
// present queue shows them (each full sync presents, as in Present Early). The first output frame of a workload is the
// half-way one, drawn into the image's own target. The same holds with the
// triangle inside a transform group of the extended commands, matched by its id.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "commands/gbi_tables.h"
#include "display_list/extended.h"
#include "interpreter/gbi.h"
#include "interpreter/gbi_manager.h"
#include "interpreter/interpreter.h"
#include "primitive_combine.h"
#include "queues/present_queue.h"
#include "queues/shared_resources.h"
#include "queues/workload_queue.h"
#include "queues_present_fixture.h"
#include "raster/raster_shader_cache.h"
#include "raster/raster_shader_uber.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "vulkan_commands_support.h"
#include "workers/buffer_uploader.h"

namespace Glint::test {
namespace {

constexpr uint32_t kMovingImage = 0x100000;
constexpr uint32_t kModelAt = 0x1000;
constexpr uint32_t kProjectionAt = 0x1100;
constexpr uint32_t kViewAt = 0x1200;
constexpr uint32_t kTriangleAt = 0x2000;
constexpr uint32_t kGroupCommandsAt = 0x3000;
constexpr uint32_t kGroupOpcode = 0x64;
// The triangle's left edge in clip units, per game frame.
constexpr float kStartX = -0.6f;
constexpr float kStep = 0.2f;
constexpr uint32_t kGameFrames = 5;

class InterpolationEndToEndTest : public PresentQueueTest {
protected:
    void SetUp() override {
        PresentQueueTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        cache_ = std::make_unique<RasterShaderCache>(1, 2);
        cache_->setup(device_.get(), strata::RenderShaderFormat::SPIRV, library.get(), Multisampling{});
        cache_->getUber()->joinThreads();
        for (auto& uploader : uploaders_) {
            uploader = std::make_unique<BufferUploader>(device_.get());
        }
        framebufferWorker_ = std::make_unique<RenderWorker>(device_.get(), "Framebuffer Graphics",
                                                            strata::RenderCommandListType::DIRECT);
        workloadWorker_ =
            std::make_unique<RenderWorker>(device_.get(), "Workload Graphics", strata::RenderCommandListType::DIRECT);
        shared->userConfig.idleWorkActive = false;
        shared->userConfig.refreshRate = UserConfiguration::RefreshRate::Manual;
        shared->userConfig.refreshRateTarget = 60;
        shared->emulatorConfig.postBlendNoise = false;
        queue = std::make_unique<PresentQueue>();

        WorkloadQueue::References refs;
        refs.device = device_.get();
        refs.workloadWorker = workloadWorker_.get();
        for (int i = 0; i < 3; i++) {
            refs.bufferUploaders[i] = uploaders_[3 + i].get();
        }
        refs.presentQueue = queue.get();
        refs.sharedResources = shared.get();
        refs.rasterShaderCache = cache_.get();
        refs.shaderLibrary = library.get();
        workloads_->setup(refs);
        startQueue(workloads_.get());

        State::ExternalContext context;
        context.device = device_.get();
        context.framebufferGraphicsWorker = framebufferWorker_.get();
        context.shaderLibrary = library.get();
        for (int i = 0; i < 3; i++) {
            context.uploaders[i] = uploaders_[i].get();
        }
        context.workloadQueue = workloads_.get();
        context.presentQueue = queue.get();
        context.rasterShaderCache = cache_.get();
        context.emulatorConfig = &emulator_;
        context.enhancementConfig = &enhancement_;
        context.userConfig = &user_;
        emulator_.renderToRAM = false;
        enhancement_.presentationMode = EnhancementConfiguration::PresentationMode::PresentEarly;
        state_->setup(context);
        setF3DConstants(gbi_);
        state_->rsp->setGBI(gbi_);
    }
    void TearDown() override {
        state_.reset();
        queue.reset();
        workloads_.reset();
        workloadWorker_.reset();
        framebufferWorker_.reset();
        for (auto& uploader : uploaders_) {
            uploader.reset();
        }
        cache_.reset();
        PresentQueueTest::TearDown();
    }

    // A 4 x 4 matrix of the console's 16.16 layout: the diagonal and the
    // translation row.
    void writeMatrix(uint32_t address, float scale, float x) {
        const float elements[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, 0, 0, 1};
        for (uint32_t i = 0; i < 16; i++) {
            const auto v = static_cast<uint32_t>(static_cast<int32_t>(std::lround(elements[i] * 65536.0)));
            rdram_.set_u16(0x80000000u | (address + 2 * i), static_cast<uint16_t>(v >> 16));
            rdram_.set_u16(0x80000000u | (address + 32 + 2 * i), static_cast<uint16_t>(v & 0xFFFF));
        }
    }

    // An extended command (two words, or four with the command after it) run
    // as a display list would run it.
    void extendedCommand(std::initializer_list<display_list::CommandWords> commands) {
        uint32_t at = kGroupCommandsAt;
        for (const display_list::CommandWords& c : commands) {
            rdram_.set_u32(0x80000000u | at, c.w0);
            rdram_.set_u32(0x80000000u | (at + 4), c.w1);
            at += 8;
        }
        Interpreter::defaultExtendedCallback(*state_, rdram_.base() + kGroupCommandsAt);
    }

    // One game frame: a black fill, then the green triangle at x, inside
    // the transform group groupId when it is not 0.
    void recordFrame(float x) {
        RDP& rdp = *state_->rdp;
        RSP& rsp = *state_->rsp;
        rdp.setColorImage(0, 2, kPictureWidth, kMovingImage);
        rdp.setScissor(0, 0, 0, kPictureWidth << 2, kPictureHeight << 2);
        rdp.setOtherMode((3u << 20) | (3u << 6), 0);
        rdp.setFillColor(0x00010001);
        rdp.fillRect(0, 0, (kPictureWidth - 1) << 2, (kPictureHeight - 1) << 2);
        rdp.setOtherMode(3u << 6, 0);
        rdp.setCombine(kPrimitiveCombine);
        rdp.setPrimColor(0, 0, 0x00FF00FF);
        writeMatrix(kProjectionAt, 1.0f, 0.0f);
        writeMatrix(kModelAt, 0.01f, x);
        rsp.matrix(kProjectionAt, 0x1 | 0x2);
        if (groupId != 0) {
            const auto push = display_list::transform_group(kGroupOpcode, {.id = groupId, .push = true});
            extendedCommand({push[0], push[1]});
        }
        rsp.matrix(kModelAt, 0x2);
        rsp.setViewport(kViewAt);
        rsp.setVertex(kTriangleAt, 3, 0);
        rsp.drawTriangle(0, 1, 2);
        if (groupId != 0) {
            extendedCommand({display_list::pop_transform_groups(kGroupOpcode, 1, false)});
        }
        state_->setGameFramerateOverride(30);
        state_->fullSync();
    }

    void writeScene() {
        // 160 x 120 pixels a unit (in quarter pixels) around the centre.
        const int16_t viewport[8] = {640, 480, 512, 0, 640, 480, 512, 0};
        for (uint32_t i = 0; i < 8; i++) {
            rdram_.set_u16(0x80000000u | (kViewAt + 2 * i), static_cast<uint16_t>(viewport[i]));
        }
        const int16_t corners[3][2] = {{0, -20}, {20, -20}, {0, 20}};
        for (uint32_t v = 0; v < 3; v++) {
            const uint32_t a = 0x80000000u | (kTriangleAt + 16 * v);
            rdram_.set_u16(a, static_cast<uint16_t>(corners[v][0]));
            rdram_.set_u16(a + 2, static_cast<uint16_t>(corners[v][1]));
            for (uint32_t k = 4; k < 16; k += 2) {
                rdram_.set_u16(a + k, 0);
            }
        }
    }

    // The leftmost green column of row 120 of the image's shared target.
    int leftEdge() {
        std::lock_guard lock(shared->renderMutex);
        RenderTarget* target =
            shared->renderTargetManager->get({kMovingImage, kPictureWidth, 2, RenderTarget::kColor}, true);
        if (target == nullptr || target->texture == nullptr) {
            return -1;
        }
        auto readback = device_->createBuffer({target->width * target->height * 4, strata::RenderHeapType::READBACK});
        {
            RenderWorkerExecution execution(worker.get());
            strata::test::recordReadback(*worker->commandList, target->texture.get(), readback.get(),
                                         strata::RenderFormat::R8G8B8A8_UNORM, target->width, target->height);
        }
        const std::vector<uint32_t> pixels =
            strata::test::readBack<uint32_t>(*readback, target->width * target->height);
        const uint32_t row = target->height / 2;
        for (uint32_t x = 0; x < target->width; x++) {
            if ((pixels[row * target->width + x] & 0xFF00) > 0x8000) {
                return int(x * kPictureWidth / target->width);
            }
        }
        return -1;
    }

    // The game frames, each waited for; the left edge after the last.
    // frameCounts takes the output frames the workload thread gave each.
    int runFrames() {
        writeScene();
        // The VI shows the image; each full sync presents the workload.
        state_->updateScreen(pictureVI(kMovingImage), false);
        for (uint32_t i = 0; i < kGameFrames; i++) {
            recordFrame(kStartX + kStep * float(i));
            workloads_->waitForProcessed(state_->workloadId);
            queue->waitForPresented(state_->presentId);
            // A game gives its frames a game frame apart: the next one comes
            // once every output frame of this one is shown, or the workload
            // thread would rightly catch up by drawing fewer. The presented
            // count counts the frames drawn into interpolation targets, or
            // the one frame of a workload without them.
            std::unique_lock lock(shared->presentFramesMutex);
            const PresentFrames& record = shared->presentFrames[shared->presentFramesIndex];
            const bool shown = shared->presentFramesCondition.wait_for(lock, std::chrono::seconds(10), [&] {
                return record.stopped || (record.presentedCount > 0 && record.presentedCount >= record.readyCount);
            });
            EXPECT_TRUE(shown) << "game frame " << i << " was never shown in full";
            frameCounts.push_back(record.frameCount);
        }
        workloads_->sync();
        return leftEdge();
    }

    std::vector<uint32_t> frameCounts;
    uint32_t groupId = 0;
    // Fills the extended commands' table.
    GBIManager tables_{gbiTableBuilders()};
    xlate::test::Rdram rdram_;
    uint32_t miInterrupt_ = 0;
    GBI gbi_;
    std::unique_ptr<RasterShaderCache> cache_;
    std::array<std::unique_ptr<BufferUploader>, 6> uploaders_;
    std::unique_ptr<RenderWorker> framebufferWorker_;
    std::unique_ptr<RenderWorker> workloadWorker_;
    std::unique_ptr<WorkloadQueue> workloads_ = std::make_unique<WorkloadQueue>();
    EmulatorConfiguration emulator_;
    EnhancementConfiguration enhancement_;
    UserConfiguration user_;
    std::unique_ptr<State> state_ = std::make_unique<State>(rdram_.base(), &miInterrupt_, nullptr);
};

int expectedEdge(float x) {
    return int(std::lround(160.0f + 160.0f * x));
}

TEST_F(InterpolationEndToEndTest, TheInBetweenFrameShowsTheTriangleHalfWay) {
    const int edge = runFrames();
    const float last = kStartX + kStep * float(kGameFrames - 1);
    EXPECT_NEAR(edge, expectedEdge(last - kStep / 2), 2) << "the last game frame's edge is " << expectedEdge(last);
    // Once the image is shown, each workload gives two output frames.
    ASSERT_EQ(frameCounts.size(), kGameFrames);
    EXPECT_TRUE(std::all_of(frameCounts.begin() + 1, frameCounts.end(), [](uint32_t n) { return n == 2; }))
        << ::testing::PrintToString(frameCounts);
}

TEST_F(InterpolationEndToEndTest, InsideATransformGroupTheInBetweenFrameShowsTheTriangleHalfWay) {
    groupId = 7;
    const int edge = runFrames();
    const float last = kStartX + kStep * float(kGameFrames - 1);
    EXPECT_NEAR(edge, expectedEdge(last - kStep / 2), 2) << "the last game frame's edge is " << expectedEdge(last);
    EXPECT_EQ(state_->rsp->modelViewGroupIndex, 1);
}

// Without interpolation each workload is drawn and presented once, the
// image showing the game frame itself.
TEST_F(InterpolationEndToEndTest, WithoutInterpolationEachWorkloadIsPresentedOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("BRX_NO_INTERP", "1", 1);
    EXPECT_EXIT(
        {
            const int edge = runFrames();
            const float last = kStartX + kStep * float(kGameFrames - 1);
            const bool once = std::all_of(frameCounts.begin(), frameCounts.end(), [](uint32_t n) { return n == 1; });
            std::fprintf(stderr, "edge %d, %zu workloads, each once: %d\n", edge, frameCounts.size(), once);
            std::_Exit(std::abs(edge - expectedEdge(last)) <= 2 && frameCounts.size() == kGameFrames && once ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    unsetenv("BRX_NO_INTERP");
}

} // namespace
} // namespace Glint::test
