// Matching a game frame against the previous one: world matrices by group id
// or through draw calls, velocities of the pairs' vertex ranges, and tiles
// moving on their established step through a wrapping mask.
#include <cmath>

#include <gtest/gtest.h>

#include "interpolation/upload_processors.h"
#include "interpolation_fixture.h"

namespace Glint::test {

namespace {

// The same value WorldSpec gives an id by default. The tests below pair matrices carrying it only
// through draw calls.
constexpr uint32_t kNoId = 0xFFFFFFFF;

// The state of world transform i in the frame matched last. Frames::match() advances the frame
// counter that latestSlot() counts back from, so a next() without its match() still reads the
// earlier frame. An index that frame does not have throws.
const TransformInterpolationState& world(Frames& f, uint32_t i) {
    return f.latestSlot().worldStates.at(i);
}

// The id 0 matrix put first in the second frame shifts the indices, so pairing by index would fail
// here: the id 5 matrices at 1 and 2 must find 0 and 1 of the previous frame.
TEST(FrameMatching, WorldMatricesOfOneIdPairKthWithKthAndIdZeroNever) {
    Frames f;
    Workload& a = f.next();
    const uint32_t a1 = Frames::addWorld(a, {at(1), 5});
    const uint32_t a2 = Frames::addWorld(a, {at(2), 5});
    Frames::addWorld(a, {at(3), 0});
    Frames::addWorld(a, {at(4), 9});
    f.match();
    Workload& b = f.next();
    const uint32_t b0 = Frames::addWorld(b, {at(7), 0});
    const uint32_t b1 = Frames::addWorld(b, {at(11), 5});
    const uint32_t b2 = Frames::addWorld(b, {at(12), 5});
    const uint32_t b3 = Frames::addWorld(b, {at(13), 5});
    // The previous frame has an id 9 too, but no draw calls are added, so the nonzero order leaves
    // this matrix without a partner.
    const uint32_t b4 = Frames::addWorld(b, {at(14), 9, 1}); // ordered: only through draw calls
    f.match();
    EXPECT_TRUE(f.latestSlot().hasMatch);
    EXPECT_TRUE(world(f, b1).matched);
    EXPECT_EQ(world(f, b1).previousIndex, a1);
    EXPECT_EQ(world(f, b2).previousIndex, a2);
    EXPECT_FALSE(world(f, b3).matched) << "a third of the id in one frame only";
    EXPECT_FALSE(world(f, b0).matched) << "id 0";
    EXPECT_FALSE(world(f, b4).matched);
}

// The second frame draws the two in the opposite order. Pairing by call order would join 101 with
// 0; the lowest cost joins 101 with 100 and 1 with 0.
TEST(FrameMatching, MatricesWithoutAnIdPairThroughEqualDrawCallsByLowestCost) {
    Frames f;
    Workload& a = f.next();
    const uint32_t near = Frames::addWorld(a, {at(0), kNoId});
    const uint32_t far = Frames::addWorld(a, {at(100), kNoId});
    Frames::addCall(a, near, near);
    Frames::addCall(a, far, far);
    f.match();
    Workload& b = f.next();
    const uint32_t nowFar = Frames::addWorld(b, {at(101), kNoId});
    const uint32_t nowNear = Frames::addWorld(b, {at(1), kNoId});
    Frames::addCall(b, nowFar, nowFar);
    Frames::addCall(b, nowNear, nowNear);
    f.match();
    EXPECT_EQ(world(f, nowFar).previousIndex, far);
    EXPECT_EQ(world(f, nowNear).previousIndex, near);
    EXPECT_TRUE(world(f, nowFar).matched && world(f, nowNear).matched);
}

TEST(FrameMatching, VelocitiesTakeEachRangeFromItsOwnFirstVertex) {
    Frames f;
    Workload& a = f.next();
    Frames::addWorld(a, {at(0), 3, 0, 1, 0, 2, 0.9f});
    f.match();
    Workload& b = f.next();
    Frames::addWorld(b, {at(0), 8, 0, 1, 0, 1}); // moves the range one vertex on
    const uint32_t moved = Frames::addWorld(b, {at(10), 3, 0, 1, 0, 2, 0.9f});
    f.match();
    ASSERT_TRUE(world(f, moved).matched);
    const DrawData& d = b.drawData;
    // Vertex 1 and 2 of this frame against vertex 0 and 1 of the last.
    const std::vector<float> expected = {0, 0, 0, 10, 0, 0, 10, 0, 0};
    // The matrix with id 8 has no predecessor, so its vertex keeps velocity 0. The moved range
    // gives 10 - 0 and 11 - 1, both 10; comparing equal vertex indices would give 10 - 1 = 9 for
    // vertex 1.
    EXPECT_EQ(d.velocities, expected);
}

TEST(FrameMatching, TexcoordVelocitiesWrapByTheExtendedCoordinatesUnlessThoseAreZero) {
    struct Case {
        float from, to, range, velocity;
    };
    // A step of 0.9 over a range of 1 is shorter backwards, 0.9 - 1 = -0.1, while 0.4 stays as it
    // is. With range 0 there is nothing to wrap by and the plain difference 0.9 remains.
    const Case cases[] = {{0.0f, 0.9f, 1.0f, -0.1f}, {0.0f, 0.4f, 1.0f, 0.4f}, {0.0f, 0.9f, 0.0f, 0.9f}};
    for (const Case& c : cases) {
        Frames f;
        Workload& a = f.next();
        Frames::addWorld(a, {at(0), 3, 0, 0, 1, 1, c.from});
        f.match();
        Workload& b = f.next();
        // The range is read from the newer workload, so it has to be set before match().
        b.extendedCoordinates[0] = b.extendedCoordinates[1] = c.range;
        Frames::addWorld(b, {at(0), 3, 0, 0, 1, 1, c.to});
        f.match();
        ASSERT_EQ(b.drawData.texcoordVelocities.size(), 2u);
        EXPECT_NEAR(b.drawData.texcoordVelocities[0], c.velocity, 1e-6f) << c.to << " over " << c.range;
        EXPECT_TRUE(std::isfinite(b.drawData.texcoordVelocities[1]));
    }
}

// One textured call per frame over tile 0, whose uls the game sets.
float interpolatedUls(Frames& f, float uls, int32_t mask, float weight) {
    Workload& w = f.next();
    const uint32_t m = Frames::addWorld(w, {at(0), kNoId});
    RDPTile tile{};
    tile.masks = mask;
    tile.uls = uls;
    w.drawData.rdpTiles.push_back(tile);
    w.drawData.callTiles.push_back(DrawCallTile{});
    Frames::addCall(w, m, m, 0, 1);
    f.match();
    TileProcessor tiles;
    const ProcessorContext context{nullptr, f.ring, &f.latest(), nullptr, weight, 0.0f, 1.0f};
    tiles.process(context);
    // With no interpolated tiles written, the tile's own uls stands.
    return w.drawData.interpRdpTiles.empty() ? uls : w.drawData.interpRdpTiles[0].uls;
}

// Each call is one more frame of the same history, so the order of the calls matters. Halfway at a
// step of 3 lies 1.5 behind the new value: 6 gives 4.5, and -119 gives -120.5 although uls itself
// fell by 125.
TEST(FrameMatching, ATileKeepsItsStepThroughTheMaskWrapAndIgnoresAJump) {
    Frames f;
    interpolatedUls(f, 0.0f, 32, 0.5f);
    EXPECT_EQ(interpolatedUls(f, 3.0f, 32, 0.5f), 3.0f) << "the step is only learnt";
    EXPECT_TRUE(f.result.runFirstProcessor);
    EXPECT_EQ(interpolatedUls(f, 6.0f, 32, 0.5f), 4.5f);
    EXPECT_EQ(interpolatedUls(f, 9.0f - 128.0f, 32, 0.5f), 7.5f - 128.0f) << "wrapped, still on course";
    EXPECT_EQ(f.latestSlot().tileDeltas[0].delta[0], 3.0f);
    // A jump of more than twice the mask keeps the step.
    interpolatedUls(f, 100.0f, 32, 0.5f);
    // Only the stored step matters after the jump, so the interpolated value is dropped.
    EXPECT_EQ(f.latestSlot().tileDeltas[0].delta[0], 3.0f);
}

} // namespace

} // namespace Glint::test
