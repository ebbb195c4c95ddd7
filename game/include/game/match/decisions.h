// The match's decisions: recording one in the result word and log,
// eliminations and the hand-over to a partner, the count-out and time-limit
// decisions, the pause menu's leave request and the participant query.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B2BAC(uint8_t* rdram, xlate_context* ctx); // (winners list, losers list, result word)
void func_800B31F8(uint8_t* rdram, xlate_context* ctx); // (index) eliminates; v0 1 when the match is over
void func_800B1FFC(uint8_t* rdram, xlate_context* ctx); // (index) the partner takes over
void func_800B12FC(uint8_t* rdram, xlate_context* ctx); // (kind) count-out or time limit; v0 1 when over
void func_800B2158(uint8_t* rdram, xlate_context* ctx); // leave request: no winner, nothing handed back
void func_800B118C(uint8_t* rdram, xlate_context* ctx); // v0 mask of the selected, active participants
void func_800B4DD8(uint8_t* rdram, xlate_context* ctx); // reads the result word only
}
