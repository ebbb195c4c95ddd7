// Picking walks every call of the frame, testing rectangles by their 10.2
// rectangle and everything else triangle by triangle until the first hit;
// nothing is computed ahead of a click.
#include "inspector/draw_call_picking.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <imgui.h>

#include "presets/color_conversions.h"
#include "workload/workload.h"

namespace Glint {

namespace {

// The recorded count and the vector's size can disagree, so loops and index checks use the
// smaller: a count of 5 over 3 stored pairs gives 3. The two helpers below bound projections and
// calls likewise.
uint32_t pairCount(const Workload& w) {
    return std::min<uint32_t>(w.fbPairCount, uint32_t(w.fbPairs.size()));
}

uint32_t projectionCount(const FramebufferPair& pair) {
    return std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
}

uint32_t callCount(const Projection& projection) {
    return std::min<uint32_t>(projection.drawCallCount, uint32_t(projection.drawCalls.size()));
}

// The cursor and what the triangle tests read of the workload.
struct PickScene {
    // Borrowed from the workload, which has to outlive the scene.
    const DrawData& data;
    Vector4 cursor;
};

// Vertex k of triangle j of the call; false when it lies outside the streams.
bool triangleVertex(const PickScene& s, const Projection& projection, const DrawCall& call, uint64_t j, uint32_t k,
                    Vector4& vertex) {
    // Corners run on from triangle to triangle, so corner 1 of triangle 2 is 3 * 2 + 1 = 7. The
    // 64-bit sum cannot wrap when a 32-bit start is added.
    const uint64_t corner = 3 * j + k;
    if (projection.usesViewProjection()) {
        // Two lookups, each bounded: the face index has to exist, and the vertex it names has to
        // exist too.
        const uint64_t face = uint64_t(call.faceIndicesStart) + corner;
        if (face >= s.data.faceIndices.size() || s.data.faceIndices[face] >= s.data.screenPositions.size()) {
            return false;
        }
        vertex = s.data.screenPositions[s.data.faceIndices[face]];
        return true;
    }
    // Unindexed vertices take four floats each. With a start of 6, corner 7 begins at float (6 +
    // 7) * 4 = 52, so the stream needs at least 56 floats.
    const uint64_t first = (uint64_t(call.triangleIndexStart) + corner) * 4;
    if (first + 4 > s.data.rawPositions.size()) {
        return false;
    }
    const float* p = &s.data.rawPositions[first];
    vertex = Vector4{p[0], p[1], p[2], p[3]};
    return true;
}

// The depth of the first triangle covering the cursor at 0 to 1. Degenerate
// triangles give non-finite weights, which fail every comparison.
bool triangleHit(const PickScene& s, const Projection& projection, const DrawCall& call, float& depth) {
    // Triangles are tried in stored order, so the depth returned belongs to the first one that
    // covers the cursor, which need not be the nearest of the call.
    for (uint64_t j = 0; j < call.triangleCount; j++) {
        Vector4 c[3];
        // A corner outside the streams ends the whole call as a miss; the triangles after it are
        // not tried.
        if (!triangleVertex(s, projection, call, j, 0, c[0]) || !triangleVertex(s, projection, call, j, 1, c[1]) ||
            !triangleVertex(s, projection, call, j, 2, c[2])) {
            return false;
        }
        const Vector4 uv = barycentricCoordinates(s.cursor, c[0], c[1], c[2]);
        // Written as a negated "inside" test so that a NaN weight is skipped; testing for
        // "outside" would let it through. Points on an edge count as covered.
        if (!(uv.x >= 0.0f && uv.y >= 0.0f && uv.x + uv.y <= 1.0f)) {
            continue;
        }
        // uv.x weighs the second corner and uv.y the third. Depths 0.2, 0.6 and 0.4 with weights
        // 0.25 and 0.5 give 0.2 + 0.1 + 0.1 = 0.4.
        const float z = c[0].z + (c[1].z - c[0].z) * uv.x + (c[2].z - c[0].z) * uv.y;
        if (z >= 0.0f && z <= 1.0f) {
            depth = z;
            return true;
        }
    }
    return false;
}

std::vector<PickHit> collectHits(const Workload& w, float cursorX, float cursorY) {
    // Rectangles are tested in quarter pixels, rounded to the nearest: 10.25 becomes 41 and 10.1
    // becomes 40.
    const int32_t x = int32_t(std::lroundf(cursorX * 4.0f));
    const int32_t y = int32_t(std::lroundf(cursorY * 4.0f));
    const PickScene scene{w.drawData, Vector4{cursorX, cursorY, 0.0f, 0.0f}};
    // A workload whose total lies below its calls still gives finite depths.
    const float total = float(std::max<uint32_t>(w.drawCallCount, 1));
    std::vector<PickHit> hits;
    // Position of the call in the whole frame. It advances for missed calls as well and is not
    // reset between projections, because rectangle depths depend on it: of 10 calls, n = 3 gives
    // 0.7 and n = 7 gives the nearer 0.3.
    uint32_t n = 0;
    for (uint32_t p = 0; p < pairCount(w); p++) {
        const FramebufferPair& pair = w.fbPairs[p];
        for (uint32_t j = 0; j < projectionCount(pair); j++) {
            const Projection& projection = pair.projections[j];
            for (uint32_t c = 0; c < callCount(projection); c++, n++) {
                const DrawCall& call = projection.drawCalls[c];
                float depth = 0.0f;
                if (projection.type == Projection::Rectangle) {
                    if (call.rect.containsPoint(x, y)) {
                        hits.push_back({{p, j, c}, 1.0f - float(n) / total});
                    }
                } else if (triangleHit(scene, projection, call, depth)) {
                    hits.push_back({{p, j, c}, depth});
                }
            }
        }
    }
    return hits;
}

// The order of the tests matters: each one proves the index that the next one uses.
bool namesCall(const Workload& w, const CallIndices& i) {
    return i.pair < pairCount(w) && i.projection < projectionCount(w.fbPairs[i.pair]) &&
           i.call < callCount(w.fbPairs[i.pair].projections[i.projection]);
}

const char* projectionKindName(uint32_t type) {
    switch (type) {
        case Projection::Perspective:
            return "Perspective";
        case Projection::Orthographic:
            return "Orthographic";
        case Projection::Rectangle:
            return "Rectangle";
        case Projection::Triangle:
            return "Triangle";
        default:
            return "Unknown";
    }
}

} // namespace

std::vector<CallIndices> pickCallsUnderCursor(const Workload& workload, float cursorX, float cursorY) {
    std::vector<PickHit> hits = collectHits(workload, cursorX, cursorY);
    // The comparison needs depths free of NaN, which collectHits ensures: triangle depths passed a
    // 0 to 1 test and rectangles divide by at least 1. Equal depths come out in no fixed order.
    std::sort(hits.begin(), hits.end(), [](const PickHit& a, const PickHit& b) { return a.depth < b.depth; });
    std::vector<CallIndices> calls;
    std::set<CallIndices> seen;
    for (const PickHit& hit : hits) {
        if (seen.insert(hit.indices).second) {
            calls.push_back(hit.indices);
        }
    }
    return calls;
}

bool gameScreenCursor(const strata::RenderViewport& picture, uint32_t videoWidth, uint32_t videoHeight, float scaleX,
                      float scaleY, float mouseX, float mouseY, float& cursorX, float& cursorY) {
    // The negated form also refuses NaN sizes. The cursor outputs are left untouched on failure.
    if (!(picture.width > 0.0f && picture.height > 0.0f && scaleY > 0.0f)) {
        return false;
    }
    const float halfWidth = picture.width / 2.0f;
    const float halfHeight = picture.height / 2.0f;
    // Offset from the picture's centre, -1 to 1 across it, then widened by the scale ratio. With x
    // = 160, width 960, equal scales and the mouse at 880, this is (880 - 640) / 480 = 0.5, which
    // a 320 pixel wide video turns into 1.5 * 320 / 2 = 240. Nothing is clamped, so a mouse
    // outside the picture can map outside the video.
    const float nx = (mouseX - (picture.x + halfWidth)) / halfWidth * (scaleX / scaleY);
    const float ny = (mouseY - (picture.y + halfHeight)) / halfHeight;
    cursorX = (nx + 1.0f) * float(videoWidth) / 2.0f;
    cursorY = (ny + 1.0f) * float(videoHeight) / 2.0f;
    return true;
}

void drawCallInspector(DebuggerState& debugger, const Workload& workload, float cursorX, float cursorY) {
    std::vector<CallIndices> calls = pickCallsUnderCursor(workload, cursorX, cursorY);
    if (calls.empty()) {
        return;
    }
    debugger.callsUnderCursor = std::move(calls);
    // ImGui hashes the popup's name with the current ID stack, so this has to run at the same
    // stack level as the BeginPopup in drawCallIndicesPopup.
    ImGui::OpenPopup(kCallIndicesPopup);
}

bool drawCallIndicesPopup(DebuggerState& debugger, Workload& workload) {
    // Hover state is rebuilt on each run. Zero is a valid index, so only callHovered tells whether
    // the three indices mean anything.
    debugger.hoveredPair = 0;
    debugger.hoveredProjection = 0;
    debugger.hoveredCall = 0;
    debugger.callHovered = false;
    if (!ImGui::BeginPopup(kCallIndicesPopup)) {
        debugger.callsUnderCursor.clear();
        return debugger.revealSelection;
    }
    for (const CallIndices& entry : debugger.callsUnderCursor) {
        // The list outlives the frame it was picked in, so each entry is checked against the
        // workload passed now before it is used as an index.
        if (!namesCall(workload, entry)) {
            continue;
        }
        const bool clicked = ImGui::Selectable(callIndicesLabel(workload, entry).c_str());
        if (ImGui::IsItemHovered()) {
            workload.fbPairs[entry.pair].projections[entry.projection].drawCalls[entry.call].highlightColor =
                hoveredCallColor();
            debugger.hoveredPair = entry.pair;
            debugger.hoveredProjection = entry.projection;
            debugger.hoveredCall = entry.call;
            debugger.callHovered = true;
        }
        if (clicked) {
            debugger.selectedPair = entry.pair;
            debugger.selectedProjection = entry.projection;
            debugger.selectedCall = entry.call;
            // Negative means no load or tile is chosen, so a selection made earlier inside another
            // call is not revealed.
            debugger.selectedLoadIndex = -1;
            debugger.selectedTileIndex = -1;
            debugger.revealSelection = true;
            ImGui::CloseCurrentPopup();
            break;
        }
    }
    // Required once BeginPopup has returned true, which is why a click leaves the loop with a
    // break and not a return.
    ImGui::EndPopup();
    return debugger.revealSelection;
}

std::string framebufferPairLabel(uint32_t pairIndex) {
    return "Framebuffers #" + std::to_string(pairIndex);
}

std::string projectionTypeName(const Workload& workload, uint32_t pairIndex, uint32_t projectionIndex) {
    uint32_t type = Projection::Unknown;
    if (pairIndex < pairCount(workload) && projectionIndex < projectionCount(workload.fbPairs[pairIndex])) {
        type = workload.fbPairs[pairIndex].projections[projectionIndex].type;
    }
    return std::string(projectionKindName(type)) + " #" + std::to_string(projectionIndex);
}

std::string callIndicesLabel(const Workload& workload, const CallIndices& indices) {
    return framebufferPairLabel(indices.pair) + " - " + projectionTypeName(workload, indices.pair, indices.projection) +
           " - Call #" + std::to_string(indices.call);
}

uint32_t hoveredCallColor() {
    // Half-transparent magenta, converted on the first call and kept. The call headers use it too.
    static const uint32_t color = float4ToRgba8({1.0f, 0.0f, 1.0f, 0.5f});
    return color;
}

} // namespace Glint
