// The downed-participant push: a move sweeps aside the participants lying
// near it.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// (mover, unused, flags A exclude mask, flags B exclude mask, sp+0x10 reaction word)
void func_800CA83C(uint8_t* rdram, xlate_context* ctx);
}
