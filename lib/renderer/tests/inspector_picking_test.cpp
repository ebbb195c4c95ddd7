// Right-click picking over small hand-made workloads: rectangles by their
// order in the frame, triangles by their interpolated depth, and the popup
// that lists the hits (hover tint, selection, emptying once closed) in a
// headless ImGui context.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "headless_imgui.h"
#include "inspector/draw_call_picking.h"
#include "workload/workload.h"

namespace Glint::test {

namespace {

// A triangle in game screen pixels with one depth for its three corners.
struct TriangleSpec {
    float x0, y0, x1, y1, x2, y2, z;
};

// Builds pairs, projections and calls in frame order, counting the calls.
class WorkloadBuilder {
public:
    // The builder's later steps address the pair at fbPairCount - 1 and its last projection. So
    // pair() comes before projection(), and projection() before rect() or triangles(); otherwise
    // the index wraps below zero.
    WorkloadBuilder& pair() {
        w.fbPairs.resize(w.fbPairCount + 1);
        w.fbPairs[w.fbPairCount].reset();
        w.fbPairCount++;
        return *this;
    }
    WorkloadBuilder& projection(uint32_t type) {
        w.fbPairs[w.fbPairCount - 1].addProjection(0, type);
        return *this;
    }
    // Pixel edges; the 10.2 rectangle is four times them.
    WorkloadBuilder& rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        DrawCall call;
        // Two fraction bits make a unit a quarter pixel: an edge at 20 is stored as 80, and a
        // cursor at 20.25 lies one unit outside it.
        call.rect = FixedPointRect(left * 4, top * 4, right * 4, bottom * 4);
        return add(call);
    }
    WorkloadBuilder& triangles(const std::vector<TriangleSpec>& list) {
        DrawCall call;
        call.triangleCount = uint32_t(list.size());
        Projection& p = currentProjection();
        DrawData& d = w.drawData;
        // The projection's type decides which stream the picking reads. With a view projection,
        // corners go to the screen positions and are reached through face indices; otherwise they
        // are raw vertices in drawing order. The start is taken before appending, so it marks this
        // call's first entry.
        if (p.usesViewProjection()) {
            call.faceIndicesStart = uint32_t(d.faceIndices.size());
            for (const TriangleSpec& t : list) {
                for (const auto& [x, y] : {std::pair{t.x0, t.y0}, {t.x1, t.y1}, {t.x2, t.y2}}) {
                    // The index is the position about to be filled, so it must be pushed first.
                    // Corners are never shared between triangles, which lets a test alter one
                    // without touching another.
                    d.faceIndices.push_back(uint32_t(d.screenPositions.size()));
                    d.screenPositions.push_back(Vector4{x, y, t.z, 1.0f});
                }
            }
        } else {
            // The raw stream is flat, four floats to a vertex, while the start counts vertices:
            // after two triangles it holds 24 floats and the next call starts at 6.
            call.triangleIndexStart = uint32_t(d.rawPositions.size() / 4);
            for (const TriangleSpec& t : list) {
                for (const auto& [x, y] : {std::pair{t.x0, t.y0}, {t.x1, t.y1}, {t.x2, t.y2}}) {
                    d.rawPositions.insert(d.rawPositions.end(), {x, y, t.z, 1.0f});
                }
            }
        }
        return add(call);
    }
    // The reference points into the workload's storage, which a later pair() may move, so fetch it
    // again after adding a pair.
    Projection& currentProjection() {
        FramebufferPair& pair = w.fbPairs[w.fbPairCount - 1];
        return pair.projections[pair.projectionCount - 1];
    }

    Workload w;

private:
    // A call is counted in its projection, its pair and the workload. The three are kept in step
    // here, and a case that wants them to disagree overwrites them afterwards.
    WorkloadBuilder& add(const DrawCall& call) {
        currentProjection().addDrawCall(call);
        w.fbPairs[w.fbPairCount - 1].drawCallCount++;
        w.drawCallCount++;
        return *this;
    }
};

const TriangleSpec kCovering{0, 0, 100, 0, 0, 100, 0.2f}; // covers (10, 10)

// `build` is a plain function pointer, so the lambdas cannot capture. `expected` lists {pair,
// projection, call} with the nearest hit first.
struct PickCase {
    const char* name;
    void (*build)(WorkloadBuilder&);
    float x, y;
    std::vector<CallIndices> expected;
};

TEST(DrawCallPicking, ListsTheCallsUnderTheCursorNearestFirst) {
    const PickCase cases[] = {
        {"the later of two overlapping rectangles first",
         [](WorkloadBuilder& b) { b.pair().projection(Projection::Rectangle).rect(0, 0, 20, 20).rect(5, 5, 30, 30); },
         10,
         10,
         {{0, 0, 1}, {0, 0, 0}}},
        {"a rectangle's edges count, right and bottom included",
         [](WorkloadBuilder& b) { b.pair().projection(Projection::Rectangle).rect(10, 10, 20, 20); },
         20,
         20,
         {{0, 0, 0}}},
        {"a cursor a quarter pixel outside misses",
         [](WorkloadBuilder& b) { b.pair().projection(Projection::Rectangle).rect(10, 10, 20, 20); },
         20.25f,
         20,
         {}},
        {"a triangle at 0.2 before a rectangle at depth 0.5",
         [](WorkloadBuilder& b) {
             // 0.2 is nearer than the rectangle's 0.5, so the triangle leads although the
             // rectangle is drawn later. Frame order settles only the overlap of rectangles.
             b.pair().projection(Projection::Perspective).triangles({kCovering});
             b.projection(Projection::Rectangle).rect(0, 0, 50, 50);
         },
         10,
         10,
         {{0, 0, 0}, {0, 1, 0}}},
        {"a triangle at 0.7 behind a rectangle at depth 0.5",
         [](WorkloadBuilder& b) {
             // The rectangle sits in a later pair, so this also shows that hits are sorted across
             // pairs and not within each one.
             b.pair().projection(Projection::Perspective).triangles({{0, 0, 100, 0, 0, 100, 0.7f}});
             b.pair().projection(Projection::Rectangle).rect(0, 0, 50, 50);
         },
         10,
         10,
         {{1, 0, 0}, {0, 0, 0}}},
        {"raw triangles read the vertices drawn without a projection",
         [](WorkloadBuilder& b) {
             // The first triangle misses the cursor and the second covers it: the whole list is
             // searched, and the call is reported once.
             b.pair().projection(Projection::Triangle).triangles({{50, 50, 60, 50, 50, 60, 0.5f}, kCovering});
         },
         10,
         10,
         {{0, 0, 0}}},
        {"depth interpolated across the corners",
         [](WorkloadBuilder& b) {
             b.pair().projection(Projection::Orthographic).triangles({{0, 0, 100, 0, 0, 100, 0.9f}});
             // At (10, 10) the corner weights are 0.8, 0.1 and 0.1, so the depth is 0.72 + 0.01 +
             // 0.09 = 0.82, in front of the second call's 0.85. Taking the first corner's 0.9
             // alone would swap the two.
             b.w.drawData.screenPositions[1].z = 0.1f; // (10, 10): 0.9 - 0.8 * 0.1 = 0.82
             b.projection(Projection::Orthographic).triangles({{0, 0, 100, 0, 0, 100, 0.85f}});
         },
         10,
         10,
         {{0, 0, 0}, {0, 1, 0}}},
        {"a depth outside 0 to 1 is no hit",
         [](WorkloadBuilder& b) {
             b.pair().projection(Projection::Perspective).triangles({{0, 0, 100, 0, 0, 100, 1.5f}});
         },
         10,
         10,
         {}},
        {"a degenerate triangle is no hit",
         [](WorkloadBuilder& b) {
             // The corners lie on one line and the cursor is exactly on the middle one. The area
             // is zero, so there are no weights to divide out and no depth to compare.
             b.pair().projection(Projection::Perspective).triangles({{0, 0, 10, 10, 20, 20, 0.5f}});
         },
         10,
         10,
         {}},
        {"a frame without calls",
         [](WorkloadBuilder& b) { b.pair().projection(Projection::Rectangle).pair(); },
         10,
         10,
         {}},
        {"a click on nothing",
         [](WorkloadBuilder& b) { b.pair().projection(Projection::Perspective).triangles({kCovering}); },
         200,
         200,
         {}},
        {"face indices past the streams are no hit",
         [](WorkloadBuilder& b) {
             b.pair().projection(Projection::Perspective).triangles({kCovering});
             // Just three screen positions exist, so the second corner's index points far beyond
             // them.
             b.w.drawData.faceIndices[1] = 1000;
             b.projection(Projection::Triangle).triangles({kCovering});
             b.currentProjection().drawCalls[0].triangleCount = 1000;
             // Eight floats are two vertices, so even the first raw triangle is incomplete,
             // whatever the call's inflated count claims.
             b.w.drawData.rawPositions.resize(8);
         },
         10,
         10,
         {}},
        {"counts past the records are bounded",
         [](WorkloadBuilder& b) {
             b.pair().projection(Projection::Rectangle).rect(0, 0, 20, 20);
             // One pair, one projection and one call were built, but the counts say 7, 9 and 50.
             // The walk must stop at what is there and still find the call; the workload's total
             // of 0 does not hide it.
             b.currentProjection().drawCallCount = 50;
             b.w.fbPairs[0].projectionCount = 9;
             b.w.fbPairCount = 7;
             b.w.drawCallCount = 0;
         },
         10,
         10,
         {{0, 0, 0}}},
    };
    for (const PickCase& c : cases) {
        WorkloadBuilder b;
        c.build(b);
        EXPECT_EQ(pickCallsUnderCursor(b.w, c.x, c.y), c.expected) << c.name;
    }
}

TEST(DrawCallPicking, LabelsNameThePairTheProjectionAndTheCall) {
    WorkloadBuilder b;
    b.pair().pair().projection(Projection::Rectangle).projection(Projection::Perspective).projection(7);
    // The numbers are plain indices, not counts per type: the Perspective projection is #1 because
    // a Rectangle precedes it. Call 12 does not exist and is still named, so the label does not
    // look the call up.
    EXPECT_EQ(callIndicesLabel(b.w, {1, 1, 12}), "Framebuffers #1 - Perspective #1 - Call #12");
    EXPECT_EQ(projectionTypeName(b.w, 1, 0), "Rectangle #0");
    // Type 7 has no name and pair 5 is out of range; both give "Unknown" with the index kept.
    EXPECT_EQ(projectionTypeName(b.w, 1, 2), "Unknown #2");
    EXPECT_EQ(projectionTypeName(b.w, 5, 3), "Unknown #3");
    EXPECT_EQ(hoveredCallColor(), 0xFF00FF7Fu);
}

// The mouse over the picture's viewport, mapped into the game's screen: the
// viewport's edges are the screen's, whatever the window around it.
TEST(DrawCallPicking, TheMouseIsMappedIntoTheGameScreenThroughThePicturesViewport) {
    struct Case {
        const char* name;
        strata::RenderViewport picture;
        float scaleX, scaleY, mouseX, mouseY;
        float x, y;
    };
    // Without a scale, x is (mouse - left) / width * 320: (610 - 160) / 960 * 320 = 150. The
    // result is not clamped, so the left of the picture gives a negative x. The scale acts about
    // the screen's centre: 720 maps to 240, and 160 + (240 - 160) * 2 = 320.
    const Case cases[] = {
        {"the top left corner", {0, 0, 960, 720}, 1, 1, 0, 0, 0, 0},
        {"the centre", {0, 0, 960, 720}, 1, 1, 480, 360, 160, 120},
        {"a texel three pixels wide", {0, 0, 960, 720}, 1, 1, 450, 150, 150, 50},
        {"pillar-boxed in a wide window", {160, 0, 960, 720}, 1, 1, 610, 150, 150, 50},
        {"left of the picture", {160, 0, 960, 720}, 1, 1, 0, 360, -53.333336f, 120},
        {"a wider horizontal scale", {0, 0, 960, 720}, 2, 1, 720, 360, 320, 120},
    };
    for (const Case& c : cases) {
        float x = -1.0f;
        float y = -1.0f;
        ASSERT_TRUE(gameScreenCursor(c.picture, 320, 240, c.scaleX, c.scaleY, c.mouseX, c.mouseY, x, y)) << c.name;
        EXPECT_FLOAT_EQ(x, c.x) << c.name;
        EXPECT_FLOAT_EQ(y, c.y) << c.name;
    }
    float x = 0.0f;
    float y = 0.0f;
    // A zero width or height cannot be divided by, so the mapping reports failure instead of a
    // position.
    EXPECT_FALSE(gameScreenCursor({0, 0, 0, 0}, 320, 240, 1, 1, 10, 10, x, y)) << "a window with no area";
}

// Two overlapping rectangles and a triangle in front of both.
WorkloadBuilder threeCalls() {
    WorkloadBuilder b;
    // The rectangles are identical, so their order in the frame alone decides between them. At
    // (10, 10) the hits are the triangle, then call 1, then call 0.
    b.pair().projection(Projection::Rectangle).rect(0, 0, 40, 40).rect(0, 0, 40, 40);
    b.projection(Projection::Perspective).triangles({{0, 0, 100, 0, 0, 100, 0.1f}});
    return b;
}

// The centre of the popup's entry `i`, from its window after a frame.
ImVec2 entryCentre(int i) {
    ImGuiContext& g = *GImGui;
    EXPECT_FALSE(g.OpenPopupStack.empty());
    const ImGuiWindow* popup = g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack[0].Window;
    if (popup == nullptr) {
        // Far outside the display, so after the failed expectation the mouse hovers no entry and
        // the test goes on without a null window.
        return ImVec2(-100, -100);
    }
    // Entries are one text line plus the item spacing apart, starting below the window's padding.
    // The added half line aims at the middle of entry `i`, so the popup must list one line per
    // entry.
    const float line = ImGui::GetTextLineHeight() + g.Style.ItemSpacing.y;
    return ImVec2(popup->Pos.x + 20, popup->Pos.y + g.Style.WindowPadding.y + line * float(i) + line / 2);
}

class CallIndicesPopup : public ::testing::Test {
protected:
    // One frame: an optional pick at (10, 10) game pixels, then the popup.
    bool frame(bool pick = false) {
        bool reveal = false;
        imgui.frame([&] {
            if (pick) {
                // The pick uses its own coordinates and not ImGui's mouse, so tests can steer the
                // mouse over the popup independently. It precedes the popup in the frame, so a new
                // list can be shown at once.
                drawCallInspector(debugger, b.w, pickX, pickY);
            }
            reveal = drawCallIndicesPopup(debugger, b.w);
            popupOpen = ImGui::IsPopupOpen(kCallIndicesPopup);
        });
        return reveal;
    }
    const DrawCall& call(uint32_t projection, uint32_t index) {
        return b.w.fbPairs[0].projections[projection].drawCalls[index];
    }

    HeadlessImGui imgui;
    WorkloadBuilder b = threeCalls();
    DebuggerState debugger;
    bool popupOpen = false;
    float pickX = 10;
    float pickY = 10;
};

TEST_F(CallIndicesPopup, HoveringAnEntryTintsItsCallForTheFrame) {
    imgui.setMouse(ImVec2(300, 300));
    frame(true);
    ASSERT_EQ(debugger.callsUnderCursor, (std::vector<CallIndices>{{0, 1, 0}, {0, 0, 1}, {0, 0, 0}}));
    // Entry 1 is {0, 0, 1}, the later rectangle. ImGui finds the hovered window from the previous
    // layout, so two frames are drawn to let the hover settle.
    imgui.setMouse(entryCentre(1));
    frame();
    frame();
    EXPECT_EQ(call(0, 1).highlightColor, hoveredCallColor());
    EXPECT_EQ(call(0, 0).highlightColor, 0u);
    EXPECT_EQ(call(1, 0).highlightColor, 0u);
    EXPECT_EQ(debugger.hoveredCall, 1u);
    EXPECT_EQ(debugger.hoveredProjection, 0u);

    imgui.setMouse(entryCentre(0));
    frame();
    frame();
    EXPECT_EQ(debugger.hoveredProjection, 1u);
    EXPECT_EQ(debugger.hoveredCall, 0u);
    // Off the popup the hovered indices fall back to zero. The projection was 1 just before, so
    // its 0 shows a real reset, and hovering alone asks for no reveal.
    imgui.setMouse(ImVec2(630, 470));
    frame();
    EXPECT_EQ(debugger.hoveredPair, 0u);
    EXPECT_EQ(debugger.hoveredProjection, 0u);
    EXPECT_EQ(debugger.hoveredCall, 0u);
    EXPECT_FALSE(debugger.revealSelection);
}

TEST_F(CallIndicesPopup, ClickingAnEntrySelectsItAndAsksForTheReveal) {
    // Stale load and tile choices from another call; selecting an entry must set both back to -1.
    debugger.selectedLoadIndex = 4;
    debugger.selectedTileIndex = 5;
    imgui.setMouse(ImVec2(300, 300));
    frame(true);
    const ImVec2 second = entryCentre(1);
    imgui.setMouse(second);
    frame();
    // ImGui's selectable reacts to the release, so hover, press and release each get a frame. The
    // reveal is returned by the release frame, and the list is found empty one frame later, once
    // the popup has closed.
    imgui.setMouse(second, true);
    frame();
    imgui.setMouse(second, false);
    EXPECT_TRUE(frame());
    EXPECT_EQ(debugger.selectedPair, 0u);
    EXPECT_EQ(debugger.selectedProjection, 0u);
    EXPECT_EQ(debugger.selectedCall, 1u);
    EXPECT_EQ(debugger.selectedLoadIndex, -1);
    EXPECT_EQ(debugger.selectedTileIndex, -1);
    frame();
    EXPECT_FALSE(popupOpen);
    EXPECT_TRUE(debugger.callsUnderCursor.empty());
}

TEST_F(CallIndicesPopup, APickOnNothingOpensNothingAndTheOldListIsEmptied) {
    debugger.callsUnderCursor = {{0, 0, 1}};
    // x = 300 lies beyond the rectangles' 40 and the triangle's 100, so nothing is hit and the
    // list left from before must go too.
    pickX = 300;
    frame(true);
    EXPECT_FALSE(popupOpen);
    EXPECT_TRUE(debugger.callsUnderCursor.empty());
}

TEST_F(CallIndicesPopup, EntriesNamingNoCallAreSkipped) {
    imgui.setMouse(ImVec2(300, 300));
    frame(true);
    // There is one pair, call 9 is past the two rectangles, and projection 2 is past the two
    // built. Put at the front, they would push the real entries down if they took up lines; entry
    // 0 must still be the triangle.
    debugger.callsUnderCursor.insert(debugger.callsUnderCursor.begin(), {{3, 0, 0}, {0, 0, 9}, {0, 2, 0}});
    imgui.setMouse(entryCentre(0));
    frame();
    frame();
    EXPECT_EQ(debugger.hoveredProjection, 1u);
    EXPECT_EQ(call(1, 0).highlightColor, hoveredCallColor());
}

} // namespace

} // namespace Glint::test
