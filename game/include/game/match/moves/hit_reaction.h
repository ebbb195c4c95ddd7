// The partner hit reaction: a strike that touched its defender links the
// pair, works out the defender's reaction word and starts the hit-reaction
// action; beside it the side the attacker stands on and the guard's
// reversal.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800CA9B0(uint8_t* rdram, xlate_context* ctx); // (attacker, defender, strike kind bit)
void func_800CB694(uint8_t* rdram, xlate_context* ctx); // (defender, attacker) v0 1 when it reversed the hit
void func_800CBB88(uint8_t* rdram, xlate_context* ctx); // (defender, attacker) the side flags
}
