// The match's copy of the arena scene unit: thin bodies over the shared one.
#include "game/match/arena_unit.h"

#include "game/arena_unit/arena_unit.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "xlate/code_registry.h"

// Binds the shared arena routines to kMatchArena, handing build and release the match's own ring
// functions so that ring work stays with this copy.
extern "C" void func_80091100(uint8_t* rdram, xlate_context* ctx) {
    brx::arena::build(rdram, ctx, brx::arena::kMatchArena, func_800917B0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80091100, 0x5B4, func_80091100);

extern "C" void func_800917B0(uint8_t* rdram, xlate_context* ctx) {
    brx::arena::build_ring(rdram, ctx, brx::arena::kMatchArena);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800917B0, 0x284, func_800917B0);

// Steps the ring through func_80091A34 from within a call frame of its own; the argument registers
// in ctx are passed on untouched.
extern "C" void func_800916B4(uint8_t* rdram, xlate_context* ctx) {
    const brx::StackFrame stack(ctx, brx::kCallFrame);
    func_80091A34(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800916B4, 0x20, func_800916B4);

extern "C" void func_80091A34(uint8_t* rdram, xlate_context* ctx) {
    brx::arena::step_ring(rdram, ctx, brx::arena::kMatchArena);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80091A34, 0x88, func_80091A34);

// The counterpart of func_80091100: release is given func_80091ABC for the ring, just as build is
// given func_800917B0, so the two pairs have to be kept matched.
extern "C" void func_800916D4(uint8_t* rdram, xlate_context* ctx) {
    brx::arena::release(rdram, ctx, brx::arena::kMatchArena, func_80091ABC);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800916D4, 0xDC, func_800916D4);

extern "C" void func_80091ABC(uint8_t* rdram, xlate_context* ctx) {
    brx::arena::release_ring(rdram, ctx, brx::arena::kMatchArena);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80091ABC, 0xC4, func_80091ABC);
