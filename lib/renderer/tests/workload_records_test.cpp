// The workload records on the CPU: reset values, framebuffer-pair reuse,
// the per-call bookkeeping of pairs and projections, presentability, the
// RAM snapshot and the stream defaults and counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "workload/workload.h"

namespace Glint::test {
namespace {

// The cycle type sits in bits 20 and 21 of omH: 3 is fill, 1 is two-cycle and 0 is one-cycle, so a
// call made with omH 0 counts as one-cycle.
constexpr uint32_t kFillCycle = 3u << 20;
constexpr uint32_t kTwoCycle = 1u << 20;

// Sets just the two mode words and a count of two triangles. Everything else keeps DrawCall's
// defaults, so a test that depends on another field, such as the scissor, sets it on the returned
// call.
DrawCall makeCall(uint32_t omL, uint32_t omH) {
    DrawCall call;
    call.omL = omL;
    call.omH = omH;
    call.triangleCount = 2;
    return call;
}

// One pair with a single projection of `type` holding `calls`.
FramebufferPair pairWith(uint32_t type, const std::vector<DrawCall>& calls) {
    FramebufferPair pair;
    pair.reset();
    // addDrawCall takes no projection argument and records into the projection added last, so one
    // has to exist before the first call.
    pair.addProjection(0, type);
    for (const DrawCall& call : calls) {
        pair.addDrawCall(call);
    }
    return pair;
}

TEST(WorkloadRecords, ResetWorkloadHasOneResetPairAndCountZero) {
    Workload workload;
    // Dirties the record that exists before begin, so the zero checked below can only come from
    // begin resetting it in place.
    workload.fbPairs[0].drawCallCount = 7;
    workload.begin(42);
    EXPECT_EQ(workload.id, 42u);
    ASSERT_EQ(workload.fbPairs.size(), 1u);
    // The size of fbPairs is storage, and fbPairCount is how many pairs are in use. After begin
    // one record is ready while none is counted, so loops over pairs must stop at the count.
    EXPECT_EQ(workload.fbPairCount, 0u);
    EXPECT_EQ(workload.fbPairs[0].drawCallCount, 0u);
    EXPECT_TRUE(workload.fbPairs[0].fillRectOnly);
    // The index is 0 both with no pair and with one pair; it must not wrap below zero when the
    // count is 0.
    EXPECT_EQ(workload.currentFramebufferPairIndex(), 0u);
    EXPECT_FLOAT_EQ(workload.ditherNoiseStrength, 1.0f);

    // The first add fills the record that begin left at index 0 and still reports true, because
    // the count goes from 0 to 1.
    EXPECT_TRUE(workload.addFramebufferPair(0x100, 0, 2, 320, 0x200));
    EXPECT_EQ(workload.fbPairCount, 1u);
    EXPECT_EQ(workload.currentFramebufferPairIndex(), 0u);
}

TEST(WorkloadRecords, EmptyLastPairIsReusedAndDiscardsDoNotCount) {
    // `appended` is the expected result of adding a second pair: true when the first pair holds
    // work that must be kept, false when its record is taken over.
    const struct {
        const char* name;
        bool addCall;
        bool addDiscard;
        bool addOperation;
        bool appended;
    } cases[] = {
        {"nothing recorded", false, false, false, false},
        {"only discards", false, true, false, false},
        {"a draw call", true, false, false, true},
        {"a start operation", false, false, true, true},
    };
    for (const auto& c : cases) {
        Workload workload;
        ASSERT_TRUE(workload.addFramebufferPair(0x100, 0, 2, 320, 0x200));
        // The reference is used only before the second add, so the test does not depend on whether
        // records move when fbPairs grows.
        FramebufferPair& first = workload.fbPairs[0];
        if (c.addCall) {
            first.addProjection(0, Projection::Perspective);
            first.addDrawCall(makeCall(0, 0));
        }
        if (c.addDiscard) {
            first.discards.push_back(0x300);
        }
        if (c.addOperation) {
            first.startOperations.push_back(FramebufferOperation{});
        }
        EXPECT_EQ(workload.addFramebufferPair(0x400, 0, 3, 640, 0x500), c.appended) << c.name;
        EXPECT_EQ(workload.fbPairCount, c.appended ? 2u : 1u) << c.name;
        // Reused or appended, the current pair must carry the second call's values. On reuse they
        // replace 0x100, 320 and 0x200 in the same record.
        const FramebufferPair& current = workload.currentFramebufferPair();
        EXPECT_EQ(current.colorAddress, 0x400u) << c.name;
        EXPECT_EQ(current.colorWidth, 640u) << c.name;
        EXPECT_EQ(current.depthAddress, 0x500u) << c.name;
        // Matters in the discards case: the reused record held 0x300, which must not leak into the
        // new pair.
        EXPECT_TRUE(current.discards.empty()) << c.name;
    }
}

TEST(WorkloadRecords, FillRectOnlyKeepsOnlyFillRectangles) {
    // The flag needs both a rectangle projection and the fill cycle; each false row breaks one of
    // the two conditions.
    const struct {
        const char* name;
        uint32_t type;
        uint32_t omH;
        bool fillRectOnly;
    } cases[] = {
        {"fill rectangle", Projection::Rectangle, kFillCycle, true},
        {"one-cycle rectangle", Projection::Rectangle, 0, false},
        {"two-cycle rectangle", Projection::Rectangle, kTwoCycle, false},
        {"fill-cycle triangle", Projection::Perspective, kFillCycle, false},
    };
    for (const auto& c : cases) {
        FramebufferPair pair = pairWith(c.type, {makeCall(0, c.omH)});
        EXPECT_EQ(pair.fillRectOnly, c.fillRectOnly) << c.name;
        // Once cleared, a later fill rectangle does not restore it.
        pair.addProjection(0, Projection::Rectangle);
        // Lands in the Rectangle projection just added, so it qualifies by itself. The flag
        // therefore stays true only in the first row, where the earlier call qualified as well.
        pair.addDrawCall(makeCall(0, kFillCycle));
        EXPECT_EQ(pair.fillRectOnly, c.fillRectOnly) << c.name;
    }
}

TEST(WorkloadRecords, FindProjectionLooksOnlyAtTheLast) {
    FramebufferPair pair;
    pair.reset();
    // With no projection recorded there is no last one to compare, and the answer is false.
    EXPECT_FALSE(pair.findProjection(0, Projection::Rectangle));
    EXPECT_EQ(pair.addProjection(1, Projection::Perspective), 0u);
    EXPECT_EQ(pair.addProjection(2, Projection::Perspective), 1u);
    EXPECT_TRUE(pair.findProjection(2, Projection::Perspective));
    EXPECT_FALSE(pair.findProjection(2, Projection::Orthographic));
    // Index 1 with this type is in slot 0, but slot 1 is now the last, so it is not found.
    EXPECT_FALSE(pair.findProjection(1, Projection::Perspective));
    // addProjection does not merge equal keys: the repeated pair of index and type gets a new
    // slot, 2, after the others.
    EXPECT_EQ(pair.addProjection(1, Projection::Perspective), 2u);
    EXPECT_EQ(pair.projectionCount, 3u);
}

// A pair fails only when its single call is a rectangle outside the fill cycle whose blender
// leaves memory unchanged. A second call, a triangle projection or the fill cycle makes it
// presentable without regard to the blender.
TEST(WorkloadRecords, IsPresentable) {
    // Blender selections that leave memory as it is.
    constexpr uint32_t kKeepFirstCycle = 0x0C840000;
    // The first-cycle selections shifted right by two bits, which is where the second cycle's
    // fields lie.
    constexpr uint32_t kKeepSecondCycle = 0x03210000;
    // The final blending cycle takes effect only with this bit. A one-cycle rectangle, or the
    // second cycle of a two-cycle one, is judged by its selections only when the bit is set; the
    // first of two cycles is judged without it.
    constexpr uint32_t kForceBlend = 1u << 14;
    const struct {
        const char* name;
        uint32_t type;
        std::vector<DrawCall> calls;
        bool presentable;
    } cases[] = {
        {"two calls whatever the blender",
         Projection::Rectangle,
         {makeCall(kKeepFirstCycle | kForceBlend, 0), makeCall(kKeepFirstCycle | kForceBlend, 0)},
         true},
        {"single triangle call", Projection::Perspective, {makeCall(kKeepFirstCycle | kForceBlend, 0)}, true},
        {"one-cycle rectangle without force blend", Projection::Rectangle, {makeCall(kKeepFirstCycle, 0)}, true},
        {"one-cycle rectangle keeping memory",
         Projection::Rectangle,
         {makeCall(kKeepFirstCycle | kForceBlend, 0)},
         false},
        {"two-cycle rectangle keeping memory in cycle 1",
         Projection::Rectangle,
         {makeCall(kKeepFirstCycle, kTwoCycle)},
         false},
        {"two-cycle second cycle with one blending cycle",
         Projection::Rectangle,
         {makeCall(kKeepSecondCycle, kTwoCycle)},
         true},
        {"two-cycle second cycle with force blend",
         Projection::Rectangle,
         {makeCall(kKeepSecondCycle | kForceBlend, kTwoCycle)},
         false},
        {"fill rectangle", Projection::Rectangle, {makeCall(kKeepFirstCycle | kForceBlend, kFillCycle)}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pairWith(c.type, c.calls).isPresentable(), c.presentable) << c.name;
    }
}

TEST(WorkloadRecords, CallBookkeepingDitherDepthAndRect) {
    FramebufferPair pair;
    pair.reset();
    pair.addProjection(0, Projection::Perspective);
    // Bits 6 and 7 of omH select the dither mode, which is also the index into ditherCounts. Bits
    // 4 and 5 of omL are Z compare and Z update.
    const struct {
        uint32_t omL;
        uint32_t omH;
    } calls[] = {
        {0, 2u << 6},                      // noise dither
        {1u << 4, (3u << 6) | kFillCycle}, // disabled dither, Z compare; cycle bits do not choose
        {1u << 5, 2u << 6},                // noise again, Z update
    };
    for (const auto& c : calls) {
        DrawCall call = makeCall(c.omL, c.omH);
        // All three calls share one scissor, so the projection's rectangle must come out equal to
        // it.
        call.scissor = FixedPointRect(0, 0, 100, 100);
        pair.addDrawCall(call);
    }
    // Modes 2, 3 and 2 give two counts at index 2 and one at index 3.
    EXPECT_EQ(pair.ditherCounts, (std::array<uint32_t, 4>{0, 0, 2, 1}));
    // Only the second call compares Z, and it is a fill-cycle call. The flag still holds after the
    // third call, so it accumulates over the pair and ignores the cycle type.
    EXPECT_TRUE(pair.depthRead);
    EXPECT_TRUE(pair.depthWrite);
    EXPECT_EQ(pair.drawCallCount, 3u);
    EXPECT_EQ(pair.projections[0].drawCallCount, 3u);
    EXPECT_EQ(pair.projections[0].rect, FixedPointRect(0, 0, 100, 100));
}

TEST(WorkloadRecords, ProjectionSlotsAreReusedInPlace) {
    FramebufferPair pair;
    pair.reset();
    pair.addProjection(0, Projection::Perspective);
    for (int i = 0; i < 5; i++) {
        pair.addDrawCall(makeCall(0, 0));
    }
    // Taken after all five calls, when the slots have finished growing; the second round records
    // the same number and needs no more room.
    const DrawCall* slots = pair.projections[0].drawCalls.data();
    pair.reset();
    pair.addProjection(0, Projection::Perspective);
    for (int i = 0; i < 5; i++) {
        pair.addDrawCall(makeCall(0, 0));
    }
    EXPECT_EQ(pair.projections[0].drawCalls.data(), slots);
    // The count has to restart at reset, or ten calls would be reported here. Use drawCallCount,
    // not the vector's size, to know which slots are live.
    EXPECT_EQ(pair.projections[0].drawCallCount, 5u);
}

TEST(WorkloadRecords, FindRegionPrefersTheLatestAtOrBeforeThePair) {
    RAMSnapshot snapshot;
    snapshot.init();
    const uint8_t a[] = {1, 2, 3, 4};
    const uint8_t b[] = {5, 6};
    const uint8_t c[] = {7, 8, 9};
    ASSERT_TRUE(snapshot.addRegion(0, 0x1000, a, 4));
    ASSERT_TRUE(snapshot.addRegion(2, 0x1000, b, 2));
    ASSERT_TRUE(snapshot.addRegion(5, 0x1000, c, 3));
    ASSERT_TRUE(snapshot.addRegion(1, 0x2000, c, 3));
    // 4 + 2 + 3 + 3 bytes: regions are packed one after another without padding.
    EXPECT_EQ(snapshot.usedBytes, 12u);

    // For pair 4 at 0x1000 the candidates are the regions of pairs 0 and 2, since pair 5 comes
    // later, and the nearer one, index 1, wins. At 0x2000 the only region belongs to pair 1, so
    // pair 0 finds nothing.
    const struct {
        uint32_t pair;
        uint32_t address;
        int expected; // index into regions, -1 none
    } cases[] = {{0, 0x1000, 0}, {1, 0x1000, 0},  {2, 0x1000, 1}, {4, 0x1000, 1},
                 {9, 0x1000, 2}, {0, 0x2000, -1}, {3, 0x3000, -1}};
    for (const auto& k : cases) {
        const auto found = snapshot.findRegion(k.pair, k.address);
        if (k.expected < 0) {
            EXPECT_FALSE(found.has_value()) << k.pair << " " << k.address;
            continue;
        }
        ASSERT_TRUE(found.has_value()) << k.pair << " " << k.address;
        const RAMSnapshot::Region& want = snapshot.regions[static_cast<size_t>(k.expected)];
        // Each region has its own offset into the shared bytes, so equal offsets mean the same
        // region was found.
        EXPECT_EQ(found->offset, want.offset);
        EXPECT_EQ(std::memcmp(snapshot.regionData(*found), snapshot.regionData(want), want.length), 0);
    }
    EXPECT_EQ(snapshot.regionData(snapshot.regions[1])[1], 6);

    // Reset keeps the bytes' allocation.
    const size_t capacity = snapshot.bytes.size();
    snapshot.reset();
    EXPECT_EQ(snapshot.usedBytes, 0u);
    EXPECT_TRUE(snapshot.regions.empty());
    // After a reset the size of bytes says nothing about valid data; usedBytes does.
    EXPECT_EQ(snapshot.bytes.size(), capacity);
}

TEST(WorkloadRecords, ClearAppendsTheDefaultsAndCountsFollowTheStreams) {
    Workload workload;
    DrawData& data = workload.drawData;
    // No begin has run yet, so the defaults must already be there in a newly constructed workload.
    ASSERT_EQ(data.viewportClipRatios.size(), 1u);
    EXPECT_EQ(data.viewportClipRatios[0], (ClipRatios{1, 1, -1, -1}));
    ASSERT_EQ(data.rspViewports.size(), 1u);
    EXPECT_EQ(data.rspViewports[0].scale[2], 1.0f);
    EXPECT_EQ(data.rspViewports[0].translate[0], 0.0f);
    EXPECT_EQ(data.worldTransforms.at(0), identityMatrix());
    EXPECT_EQ(data.viewProjTransforms.at(0), identityMatrix());
    EXPECT_EQ(data.transformGroups.at(0).groupId, 0xFFFFFFFFu);
    EXPECT_EQ(data.transformGroups.at(0).order, 1u);
    EXPECT_EQ(data.viewportOrigins.at(0), 0u);
    EXPECT_EQ(data.worldTransformVertexIndices.size(), 1u);
    EXPECT_TRUE(data.positions.empty());

    data.positions.assign(9, 1.0f);
    data.modifyRecords.assign(4, 0);
    data.renderParams.resize(3);
    // Changing a stream does not move its count; this call takes the current sizes over. Counts
    // are in stream elements, so nine floats count as 9.
    data.updateStreamCounts();
    EXPECT_EQ(data.count(CountedStream::Positions).current, 9u);
    EXPECT_EQ(data.count(CountedStream::ModifyRecords).current, 4u);
    EXPECT_EQ(data.count(CountedStream::RenderParams).current, 3u);
    EXPECT_EQ(data.count(CountedStream::WorldTransforms).current, 1u);
    // The gap between uploaded and current is what still has to be copied. Only markUploaded
    // closes it.
    EXPECT_EQ(data.count(CountedStream::Positions).uploaded, 0u);
    data.markUploaded();
    EXPECT_EQ(data.count(CountedStream::Positions).uploaded, 9u);

    const float* positions = data.positions.data();
    workload.begin(2);
    EXPECT_EQ(data.count(CountedStream::Positions).uploaded, 0u);
    EXPECT_EQ(data.count(CountedStream::Positions).current, 0u);
    EXPECT_TRUE(data.positions.empty());
    // The stream is emptied but keeps its allocation, so the next workload fills the same memory.
    EXPECT_EQ(data.positions.data(), positions);
}

} // namespace
} // namespace Glint::test
