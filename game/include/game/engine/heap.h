// The game's one general heap: a next-fit allocator over an address-ordered
// circular free list in 16-byte units, placed over the upper 2 MB of the
// game's 4 MB (layout in game/engine/heap_records.h).
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace brx::engine {

// The game never tests what the heap gives it; code that would write through
// a zero block instead ends the process here with a line naming the routine
// and the size asked for (exit status 1). Returns `block` when it is not 0.
uint32_t block_or_exit(uint32_t block, const char* routine, uint32_t size);

} // namespace brx::engine

extern "C" {
// a0 = size in bytes; v0 = a 16-byte aligned payload of at least that size,
// or 0 when no free block is large enough. The payload is not cleared.
void func_800007F4(uint8_t* rdram, xlate_context* ctx);
// a0 = payload from func_800007F4 that is not yet freed: returns its block
// to the heap. 0 is ignored; a block not in use is refused with a message.
void func_800008FC(uint8_t* rdram, xlate_context* ctx);
}
