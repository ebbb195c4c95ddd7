// The lock-up: the leader's and the held side's move routines, the leader's
// choice of a follow-up from its command, the held side's counter and its
// readiness, judged on its first press.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C5F84(uint8_t* rdram, xlate_context* ctx); // () move routine: the leader of the lock-up
void func_800C6668(uint8_t* rdram, xlate_context* ctx); // () move routine: the held side of the lock-up
// (leader, held, command) v0 0 a move chosen, 1 paired actions set, 2 nothing, 3 the held side counters
void func_800C6DFC(uint8_t* rdram, xlate_context* ctx);
void func_800C7680(uint8_t* rdram, xlate_context* ctx); // (leader, held) v0 1 the held side counters
void func_800C78B0(uint8_t* rdram, xlate_context* ctx); // (held, leader, pressed bits) counter readiness
}
