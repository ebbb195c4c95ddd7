// The audio library's heap and its doubly linked lists.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {

// Sets up the AudioHeap a0 over a2 bytes from a1 (rounded up to 16).
void func_80013D60(uint8_t* rdram, xlate_context* ctx);
// a0, a1 only stored in the caller's argument slots; a block of a3 elements
// of the stack word's size from the heap a2, in 16-byte steps; v0 = the
// block, or 0 with the heap unchanged when it does not fit.
void func_80013FC0(uint8_t* rdram, xlate_context* ctx);
// Unlinks the element a0 from its list; its own links stay as they were.
void func_80013F00(uint8_t* rdram, xlate_context* ctx);
// Links the element a0 directly behind the link a1.
void func_80013F30(uint8_t* rdram, xlate_context* ctx);
// Does nothing; nothing calls it.
void func_80014020(uint8_t* rdram, xlate_context* ctx);
}
