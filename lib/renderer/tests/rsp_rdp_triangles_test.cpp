// Triangles over RDRAM scenes: culling and winding, the drawn rectangles,
// the draw call they join, the trace and the vertex depth test.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "rsp_rdp_scene_fixture.h"

namespace Glint::test {
namespace {

class TriangleTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Screen: v0 (0, 0), v1 (320, 0), v2 (160, 120), v3 (160, 240).
        writeVertices(kVerticesAt, {{-1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, -1, 0}});
        rsp().setVertex(kVerticesAt, 4, 0);
    }
};

TEST_F(TriangleTest, CullingDecidesOrderBoundsAndWhetherItCounts) {
    // (0, 1, 2) has a negative facing value, (0, 2, 1) a positive one.
    const struct {
        const char* name;
        uint32_t cull;
        uint32_t slots[3];
        std::vector<uint32_t> indices;
        bool grows;
        uint32_t count;
    } cases[] = {
        {"no culling", 0, {0, 1, 2}, {0, 1, 2}, true, 1},
        {"no culling, other winding", 0, {0, 2, 1}, {0, 2, 1}, true, 1},
        {"back culling, positive", kCullBack, {0, 2, 1}, {0, 2, 1}, true, 1},
        {"back culling, negative", kCullBack, {0, 1, 2}, {0, 1, 2}, false, 1},
        {"front culling reverses", kCullFront, {0, 1, 2}, {2, 1, 0}, true, 1},
        {"front culling, negative after reversal", kCullFront, {0, 2, 1}, {1, 2, 0}, false, 1},
        {"both cull bits drop", kCullFront | kCullBack, {0, 1, 2}, {}, false, 0},
    };
    for (const auto& c : cases) {
        rsp().clearGeometryMode(0xFFFFFFFF);
        rsp().setGeometryMode(c.cull);
        data().faceIndices.clear();
        pair().drawColorRect.reset();
        state.drawCall.triangleCount = 0;
        rsp().drawTriangle(c.slots[0], c.slots[1], c.slots[2]);
        EXPECT_EQ(data().faceIndices, c.indices) << c.name;
        EXPECT_EQ(state.drawCall.triangleCount, c.count) << c.name;
        if (c.grows) {
            EXPECT_EQ(pair().drawColorRect, FixedPointRect(0, 0, 1280, 480)) << c.name;
        } else {
            EXPECT_TRUE(pair().drawColorRect.isNull()) << c.name;
        }
    }
}

TEST_F(TriangleTest, DrawnRectanglesFollowTheScissorAndDepthUpdate) {
    rdp().setScissor(0, 0, 0, 400, 200);
    rsp().setOtherMode(0, 0x20); // depth update
    rsp().drawTriangle(0, 1, 2);
    EXPECT_EQ(pair().scissorRect, FixedPointRect(0, 0, 400, 200));
    EXPECT_EQ(pair().drawColorRect, FixedPointRect(0, 0, 400, 200));
    EXPECT_EQ(pair().drawDepthRect, FixedPointRect(0, 0, 400, 200));

    // An inverted scissor: the triangle counts but grows nothing.
    pair().drawColorRect.reset();
    pair().scissorRect.reset();
    rdp().setScissor(0, 100, 100, 50, 50);
    rsp().drawTriangle(0, 1, 2);
    EXPECT_EQ(state.drawCall.triangleCount, 1u); // a new call: the scissor changed
    EXPECT_TRUE(pair().drawColorRect.isNull());
    EXPECT_TRUE(pair().scissorRect.isNull());
}

TEST_F(TriangleTest, NonFiniteScreenPositionsGiveHeldBounds) {
    data().screenPositions[3] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0, 0};
    data().screenPositions[2] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, 0, 0};
    rsp().drawTriangle(0, 2, 3);
    // Inside the initial 2048 x 2048 pixel scissor.
    EXPECT_EQ(pair().drawColorRect, FixedPointRect(0, 0, 8192, 8192));
}

TEST_F(TriangleTest, TrianglesJoinOneCallUntilAnAttributeChanges) {
    rsp().setTexture(2, 1, 1, 0x8000, 0x8000);
    rsp().drawTriangle(0, 1, 2);
    EXPECT_EQ(state.drawCall.textureTile, 2u);
    EXPECT_EQ(state.drawCall.textureLevels, 2u);
    rsp().drawTriangle(1, 2, 3);
    EXPECT_EQ(state.drawCall.triangleCount, 2u);
    EXPECT_EQ(state.drawCall.minTransform, 1u);
    EXPECT_EQ(state.drawCall.maxTransform, 1u);
    EXPECT_EQ(pair().drawCallCount, 0u);

    // A texture change closes the call with the settings it was drawn with.
    rsp().setTexture(4, 0, 1, 0x8000, 0x8000);
    rsp().drawTriangle(1, 2, 3);
    ASSERT_EQ(pair().drawCallCount, 1u);
    const Projection& projection = pair().projections[pair().projectionCount - 1];
    EXPECT_EQ(projection.drawCalls[0].textureTile, 2u);
    EXPECT_EQ(projection.drawCalls[0].textureLevels, 2u);
    EXPECT_EQ(projection.drawCalls[0].triangleCount, 2u);
    EXPECT_EQ(state.drawCall.textureTile, 4u);

    rsp().setGeometryMode(kCullBack);
    rsp().drawTriangle(0, 1, 2);
    EXPECT_EQ(pair().drawCallCount, 2u);
    EXPECT_EQ(state.drawCall.triangleCount, 1u);
    // Slots no load filled in this workload name no vertex: nothing drawn.
    state.recordingWorkload().drawData.worldIndices.resize(2);
    rsp().drawTriangle(0, 1, 2);
    EXPECT_EQ(state.drawCall.triangleCount, 1u);
}

TEST_F(TriangleTest, TraceLinesAtOneAndEveryTwoThousandAfter) {
    // The counter lives for the whole run: bring it to one before a multiple.
    while (RSP::triangleTotal() % 2000 != 1999) {
        rsp().drawTriangle(0, 1, 2);
    }
    const uint32_t total = RSP::triangleTotal();
    ::testing::internal::CaptureStderr();
    rsp().drawTriangle(0, 1, 2); // the 2000th since the last line
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ::testing::internal::CaptureStderr();
    rsp().drawTriangle(0, 1, 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[brx][tri] total tris so far: " + std::to_string(total + 2) + "\n");
    EXPECT_EQ((total + 2) % 2000, 1u);
}

TEST_F(TriangleTest, VertexDepthTestMakesCallsOfItsOwn) {
    rsp().drawTriangle(0, 1, 2);
    rsp().vertexTestZ(3);
    EXPECT_EQ(pair().drawCallCount, 1u); // the earlier triangle
    EXPECT_EQ(state.drawCall.vertexTestZMode, 1u);
    EXPECT_EQ(state.drawCall.vertexTestZIndex, 3u);
    rsp().endVertexTestZ();
    EXPECT_EQ(pair().drawCallCount, 2u);
    EXPECT_EQ(state.drawCall.vertexTestZMode, 2u);
    EXPECT_EQ(rsp().vertexTestZMode, 0u);
    EXPECT_EQ(std::vector<uint32_t>(data().faceIndices.end() - 6, data().faceIndices.end()),
              (std::vector<uint32_t>{3, 3, 3, 3, 3, 3}));
}

} // namespace
} // namespace Glint::test
