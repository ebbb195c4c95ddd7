// The front end's copy of the arena scene unit: thin bodies over the shared one.
#include "game/front_end/arena_unit.h"

#include "game/arena_unit/arena_unit.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "xlate/code_registry.h"

// Builds, steps and releases the arena by handing kFrontEndArena to the shared brx::arena
// routines, and keeps no state here. Build and release are each also given the matching ring
// function, func_800C22D0 and func_800C25DC, while a step enters through func_800C21D4 and reaches
// the ring in func_800C2554.
extern "C" void func_800C1C20(uint8_t* rdram, xlate_context* ctx) {
    brx::arena::build(rdram, ctx, brx::arena::kFrontEndArena, func_800C22D0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C1C20, 0x5B4, func_800C1C20);

extern "C" void func_800C22D0(uint8_t* rdram, xlate_context* ctx) {
    brx::arena::build_ring(rdram, ctx, brx::arena::kFrontEndArena);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C22D0, 0x284, func_800C22D0);

// Passes its context straight on, so func_800C2554 sees the same argument registers; the stack
// frame is held until that call returns.
extern "C" void func_800C21D4(uint8_t* rdram, xlate_context* ctx) {
    const brx::StackFrame stack(ctx, brx::kCallFrame);
    func_800C2554(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C21D4, 0x20, func_800C21D4);

extern "C" void func_800C2554(uint8_t* rdram, xlate_context* ctx) {
    brx::arena::step_ring(rdram, ctx, brx::arena::kFrontEndArena);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C2554, 0x88, func_800C2554);

extern "C" void func_800C21F4(uint8_t* rdram, xlate_context* ctx) {
    brx::arena::release(rdram, ctx, brx::arena::kFrontEndArena, func_800C25DC);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C21F4, 0xDC, func_800C21F4);

extern "C" void func_800C25DC(uint8_t* rdram, xlate_context* ctx) {
    brx::arena::release_ring(rdram, ctx, brx::arena::kFrontEndArena);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C25DC, 0xC4, func_800C25DC);
