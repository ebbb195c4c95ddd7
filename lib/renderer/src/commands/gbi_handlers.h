// Handlers shared by several command tables.
#pragma once

#include <cstdint>
#include <cstdio>

#include "interpreter/gbi.h"
#include "xlate/trace_counter.h"

namespace Glint::gbi {

// A command whose operation the renderer does not carry out yet: it is
// decoded and its operands consumed, but nothing is recorded. Says so once.
// Index tells apart the move-word and move-memory kinds.
inline constexpr uint32_t kNoIndex = 0xFFFFFFFF;
template <uint32_t Opcode, uint32_t Family, uint32_t Index = kNoIndex>
void notYet(State&, const uint8_t*&) {
    static xlate::TraceOnce said;
    if (said.first()) {
        if (Index == kNoIndex) {
            std::fprintf(stderr, "[brx][gbi] %s command 0x%02X is not carried out yet; it records nothing\n",
                         gbiFamilyName(static_cast<GBIFamily>(Family)), Opcode);
        } else {
            std::fprintf(stderr, "[brx][gbi] %s command 0x%02X index %u is not carried out yet; it records nothing\n",
                         gbiFamilyName(static_cast<GBIFamily>(Family)), Opcode, Index);
        }
    }
}

// Display-list call and branch: w0 bit 16 set means no return address.
void displayList(State& state, const uint8_t*& command);
void endDisplayList(State& state, const uint8_t*& command);
void rdpHalf1(State& state, const uint8_t*& command);
void rdpHalf2(State& state, const uint8_t*& command);
void loadMicrocode(State& state, const uint8_t*& command);
void setTextureImage(State& state, const uint8_t*& command);
void setDepthImage(State& state, const uint8_t*& command);
void setColorImage(State& state, const uint8_t*& command);
// The display-list texture rectangle, which takes the two commands after it.
void textureRectangle(State& state, const uint8_t*& command);
// Move word and the other-mode halves in each numbering.
void f3dMoveWord(State& state, const uint8_t*& command);
void f3dOtherModeL(State& state, const uint8_t*& command);
void f3dOtherModeH(State& state, const uint8_t*& command);
void f3dex2MoveWord(State& state, const uint8_t*& command);
void f3dex2OtherModeL(State& state, const uint8_t*& command);
void f3dex2OtherModeH(State& state, const uint8_t*& command);
void rspOtherMode(State& state, const uint8_t*& command);

} // namespace Glint::gbi
