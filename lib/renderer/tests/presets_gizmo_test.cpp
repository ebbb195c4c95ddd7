// The 3D gizmo context's frames: draw lists from the submission-order lists,
// the depth-sorted runs merged across kinds, the culling planes and the key
// edges. Nothing in the program adds primitives, so the tests fill the
// layer lists directly.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "presets/gizmo3d.h"

namespace Glint::test {

namespace {

using Kind = GizmoPrimitive;

// A primitive whose vertices all lie at `distance` from the origin (the
// eye), so its key is distance squared; values[0] tags it.
void addPrimitive(GizmoArray<GizmoVertex>& list, Kind kind, float distance, uint32_t tag) {
    // The vertex count follows from the enumerator's value: Triangles is 0 and gives 3, Lines is 1
    // and gives 2, Points is 2 and gives 1. Reordering the enumerators would break this.
    const uint32_t count = 3 - static_cast<uint32_t>(kind);
    for (uint32_t v = 0; v < count; v++) {
        GizmoVertex vertex;
        vertex.x = distance;
        vertex.values[0] = tag;
        // The vertex's index within its primitive shows later whether sorting moved primitives
        // whole.
        vertex.values[1] = v;
        list.push(vertex);
    }
}

// The part of a draw list that the tests compare. firstTag identifies the primitive that opens the
// run, which is enough to tell the order of runs apart.
struct Run {
    uint32_t layerId;
    Kind kind;
    uint32_t vertexCount;
    uint32_t firstTag;
};

std::vector<Run> runs(const Gizmo3D& gizmo) {
    std::vector<Run> out;
    for (uint32_t i = 0; i < gizmo.drawLists.size(); i++) {
        const GizmoDrawList& list = gizmo.drawLists[i];
        // Reading the first vertex relies on each draw list holding at least one.
        out.push_back({list.layerId, list.kind, list.vertexCount, list.vertices[0].values[0]});
    }
    return out;
}

void expectRuns(const Gizmo3D& gizmo, const std::vector<Run>& expected) {
    const std::vector<Run> got = runs(gizmo);
    // A size mismatch returns from this helper before the loop could index past the shorter
    // vector; the calling test itself goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].layerId, expected[i].layerId) << "run " << i;
        EXPECT_EQ(got[i].kind, expected[i].kind) << "run " << i;
        EXPECT_EQ(got[i].vertexCount, expected[i].vertexCount) << "run " << i;
        EXPECT_EQ(got[i].firstTag, expected[i].firstTag) << "run " << i;
    }
}

TEST(Gizmo3D, ConstructionAndAnEmptyFrame) {
    Gizmo3D gizmo;
    ASSERT_EQ(gizmo.layerIds.size(), 1u);
    EXPECT_EQ(gizmo.layerIds[0], 0u);
    EXPECT_EQ(gizmo.layerIndexStack.size(), 1u);
    EXPECT_EQ(gizmo.colorStack[0], 0xFFFFFFFFu);
    EXPECT_EQ(gizmo.idStack[0], 0x811C9DC5u);
    EXPECT_EQ(gizmo.sizeStack[0], 1.0f);
    EXPECT_EQ(gizmo.matrixStack[0].m[15], 1.0f);
    EXPECT_EQ(gizmo.interaction.distance, std::numeric_limits<float>::max());
    // An infinite fourth component marks a plane as unset, which the culling test builds on.
    EXPECT_TRUE(std::isinf(gizmo.planes[5][3]));
    EXPECT_EQ(gizmo.primitiveKind, Kind::None);
    EXPECT_EQ(currentGizmo3D, &defaultGizmo3D);

    gizmo.beginFrame();
    gizmo.endFrame();
    EXPECT_EQ(gizmo.drawLists.size(), 0u);
    EXPECT_EQ(gizmo.extraDrawLists.size(), 0u);
    EXPECT_TRUE(gizmo.sorted);
    EXPECT_TRUE(gizmo.ended);
    // The view direction stays finite when the application never set it.
    EXPECT_EQ(gizmo.viewDirection[0], 0.0f);
}

TEST(Gizmo3D, SubmissionListsThenSortedRunsFarthestFirst) {
    Gizmo3D gizmo;
    // An unknown id appends a layer, so 7 gets index 1 behind the initial layer 0. Pushing 0
    // afterwards finds the existing layer, and the count stays at 2. Lists are addressed by this
    // index, while draw lists report the id.
    gizmo.pushLayerId(7);
    ASSERT_EQ(gizmo.currentLayer, 1u);
    gizmo.pushLayerId(0);
    EXPECT_EQ(gizmo.currentLayer, 0u);
    EXPECT_EQ(gizmo.layerIds.size(), 2u);

    gizmo.beginFrame();
    // Layer 1 is filled before layer 0 to show that the output follows layer order and not the
    // order of these calls.
    addPrimitive(gizmo.submissionList(1, Kind::Lines), Kind::Lines, 1.0f, 90);
    addPrimitive(gizmo.submissionList(0, Kind::Points), Kind::Points, 1.0f, 91);
    // Layer 0: triangles at 10, 8, 7, 2 and points at 9, 5, alternating.
    GizmoArray<GizmoVertex>& triangles = gizmo.sortableList(0, Kind::Triangles);
    // Both references stay in use across the frames below, where they show the sorted list and
    // then the cleared one.
    GizmoArray<GizmoVertex>& points = gizmo.sortableList(0, Kind::Points);
    // The distances are added out of order so that sorting has work to do. The keys are 4, 100, 64
    // and 49 for the triangles and 25 and 81 for the points. Merged farthest first they give 100,
    // then point 81, then 64 and 49 together, then point 25, then 4, which makes five runs.
    addPrimitive(triangles, Kind::Triangles, 2.0f, 4);
    addPrimitive(triangles, Kind::Triangles, 10.0f, 1);
    addPrimitive(points, Kind::Points, 5.0f, 3);
    addPrimitive(triangles, Kind::Triangles, 8.0f, 2);
    addPrimitive(points, Kind::Points, 9.0f, 11);
    addPrimitive(triangles, Kind::Triangles, 7.0f, 22);
    // Layer 7: one line.
    addPrimitive(gizmo.sortableList(1, Kind::Lines), Kind::Lines, 3.0f, 30);
    gizmo.endFrame();

    expectRuns(gizmo, {
                          {0, Kind::Points, 1, 91}, // submission order, layer by layer
                          {7, Kind::Lines, 2, 90},
                          {0, Kind::Triangles, 3, 1},
                          {0, Kind::Points, 1, 11},
                          {0, Kind::Triangles, 6, 2}, // 8 and 7 in one run
                          {0, Kind::Points, 1, 3},
                          {0, Kind::Triangles, 3, 4},
                          {7, Kind::Lines, 2, 30},
                      });
    // A run's vertices are the rebuilt list's, whole primitives in order.
    const GizmoDrawList& run = gizmo.drawLists[4];
    // Run 4 joins the triangles tagged 2 and 22, three vertices each. Vertex 3 therefore opens the
    // second triangle, and vertex 5 is its last vertex, with index 2.
    EXPECT_EQ(run.vertices[3].values[0], 22u);
    EXPECT_EQ(run.vertices[5].values[1], 2u);
    // Sorting rewrites the layer's own list: four triangles still make 12 vertices, but tag 1, the
    // farthest, now comes first although it was added second.
    EXPECT_EQ(triangles.size(), 12u);
    EXPECT_EQ(triangles[0].values[0], 1u);

    // The next frame starts empty and a second end adds no sorted runs.
    gizmo.beginFrame();
    EXPECT_EQ(gizmo.drawLists.size(), 0u);
    EXPECT_EQ(triangles.size(), 0u);
    EXPECT_FALSE(gizmo.sorted);
    gizmo.endFrame();
    gizmo.endFrame();
    EXPECT_EQ(gizmo.drawLists.size(), 0u);
}

// Ties are settled by the kind of the run in progress. At distance 5 the lines are current and
// win, then the point at 5 beats the line at 3 and switches the run. At 3 both kinds tie again,
// the points are now current, and so both points share one run before the last line.
TEST(Gizmo3D, EqualDistancesKeepTheCurrentKind) {
    Gizmo3D gizmo;
    gizmo.beginFrame();
    // No triangles: the lines are current first.
    addPrimitive(gizmo.sortableList(0, Kind::Points), Kind::Points, 5.0f, 1);
    addPrimitive(gizmo.sortableList(0, Kind::Points), Kind::Points, 3.0f, 2);
    addPrimitive(gizmo.sortableList(0, Kind::Lines), Kind::Lines, 5.0f, 3);
    addPrimitive(gizmo.sortableList(0, Kind::Lines), Kind::Lines, 3.0f, 4);
    gizmo.endFrame();
    expectRuns(gizmo, {
                          {0, Kind::Lines, 2, 3},
                          {0, Kind::Points, 2, 1},
                          {0, Kind::Lines, 2, 4},
                      });

    // An incomplete primitive at a list's end is left out.
    gizmo.beginFrame();
    addPrimitive(gizmo.sortableList(0, Kind::Lines), Kind::Lines, 5.0f, 3);
    // A single vertex is half a line, so the expected run still has 2 vertices and not 3.
    gizmo.sortableList(0, Kind::Lines).push(GizmoVertex{});
    gizmo.endFrame();
    expectRuns(gizmo, {{0, Kind::Lines, 2, 3}});
}

TEST(Gizmo3D, ExtraListsAreForwardedWithTheSharedBuffer) {
    Gizmo3D gizmo;
    // Id 9 becomes layer index 1, which is why the extra entry goes into extraLists[1] while the
    // draw list reports layer id 9.
    gizmo.pushLayerId(9);
    gizmo.beginFrame();
    gizmo.sharedBuffer.push(0xAA);
    gizmo.extraLists[1].push(GizmoExtra{0, 1});
    gizmo.endFrame();
    ASSERT_EQ(gizmo.extraDrawLists.size(), 1u);
    EXPECT_EQ(gizmo.extraDrawLists[0].layerId, 9u);
    EXPECT_EQ(gizmo.extraDrawLists[0].elementCount, 1u);
    // Comparing addresses shows that the draw list points at the context's buffer and holds no
    // copy. Its contents therefore last only until the next beginFrame empties it.
    EXPECT_EQ(gizmo.extraDrawLists[0].buffer, &gizmo.sharedBuffer);
    gizmo.beginFrame();
    EXPECT_EQ(gizmo.sharedBuffer.size(), 0u);
    EXPECT_EQ(gizmo.extraDrawLists.size(), 0u);
}

TEST(Gizmo3D, CullingPlanes) {
    struct Case {
        const char* name;
        uint32_t finite;    // planes 0 .. finite-1 get a finite fourth component
        float secondPlaneW; // fourth component of plane 1 when finite > 1
        bool excludeFirst;
        uint32_t expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : std::vector<Case>{
             {"none set", 0, 0.0f, false, 0},
             {"six finite", 6, 2.0f, false, 6},
             {"six finite, first excluded", 6, 2.0f, true, 5},
             {"minus infinity skipped", 6, -inf, false, 5},
             {"excluding the only finite one", 1, 0.0f, true, 0},
         }) {
        // Each case needs a new context, since the planes it leaves alone must keep their initial
        // infinite component.
        Gizmo3D gizmo;
        for (uint32_t i = 0; i < c.finite; i++) {
            for (uint32_t j = 0; j < 4; j++) {
                // Every component gets its own number, so a misplaced copy shows up: plane 5,
                // component 2 holds 5 * 4 + 2 = 22.
                gizmo.planes[i][j] = static_cast<float>(i * 4 + j);
            }
        }
        // Without this guard the case with one finite plane would make plane 1 finite too, and its
        // expected count of 0 would be wrong.
        if (c.finite > 1) {
            gizmo.planes[1][3] = c.secondPlaneW;
        }
        gizmo.excludeFirstPlane = c.excludeFirst;
        gizmo.beginFrame();
        EXPECT_EQ(gizmo.cullingPlaneCount, c.expected) << c.name;
        // Only with all six planes kept does slot 5 of the result surely hold plane 5; a skipped
        // plane moves the later ones down.
        if (c.expected == 6) {
            EXPECT_EQ(gizmo.cullingPlanes[5][2], 22.0f) << c.name;
        }
    }
    Gizmo3D gizmo;
    for (auto& plane : gizmo.planes) {
        plane[3] = 1.0f;
    }
    // Kept planes are packed without gaps. Plane 1 is infinite and drops out, so plane 2 with its
    // 9 lands in slot 1 and five planes remain.
    gizmo.planes[0][0] = 7.0f;
    gizmo.planes[2][0] = 9.0f;
    gizmo.planes[1][3] = inf;
    gizmo.beginFrame();
    ASSERT_EQ(gizmo.cullingPlaneCount, 5u);
    EXPECT_EQ(gizmo.cullingPlanes[0][0], 7.0f);
    EXPECT_EQ(gizmo.cullingPlanes[1][0], 9.0f);
}

TEST(Gizmo3D, KeyEdgesSwitchTheModeAndFlipTheToggle) {
    Gizmo3D gizmo;
    // The vector (0, 3, 4) has length 5, so normalizing gives 0.6 and 0.8. The check after the
    // loop also shows that repeating this every frame does not make it drift.
    gizmo.viewDirection[1] = 3.0f;
    gizmo.viewDirection[2] = 4.0f;
    // A nonzero marker is planted before each frame, so a reset of the interaction can be seen as
    // the value returning to 0.
    const auto touch = [&] { gizmo.interaction.values[0] = 5; };
    // The steps share one context and run in order: each row's edges depend on the keys of the row
    // before, and mode and toggle carry over. Inserting or moving a row changes what the later
    // ones should expect.
    struct Step {
        const char* name;
        uint8_t keys[5];
        uint32_t mode;
        bool toggle;
        bool cleared;
    };
    // A key counts as pressed when its state becomes 1 after not being 1. Keys 2, 3 and 4 select
    // modes 1, 2 and 0, and key 1 flips the toggle; each such edge also clears the interaction. In
    // the fourth row key 2 is still down from before, so only key 4 has an edge and the mode
    // becomes 0.
    const std::vector<Step> steps = {
        {"key 2 pressed", {0, 0, 1, 0, 0}, 1, false, true},
        {"key 2 held", {0, 0, 1, 0, 0}, 1, false, false},
        {"key 3 pressed", {0, 0, 1, 1, 0}, 2, false, true},
        {"keys 2 and 4 pressed together", {0, 0, 1, 0, 1}, 0, false, true},
        {"key 1 pressed", {0, 1, 0, 0, 1}, 0, true, true},
        {"key 1 held", {0, 1, 0, 0, 1}, 0, true, false},
        {"key 1 released", {0, 0, 0, 0, 0}, 0, true, false},
        {"key 1 pressed again", {0, 1, 0, 0, 0}, 0, false, true},
        {"key 0 does nothing", {1, 1, 0, 0, 0}, 0, false, false},
        {"state 2 is not pressed", {0, 1, 2, 0, 0}, 0, false, false},
    };
    for (const Step& s : steps) {
        touch();
        std::memcpy(gizmo.keyStates, s.keys, sizeof(s.keys));
        gizmo.beginFrame();
        gizmo.endFrame();
        EXPECT_EQ(gizmo.mode, s.mode) << s.name;
        EXPECT_EQ(gizmo.toggle, s.toggle) << s.name;
        // Comparing the two booleans checks both directions: the marker must be gone after an edge
        // and must survive when there is none.
        EXPECT_EQ(gizmo.interaction.values[0] == 0, s.cleared) << s.name;
        if (s.cleared) {
            EXPECT_EQ(gizmo.interaction.distance, std::numeric_limits<float>::max()) << s.name;
        }
    }
    EXPECT_FLOAT_EQ(gizmo.viewDirection[1], 0.6f);
    EXPECT_FLOAT_EQ(gizmo.viewDirection[2], 0.8f);
}

} // namespace

} // namespace Glint::test
