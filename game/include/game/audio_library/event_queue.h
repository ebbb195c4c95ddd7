// The players' event queues and the library's byte copy.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {

// Sets up the EventQueue a0 with a2 nodes from a1 on its free list (the
// last node of the array handed out first).
void func_8002096C(uint8_t* rdram, xlate_context* ctx);
// Posts a copy of the 16-byte event a1 into the queue a0, a2 (s32)
// microseconds after the last pending event before it; 0x7FFFFFFF posts at
// the end. A queue without a free node drops the event.
void func_800207BC(uint8_t* rdram, xlate_context* ctx);
// Takes the earliest event of the queue a0 into the buffer a1; v0 = its
// delta. An empty queue writes type -1 only and returns 0.
void func_800208E0(uint8_t* rdram, xlate_context* ctx);
// Removes every pending event of type a1 (s16) from the queue a0, keeping
// the due times of the others.
void func_800206A0(uint8_t* rdram, xlate_context* ctx);
// Moves every pending event of the queue a0 to its free list.
void func_8002074C(uint8_t* rdram, xlate_context* ctx);
// Copies a2 (s32) bytes from a0 to a1 one at a time, ascending; nothing for
// a count of 0 or less.
void func_80026370(uint8_t* rdram, xlate_context* ctx);
}
