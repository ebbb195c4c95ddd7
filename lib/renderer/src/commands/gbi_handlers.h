// Handlers shared by several command tables.
#pragma once

#include <cstdint>

#include "interpreter/gbi.h"

namespace Glint::gbi {

// The extended control command in a family's no-op slot: with the magic
// in w0 it probes, sets or clears the extended opcode, calls or branches.
const uint8_t* extendedNoOp(State& state, const uint8_t* command);
// Display-list call and branch: w0 bit 16 set means no return address.
const uint8_t* displayList(State& state, const uint8_t* command);
const uint8_t* endDisplayList(State& state, const uint8_t* command);
const uint8_t* rdpHalf1(State& state, const uint8_t* command);
const uint8_t* rdpHalf2(State& state, const uint8_t* command);
const uint8_t* loadMicrocode(State& state, const uint8_t* command);
const uint8_t* setTextureImage(State& state, const uint8_t* command);
const uint8_t* setDepthImage(State& state, const uint8_t* command);
const uint8_t* setColorImage(State& state, const uint8_t* command);
// The display-list texture rectangle, which takes the two commands after it.
const uint8_t* textureRectangle(State& state, const uint8_t* command);
// Move word and the other-mode halves in each numbering.
const uint8_t* f3dMoveWord(State& state, const uint8_t* command);
const uint8_t* f3dOtherModeL(State& state, const uint8_t* command);
const uint8_t* f3dOtherModeH(State& state, const uint8_t* command);
const uint8_t* f3dex2MoveWord(State& state, const uint8_t* command);
const uint8_t* f3dex2OtherModeL(State& state, const uint8_t* command);
const uint8_t* f3dex2OtherModeH(State& state, const uint8_t* command);
const uint8_t* rspOtherMode(State& state, const uint8_t* command);

} // namespace Glint::gbi
