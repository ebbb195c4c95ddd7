// The debugger's layout, top to bottom: controls, statistics, the VI, the
// frame's lists, then the framebuffer pairs.
#include "inspector/debugger.h"

#include <algorithm>
#include <cmath>

#include <SDL_scancode.h>
#include <imgui.h>

#include "inspector/draw_call_picking.h"
#include "inspector/draw_call_view.h"
#include "inspector/texture_replacement_panel.h"
#include "math/random.h"
#include "presets/color_conversions.h"
#include "vi/vi.h"

namespace Glint {

namespace {

uint32_t packed(float r, float g, float b) {
    return float4ToRgba8({r, g, b, 0.5f});
}

// Looks up in two steps: the index list maps a transform to a group number, which then selects the
// group. Null when either number is out of range, so callers must handle a transform without a
// group.
const TransformGroup* groupAt(const Workload& workload, const std::vector<uint32_t>& index, uint32_t at) {
    const DrawData& data = workload.drawData;
    if (at >= index.size() || index[at] >= data.transformGroups.size()) {
        return nullptr;
    }
    return &data.transformGroups[index[at]];
}

// Sets the call's colour afresh, with 0 when the sampler view is off, so a tint from an earlier
// frame does not linger. The loop stops at the end of the tile list but the full tileCount is
// compared, so tiles past the end count as not native.
void tintCall(const DebuggerState& debugger, const Workload& workload, DrawCall& call) {
    const DrawData& data = workload.drawData;
    if (debugger.viewNativeSamplers) {
        uint32_t native = 0;
        for (uint32_t t = call.tileIndex; t < call.tileIndex + call.tileCount && t < data.rdpTiles.size(); t++) {
            native += data.rdpTiles[t].nativeSampler != 0 ? 1 : 0;
        }
        call.highlightColor = nativeSamplerColor(native, call.tileCount);
        return;
    }
    call.highlightColor = 0;
}

void tintProjectionCalls(const DebuggerState& debugger, const Workload& workload, const CallIndices& at,
                         Projection& projection) {
    const bool grouped = debugger.viewTransformGroups && projection.usesViewProjection();
    const uint32_t count = std::min<uint32_t>(projection.drawCallCount, projection.drawCalls.size());
    for (uint32_t k = 0; k < count; k++) {
        DrawCall& call = projection.drawCalls[k];
        // The hovered call keeps the colour it already has instead of being repainted.
        if (debugger.callHovered &&
            CallIndices{at.pair, at.projection, k} ==
                CallIndices{debugger.hoveredPair, debugger.hoveredProjection, debugger.hoveredCall}) {
            continue;
        }
        tintCall(debugger, workload, call);
        // The sampler view wins when both views are switched on. Calls are grouped by their lowest
        // transform, and one without a group gets no tint.
        if (!debugger.viewNativeSamplers && grouped) {
            const TransformGroup* group = groupAt(workload, workload.drawData.worldTransformGroups, call.minTransform);
            call.highlightColor = group != nullptr ? transformGroupColor(group->groupId, call.minTransform) : 0;
        }
    }
}

void drawControls(DebuggerFrame& frame) {
    DebuggerState& d = frame.debugger;
    // The platform back end fills ImGui's keys by SDL scancode.
    if (ImGui::Button(frame.paused ? "Resume (F4)" : "Pause (F4)") || ImGui::IsKeyPressed(SDL_SCANCODE_F4, true)) {
        frame.paused = !frame.paused;
    }
    // Without pairs this is -1, which leaves the slider the single value -1.
    const int32_t lastPair = int32_t(frame.workload.fbPairCount) - 1;
    ImGui::SliderInt("View Framebuffer", &frame.viewFramebuffer, -1, lastPair, "%d");
    // The chosen index outlives the frame it was chosen in, so it is pulled back when the current
    // workload has fewer pairs.
    frame.viewFramebuffer = std::min(frame.viewFramebuffer, lastPair);
    frame.view.pairLimit = frame.viewFramebuffer;
    ImGui::SameLine();
    // At -1 no single pair is chosen, so there is no depth buffer to switch to. The checkbox is
    // greyed out but keeps its value.
    ImGui::BeginDisabled(frame.viewFramebuffer < 0);
    ImGui::Checkbox("View Depth Buffer", &d.viewDepthBuffer);
    ImGui::EndDisabled();
    // The call count itself draws every call, as -1 does.
    const int32_t calls = int32_t(frame.workload.drawCallCount);
    ImGui::SliderInt("View Draw Call", &frame.view.drawCallLimit, -1, calls, "%d");
    frame.view.drawCallLimit = std::min(frame.view.drawCallLimit, calls);
    ImGui::SliderFloat("Interpolation Weight", &frame.view.replayWeight, 0.0f, 1.0f, "%.3f");
    ImGui::Checkbox("View Transform Groups", &d.viewTransformGroups);
    ImGui::Checkbox("View Native Samplers", &d.viewNativeSamplers);
    ImGui::Separator();
}

void drawStatistics(const FrameStatistics& stats) {
    ImGui::Text("Frame stats");
    ImGui::Text("Draw calls: %u", stats.drawCalls);
    ImGui::Text("Triangles: %u", stats.triangles);
    ImGui::Text("Framebuffer Pairs: %u", stats.pairs);
    ImGui::Text("RDRAM Synchronizations: %u", stats.synchronizations);
    ImGui::Separator();
}

void drawFreeCameraSwitch(DebuggerFrame& frame) {
    DebuggerState& d = frame.debugger;
    // Checkbox returns true only in the frame it is clicked, so the camera is taken from the game
    // once, on enabling. Doing this every frame would undo the user's movements.
    if (!ImGui::Checkbox("Free Camera Enabled", &d.freeCameraEnabled) || !d.freeCameraEnabled) {
        return;
    }
    const Workload& w = frame.workload;
    const uint32_t pairs = std::min<uint32_t>(w.fbPairCount, w.fbPairs.size());
    for (uint32_t i = 0; i < pairs; i++) {
        const FramebufferPair& pair = w.fbPairs[i];
        const uint32_t projections = std::min<uint32_t>(pair.projectionCount, pair.projections.size());
        for (uint32_t j = 0; j < projections; j++) {
            if (pair.projections[j].type == Projection::Perspective) {
                initFreeCamera(d, w, i, j);
                // Leaves only the projection loop. Each pair offers its first perspective
                // projection and a later pair replaces an earlier one, so the camera ends up on
                // the last pair that has one.
                break;
            }
        }
    }
}

// The two-bit masks keep both table lookups within their four entries.
void drawStatusBits(uint32_t status) {
    static const char* const types[] = {"BLANK", "RESERVED", "16_BIT", "TYPE_32_BIT"};
    static const char* const antialiasing[] = {"RESAMP_ALWAYS_FETCH", "RESAMP_FETCH_IF_NEEDED", "RESAMP_ONLY",
                                               "Unknown"};
    const auto bit = [status](uint32_t n) { return (status >> n) & 1; };
    ImGui::Text("Status:");
    ImGui::Indent();
    ImGui::Text("Type:");
    ImGui::SameLine();
    ImGui::Text("%s", types[status & 3]);
    ImGui::Text("Gamma Dither Enable: %u", bit(2));
    ImGui::Text("Gamma Correction Enable: %u", bit(3));
    ImGui::Text("Divot Enable: %u", bit(4));
    ImGui::Text("V Bus Clock Enable: %u", bit(5));
    ImGui::Text("Serrate: %u", bit(6));
    ImGui::Text("Test Mode: %u", bit(7));
    ImGui::Text("Anti-Aliasing Mode:");
    ImGui::SameLine();
    ImGui::Text("%s", antialiasing[(status >> 8) & 3]);
    ImGui::Text("Reserved: %u", bit(10));
    ImGui::Text("Diagnostics: %u", bit(11));
    ImGui::Text("Pixel Advance: %u", (status >> 12) & 0xF);
    ImGui::Text("Dither Filter: %u", bit(16));
    ImGui::Unindent();
}

// Extracts the bits from low to high, both included: bits(0x1234, 8, 15) shifts to 0x12 and masks
// with 0xFF, giving 18. The field must be narrower than 32 bits, since the mask is built by a
// shift of its width.
uint32_t bits(uint32_t value, uint32_t low, uint32_t high) {
    return (value >> low) & ((1u << (high - low + 1)) - 1);
}

// Keeps Indent and Unindent paired around the body, so a section cannot shift the ones after it.
template <typename Body>
void heading(const char* text, Body body) {
    ImGui::Text("%s", text);
    ImGui::Indent();
    body();
    ImGui::Unindent();
}

// Shared by the burst and vBurst registers, which are shown with the same field layout.
void drawBurst(uint32_t burst) {
    ImGui::Text("H Sync Width: %u", bits(burst, 0, 7));
    ImGui::Text("Color Width: %u", bits(burst, 8, 15));
    ImGui::Text("V Sync Width: %u", bits(burst, 16, 19));
    ImGui::Text("Color Start: %u", bits(burst, 20, 29));
}

void drawVI(const VIRegisters& vi) {
    // A closed header returns before Indent, so no Unindent is owed on this path.
    if (!ImGui::CollapsingHeader("VI")) {
        return;
    }
    ImGui::Indent();
    drawStatusBits(vi.status);
    ImGui::Text("Origin: %u / 0x%X", vi.origin, vi.origin);
    ImGui::Text("Width: %u", vi.width);
    ImGui::Text("Intr: %u", vi.intr);
    ImGui::Text("V Current Line: %u", vi.vCurrent);
    heading("Burst:", [&] { drawBurst(vi.burst); });
    ImGui::Text("V Sync: %u", vi.vSync);
    heading("H Sync:", [&] {
        ImGui::Text("H Sync: %u", bits(vi.hSync, 0, 11));
        ImGui::Text("Leap: %u", bits(vi.hSync, 16, 20));
    });
    heading("Leap:", [&] {
        ImGui::Text("Leap A: %u", bits(vi.leap, 16, 27));
        ImGui::Text("Leap B: %u", bits(vi.leap, 0, 11));
    });
    heading("H Region:", [&] {
        ImGui::Text("H Start: %u", bits(vi.hStart, 16, 25));
        ImGui::Text("H End: %u", bits(vi.hStart, 0, 9));
    });
    heading("V Region:", [&] {
        ImGui::Text("V Start: %u", bits(vi.vStart, 16, 25));
        ImGui::Text("V End: %u", bits(vi.vStart, 0, 9));
    });
    heading("V Burst:", [&] { drawBurst(vi.vBurst); });
    heading("X Transform:", [&] {
        ImGui::Text("X Scale: %f", vi.horizontalScale());
        ImGui::Text("X Offset: %f", vi.horizontalOffset());
    });
    heading("Y Transform:", [&] {
        ImGui::Text("Y Scale: %f", vi.verticalScale());
        ImGui::Text("Y Offset: %f", vi.verticalOffset());
    });
    ImGui::Unindent();
}

// Every call of the workload in order, with its indices.
template <typename Visit>
void forEachCall(Workload& w, Visit visit) {
    // The recorded counts and the vector sizes may differ, so the smaller of the two bounds the
    // walk at each of the three levels.
    const uint32_t pairs = std::min<uint32_t>(w.fbPairCount, w.fbPairs.size());
    for (uint32_t i = 0; i < pairs; i++) {
        FramebufferPair& pair = w.fbPairs[i];
        const uint32_t projections = std::min<uint32_t>(pair.projectionCount, pair.projections.size());
        for (uint32_t j = 0; j < projections; j++) {
            Projection& projection = pair.projections[j];
            const uint32_t calls = std::min<uint32_t>(projection.drawCallCount, projection.drawCalls.size());
            for (uint32_t k = 0; k < calls; k++) {
                visit(CallIndices{i, j, k}, projection.drawCalls[k]);
            }
        }
    }
}

// The kind decides what the indices mean. Kind 2 names a call directly by pair, projection and
// call; kinds 1 and 0 carry a single tile or load index, and the calls are searched for the one
// that uses it. Other kinds change nothing.
void selectWarning(DebuggerState& d, Workload& w, const Workload::Warning& warning) {
    const uint32_t a = warning.indices[0];
    const auto select = [&d](const CallIndices& at) {
        d.selectedPair = at.pair;
        d.selectedProjection = at.projection;
        d.selectedCall = at.call;
    };
    if (warning.kind == 2) {
        select({warning.indices[0], warning.indices[1], warning.indices[2]});
        // Drops a load or tile chosen earlier, which need not belong to the newly selected call.
        d.selectedLoadIndex = -1;
        d.selectedTileIndex = -1;
    } else if (warning.kind == 1 || warning.kind == 0) {
        // The last call whose range holds the index stays selected.
        forEachCall(w, [&](const CallIndices& at, const DrawCall& call) {
            const bool tiles = warning.kind == 1;
            const uint32_t start = tiles ? call.tileIndex : call.loadIndex;
            const uint32_t count = tiles ? call.tileCount : call.loadCount;
            // Comparing the distance avoids the sum start + count, which could wrap, and the first
            // test keeps the subtraction from going below zero. With start 10 and count 3, index
            // 12 gives 2 and matches, while 13 gives 3 and does not.
            if (a >= start && a - start < count) {
                (tiles ? d.selectedTileIndex : d.selectedLoadIndex) = int32_t(a);
                select(at);
            }
        });
    } else {
        return;
    }
    // Read and cleared within the same pass: the pair list is drawn after the warnings, and
    // drawDebugger resets the flag at its end.
    d.revealSelection = true;
}

void drawWarnings(DebuggerState& d, Workload& w) {
    if (w.warnings.empty() || !ImGui::CollapsingHeader("Warnings")) {
        return;
    }
    ImGui::Indent();
    for (std::size_t n = 0; n < w.warnings.size(); n++) {
        // ImGui identifies items by their label, so the number keeps two warnings with the same
        // text apart.
        ImGui::PushID(int(n));
        if (ImGui::Selectable(w.warnings[n].message.c_str())) {
            selectWarning(d, w, w.warnings[n]);
        }
        ImGui::PopID();
    }
    ImGui::Unindent();
}

// Overwrites the colours that highlightCalls set earlier in the frame, so it must run after it. A
// group whose pair or projection is out of range is ignored.
void tintGroup(Workload& w, const CallGroup& group) {
    if (group.fbPairIndex >= std::min<uint32_t>(w.fbPairCount, w.fbPairs.size())) {
        return;
    }
    FramebufferPair& pair = w.fbPairs[group.fbPairIndex];
    if (group.projectionIndex >= std::min<uint32_t>(pair.projectionCount, pair.projections.size())) {
        return;
    }
    Projection& projection = pair.projections[group.projectionIndex];
    const uint32_t calls = std::min<uint32_t>(projection.drawCallCount, projection.drawCalls.size());
    // The end is computed in 64 bits so that firstCall + callCount cannot wrap; the second test
    // stops at the calls that exist.
    for (uint64_t k = group.firstCall; k < uint64_t(group.firstCall) + group.callCount && k < calls; k++) {
        projection.drawCalls[k].highlightColor = hoveredCallColor();
    }
}

void drawS2DCommands(const DebuggerFrame& frame) {
    Workload& w = frame.workload;
    if (w.callGroups.empty()) {
        return;
    }
    const bool open = ImGui::CollapsingHeader("S2D Commands");
    // IsItemHovered refers to the last item submitted, so it has to follow the header before
    // anything else is drawn. The open state is kept aside for that reason, and hovering tints all
    // groups even while the header is closed.
    if (ImGui::IsItemHovered()) {
        for (const CallGroup& group : w.callGroups) {
            tintGroup(w, group);
        }
    }
    if (!open) {
        return;
    }
    ImGui::Indent();
    for (std::size_t n = 0; n < w.callGroups.size(); n++) {
        ImGui::PushID(int(n));
        const std::string label = "Command #" + std::to_string(n);
        const bool commandOpen = ImGui::CollapsingHeader(label.c_str());
        if (ImGui::IsItemHovered()) {
            tintGroup(w, w.callGroups[n]);
        }
        if (commandOpen) {
            drawTextureReplacementPanel({frame.textureCache}, w.callGroups[n].key, kReplacementShiftAuto);
        }
        ImGui::PopID();
    }
    ImGui::Unindent();
}

// Each list tests for records before calling CollapsingHeader, so an empty list shows no header at
// all.
void drawRecordLists(const Workload& w) {
    const DrawData& data = w.drawData;
    if (!data.rspFogs.empty() && ImGui::CollapsingHeader("Fog")) {
        for (std::size_t n = 0; n < data.rspFogs.size(); n++) {
            ImGui::Text("Fog #%zu: Mul %f Offset %f", n, data.rspFogs[n].mul, data.rspFogs[n].offset);
        }
    }
    if (!data.rspLights.empty() && ImGui::CollapsingHeader("Lights")) {
        for (std::size_t n = 0; n < data.rspLights.size(); n++) {
            const RSPLight& l = data.rspLights[n];
            ImGui::Text("Light #%zu: DirPos %f %f %f COL %f %f %f COLC %f %f %f KC %u KL %u KQ %u", n, l.posDir[0],
                        l.posDir[1], l.posDir[2], l.col[0], l.col[1], l.col[2], l.colc[0], l.colc[1], l.colc[2], l.kc,
                        l.kl, l.kq);
        }
    }
    if (!data.rspLookAts.empty() && ImGui::CollapsingHeader("LookAt")) {
        for (std::size_t n = 0; n < data.rspLookAts.size(); n++) {
            const RSPLookAt& l = data.rspLookAts[n];
            ImGui::Text("LookAt #%zu: X %f %f %f Y %f %f %f", n, l.x[0], l.x[1], l.x[2], l.y[0], l.y[1], l.y[2]);
        }
    }
    // Two words a record: the vertex index << 1 | Z, then the raw value.
    if (data.modifyRecords.size() >= 2 && ImGui::CollapsingHeader("Modify")) {
        // A trailing word without a partner is skipped. A first word of 11 has its low bit set and
        // reads as Modify Z for vertex 5.
        for (std::size_t n = 0; n + 1 < data.modifyRecords.size(); n += 2) {
            const uint32_t word = data.modifyRecords[n];
            ImGui::Text("%s", (word & 1) != 0 ? "Modify Z" : "Modify XY");
            ImGui::SameLine();
            ImGui::Text("#%u: %u (Raw value)", word >> 1, data.modifyRecords[n + 1]);
        }
    }
}

} // namespace

uint32_t nativeSamplerColor(uint32_t nativeTiles, uint32_t tileCount) {
    static const uint32_t every = packed(0.25f, 0.75f, 0.25f);
    static const uint32_t some = packed(0.25f, 0.25f, 0.75f);
    static const uint32_t none = packed(0.75f, 0.25f, 0.25f);
    static const uint32_t untextured = packed(0.25f, 0.25f, 0.25f);
    // Has to come first: with no tiles, the comparison below would be 0 >= 0 and report every tile
    // as native. With three tiles, 3 native ones give the first colour, 1 or 2 the second and 0
    // the third.
    if (tileCount == 0) {
        return untextured;
    }
    return nativeTiles >= tileCount ? every : (nativeTiles > 0 ? some : none);
}

uint32_t transformGroupColor(uint32_t groupId, uint16_t minMatrix) {
    if (groupId == 0) {
        return packed(0.25f, 0.25f, 0.25f);
    }
    // Seeded by the id, so a group keeps its colour from frame to frame; the
    // calls of the all-bits id are told apart by their matrix.
    Random random{groupId == 0xFFFFFFFFu ? uint32_t(minMatrix) : groupId};
    // Separate statements fix which draw is which. Written as arguments of one call, the two draws
    // could happen in either order and the colours could differ between compilers.
    const float u1 = random.next();
    const float u2 = random.next();
    // These colours have no red and those of ordinary ids have no blue, which keeps the two
    // families apart.
    if (groupId == 0xFFFFFFFFu) {
        return packed(0.0f, 0.25f * u2, 0.25f + 0.75f * u1);
    }
    return packed(0.25f + 0.75f * u2, 0.25f * u1, 0.0f);
}

// A single walk gathers the statistics, resets the tint of the calls and finds the address of the
// viewed framebuffer. It must follow drawControls, whose choices it reads, and precede the hover
// tints, which it would otherwise wipe out.
FrameStatistics highlightCalls(DebuggerFrame& frame) {
    DebuggerState& d = frame.debugger;
    Workload& w = frame.workload;
    FrameStatistics stats;
    const uint32_t pairs = std::min<uint32_t>(w.fbPairCount, w.fbPairs.size());
    stats.pairs = w.fbPairCount;
    for (uint32_t i = 0; i < pairs; i++) {
        FramebufferPair& pair = w.fbPairs[i];
        // At -1 no pair matches and viewedFramebufferAddress is left as it was.
        if (int32_t(i) == frame.viewFramebuffer) {
            frame.viewedFramebufferAddress = d.viewDepthBuffer ? pair.depthAddress : pair.colorAddress;
        }
        // The last pair counts as a synchronization whatever its flag says. Three pairs with only
        // the first flagged give 2.
        stats.synchronizations += (i + 1 == pairs || pair.syncRequired) ? 1 : 0;
        const uint32_t projections = std::min<uint32_t>(pair.projectionCount, pair.projections.size());
        for (uint32_t j = 0; j < projections; j++) {
            Projection& projection = pair.projections[j];
            stats.drawCalls += projection.drawCallCount;
            const uint32_t calls = std::min<uint32_t>(projection.drawCallCount, projection.drawCalls.size());
            for (uint32_t k = 0; k < calls; k++) {
                stats.triangles += projection.drawCalls[k].triangleCount;
            }
            tintProjectionCalls(d, w, {i, j, 0}, projection);
        }
    }
    return stats;
}

// Neither index is checked here, so the caller must pass a pair and projection that exist. The
// view, its inverse and the projection are copied into the debugger state, after which the camera
// no longer depends on the workload.
void initFreeCamera(DebuggerState& debugger, const Workload& workload, uint32_t pairIndex, uint32_t projectionIndex) {
    const Projection& projection = workload.fbPairs[pairIndex].projections[projectionIndex];
    const DrawData& data = workload.drawData;
    const uint32_t t = projection.transformIndex;
    debugger.freeCameraEnabled = true;
    debugger.freeCameraState = 0;
    // A transform index past the end falls back to the identity, as it does for the projection
    // below.
    debugger.freeCameraView = t < data.viewTransforms.size() ? data.viewTransforms[t] : identityMatrix();
    float determinant = 0.0f;
    debugger.freeCameraInverseView = invertMatrix(debugger.freeCameraView, determinant);
    const Matrix4 m = t < data.projTransforms.size() ? data.projTransforms[t] : identityMatrix();
    debugger.freeCameraProjection = m;
    // Solves the matrix for the depths where clip z equals -w (near) and w (far), with the
    // translation in the last row. For planes 1 and 3, m[2][2] is -2, m[2][3] is -1, m[3][2] is -3
    // and m[3][3] is 0, so near is -3 / -3 = 1 and far is -3 / -1 = 3. A zero or negative result
    // is raised to a small positive floor.
    debugger.freeCameraNearPlane = std::max((m[3][2] + m[3][3]) / (m[2][2] + m[2][3]), 0.00001f);
    debugger.freeCameraFarPlane = std::max((m[3][2] - m[3][3]) / (m[2][2] - m[2][3]), 0.0001f);
    // The vertical angle in radians. Dividing by m[1][1] with -m[2][3] on top cancels any overall
    // scale of the matrix; with m[2][3] = -1 and m[1][1] = 1 the result is 2 * atan(1), or 90
    // degrees.
    debugger.freeCameraFieldOfView = std::max(2.0f * std::atan(-m[2][3] / m[1][1]), 0.01f);
}

// The order matters beyond the layout. The controls settle what is viewed, highlightCalls then
// recolours the calls, and the S2D section paints its hover tint over that.
void drawDebugger(DebuggerFrame& frame) {
    // Cleared on entry so that a request from an earlier frame is not seen again.
    frame.createPreset = false;
    // EndChild must be called whatever BeginChild returns, so the result is not tested.
    ImGui::BeginChild("##debugger");
    drawControls(frame);
    drawStatistics(highlightCalls(frame));
    drawFreeCameraSwitch(frame);
    drawVI(frame.vi);
    drawWarnings(frame.debugger, frame.workload);
    drawS2DCommands(frame);
    drawRecordLists(frame.workload);
    ImGui::Separator();
    drawFramebufferPairs(frame);
    ImGui::EndChild();
    // Cleared only after the pair list has been drawn, so a selection made in the warnings is
    // still pending when that list runs, and is not repeated in the next frame.
    frame.debugger.revealSelection = false;
}

} // namespace Glint
