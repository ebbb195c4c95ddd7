// Projections grouped by image and camera, the widescreen narrowing and the
// free camera, and the upload processors' streams at the frame's weights.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "interpolation/upload_processors.h"
#include "interpolation_fixture.h"

namespace Glint::test {

namespace {

// A second pair in the workload with one perspective projection of
// transform `t`.
void addPair(Workload& w, uint32_t color, uint32_t depth, bool usesDepth, uint32_t t) {
    // The pair keeps the same width as the fixture's screen-wide images, so a case varies just the
    // colour address, the depth address and the use of depth.
    w.addFramebufferPair(color, 0, 2, 320, depth);
    // Taken after the add, so the settings below land on the new pair and not on the one the
    // workload already had.
    FramebufferPair& pair = w.currentFramebufferPair();
    pair.depthRead = usesDepth;
    pair.addProjection(t, Projection::Perspective);
    // The rectangle counts in quarter pixels: 1280 by 960 stands for 320 by 240 pixels.
    pair.projections[0].rect = FixedPointRect(0, 0, 320 * 4, 240 * 4);
}

// Two projections with their own transform indices fall into one group when they draw to the same
// colour image with nearly equal cameras. A different colour address gives two groups even with a
// shared depth address. Different depth addresses split the group when both pairs read depth, but
// not when just the first does.
TEST(ProjectionGroups, EqualCamerasOnOneImageShareAGroupAndDepthSplitsOnlyWhenBothUseIt) {
    struct Case {
        uint32_t color, depth;
        bool firstUsesDepth, secondUsesDepth;
        // Movement of the second view along x. A shift of 1e-7 still counts as the same camera,
        // one of 1e-3 makes a second group.
        float viewShift;
        size_t groups;
    };
    const Case cases[] = {
        {0x100000, 0x200000, true, true, 0.0f, 1},    {0x300000, 0x200000, false, false, 0.0f, 2},
        {0x100000, 0x400000, true, true, 0.0f, 2},    {0x100000, 0x400000, true, false, 0.0f, 1},
        {0x100000, 0x200000, false, false, 1e-7f, 1}, {0x100000, 0x200000, false, false, 1e-3f, 2},
    };
    for (const Case& c : cases) {
        Frames f;
        Workload& w = f.next();
        w.currentFramebufferPair().depthRead = c.firstUsesDepth;
        Frames::addCall(w, 0, 0); // a pair with a call is kept
        // View and projection are pushed together, because addPair uses the one index 1 for both
        // lists.
        w.drawData.viewTransforms.push_back(at(c.viewShift));
        w.drawData.projTransforms.push_back(identityMatrix());
        addPair(w, c.color, c.depth, c.secondUsesDepth, 1);
        // A value other than the default, so that the check after setWorkloads proves that the
        // scene preset is reset and not merely left alone.
        f.states[0].scenePreset.tonemapExposure = 2.0f;
        // The record is filled directly, without going through a match, which is why matched must
        // still be false at the end.
        f.states[0].setWorkloads(f.ring, 0);
        EXPECT_EQ(f.states[0].scenePreset.tonemapExposure, PresetScene{}.tonemapExposure);
        EXPECT_EQ(f.states[0].perspectiveGroups.size(), c.groups) << std::hex << c.color << " " << c.depth;
        EXPECT_TRUE(f.states[0].orthographicGroups.empty());
        EXPECT_FALSE(f.states[0].matched);
    }
}

// The factor is either 1 or the inverse of the aspect scale, here 1 / (4/3) = 0.75. With aspect 0
// the view itself decides: 320 wide with origin 2048 is narrowed, while origin 0 or a width of 200
// is not. Aspect 2 narrows even the 200 wide view with origin 0, and aspect 1 keeps the full-width
// one as it is.
TEST(ProjectionGroups, AFullWidthViewWithoutAnOriginIsNarrowedAndTheGroupCanForceIt) {
    struct Case {
        float viewportWidth;
        uint16_t origin;
        uint8_t aspect;
        float factor;
    };
    const Case cases[] = {
        {320, 2048, 0, 0.75f}, {320, 0, 0, 1.0f}, {200, 2048, 0, 1.0f}, {200, 0, 2, 0.75f}, {320, 2048, 1, 1.0f}};
    for (const Case& c : cases) {
        Frames f;
        Workload& w = f.next();
        DrawData& d = w.drawData;
        // Half extents and centre are the same numbers, so the viewport starts at zero: a width of
        // 320 gives 160 around 160, which spans 0 to 320.
        d.rspViewports[0] = {{c.viewportWidth / 2, 120, 1}, {c.viewportWidth / 2, 120, 0}};
        d.viewportOrigins[0] = c.origin;
        d.transformGroups[0].aspect = c.aspect;
        EXPECT_EQ(aspectFactor(w, {0, 0, 0}, 4.0f / 3.0f), c.factor) << c.viewportWidth << " " << c.origin;
    }
}

// The view-projection processor over one frame, its streams sized as the
// full sync leaves them.
void processViews(Frames& f, Workload& w, float weight, float aspectScale) {
    // The match comes first because the context below points at its results: latest() is the
    // record just made, and the other of the two states is the frame before.
    f.match();
    const ProcessorContext context{nullptr, f.ring, &f.latest(), &f.states[f.frame % 2], weight, 0.0f, aspectScale};
    ViewProjectionProcessor views;
    views.process(context);
    (void)w;
}

// Both runs move the view from x = 0 to x = 10 at weight 0.5. Without the free camera the result
// is half-way, at x = 5. With it, the result is the camera's own matrix, x = 0 and y = 77, with
// nothing blended in from either frame.
TEST(ProjectionGroups, TheFreeCameraReplacesItsGroupAndStopsItsInterpolation) {
    for (const bool free : {false, true}) {
        Frames g;
        Workload& a = g.next();
        a.drawData.viewTransforms[0] = at(0);
        // The first frame goes through the match too, since the second one needs a previous record
        // to blend from.
        processViews(g, a, 0.5f, 1.0f);
        Workload& b = g.next();
        b.drawData.viewTransforms[0] = at(10);
        // The camera is set before processViews, which runs both the match and the processor that
        // have to take account of it.
        b.freeCamera.enabled = free;
        b.freeCamera.view = at(0, 77);
        processViews(g, b, 0.5f, 1.0f);
        EXPECT_EQ(g.latest().anyWorkloadFlagged(g.ring), free);
        const Matrix4& view = b.drawData.interpViewTransforms[0];
        EXPECT_EQ(view[3][1], free ? 77.0f : 0.0f);
        // The camera's group has no id: every component moves.
        EXPECT_EQ(view[3][0], free ? 0.0f : 5.0f);
    }
}

// The look-at goes from 0.25 to 0.75, so the expected value is 0.25 + 0.5 * weight: 0.25, 0.5 and
// 0.75 for the three weights. The x and y vectors are checked on different components, so a mix-up
// of the two would show.
TEST(UploadProcessors, LookAtsMoveFromThePreviousToTheCurrentVector) {
    for (const float weight : {0.0f, 0.5f, 1.0f}) {
        Frames f;
        for (const float x : {0.25f, 0.75f}) {
            Workload& w = f.next();
            const uint32_t m = Frames::addWorld(w, {at(0), 0xFFFFFFFF});
            // One look-at, one vertex that refers to it, and one face index: the index lists must
            // agree, as they tie look-at 0 to the world matrix m that the call draws with.
            w.drawData.rspLookAts.push_back({{x, 0, 0}, {0, x, 0}});
            w.drawData.lookAtIndices.push_back(0);
            w.drawData.faceIndices.push_back(0);
            w.drawData.worldIndices.push_back(uint16_t(m));
            Frames::addCall(w, m, m);
            w.currentFramebufferPair().projections[0].drawCalls[0].geometryMode = 0x60000;
            f.match();
        }
        EXPECT_TRUE(f.result.runSecondProcessor);
        // The previous record is null here and the vectors still blend, unlike the world matrices,
        // which need that record to be interpolated.
        const ProcessorContext context{nullptr, f.ring, &f.latest(), nullptr, weight, 0.0f, 1.0f};
        LookAtProcessor lookAts;
        lookAts.process(context);
        const RSPLookAt& l = f.ring[1].drawData.interpRspLookAts.at(0);
        EXPECT_FLOAT_EQ(l.x[0], 0.25f + 0.5f * weight);
        EXPECT_FLOAT_EQ(l.y[1], 0.25f + 0.5f * weight);
    }
}

TEST(UploadProcessors, WorldMatricesAtBothWeightsAndASingularOneHarmsNoOther) {
    Frames f;
    Matrix4 flat = identityMatrix();
    // A zero on the diagonal flattens z and makes the determinant 0, so the matrix has no inverse.
    flat[2][2] = 0.0f;
    // Three frames with the same step of 10, a steady motion that automatic translation follows as
    // well. The blend is between the last two, 10 and 20.
    for (const float x : {0.0f, 10.0f, 20.0f}) {
        Workload& w = f.next();
        Frames::addWorld(w, {at(x), 4});
        Frames::addWorld(w, {flat, 6});
        f.match();
    }
    // Two weights in one run: 0.75 gives 10 + 0.75 * 10 = 17.5 for the current stream, and 0.25
    // gives 12.5 for the previous one.
    const ProcessorContext context{nullptr, f.ring, &f.latest(), &f.states[f.frame % 2], 0.75f, 0.25f, 1.0f};
    WorldTransformProcessor worlds;
    worlds.process(context);
    const DrawData& d = f.ring[2].drawData;
    // Three matrices: the workload's own at index 0, then the moving one at 1 and the flat one at
    // 2.
    ASSERT_EQ(d.interpWorldTransforms.size(), 3u);
    EXPECT_FLOAT_EQ(d.interpWorldTransforms[1][3][0], 17.5f);
    EXPECT_FLOAT_EQ(d.prevInterpWorldTransforms[1][3][0], 12.5f);
    // The inverse of a translation negates it and the transpose moves it from the last row to the
    // last column, hence [0][3] and the minus sign. It belongs to the blended 17.5, not to the
    // frame's own 20.
    EXPECT_FLOAT_EQ(d.interpWorldTransformsInvT[1][0][3], -17.5f);
    EXPECT_FALSE(std::isfinite(d.interpWorldTransformsInvT[2][0][0])) << "singular";
    EXPECT_EQ(d.interpWorldTransforms[2], flat);

    // Without interpolation only the inverse transposes are made.
    const ProcessorContext alone{nullptr, f.ring, &f.latest(), nullptr, 1.0f, 0.0f, 1.0f};
    // The same processor and workload are used again, so the streams filled by the first run must
    // be emptied, not just left unwritten.
    worlds.process(alone);
    EXPECT_TRUE(d.interpWorldTransforms.empty());
    EXPECT_EQ(d.interpWorldTransformsInvT.size(), 3u);
}

// A broken previous matrix, or a previous projection that collapses the
// view (singular, here all zero), is not blended with: the current one is
// used as it is, and the products stay finite.
TEST(UploadProcessors, ABrokenPreviousMatrixLeavesTheCurrentOne) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const bool singular : {false, true}) {
        SCOPED_TRACE(singular ? "singular projection" : "NaN in the projection");
        Frames f;
        Workload& a = f.next();
        Matrix4 broken = at(0);
        // The infinity sits in the translation row, so the previous world matrix is broken even
        // though its upper 3x3 part is whole.
        broken[3][1] = kInf;
        // The singular case keeps every other matrix whole, so the frames match.
        Frames::addWorld(a, {singular ? at(0) : broken, 4});
        if (singular) {
            a.drawData.projTransforms[0] = Matrix4{};
        } else {
            a.drawData.projTransforms[0][1][1] = kNaN;
            a.drawData.viewTransforms[0][2][0] = kNaN;
        }
        f.match();
        Workload& b = f.next();
        Frames::addWorld(b, {at(10), 4});
        // Makes the current projection differ from any blend: half-way between the zero matrix and
        // this one, [0][0] would be 1 and not 2.
        b.drawData.projTransforms[0][0][0] = 2.0f;
        f.match();
        const ProcessorContext context{nullptr, f.ring, &f.latest(), &f.states[f.frame % 2], 0.5f, 0.25f, 1.0f};
        WorldTransformProcessor worlds;
        worlds.process(context);
        ViewProjectionProcessor views;
        views.process(context);
        const DrawData& d = b.drawData;
        // In the singular case the previous world matrix is at(0), which is whole, so nothing
        // requires the result to stay at the current x = 10.
        if (!singular) {
            EXPECT_EQ(d.interpWorldTransforms.at(1), at(10));
            // The stream for the previous weight falls back to the current matrix too, not to the
            // broken one it would otherwise lean towards.
            EXPECT_EQ(d.prevInterpWorldTransforms.at(1), at(10));
        }
        EXPECT_EQ(d.interpViewTransforms.at(0), identityMatrix());
        EXPECT_EQ(d.interpProjTransforms.at(0), b.drawData.projTransforms[0]);
        EXPECT_EQ(d.prevInterpProjTransforms.at(0), b.drawData.projTransforms[0]);
        EXPECT_TRUE(isFiniteMatrix(d.interpViewProjTransforms.at(0)));
        EXPECT_TRUE(isFiniteMatrix(d.prevInterpViewProjTransforms.at(0)));
    }
}

// An aspect scale away from 1 or a free camera needs just the view-projection run. A matched
// previous frame brings in the world transforms as well, and changed tiles or look-ats add their
// own processors on top of that.
TEST(UploadProcessors, EachRunsOnlyUnderItsCondition) {
    struct Case {
        const char* name;
        // Compared with 1 under a tolerance of 1e-6. Floats near 1 lie about 1.2e-7 apart, so 1 +
        // 5e-7 is a value other than 1 and does test the tolerance, while 1 + 1e-5 lies beyond it.
        float aspectScale;
        bool previousMatched, freeCamera, tilesChanged, lookAtsChanged;
        ProcessorRuns runs;
    };
    const Case cases[] = {
        {"the first workload", 1.0f, false, false, false, false, {}},
        {"widescreen only", 1.0f + 1e-5f, false, false, false, false, {.viewProjection = true}},
        {"the free camera only", 1.0f, false, true, false, false, {.viewProjection = true}},
        {"an aspect within 1e-6 of 1", 1.0f + 5e-7f, false, false, false, false, {}},
        {"interpolation just switched off", 1.0f, true, false, false, false, {true, true, false, false}},
        {"changed tiles and lookAts", 1.0f, true, false, true, true, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        const ProcessorRuns r =
            processorRuns(c.aspectScale, c.previousMatched, c.freeCamera, {false, c.tilesChanged, c.lookAtsChanged});
        EXPECT_EQ(r.viewProjection, c.runs.viewProjection) << c.name;
        EXPECT_EQ(r.worldTransforms, c.runs.worldTransforms) << c.name;
        EXPECT_EQ(r.tiles, c.runs.tiles) << c.name;
        EXPECT_EQ(r.lookAts, c.runs.lookAts) << c.name;
    }
}

TEST(UploadProcessors, WithoutAMatchTheWorldsOwnMatricesAreUploadedToBothHolders) {
    Frames f;
    Workload& a = f.next();
    Frames::addWorld(a, {at(3), 4});
    f.match();
    // The next workload is begun but not matched, the previous record is.
    Workload& b = f.next();
    Frames::addWorld(b, {at(5), 4});
    // Fills the current record from the workload just begun but does not match it. The frame
    // counter has not moved on yet, so here frame % 2 is the current record and the other one is
    // the previous, the reverse of the tests that match first.
    f.states[f.frame % 2].setWorkloads(f.ring, f.frame % 4);
    const ProcessorContext context{nullptr, f.ring, &f.states[f.frame % 2], &f.states[(f.frame + 1) % 2], 1.0f,
                                   0.0f,    1.0f};
    WorldTransformProcessor worlds;
    worlds.process(context);
    // The empty stream is the sign that there is nothing blended to upload. The inverse transposes
    // are still made from the workload's own two matrices, so at(5) gives -5 in the last column.
    EXPECT_TRUE(b.drawData.interpWorldTransforms.empty());
    EXPECT_EQ(b.drawData.interpWorldTransformsInvT.size(), 2u);
    EXPECT_EQ(b.drawData.interpWorldTransformsInvT[1][0][3], -5.0f);
}

} // namespace

} // namespace Glint::test
