// The single strikes: the shared strike frame and its members, the body-box
// correction by action most of them use, and the three strikes that add a
// charge, a corner approach or the attack mark.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800CC204(uint8_t* rdram, xlate_context* ctx); // (record) body-box correction by its action
void func_800CC3A4(uint8_t* rdram, xlate_context* ctx); // () the corner strike
void func_800CC6D8(uint8_t* rdram, xlate_context* ctx); // () the marking strike
void func_800CCB44(uint8_t* rdram, xlate_context* ctx); // () the strikes of actions 0x1A..0x1C
void func_800CCE78(uint8_t* rdram, xlate_context* ctx); // () the charged strike
void func_800CD3D4(uint8_t* rdram, xlate_context* ctx); // () the chained strike
void func_800CD688(uint8_t* rdram, xlate_context* ctx); // () a strike that teaches the strike memory
void func_800CDBB0(uint8_t* rdram, xlate_context* ctx); // () a plain strike
void func_800CE280(uint8_t* rdram, xlate_context* ctx); // () the strike of the common set
}
