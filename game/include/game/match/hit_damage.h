// The one routine through which every hit does harm.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// (mover, attacker, defender) v0 the damage as a signed halfword; the
// mover's move parameters describe the hit, the attacker is credited.
void func_8009DF20(uint8_t* rdram, xlate_context* ctx);
}
