// Right-click picking of the draw calls under the cursor and the popup that
// lists them, nearest first. Rectangles have no depth of their own: a call
// drawn later in the frame counts as nearer, 1 - n / calls for the n-th.
// Run by the thread that builds inspector frames, between its begin and end
// of frame; the popup writes the hovered call's `highlightColor`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspector/debugger_state.h"
#include "strata/render_records.h"

namespace Glint {

struct Workload;

inline constexpr const char* kCallIndicesPopup = "##popupCallindices";

// The calls covering the cursor (game screen pixels), nearest first, each
// once. Indices, streams and counts read from the workload are bounded, so
// a call naming vertices past its streams gives no hit.
std::vector<CallIndices> pickCallsUnderCursor(const Workload& workload, float cursorX, float cursorY);

// The mouse (swap-chain pixels) in game screen pixels, with `picture` the
// game picture's viewport in the swap chain, `videoWidth` by `videoHeight`
// the game's video size and `scaleX`, `scaleY` the resolution scale. False
// for an empty viewport, which maps no point.
bool gameScreenCursor(const strata::RenderViewport& picture, uint32_t videoWidth, uint32_t videoHeight, float scaleX,
                      float scaleY, float mouseX, float mouseY, float& cursorX, float& cursorY);

// Picks and, when anything was hit, replaces `callsUnderCursor` and opens
// the popup; a pick that hits nothing changes nothing.
void drawCallInspector(DebuggerState& debugger, const Workload& workload, float cursorX, float cursorY);

// Draws the popup when it is open; returns `revealSelection`.
bool drawCallIndicesPopup(DebuggerState& debugger, Workload& workload);

// "Framebuffers #3"
std::string framebufferPairLabel(uint32_t pairIndex);
// "Perspective #1"; "Unknown #1" for a type outside 1 to 4 or an index
// outside the workload.
std::string projectionTypeName(const Workload& workload, uint32_t pairIndex, uint32_t projectionIndex);
// The pair, projection and call labels joined by " - ".
std::string callIndicesLabel(const Workload& workload, const CallIndices& indices);

// The tint of a call whose entry is hovered, packed red high.
uint32_t hoveredCallColor();

} // namespace Glint
