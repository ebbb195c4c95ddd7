// The holder's routines of a hold and the outcome bits they collect in the
// holder's +0x350, which the held participant's routines read and raise.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800CF860(uint8_t* rdram, xlate_context* ctx); // () move routine: the holder of a plain hold
void func_800D1DF0(uint8_t* rdram, xlate_context* ctx); // () move routine: the holder of a drag hold
}

namespace brx::match::moves {

// The holder's +0x350 while it holds.
enum class HoldOutcome : int16_t {
    release = 0x1,       // the holder let go: command 0x10, or the match is being won
    broke_free = 0x2,    // raised by the held one
    notice = 0x4,        // raised by the held one with its HUD notice
    held_won = 0x8,      // the held one is eliminated (not down), or won its struggle
    forced = 0x10,       // the forcing mode's command ends the hold at once
    chosen = 0x20,       // the follow-up is playing; the held one follows
    stick = 0x100,       // the drag holder's stick is pushed, this frame
    won_outright = 0x200 // raised by the held one of a drag hold
};

} // namespace brx::match::moves
