// The debugger's framebuffer pair and projection nodes. While a selection
// is revealed, the nodes along it are forced open and the others closed.
#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "inspector/debugger.h"
#include "inspector/draw_call_picking.h"
#include "inspector/draw_call_view.h"

namespace Glint {

namespace {

// `format` must hold exactly four `%d` conversions, filled in the order left, top, right, bottom.
// The rectangle's stored integers are printed as they are, with no scaling to pixels.
void drawRect(const char* format, const FixedPointRect& r) {
    ImGui::Text(format, r.left, r.top, r.right, r.bottom);
}

// Each known type prints its own fields and returns from its case, so the text after the switch is
// reached just for a type outside the three. A new operation type needs a case that also returns,
// or "Unknown" is printed below its fields.
void drawOperation(const FramebufferOperation& op) {
    switch (op.type) {
        case FramebufferOperationType::WriteChanges:
            ImGui::Text("WriteChanges");
            ImGui::Text("Address: 0x%08X", op.address);
            ImGui::Text("Tile ID: %llu", static_cast<unsigned long long>(op.id));
            return;
        case FramebufferOperationType::CreateTileCopy:
            ImGui::Text("CreateTileCopy");
            ImGui::Text("Address (Operation): 0x%08X", op.address);
            ImGui::Text("Tile ID: %llu", static_cast<unsigned long long>(op.id));
            ImGui::Text("Address (Tile): 0x%08X", op.tile.address);
            ImGui::Text("Left: %u", op.tile.left);
            ImGui::Text("Top: %u", op.tile.top);
            ImGui::Text("Right: %u", op.tile.right);
            ImGui::Text("Bottom: %u", op.tile.bottom);
            drawNamedValue("Pixel Size:", pixelSizeName(op.tile.siz), op.tile.siz);
            drawNamedValue("Pixel Format:", textureFormatName(op.tile.fmt), op.tile.fmt);
            return;
        case FramebufferOperationType::ReinterpretTile:
            ImGui::Text("ReinterpretTile");
            ImGui::Text("Source Tile ID: %llu", static_cast<unsigned long long>(op.id));
            drawNamedValue("Source Pixel Size:", pixelSizeName(op.sourceSiz), op.sourceSiz);
            drawNamedValue("Source Pixel Format:", textureFormatName(op.sourceFmt), op.sourceFmt);
            ImGui::Text("Destination Tile ID: %llu", static_cast<unsigned long long>(op.destinationId));
            drawNamedValue("Destination Pixel Size:", pixelSizeName(op.destinationSiz), op.destinationSiz);
            drawNamedValue("Destination Pixel Format:", textureFormatName(op.destinationFmt), op.destinationFmt);
            ImGui::Text("UL Scale S: %d", op.scaleULS);
            ImGui::Text("UL Scale T: %d", op.scaleULT);
            ImGui::Text("Texel Shift: %u %u", op.texelShift[0], op.texelShift[1]);
            ImGui::Text("Texel Mask: 0x%X 0x%X", op.texelMask[0], op.texelMask[1]);
            ImGui::Text("TLUT Hash: 0x%016llx", static_cast<unsigned long long>(op.tlutHash));
            return;
    }
    ImGui::Text("Unknown");
}

// An empty list draws no node at all. The open node puts `label` on ImGui's ID stack, so
// "Operation #0" of the start list and of the end list keep separate open states although their
// names match.
void drawOperations(const char* label, const std::vector<FramebufferOperation>& operations) {
    if (operations.empty() || !ImGui::TreeNode(label)) {
        return;
    }
    for (std::size_t n = 0; n < operations.size(); n++) {
        ImGui::PushID(int(n));
        const std::string name = "Operation #" + std::to_string(n);
        if (ImGui::TreeNode(name.c_str())) {
            // The group starts to the right of the node's label and makes that column the left
            // edge of the lines inside it, so the fields stack as one block beside the name.
            ImGui::SameLine();
            ImGui::BeginGroup();
            drawOperation(operations[n]);
            ImGui::EndGroup();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::TreePop();
}

void drawPairFacts(const FramebufferPair& pair) {
    ImGui::Text("Display List Address: 0x%08X", pair.displayListAddress);
    ImGui::Text("Display List Counter: %llu", static_cast<unsigned long long>(pair.displayListCounter));
    ImGui::Text("Flush Reason:");
    ImGui::SameLine();
    ImGui::Text("%s", endReasonText(pair.endReason));
    ImGui::Separator();
    ImGui::Text("Color:");
    ImGui::Indent();
    ImGui::Text("Address: %u / 0x%X", pair.colorAddress, pair.colorAddress);
    drawNamedValue("Color format:", textureFormatName(pair.colorFormat), pair.colorFormat);
    drawNamedValue("Pixel size:", pixelSizeName(pair.colorSiz), pair.colorSiz);
    ImGui::Text("Width: %u", pair.colorWidth);
    ImGui::Unindent();
    ImGui::Text("Depth:");
    ImGui::Indent();
    ImGui::Text("Address: %u / 0x%X", pair.depthAddress, pair.depthAddress);
    ImGui::Text("Read: %d", int(pair.depthRead));
    ImGui::Text("Write: %d", int(pair.depthWrite));
    drawRect("Draw Color Area: %d %d %d %d", pair.drawColorRect);
    drawRect("Draw Depth Area: %d %d %d %d", pair.drawDepthRect);
    ImGui::Unindent();
    ImGui::Separator();
}

void drawMatrix(const char* title, const Matrix4& m) {
    ImGui::Text("%s", title);
    ImGui::Indent();
    for (int r = 0; r < 4; r++) {
        ImGui::Text("%f %f %f %f", m[r][0], m[r][1], m[r][2], m[r][3]);
    }
    ImGui::Unindent();
    ImGui::Separator();
}

// Returns null for an index past the end, so callers can test for a missing entry instead of
// reading out of bounds. The pointer refers into the vector and holds until the vector is resized.
template <typename T>
const T* entryAt(const std::vector<T>& entries, uint32_t index) {
    return index < entries.size() ? &entries[index] : nullptr;
}

// One transform index selects the entry in each of the parallel arrays of the draw data. Without a
// viewport or clip ratios nothing is printed, matrices included; the later lookups are checked one
// by one, so a missing group or matrix leaves the rest on show.
void drawViewport(const Workload& w, const Projection& projection) {
    const DrawData& data = w.drawData;
    const uint32_t t = projection.transformIndex;
    const RSPViewport* viewport = entryAt(data.rspViewports, t);
    const ClipRatios* ratios = entryAt(data.viewportClipRatios, t);
    if (viewport == nullptr || ratios == nullptr) {
        return;
    }
    const float* s = viewport->scale;
    const float* tr = viewport->translate;
    const ClipRatios& q = *ratios;
    // An edge is the translation minus ratio times scale, in quarter units: the first two ratios
    // give one x and one y edge, the last two the opposite ones. With translate 160, scale 160 and
    // x ratios 1 and -1, `l` is (160 - 160) * 4 = 0 and `r` is (160 + 160) * 4 = 1280, which
    // stands for 320.
    const long l = std::lroundf((tr[0] - q[0] * s[0]) * 4.0f);
    const long t0 = std::lroundf((tr[1] - q[1] * s[1]) * 4.0f);
    const long r = std::lroundf((tr[0] - q[2] * s[0]) * 4.0f);
    const long b = std::lroundf((tr[1] - q[3] * s[1]) * 4.0f);
    ImGui::Separator();
    ImGui::Text("Viewport Scale: %f %f %f", s[0], s[1], s[2]);
    ImGui::Text("Viewport Translate: %f %f %f", tr[0], tr[1], tr[2]);
    ImGui::Text("Viewport Clip Ratios: %d %d %d %d", q[0], q[1], q[2], q[3]);
    // The signs of the ratios and of the scale decide which edge comes out lower, so each axis is
    // sorted here. Ratios -1 and 1 in the example above would give 1280 and 0, still printed as 0
    // and 1280.
    ImGui::Text("Viewport Rect: %d %d %d %d", int(std::min(l, r)), int(std::min(t0, b)), int(std::max(l, r)),
                int(std::max(t0, b)));
    ImGui::Separator();
    ImGui::Text("Matrix group:");
    ImGui::Indent();
    const uint32_t* group = entryAt(data.viewProjTransformGroups, t);
    // The entry is itself an index into the groups, so it needs a range check of its own besides
    // the one in `entryAt`.
    if (group != nullptr && *group < data.transformGroups.size()) {
        drawTransformGroupLine(data.transformGroups[*group]);
    }
    ImGui::Unindent();
    // Stands in for a matrix whose array is too short, which is then shown as zeros.
    const Matrix4 none{};
    const Matrix4* view = entryAt(data.viewTransforms, t);
    const Matrix4* proj = entryAt(data.projTransforms, t);
    const Matrix4* merged = entryAt(data.viewProjTransforms, t);
    drawMatrix("View (estimate):", view != nullptr ? *view : none);
    drawMatrix("Projection (estimate):", proj != nullptr ? *proj : none);
    drawMatrix("Merged projection (RSP):", merged != nullptr ? *merged : none);
    ImGui::Separator();
}

// `i` and `j` must be in range, as they index the vectors unchecked; `drawPair` and
// `drawFramebufferPairs` clamp them. `pairHovered` carries the hover of the pair's header down, so
// it counts as a hover of this projection too.
void drawProjection(DebuggerFrame& frame, uint32_t i, uint32_t j, bool pairHovered) {
    DebuggerState& d = frame.debugger;
    FramebufferPair& pair = frame.workload.fbPairs[i];
    Projection& projection = pair.projections[j];
    const bool revealed = d.revealSelection && i == d.selectedPair && j == d.selectedProjection;
    if (d.revealSelection) {
        // Must come before the header, as it applies to the next item. It passes false for the
        // other projections, which closes them during a reveal; without a reveal the user's own
        // open state stands.
        ImGui::SetNextItemOpen(revealed);
    }
    const std::string label = projectionTypeName(frame.workload, i, j);
    const bool open = ImGui::CollapsingHeader(label.c_str());
    // `IsItemHovered` asks about the last item submitted, so it has to follow the header before
    // anything else is drawn.
    const bool hovered = pairHovered || ImGui::IsItemHovered();
    // Takes the smaller of the recorded count and the vector's size: a count of 5 over 3 stored
    // calls visits 3, and spare entries beyond the count are left out.
    const uint32_t calls = std::min<uint32_t>(projection.drawCallCount, projection.drawCalls.size());
    if (!open) {
        // A closed header never reaches `drawDrawCall`, so the tint for its calls is written here.
        // When open, the hover is handed to each call instead.
        if (hovered) {
            for (uint32_t k = 0; k < calls; k++) {
                projection.drawCalls[k].highlightColor = hoveredCallColor();
            }
        }
        return;
    }
    ImGui::Indent();
    ImGui::Text("Scissor: %d %d %d %d", projection.rect.left, projection.rect.top, projection.rect.right,
                projection.rect.bottom);
    ImGui::Separator();
    if (projection.usesViewProjection()) {
        drawViewport(frame.workload, projection);
    }
    for (uint32_t k = 0; k < calls; k++) {
        // The index keeps the widgets of different calls apart in ImGui even where their labels
        // are equal.
        ImGui::PushID(int(k));
        drawDrawCall(frame, {i, j, k}, hovered, revealed);
        ImGui::PopID();
    }
    ImGui::Unindent();
}

// Draws one pair's header and, when open, its facts, operations and projections. `i` must be below
// the size of `fbPairs`.
void drawPair(DebuggerFrame& frame, uint32_t i) {
    DebuggerState& d = frame.debugger;
    FramebufferPair& pair = frame.workload.fbPairs[i];
    if (d.revealSelection) {
        ImGui::SetNextItemOpen(i == d.selectedPair);
    }
    const std::string label = framebufferPairLabel(i);
    const bool open = ImGui::CollapsingHeader(label.c_str());
    const bool hovered = ImGui::IsItemHovered();
    const uint32_t projections = std::min<uint32_t>(pair.projectionCount, pair.projections.size());
    if (!open) {
        // With the pair closed `drawProjection` does not run, so this walks the projections itself
        // to tint their calls, using the same clamped counts.
        if (hovered) {
            for (uint32_t j = 0; j < projections; j++) {
                Projection& projection = pair.projections[j];
                const uint32_t calls = std::min<uint32_t>(projection.drawCallCount, projection.drawCalls.size());
                for (uint32_t k = 0; k < calls; k++) {
                    projection.drawCalls[k].highlightColor = hoveredCallColor();
                }
            }
        }
        return;
    }
    ImGui::Indent();
    drawPairFacts(pair);
    drawOperations("Framebuffer Operations(Start)", pair.startOperations);
    drawOperations("Framebuffer Operations(End)", pair.endOperations);
    // A second indent sets the projections deeper than the facts; both are undone at the end. A
    // collapsing header pushes nothing on the tree stack, so no `TreePop` belongs here.
    ImGui::Indent();
    for (uint32_t j = 0; j < projections; j++) {
        ImGui::PushID(int(j));
        drawProjection(frame, i, j, hovered);
        ImGui::PopID();
    }
    ImGui::Unindent();
    ImGui::Unindent();
}

} // namespace

// `revealSelection` is read by each pair and projection and left set here, since clearing it
// midway would leave the later nodes unforced. IDs come from the index, so a node's open state
// follows the pair's position in the frame, not its contents.
void drawFramebufferPairs(DebuggerFrame& frame) {
    const uint32_t pairs = std::min<uint32_t>(frame.workload.fbPairCount, frame.workload.fbPairs.size());
    for (uint32_t i = 0; i < pairs; i++) {
        ImGui::PushID(int(i));
        drawPair(frame, i);
        ImGui::PopID();
    }
}

} // namespace Glint
