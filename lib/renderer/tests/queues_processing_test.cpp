// Sizing a workload's framebuffer pairs for drawing, without a device: which
// framebuffers and targets a pair gets and which of them it resets, the
// halved scale of tall images, and the debugger's limits.
#include <gtest/gtest.h>

#include "framebuffers/framebuffer.h"
#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "queues/workload_queue.h"

namespace Glint::test {
namespace {

constexpr uint32_t kColor = 0x200000;
constexpr uint32_t kDepth = 0x300000;
constexpr uint32_t kDepthUpdate = 0x20;

class PairPreparationTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.resolutionScale[0] = 2.0f;
        settings_.resolutionScale[1] = 2.0f;
        settings_.downsampleMultiplier = 2;
        context_.workload = &workload_;
        context_.settings = &settings_;
        context_.framebufferManager = &framebuffers_;
        context_.renderTargetManager = &targets_;
        workload_.videoResolution[0] = 320;
        workload_.videoResolution[1] = 240;
    }
    // A pair drawn down to row `bottom`, with a depth-writing call when asked.
    FramebufferPair& pair(uint32_t bottom, bool depth) {
        workload_.addFramebufferPair(kColor, 0, 2, 320, kDepth);
        FramebufferPair& p = workload_.currentFramebufferPair();
        if (bottom != 0) {
            p.drawColorRect = FixedPointRect(0, 0, 320 << 2, int32_t(bottom) << 2);
        }
        p.addProjection(0, Projection::Rectangle);
        DrawCall call;
        call.omL = depth ? kDepthUpdate : 0;
        p.addDrawCall(call);
        return p;
    }

    Workload workload_;
    WorkloadQueue::FrameSettings settings_;
    FramebufferManager framebuffers_;
    RenderTargetManager targets_;
    WorkloadQueue::PairPreparation context_;
    WorkloadQueue queue_;
};

TEST_F(PairPreparationTest, AnEmptyPairIsSkippedAndMakesNoTargets) {
    pair(0, true);
    EXPECT_FALSE(queue_.preparePair(context_, 0));
    EXPECT_EQ(framebuffers_.size(), 0u);
    EXPECT_TRUE(targets_.targets.empty());
    EXPECT_FALSE(queue_.preparePair(context_, 5)); // past the pairs
}

TEST_F(PairPreparationTest, ColourAndDepthTargetsFollowTheCalls) {
    pair(240, true);
    ASSERT_TRUE(queue_.preparePair(context_, 0));
    ASSERT_NE(context_.colorFramebuffer, nullptr);
    ASSERT_NE(context_.depthFramebuffer, nullptr);
    EXPECT_EQ(context_.depthFramebuffer->addressStart, kDepth);
    EXPECT_TRUE(context_.depthFramebuffer->usedAsDepth);
    EXPECT_EQ(context_.storageKey.colorKey.address, kColor);
    EXPECT_EQ(context_.storageKey.depthKey.kind, uint32_t(RenderTarget::kDepth));
    EXPECT_EQ(context_.height, 240u);
    EXPECT_EQ(context_.scaled.width, 640u);
    EXPECT_EQ(context_.scaled.height, 480u);
    EXPECT_EQ(context_.colorTarget->downsampleMultiplier, 2u);

    // Without depth calls the pair draws with the shared dummy depth.
    pair(240, false);
    ASSERT_TRUE(queue_.preparePair(context_, 1));
    EXPECT_EQ(context_.depthFramebuffer, nullptr);
    EXPECT_EQ(context_.depthTarget, nullptr);
    EXPECT_EQ(context_.storageKey.depthKey.kind, 0u);
}

TEST_F(PairPreparationTest, ADepthClearOnlyPairGetsOnlyADepthTargetAtItsColourAddress) {
    FramebufferPair& p = pair(240, false);
    p.flags |= 1;
    ASSERT_TRUE(queue_.preparePair(context_, 0));
    EXPECT_EQ(context_.colorFramebuffer, nullptr);
    EXPECT_EQ(context_.colorTarget, nullptr);
    ASSERT_NE(context_.depthFramebuffer, nullptr);
    EXPECT_EQ(context_.depthFramebuffer->addressStart, kColor);
    EXPECT_EQ(context_.storageKey.depthKey.address, kColor);
    ASSERT_NE(context_.depthTarget, nullptr);
    EXPECT_EQ(context_.depthTarget->downsampleMultiplier, 2u); // the main target
}

TEST_F(PairPreparationTest, TallFramebuffersAreDrawnAtHalfTheScale) {
    struct Case {
        uint32_t videoHeight, bottom;
        float scale;
        float expectedScale;
        uint32_t expectedDownsample;
    };
    const Case cases[] = {
        {240, 359, 2.0f, 2.0f, 2},                            // below 3/2 of the video height
        {240, 360, 2.0f, 1.0f, 1}, {0, 360, 2.0f, 1.0f, 1},   // no video height: 360 lines
        {0, 359, 2.0f, 2.0f, 2},   {240, 480, 1.0f, 1.0f, 2}, // a scale below 2 is kept
        {240, 480, 3.0f, 1.5f, 1},
    };
    for (const Case& c : cases) {
        workload_.begin(0);
        workload_.videoResolution[1] = c.videoHeight;
        settings_.resolutionScale[0] = settings_.resolutionScale[1] = c.scale;
        pair(c.bottom, false);
        ASSERT_TRUE(queue_.preparePair(context_, 0));
        EXPECT_EQ(context_.scale.y, c.expectedScale) << c.videoHeight << " " << c.bottom << " " << c.scale;
        EXPECT_EQ(context_.colorTarget->downsampleMultiplier, c.expectedDownsample) << c.bottom;
    }
}

// Which targets a pair resets: the sync flag of the framebuffer each target
// stands for, none for a target the pair does not get.
TEST_F(PairPreparationTest, EachTargetTakesTheSyncFlagOfItsFramebuffer) {
    struct Case {
        bool colorSync, depthSync, depthCalls, clearsDepthOnly;
        bool expectedColor, expectedDepth;
    };
    const Case cases[] = {
        {true, false, true, false, true, false},  {false, true, true, false, false, true},
        {true, true, true, false, true, true},    {false, true, false, false, false, false}, // no depth target
        {true, false, false, true, false, true}, // a depth clear drawn as colour
        {false, true, false, true, false, false}, {false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        workload_.begin(0);
        FramebufferPair& p = pair(240, c.depthCalls);
        p.colorSync = c.colorSync;
        p.depthSync = c.depthSync;
        p.flags = c.clearsDepthOnly ? 1 : 0;
        ASSERT_TRUE(queue_.preparePair(context_, 0));
        EXPECT_EQ(context_.colorSync, c.expectedColor)
            << c.colorSync << c.depthSync << c.depthCalls << c.clearsDepthOnly;
        EXPECT_EQ(context_.depthSync, c.expectedDepth)
            << c.colorSync << c.depthSync << c.depthCalls << c.clearsDepthOnly;
    }
}

TEST(WorkloadProcessingLimits, TheDebuggersLimitsArePlusOneAndHeldToTheWorkload) {
    EXPECT_EQ(WorkloadQueue::pairLimit(-1, 4), 4u);
    EXPECT_EQ(WorkloadQueue::pairLimit(2, 4), 3u);
    EXPECT_EQ(WorkloadQueue::pairLimit(7, 4), 4u); // never past the pairs
    EXPECT_EQ(WorkloadQueue::pairLimit(0, 0), 0u);
    EXPECT_EQ(WorkloadQueue::callLimit(-1, 30), 30u);
    EXPECT_EQ(WorkloadQueue::callLimit(9, 30), 10u);
}

} // namespace
} // namespace Glint::test
