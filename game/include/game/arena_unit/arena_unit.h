// The arena scene unit's body, host code that both overlays' routines run
// over their own address set. Nothing registers these: each overlay's six
// routines are thin bodies around them, and the routine a body goes on to
// (the build's ring objects, the release's second part) is passed by name.
#pragma once

#include <cstdint>

#include "game/arena_unit/arena_records.h"
#include "xlate/xlate_context.h"

namespace brx::arena {

// (a0 = variant, a1 = arena index) the base node, the raised fixture, the
// corner groups, their matrices, then `ring`.
void build(uint8_t* rdram, xlate_context* ctx, const ArenaUnit& unit, xlate_func_t* ring);
// Objects C and D and the four ring nodes showing C.
void build_ring(uint8_t* rdram, xlate_context* ctx, const ArenaUnit& unit);
// The ring nodes show C or D, alternating.
void step_ring(uint8_t* rdram, xlate_context* ctx, const ArenaUnit& unit);
// Every used slot and objects A and B, then `ring`.
void release(uint8_t* rdram, xlate_context* ctx, const ArenaUnit& unit, xlate_func_t* ring);
void release_ring(uint8_t* rdram, xlate_context* ctx, const ArenaUnit& unit);

} // namespace brx::arena
