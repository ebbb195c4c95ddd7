// Six short state handlers that play one or two fixed animations and hand
// over to the next action once they have run out: the edge turn, the turn
// back, the own move 0x7F, a pose, the short walk and the two-part rise.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A86FC(uint8_t* rdram, xlate_context* ctx); // edge turn, then standing facing a side
void func_800A9580(uint8_t* rdram, xlate_context* ctx); // turn back, then standing
void func_800A9730(uint8_t* rdram, xlate_context* ctx); // own move 0x7F, ends with one frame left
void func_800A9880(uint8_t* rdram, xlate_context* ctx); // a pose, then standing
void func_800AAFC0(uint8_t* rdram, xlate_context* ctx); // short walk, then walking in action 3
void func_800ACBD8(uint8_t* rdram, xlate_context* ctx); // two-part rise, then the common end
}
