// The debugger: the "Game editor" window's frame explorer over the workload
// last recorded. It pauses display-list processing, limits the frame to a
// framebuffer pair or a draw call, tints calls on screen (hovered calls,
// native samplers, transform groups), starts the free camera from a
// perspective projection and lists the frame: statistics, the VI
// registers, warnings, S2D commands, fog, lights, look-ats, vertex
// modifications and every pair with its operations, projections and calls.
// It writes the calls' `highlightColor` and nothing else of the workload.
// Runs inside the inspector frame, on the thread that builds it.
#pragma once

#include <cstdint>

#include "inspector/debugger_state.h"
#include "workload/workload.h"

namespace Glint {

class FramebufferManager;
class TextureCache;
struct DrawCallKey;
struct VIRegisters;

// Everything one call of the debugger reads and writes beside the workload.
struct DebuggerFrame {
    DebuggerState& debugger;
    bool& paused; // the State's
    // The State's view limits: the pair shown and its image, the call limit
    // and the replay weight.
    int32_t& viewFramebuffer;
    uint32_t& viewedFramebufferAddress;
    Workload::DebuggerView& view;
    const VIRegisters& vi;
    Workload& workload;
    FramebufferManager* framebufferManager = nullptr;
    TextureCache* textureCache = nullptr;
    DrawCallKey& presetKey;
    bool& createPreset; // set when `presetKey` was filled
};

void drawDebugger(DebuggerFrame& frame);

// The statistics the highlight pass counts.
struct FrameStatistics {
    uint32_t drawCalls = 0;
    uint32_t triangles = 0;
    uint32_t pairs = 0;
    uint32_t synchronizations = 0;
};

// Sets every call's tint from the view switches (the hovered call keeps
// its own), the viewed framebuffer's address, and counts the frame.
FrameStatistics highlightCalls(DebuggerFrame& frame);

// The pairs' nodes with their operations and projections
// (debugger_pairs.cpp).
void drawFramebufferPairs(DebuggerFrame& frame);

// The tints of the view switches, packed red high.
uint32_t nativeSamplerColor(uint32_t nativeTiles, uint32_t tileCount);
uint32_t transformGroupColor(uint32_t groupId, uint16_t minMatrix);

// Starts the free camera from the projection's estimated view and projection.
void initFreeCamera(DebuggerState& debugger, const Workload& workload, uint32_t pairIndex, uint32_t projectionIndex);

} // namespace Glint
