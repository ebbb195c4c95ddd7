// The set-up screens of an elimination series: the hand-over to the count
// screen, its step with both sides choosing at once, its confirmation, and
// the slot layout and entry of the series screen.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AC420(uint8_t* rdram, xlate_context* ctx); // () from the controller screen to the count screen
void func_800AC55C(uint8_t* rdram, xlate_context* ctx); // () v0 = -1 stay, 0x200 back, 23 both confirmed
void func_800AC4A8(uint8_t* rdram, xlate_context* ctx); // () v0 = 23, the counts taken
void func_800AE39C(uint8_t* rdram, xlate_context* ctx); // () slots and match rows of the series screen
void func_800AE568(uint8_t* rdram, xlate_context* ctx); // () entry of the series screen
}
