// The RSP vertex programs and the luminance passes on the test device
// against the same formulas written out here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "shaders/shader_records.h"
#include "shaders_fixture.h"

namespace Glint::test {
namespace {

// The empty braces zero the whole matrix first, so only the diagonal has to be set.
RSPMatrix identity() {
    RSPMatrix m = {};
    for (int i = 0; i < 4; i++) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

// The RSP processing pass over one vertex with the given tables.
struct RspScene {
    // Flat arrays without padding: three floats per vertex in pos and vel, two in tc and tcVel.
    // The byte arrays col and norm hold four entries per vertex.
    std::vector<float> pos, vel, tc, tcVel;
    std::vector<uint8_t> col;
    std::vector<int8_t> norm;
    // One entry per vertex in each array. process() takes the vertex count from lightIndex, so
    // fill these through addVertex to keep them the same length.
    std::vector<uint32_t> viewProj, world, fog, lightIndex, lightCount, lookAt;
    // Scale first, then translation. Each axis has its own values, so a swapped component shows in
    // the result.
    std::vector<RSPViewport> viewports = {{{2, 3, 4}, {10, 20, 30}}};
    // Multiplier and offset applied to clip z / w before the division by 255.
    std::vector<RSPFog> fogs = {{300.0f, -40.0f}};
    // Never empty: a buffer needs a size.
    std::vector<RSPLight> lights = {{}};
    std::vector<RSPLookAt> lookAts = {{{1, 0, 0}, {0, 1, 0}}};
    std::vector<RSPMatrix> viewProjs = {identity()}, worlds = {identity()};

    // A fog or look-at value of 0 switches the feature off, so these are not plain table indices.
    // Fog value 1 selects the only entry of fogs, and look-at values 1 and 3 both work with the
    // single entry of lookAts.
    void addVertex(float x, float y, float z, uint32_t fogIndex, uint32_t firstLight, uint32_t lights_,
                   uint32_t lookAtIndex) {
        pos.insert(pos.end(), {x, y, z});
        // Motion is the same for every vertex and never zero, so a wrong frame weight changes the
        // positions and texture coordinates.
        vel.insert(vel.end(), {0.5f, -0.25f, 1.0f});
        tc.insert(tc.end(), {64.0f, 96.0f});
        tcVel.insert(tcVel.end(), {8.0f, -4.0f});
        col.insert(col.end(), {200, 100, 50, 128});
        // The normal points along +z; 127 is the largest signed byte.
        norm.insert(norm.end(), {0, 0, 127, 0});
        viewProj.push_back(0);
        world.push_back(0);
        fog.push_back(fogIndex);
        lightIndex.push_back(firstLight);
        lightCount.push_back(lights_);
        lookAt.push_back(lookAtIndex);
    }
};

class RspProgramTest : public ShaderTest {
protected:
    // Read back flat, with four floats per vertex in pos and col and two in tc: vertex 2 starts at
    // pos[8], col[8] and tc[4].
    struct Output {
        std::vector<float> pos, tc, col;
    };

    // Uploads the scene, binds it, runs the program once and reads the three outputs back. The
    // buffers are locals that the descriptor set refers to, so they have to stay alive until the
    // readback is done.
    Output process(const RspScene& s, float curFrameWeight) {
        const uint32_t n = uint32_t(s.lightIndex.size());
        auto pos = formatted(s.pos), vel = formatted(s.vel), tc = formatted(s.tc), tcVel = formatted(s.tcVel);
        auto col = formatted(s.col), norm = formatted(s.norm);
        auto vpi = formatted(s.viewProj), wi = formatted(s.world), fi = formatted(s.fog);
        auto li = formatted(s.lightIndex), lc = formatted(s.lightCount), la = formatted(s.lookAt);
        auto viewports = storage(s.viewports), fogs = storage(s.fogs), lights = storage(s.lights);
        auto lookAts = storage(s.lookAts), viewProjs = storage(s.viewProjs), worlds = storage(s.worlds);
        auto dstPos = storage(std::vector<float>(n * 4)), dstTc = storage(std::vector<float>(n * 2));
        auto dstCol = storage(std::vector<float>(n * 4));
        RSPProcessDescriptorSet set(device_.get());
        RenderDescriptorSet& d = *set.descriptorSet;
        // The typed inputs need a view with a scalar format, because the packed three-float
        // vertices are fetched one component at a time.
        d.setBuffer(set.srcPos, pos.get(), 0, nullptr, view(*pos, RenderFormat::R32_FLOAT));
        d.setBuffer(set.srcVel, vel.get(), 0, nullptr, view(*vel, RenderFormat::R32_FLOAT));
        d.setBuffer(set.srcTc, tc.get(), 0, nullptr, view(*tc, RenderFormat::R32_FLOAT));
        d.setBuffer(set.srcTcVel, tcVel.get(), 0, nullptr, view(*tcVel, RenderFormat::R32_FLOAT));
        // An unsigned integer view delivers raw 0 to 255 values, so scaling to 0..1 is the
        // program's work: the test expects 200 to come out as 200 / 255.
        d.setBuffer(set.srcCol, col.get(), 0, nullptr, view(*col, RenderFormat::R8_UINT));
        d.setBuffer(set.srcNorm, norm.get(), 0, nullptr, view(*norm, RenderFormat::R8_SINT));
        d.setBuffer(set.srcViewProjIndices, vpi.get(), 0, nullptr, view(*vpi, RenderFormat::R32_UINT));
        d.setBuffer(set.srcWorldIndices, wi.get(), 0, nullptr, view(*wi, RenderFormat::R32_UINT));
        d.setBuffer(set.srcFogIndices, fi.get(), 0, nullptr, view(*fi, RenderFormat::R32_UINT));
        d.setBuffer(set.srcLightIndices, li.get(), 0, nullptr, view(*li, RenderFormat::R32_UINT));
        d.setBuffer(set.srcLightCounts, lc.get(), 0, nullptr, view(*lc, RenderFormat::R32_UINT));
        d.setBuffer(set.srcLookAtIndices, la.get(), 0, nullptr, view(*la, RenderFormat::R32_UINT));
        // Tables are bound as structured storage and need no view, unlike the typed inputs above.
        d.setBuffer(set.rspViewportVector, viewports.get());
        d.setBuffer(set.rspFogVector, fogs.get());
        d.setBuffer(set.rspLightVector, lights.get());
        d.setBuffer(set.rspLookAtVector, lookAts.get());
        d.setBuffer(set.viewProjTransforms, viewProjs.get());
        d.setBuffer(set.worldTransforms, worlds.get());
        d.setBuffer(set.dstPos, dstPos.get());
        d.setBuffer(set.dstTc, dstTc.get());
        d.setBuffer(set.dstCol, dstCol.get());
        // Filled by position, so the order must follow the declaration of RSPProcessCB.
        const RSPProcessCB constants = {0, n, 0.0f, curFrameWeight};
        dispatch(library_->rspProcess, {set.descriptorSet.get()}, &constants, 1);
        return {readBuffer<float>(*dstPos, n * 4), readBuffer<float>(*dstTc, n * 2), readBuffer<float>(*dstCol, n * 4)};
    }
};

// Each vertex takes a different path through the program, so all three share one dispatch and are
// checked by their offsets in the output.
TEST_F(RspProgramTest, ProcessLightsFogsAndTextureMaps) {
    RspScene s;
    // Lights: 0 directional along +z, 1 point light (kc 1), 2 ambient.
    s.lights = {{{0, 0, 1}, {0.25f, 0.5f, 0.125f}, {}, 0, 0, 0},
                {{0, 0, 10}, {0.5f, 0.25f, 0.5f}, {}, 1, 0, 0},
                {{}, {0.125f, 0.0625f, 0.25f}, {}, 0, 0, 0}};
    // The last four arguments are fog, first light, light count and look-at. The last light of a
    // range is its ambient term: range 2, 1 is ambient alone, while range 0, 3 shines with lights
    // 0 and 1 and takes ambient from light 2.
    s.addVertex(1, 2, 3, 0, 0, 0, 0); // own colour, texture motion
    s.addVertex(1, 2, 3, 1, 2, 1, 1); // ambient only, fog, linear texgen
    s.addVertex(0, 0, 4, 0, 0, 3, 3); // directional + point + ambient, acos texgen
    // A weight of 0.75 moves each vertex back by a quarter of its motion.
    const Output out = process(s, 0.75f);

    // Vertex 0: P - V / 4 with identity matrices, so clip w = 1.
    const float clip0[3] = {1 - 0.125f, 2 + 0.0625f, 3 - 0.25f};
    // The viewport scales, then translates, with y flipped. The clip position (0.875, 2.0625,
    // 2.75) gives the screen position (11.75, 13.8125, 41).
    EXPECT_NEAR(out.pos[0], clip0[0] * 2 + 10, 1e-5f);
    EXPECT_NEAR(out.pos[1], -clip0[1] * 3 + 20, 1e-5f);
    EXPECT_NEAR(out.pos[2], clip0[2] * 4 + 30, 1e-5f);
    // Texture coordinates follow their own motion by the same quarter: 64 - 2 = 62 and 96 + 1 =
    // 97.
    EXPECT_NEAR(out.tc[0], 64 - 8 * 0.25f, 1e-5f);
    EXPECT_NEAR(out.tc[1], 96 + 4 * 0.25f, 1e-5f);
    EXPECT_NEAR(out.col[0], 200 / 255.0f, 1e-6f);
    EXPECT_NEAR(out.col[3], 128 / 255.0f, 1e-6f);

    // Vertex 1: one light is the ambient term alone; fog from clip z / w.
    EXPECT_NEAR(out.col[4], 0.125f, 1e-6f);
    EXPECT_NEAR(out.col[6], 0.25f, 1e-6f);
    // Fog replaces the vertex alpha. clip0 is reused because vertex 1 has the same position and
    // motion as vertex 0; 2.75 * 300 - 40 = 785 is far above 255, so the value clamps to 1.
    EXPECT_NEAR(out.col[7], std::clamp((clip0[2] * 300.0f - 40.0f) / 255.0f, 0.0f, 1.0f), 1e-5f);
    // N = (0, 0, 1) is orthogonal to both look-at axes: d = 0, g = 512.
    EXPECT_NEAR(out.tc[2], 64 / 65536.0f * 512, 1e-6f);

    // Vertex 2: directional contributes col; the point light at distance
    // sqrt(2 * 6^2) with kc 1 keeps the remainder of 1 / den only.
    const float dist = std::sqrt(2.0f * 6.0f * 6.0f);
    // The constant attenuation term is 1 / 16 for kc 1, which makes den 0.5625.
    const float den = 1.0f / 16 + 0.5f;
    // 6 / dist is about 0.707, and four times that clamps to 1, so the angle does not dim this
    // light.
    const float s2 = std::clamp(4.0f * (6.0f / dist), 0.0f, 1.0f);
    // 1 / 0.5625 is about 1.7778, and the remainder leaves 0.7778. The divisor lies just above one
    // so that a factor of exactly 1 stays 1 and does not wrap to 0.
    const float factor = std::fmod(1.0f / den, 1.00000095f);
    EXPECT_NEAR(factor, 0.7778f, 1e-4f);
    // For red this is 0.125 + 0.25 + 0.5 * 0.7778, about 0.764, so none of the limit at 1 is used
    // up there.
    for (int c = 0; c < 3; c++) {
        const float expected =
            std::min(s.lights[2].col[c] + s.lights[0].col[c] + s.lights[1].col[c] * s2 * factor, 1.0f);
        EXPECT_NEAR(out.col[8 + c], expected, 1e-5f) << "channel " << c;
    }
    // acos(0) * 325.94931 is about 512, so at a right angle this mode meets the result of vertex
    // 1, 0.5. The tolerance is wider to allow for the device's acos.
    EXPECT_NEAR(out.tc[4], 64 / 65536.0f * std::acos(0.0f) * 325.94931f, 1e-4f);
}

// The matrix forces clip w to 0 while z stays 2. A weight of 1 leaves the motion out, so z is
// exact.
TEST_F(RspProgramTest, FogWithZeroClipWUsesTheGuardedW) {
    RspScene s;
    RSPMatrix flat = identity();
    flat.m[3][3] = 0.0f; // w = 0
    flat.m[2][3] = 0.0f;
    s.viewProjs = {flat};
    s.addVertex(0, 0, 2, 1, 0, 0, 0);
    const Output out = process(s, 1.0f);
    EXPECT_FALSE(std::isnan(out.col[3]));
    EXPECT_FLOAT_EQ(out.col[3], 1.0f); // 2 / 0.000001 * 300 saturates
    // The replacement w is written to the output as well, not just used for the fog division.
    EXPECT_FLOAT_EQ(out.pos[3], 0.000001f);
}

// Each modification is a pair of words. The first holds the vertex index shifted left by one, with
// the low bit choosing z (1) or x and y (0); the second holds the value.
TEST_F(RspProgramTest, ModifyChangesOnlyWhatItsWordSays) {
    auto screen = storage(std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8});
    // The first pair sets z of vertex 1 to 0x18000 / 65536 = 1.5. The second packs x and y of
    // vertex 0 as signed 16-bit quarters: -8 / 4 = -2 in the high half, 12 / 4 = 3 in the low
    // half.
    const std::vector<uint32_t> words = {(1u << 1) | 1u, 0x00018000u, (0u << 1), uint32_t(-8 << 16) | 0x000Cu};
    auto modify = formatted(words);
    RSPModifyDescriptorSet set(device_.get());
    set.descriptorSet->setBuffer(set.srcModifyPos, modify.get(), 0, nullptr, view(*modify, RenderFormat::R32_UINT));
    set.descriptorSet->setBuffer(set.screenPos, screen.get());
    // Counts the pairs, not the words.
    const RSPModifyCB constants = {2};
    dispatch(library_->rspModify, {set.descriptorSet.get()}, &constants, 1);
    const auto result = readBuffer<float>(*screen, 8);
    const std::vector<float> expected = {-2.0f, 3.0f, 3, 4, 5, 6, 0x18000 / 65536.0f, 8};
    EXPECT_EQ(result, expected);
}

// A vertex that fails the depth test gets its three face indices replaced by 0, which leaves a
// triangle without area. Otherwise the indices are copied.
TEST_F(RspProgramTest, VertexTestZCollapsesFacesAtOrBehindTheBackground) {
    const std::vector<float> depth = {0.5f, 0.25f, 0.75f, 1.0f};
    auto background = texture(RenderFormat::R32_FLOAT, 2, 2, depth.data());
    // Vertex 0 at texel (1, 0) with depth equal to it, vertex 1 in front at (0, 1).
    auto screen = storage(std::vector<float>{2.0f, 0.0f, 0.25f, 1.0f, 0.0f, 2.0f, 0.5f, 1.0f});
    auto src = storage(std::vector<uint32_t>{7, 8, 9, 10, 11, 12});
    // The fill of 99 tells a written 0 apart from an index that was never touched.
    auto dst = storage(std::vector<uint32_t>(6, 99));
    RSPVertexTestZDescriptorSet set(device_.get());
    set.descriptorSet->setBuffer(set.screenPos, screen.get());
    set.descriptorSet->setBuffer(set.srcFaceIndices, src.get());
    set.descriptorSet->setBuffer(set.dstFaceIndices, dst.get());
    auto params = buffer(std::vector<float>(64), RenderBufferFlags::CONSTANT);
    FramebufferDescriptorSet fb(device_.get());
    fb.descriptorSet->setBuffer(fb.FbParams, params.get());
    // The background fills the colour binding too; the expected indices depend only on the depth
    // comparison.
    fb.descriptorSet->setTexture(fb.gFramebufferColor, background.get(), RenderTextureLayout::GENERAL);
    fb.descriptorSet->setTexture(fb.gBackgroundDepth, background.get(), RenderTextureLayout::GENERAL);
    // The scale 0.5 turns screen position (2, 0) into texel (1, 0), whose depth is 0.25. Vertex 0
    // has the same depth, and equality counts as hidden.
    const RSPVertexTestZCB first = {{0.5f, 0.5f}, 0, 0, 0, 3};
    dispatch(library_->rspVertexTestZ, {set.descriptorSet.get(), fb.descriptorSet.get()}, &first, 1);
    // Vertex 1 maps to texel (0, 1), where 0.5 lies in front of 0.75. It reads and writes from
    // offset 3, so the result of the first dispatch stays in place for the common check.
    const RSPVertexTestZCB second = {{0.5f, 0.5f}, 1, 3, 3, 3};
    dispatch(library_->rspVertexTestZ, {set.descriptorSet.get(), fb.descriptorSet.get()}, &second, 1);
    EXPECT_EQ(readBuffer<uint32_t>(*dst, 6), (std::vector<uint32_t>{0, 0, 0, 10, 11, 12}));
}

// Row vector times matrix: the translation sits in the last row and is scaled by r[3], so w = 1
// moves a point and w = 0 leaves a direction unmoved.
std::array<float, 4> rowTimes(const std::array<float, 4>& r, const RSPMatrix& m) {
    std::array<float, 4> result = {};
    for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 4; i++) {
            result[j] += r[i] * m.m[i][j];
        }
    }
    return result;
}

TEST_F(RspProgramTest, WorldTransformsPositionsNormalsAndMotion) {
    // Vertex 0 lies before vertexStart; vertex 2 has a zero normal.
    const std::vector<float> pos = {9, 9, 9, 1, 2, 3, -4, 0.5f, 2, 0, 0, -1};
    const std::vector<float> vel = {9, 9, 9, 0.5f, -1, 2, 1, 1, 1, -2, 0.25f, 4};
    // Four bytes per vertex. Vertex 2 has 5 in its fourth byte, so a program that took that byte
    // into the length would no longer see a zero normal.
    const std::vector<int8_t> norm = {1, 1, 1, 0, 0, 127, 0, 0, 0, 0, 0, 5, -64, 32, 16, 0};
    // Neighbouring vertices use different matrices, so a lookup by the wrong vertex shows.
    const std::vector<uint32_t> indices = {0, 1, 0, 1};
    const RSPMatrix worlds[2] = {{{{2, 0, 0, 0}, {0, 0, 3, 0}, {0, -1, 0, 0}, {5, -6, 7, 1}}},
                                 {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0.5f, 0}, {1, 2, 3, 1}}}};
    // Deliberately not derived from the world matrices, so that normals multiplied by the wrong
    // table cannot pass.
    const RSPMatrix invT[2] = {{{{1, 2, 0, 0}, {0, 1, 0, 0}, {0.5f, 0, 1, 0}, {9, 9, 9, 1}}},
                               {{{0, 0, 1, 0}, {0, 3, 0, 0}, {-1, 0, 0, 0}, {4, 4, 4, 1}}}};
    const RSPMatrix prev[2] = {{{{2, 0, 0, 0}, {0, 0, 3, 0}, {0, -1, 0, 0}, {4, -6, 8, 1}}},
                               {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}};
    auto srcPos = formatted(pos), srcVel = formatted(vel), srcNorm = formatted(norm), srcIndices = formatted(indices);
    auto worldMats = storage(std::vector<RSPMatrix>(worlds, worlds + 2));
    auto invTMats = storage(std::vector<RSPMatrix>(invT, invT + 2));
    auto prevMats = storage(std::vector<RSPMatrix>(prev, prev + 2));
    // A value no expected result has, to reveal writes outside the range.
    const std::vector<float> sentinel(16, -7.0f);
    auto dstPos = storage(sentinel), dstNorm = storage(sentinel), dstVel = storage(sentinel);
    RSPWorldDescriptorSet set(device_.get());
    RenderDescriptorSet& d = *set.descriptorSet;
    d.setBuffer(set.srcPos, srcPos.get(), 0, nullptr, view(*srcPos, RenderFormat::R32_FLOAT));
    d.setBuffer(set.srcVel, srcVel.get(), 0, nullptr, view(*srcVel, RenderFormat::R32_FLOAT));
    d.setBuffer(set.srcNorm, srcNorm.get(), 0, nullptr, view(*srcNorm, RenderFormat::R8_SINT));
    d.setBuffer(set.srcIndices, srcIndices.get(), 0, nullptr, view(*srcIndices, RenderFormat::R32_UINT));
    d.setBuffer(set.worldMats, worldMats.get());
    d.setBuffer(set.invTWorldMats, invTMats.get());
    d.setBuffer(set.prevWorldMats, prevMats.get());
    d.setBuffer(set.dstPos, dstPos.get());
    d.setBuffer(set.dstNorm, dstNorm.get());
    d.setBuffer(set.dstVel, dstVel.get());
    // Starts at vertex 1 and covers three vertices; 0.25 is the weight for the previous position
    // and 0.75 the one for the current.
    const RSPWorldCB constants = {1, 3, 0.25f, 0.75f};
    dispatch(library_->rspWorld, {set.descriptorSet.get()}, &constants, 1);
    const auto outPos = readBuffer<float>(*dstPos, 16), outNorm = readBuffer<float>(*dstNorm, 16);
    const auto outVel = readBuffer<float>(*dstVel, 16);

    // Outputs are addressed by absolute vertex number, so the slot before the start keeps its
    // fill.
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(outPos[c], -7.0f);
        EXPECT_EQ(outNorm[c], -7.0f);
        EXPECT_EQ(outVel[c], -7.0f);
    }
    for (uint32_t v = 1; v < 4; v++) {
        // Gives the vertex at a point within the frame by going back along its motion. For x of
        // vertex 1 that is 1 - 0.5 * 0.25 = 0.875 at weight 0.75 and 0.625 at weight 0.25.
        const auto at = [&](float weight) {
            const float back = 1.0f - weight;
            return std::array<float, 4>{pos[v * 3] - vel[v * 3] * back, pos[v * 3 + 1] - vel[v * 3 + 1] * back,
                                        pos[v * 3 + 2] - vel[v * 3 + 2] * back, 1.0f};
        };
        const uint32_t m = indices[v];
        const auto position = rowTimes(at(0.75f), worlds[m]);
        const auto previous = rowTimes(at(0.25f), prev[m]);
        // The zero in the fourth component keeps the translation row, filled with 9s and 4s, out
        // of the normal.
        auto normal = rowTimes({float(norm[v * 4]), float(norm[v * 4 + 1]), float(norm[v * 4 + 2]), 0.0f}, invT[m]);
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(outPos[v * 4 + c], position[c], 1e-5f) << "vertex " << v << " position " << c;
            // Motion is the difference of two transformed points, so it includes the change of
            // matrix. For x of vertex 1 it is -1.25 - 0.625 = -1.875.
            EXPECT_NEAR(outVel[v * 4 + c], position[c] - previous[c], 1e-5f) << "vertex " << v << " motion " << c;
            // A zero normal has to come out as zero with w = 1. Picking that case first also keeps
            // 0 / 0 out of the expectation.
            const float expected = v == 2 ? (c == 3 ? 1.0f : 0.0f) : c == 3 ? 1.0f : normal[c] / length;
            EXPECT_NEAR(outNorm[v * 4 + c], expected, 1e-6f) << "vertex " << v << " normal " << c;
        }
    }
}

TEST_F(RspProgramTest, SmoothNormalSumsFaceNormalsOfNearCornersOfTheSameColour) {
    using Vec = std::array<float, 4>;
    // Vertex 4 lies within one unit of vertex 0; vertex 5 shares vertex 0's
    // position but not its colour.
    const std::vector<Vec> pos = {{0, 0, 0, 1},       {2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 2, 1},
                                  {0.5f, 0.5f, 0, 1}, {0, 0, 0, 1}, {7, 7, 7, 1}};
    const Vec a = {1, 0.5f, 0.25f, 1}, b = {0, 0, 1, 1};
    const std::vector<Vec> col = {a, a, a, a, a, b, a};
    // The first face lies before indexStart and counts for nothing.
    const std::vector<uint32_t> faces = {0, 6, 3, 0, 1, 2, 0, 3, 1, 4, 5, 3};
    auto srcPos = storage(pos), srcCol = storage(col), srcFaces = storage(faces);
    // Vertex 6 is used only by the skipped face, so its slot must still hold -7 afterwards.
    auto dst = storage(std::vector<Vec>(pos.size(), {-7, -7, -7, -7}));
    RSPSmoothNormalDescriptorSet set(device_.get());
    set.descriptorSet->setBuffer(set.srcWorldPos, srcPos.get());
    set.descriptorSet->setBuffer(set.srcCol, srcCol.get());
    set.descriptorSet->setBuffer(set.srcFaceIndices, srcFaces.get());
    set.descriptorSet->setBuffer(set.dstWorldNorm, dst.get());
    // Both values count indices, not faces: skip 3, then process 9, which makes three faces.
    const RSPSmoothNormalCB constants = {3, 9};
    dispatch(library_->rspSmoothNormal, {set.descriptorSet.get()}, &constants, 1);
    const auto result = readBuffer<Vec>(*dst, pos.size());

    const auto sub = [](const Vec& p, const Vec& q) { return Vec{p[0] - q[0], p[1] - q[1], p[2] - q[2], 0}; };
    // Has no guard for zero length, so it may be used only on faces with area and on sums that do
    // not cancel out.
    const auto normalized = [](Vec v) {
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return Vec{v[0] / length, v[1] / length, v[2] / length, 1.0f};
    };
    std::vector<Vec> faceNormals;
    // Starts at face 1 to match indexStart, so the normal of face f is stored at f - 1.
    for (uint32_t f = 1; f < 4; f++) {
        const Vec& p0 = pos[faces[f * 3]];
        const Vec e1 = sub(pos[faces[f * 3 + 1]], p0), e2 = sub(pos[faces[f * 3 + 2]], p0);
        // The cross product is normalised before summing, so each face weighs the same whatever
        // its area.
        faceNormals.push_back(normalized(
            {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0], 0}));
    }
    // Works out the result by comparing every vertex with every face corner. A face is added once
    // for each corner that matches, not once per face.
    for (uint32_t v = 0; v < pos.size(); v++) {
        Vec sum = {0, 0, 0, 0};
        bool inRange = false;
        for (uint32_t f = 1; f < 4; f++) {
            for (uint32_t k = 0; k < 3; k++) {
                const uint32_t corner = faces[f * 3 + k];
                inRange = inRange || corner == v;
                const Vec d = sub(pos[corner], pos[v]);
                // Compares squared distances, with the limit itself included. The vertex's own
                // corners match at distance 0, and the colour has to be exactly equal.
                if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= 1.0f && col[corner] == col[v]) {
                    for (int c = 0; c < 3; c++) {
                        sum[c] += faceNormals[f - 1][c];
                    }
                }
            }
        }
        const Vec expected = inRange ? normalized(sum) : Vec{-7, -7, -7, -7};
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(result[v][c], expected[c], 1e-6f) << "vertex " << v << " channel " << c;
        }
    }
    // Vertex 0 joins the two faces it corners and the one of its near neighbour 4.
    EXPECT_GT(result[0][0], -0.5f);
    // The normals are (0, 0, 1), (0, 1, 0) and about (-0.707, 0.707, 0). Their sum normalises to
    // an x of about -0.337; without the face of vertex 4 it would be 0.
    EXPECT_LT(result[0][0], 0.0f);
}

using LuminanceProgramTest = ShaderTest;

TEST_F(LuminanceProgramTest, ClearHistogramThenAverageFromAllBlackAndANaNStart) {
    // Filled with a non-zero value so that the clear is visible in all 64 bins.
    auto histogram = storage(std::vector<uint32_t>(64, 0xABCD));
    HistogramClearDescriptorSet clear(device_.get());
    clear.descriptorSet->setBuffer(clear.LuminanceHistogram, histogram.get());
    dispatch(library_->histogramClear, {clear.descriptorSet.get()}, nullptr, 1);
    EXPECT_EQ(readBuffer<uint32_t>(*histogram, 64), std::vector<uint32_t>(64, 0));

    // Sixteen black pixels: all in bin 0.
    const std::vector<float> black(16 * 4, 0.0f);
    auto hdr = texture(RenderFormat::R32G32B32A32_FLOAT, 4, 4, black.data());
    LuminanceHistogramDescriptorSet count(device_.get());
    count.descriptorSet->setTexture(count.HDRTexture, hdr.get(), RenderTextureLayout::GENERAL);
    // Uses the buffer just cleared. Counting adds to what is there, so the exact 16 below relies
    // on the clear having run first.
    count.descriptorSet->setBuffer(count.LuminanceHistogram, histogram.get());
    const LuminanceHistogramCB countConstants = {4, 4, 0.01f, 1.0f / 8.0f};
    dispatch(library_->luminanceHistogram, {count.descriptorSet.get()}, &countConstants, 1);
    EXPECT_EQ(readBuffer<uint32_t>(*histogram, 1)[0], 16u);

    // A NaN as the previous luminance would spread through every later average; the program has to
    // start from 1 instead.
    const float nan = std::nanf("");
    auto luminance = texture(RenderFormat::R32_FLOAT, 1, 1, &nan);
    HistogramAverageDescriptorSet average(device_.get());
    average.descriptorSet->setBuffer(average.LuminanceHistogram, histogram.get());
    average.descriptorSet->setTexture(average.LuminanceOutput, luminance.get(), RenderTextureLayout::GENERAL);
    const HistogramAverageCB constants = {16, 0.01f, 8.0f, 0.5f, 2.0f};
    dispatch(library_->histogramAverage, {average.descriptorSet.get()}, &constants, 1);
    // sum 0 / max(16 - 16, 1) - 1 = -1; target = -1 / 62 * 8 + 0.01; prev = 1.
    const float target = -1.0f / 62.0f * 8.0f + 0.01f;
    // Moves from 1 towards the target by 1 - exp(-1), about 0.632, which gives roughly 0.293. The
    // lower limit keeps the stored luminance above zero.
    const float expected = std::max(1.0f + (target - 1.0f) * (1.0f - std::exp(-0.5f * 2.0f)), 0.000001f);
    EXPECT_NEAR(readTexture<float>(*luminance, RenderFormat::R32_FLOAT, 1, 1)[0], expected, 1e-5f);
}

TEST_F(LuminanceProgramTest, HistogramBinsAddToTheWordsAndTheAverageEasesTowardsThem) {
    constexpr uint32_t W = 5, H = 3;
    std::vector<float> hdr(W * H * 4);
    for (uint32_t i = 0; i < W * H; i++) {
        // One black pixel, one below the range, one above it, the rest spread inside.
        const float level = i == 0 ? 0.0f : i == 1 ? 0.005f : i == 2 ? 40.0f : float(i) * 0.37f - 0.2f;
        // The channels differ so that mixed-up weights change the bin.
        hdr[i * 4] = level * 1.5f;
        hdr[i * 4 + 1] = level;
        hdr[i * 4 + 2] = level * 0.25f;
        hdr[i * 4 + 3] = 0.5f;
    }
    // Uneven starting counts show whether the program adds to the bins or overwrites them.
    std::vector<uint32_t> words(64);
    for (uint32_t i = 0; i < 64; i++) {
        words[i] = i % 5;
    }
    std::vector<uint32_t> expected = words;
    constexpr float kMin = 0.01f, kRange = 6.0f;
    for (uint32_t i = 0; i < W * H; i++) {
        const float lum = hdr[i * 4] * 0.2127f + hdr[i * 4 + 1] * 0.7152f + hdr[i * 4 + 2] * 0.0722f;
        // Bin 0 is kept for black; everything else goes to 1 through 63. The pixel below the range
        // clamps to bin 1, the one above it to 63, and level 0.91 has luminance 0.958 and lands in
        // 10.
        const uint32_t bin =
            lum < 0.000001f ? 0 : uint32_t(std::clamp((lum - kMin) * (1.0f / kRange), 0.0f, 1.0f) * 62.0f + 1.0f);
        expected[bin]++;
    }
    auto histogram = storage(words);
    auto input = texture(RenderFormat::R32G32B32A32_FLOAT, W, H, hdr.data());
    LuminanceHistogramDescriptorSet count(device_.get());
    count.descriptorSet->setTexture(count.HDRTexture, input.get(), RenderTextureLayout::GENERAL);
    count.descriptorSet->setBuffer(count.LuminanceHistogram, histogram.get());
    // The program takes the inverse of the range, while the averaging pass below takes the range
    // itself.
    const LuminanceHistogramCB countConstants = {W, H, kMin, 1.0f / kRange};
    dispatch(library_->luminanceHistogram, {count.descriptorSet.get()}, &countConstants, 1);
    const auto counted = readBuffer<uint32_t>(*histogram, 64);
    EXPECT_EQ(counted, expected);

    // One usable start and one infinite one, which has to be treated as 1.
    const float start[2] = {0.5f, INFINITY};
    for (const float prev : start) {
        auto luminance = texture(RenderFormat::R32_FLOAT, 1, 1, &prev);
        HistogramAverageDescriptorSet average(device_.get());
        average.descriptorSet->setBuffer(average.LuminanceHistogram, histogram.get());
        average.descriptorSet->setTexture(average.LuminanceOutput, luminance.get(), RenderTextureLayout::GENERAL);
        uint32_t pixels = 0;
        float sum = 0.0f;
        for (uint32_t i = 0; i < 64; i++) {
            // The total includes the starting counts as well as the 15 pixels, because the
            // averaging pass sees the whole histogram.
            pixels += counted[i];
            sum += float(counted[i]) * float(i);
        }
        const HistogramAverageCB constants = {pixels, kMin, kRange, 0.25f, 3.0f};
        dispatch(library_->histogramAverage, {average.descriptorSet.get()}, &constants, 1);
        // Reverses the binning: the mean bin minus 1, over 62, times the range plus the minimum.
        // Black pixels add 0 to the sum and are taken out of the divisor, which is held at 1 or
        // more for an all-black image.
        const float target = (sum / float(std::max(pixels - counted[0], 1u)) - 1.0f) / 62.0f * kRange + kMin;
        const float from = std::isfinite(prev) ? prev : 1.0f;
        const float next = std::max(from + (target - from) * (1.0f - std::exp(-0.25f * 3.0f)), 0.000001f);
        EXPECT_NEAR(readTexture<float>(*luminance, RenderFormat::R32_FLOAT, 1, 1)[0], next, 1e-4f) << "from " << prev;
        // Drops the newest entry of shaderTextures_, which must wait until the readback above is
        // done.
        shaderTextures_.pop_back();
    }

    // Differs from the value set below, so a dispatch that wrote nothing would fail.
    const float old = 9.0f;
    auto luminance = texture(RenderFormat::R32_FLOAT, 1, 1, &old);
    HistogramSetDescriptorSet set(device_.get());
    set.descriptorSet->setTexture(set.LuminanceOutput, luminance.get(), RenderTextureLayout::GENERAL);
    const HistogramSetCB value = {0.625f};
    dispatch(library_->histogramSet, {set.descriptorSet.get()}, &value, 1);
    // An exact comparison is fine, as 0.625 is representable and is stored without arithmetic.
    EXPECT_EQ(readTexture<float>(*luminance, RenderFormat::R32_FLOAT, 1, 1)[0], 0.625f);
}

} // namespace
} // namespace Glint::test
