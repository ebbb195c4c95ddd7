// The guard (action 0x39) and the reaction to a hit taken while guarding.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800ACF6C(uint8_t* rdram, xlate_context* ctx); // guard: up while held, then down and standing
void func_800AD2EC(uint8_t* rdram, xlate_context* ctx); // guarded hit: a stagger, then the guard raised
}
