// Light estimation: the RSP lights of lit draw calls gathered per
// projection, merged by direction, and the sun light estimated from them.
#include <gtest/gtest.h>

#include <cmath>

#include "rsp_rdp_scene_fixture.h"
#include "workload/light_list.h"

namespace Glint::test {
namespace {

using LightTest = SceneFixture;

TEST_F(LightTest, ListsMergeEqualDirectionsAndWeighByBrightness) {
    const struct {
        uint8_t r, g, b;
        int8_t dx, dy, dz;
        uint8_t kc;
    } lights[] = {
        {255, 0, 0, 0, 127, 0, 0},     // 0: red from above, weight 1
        {0, 255, 0, 0, 127, 0, 0},     // 1: green from above merges with 0
        {255, 255, 255, 127, 0, 0, 0}, // 2: white from the side, weight 3
        {255, 255, 255, 0, 0, 127, 5}, // 3: a point light
        {0, 0, 0, 0, 0, 0, 0},         // 4: black, weight 0
        {10, 20, 30, 0, 0, 0, 0},      // 5: ambient
    };
    for (uint32_t n = 0; n < 6; n++) {
        const auto& l = lights[n];
        writeLight(kLightsAt + 16 * n, l.r, l.g, l.b, l.dx, l.dy, l.dz, l.kc);
        rsp().setLight(n, kLightsAt + 16 * n);
    }
    LightList list;
    for (uint32_t n = 0; n < 5; n++) {
        list.addRSPLight(rsp(), n, true);
    }
    list.addRSPLight(rsp(), 8, false); // no such record
    list.addAmbient(rsp(), 5);
    list.addAmbient(rsp(), 9);
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0].weight, 2.0f);
    EXPECT_EQ(list.entries[0].colorSum, (Vector4{1, 1, 0, 0}));
    EXPECT_EQ(list.entries[1].weight, 3.0f);
    EXPECT_EQ(list.entries[2].weight, 0.0f);
    EXPECT_EQ(list.ambientCount, 1u);
    EXPECT_FLOAT_EQ(list.ambientSum.z, 30.0f / 255.0f);

    const LightRecord sun = estimateSunLight(list, 2.0f, 1000.0f);
    EXPECT_FLOAT_EQ(sun.position[0], 1000.0f);
    EXPECT_FLOAT_EQ(sun.direction[0], 1.0f);
    EXPECT_FLOAT_EQ(sun.diffuseColor[1], 2.0f);
    EXPECT_FLOAT_EQ(sun.specularColor[1], 1.0f);
    EXPECT_FLOAT_EQ(sun.pointRadius, 10.0f);
    EXPECT_EQ(sun.attenuationRadius, 1e11f);
    EXPECT_EQ(sun.groupBits, 1u);

    // Not skipped, the point light weighs 3 too: the earlier entry stays.
    list.addRSPLight(rsp(), 3, false);
    EXPECT_FLOAT_EQ(estimateSunLight(list, 1.0f, 1.0f).direction[0], 1.0f);
}

TEST_F(LightTest, EstimatesWithoutWeightOrDirectionStayFinite) {
    LightList list;
    LightRecord sun = estimateSunLight(list, 1.0f, 100.0f);
    EXPECT_FLOAT_EQ(sun.diffuseColor[0], 0.8f);
    EXPECT_FLOAT_EQ(sun.direction[1], 1.0f);
    EXPECT_FLOAT_EQ(sun.position[1], 100.0f / std::sqrt(1.25f));

    // Zero-direction lights merge; their estimate sits at the origin.
    writeLight(kLightsAt, 255, 255, 255, 0, 0, 0);
    rsp().setLight(0, kLightsAt);
    list.addRSPLight(rsp(), 0, false);
    list.addRSPLight(rsp(), 0, false);
    ASSERT_EQ(list.entries.size(), 1u);
    sun = estimateSunLight(list, 1.0f, 100.0f);
    for (float p : sun.position) {
        EXPECT_EQ(p, 0.0f);
    }
    EXPECT_FLOAT_EQ(sun.diffuseColor[2], 1.0f);
}

TEST_F(LightTest, LitDrawCallsAddTheirLightsToTheProjection) {
    writeLight(kLightsAt, 255, 0, 0, 0, 127, 0);
    writeLight(kLightsAt + 16, 0, 0, 51, 0, 0, 0);
    rsp().setLight(0, kLightsAt);
    rsp().setLight(1, kLightsAt + 16);
    rsp().setLightCount(1);
    rsp().setGeometryMode(kGeometryLighting);
    writeVertices(kVerticesAt, {{-1, 1, 0}, {1, 1, 0}, {0, 0, 0}});
    rsp().setVertex(kVerticesAt, 3, 0);
    rsp().drawTriangle(0, 1, 2);
    state.flush();
    const LightList& list = pair().projections[pair().projectionCount - 1].lightList;
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].direction.y, 1.0f);
    EXPECT_EQ(list.ambientCount, 1u);
    EXPECT_FLOAT_EQ(list.ambientSum.z, 0.2f);

    // Eight lights at most, the last the ambient one.
    rsp().setLightCount(255);
    rsp().setVertex(kVerticesAt, 3, 0);
    rsp().drawTriangle(0, 1, 2);
    state.flush();
    EXPECT_EQ(list.ambientCount, 2u);
}

} // namespace
} // namespace Glint::test
