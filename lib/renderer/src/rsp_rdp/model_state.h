// What the RSP and RDP models use of the display-list State, beside the
// functions of interpreter/interpreter_state.h (stateRDRAM, stateFlush). The
// State's own source (src/state/state.cpp) defines them.
#pragma once

#include <vector>

#include "interpreter/interpreter_state.h"
#include "workload/draw_records.h"

namespace Glint {

class FramebufferManager;
class RDP;
class TextureCache;
struct Workload;

// The workload being recorded.
Workload& stateWorkload(State& state);
RDP& stateRDP(State& state);
// Marks a changed drawing attribute for the next draw call.
void stateUpdateDrawStatus(State& state, DrawAttribute attribute);
// The extended-addressing flag of the extended display-list commands.
bool stateExtendedRDRAM(State& state);
// Closes the current framebuffer pair of the workload.
void stateEndFramebufferPair(State& state, EndReason reason);
// The draw call under construction.
DrawCall& stateDrawCall(State& state);
// Flushes when any draw-status bit is set and says whether it did.
bool stateFlushIfChanged(State& state);
// Copies every changed attribute into the call under construction.
void stateApplyDrawStatus(State& state);
// The point-lighting value of the command table in use; 0 without one.
uint32_t statePointLighting(State& state);
// The enhancement settings "Fix LR with Scissor" and "Force Branch"; both
// off before setup.
bool stateFixRectLR(State& state);
bool stateForceBranch(State& state);
// The user configuration's developer mode; off before setup.
bool stateDeveloperMode(State& state);
// Null before setup.
TextureCache* stateTextureCache(State& state);
// The emulator configuration's "Copy with GPU"; on before setup.
bool stateCopyWithGPU(State& state);
FramebufferManager& stateFramebufferManager(State& state);
// The enhancement settings "Framebuffer Fast Path" and "Fix Bilerp
// Mismatch" of the S2DEX backgrounds; both on before setup, as configured.
bool stateFramebufferFastPath(State& state);
bool stateFixBilerpMismatch(State& state);
// Calls drawn between the two form one group keyed by `key`.
void stateBeginCallGroup(State& state, const void* key);
void stateEndCallGroup(State& state);
// The framebuffer operations the next pair to end takes.
std::vector<FramebufferOperation>& statePendingOperations(State& state);

} // namespace Glint
