// The match's control loop: the order in which the participants step each
// frame, one participant's step, and the pad mapping into command bits.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B4178(uint8_t* rdram, xlate_context* ctx); // one frame of every participant
void func_800B47D4(uint8_t* rdram, xlate_context* ctx); // the current participant's step
void func_800B4C38(uint8_t* rdram, xlate_context* ctx); // (port, command word) pad bits to command bits
}
