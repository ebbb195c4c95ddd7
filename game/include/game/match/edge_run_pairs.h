// The edge run (actions 107 and 108): an attacker from the floor outside and
// its victim glide to the arena edge and play out the move.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AFB54(uint8_t* rdram, xlate_context* ctx); // attacker: glides to the edge, ends the pair
void func_800AFD10(uint8_t* rdram, xlate_context* ctx); // victim: glides or turns, takes the hit and falls
// (participant, other member, heading word) the glide's target, heading and animation by role
void func_800C4CC8(uint8_t* rdram, xlate_context* ctx);
}
