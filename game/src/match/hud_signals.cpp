// The HUD's event hooks, which the hooks, the phase machine and the move
// routines signal: what the events mean to the rest of the game is not
// known, and they do nothing.
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/hud.h"
#include "xlate/code_registry.h"

using namespace brx;

extern "C" void func_80098ACC(uint8_t* rdram, xlate_context* ctx) {
    (void)rdram;
    (void)ctx;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098ACC, 0x8, func_80098ACC);

extern "C" void func_80098B74(uint8_t* rdram, xlate_context* ctx) {
    (void)rdram;
    (void)ctx;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098B74, 0x8, func_80098B74);

extern "C" void func_80098354(uint8_t* rdram, xlate_context* ctx) {
    (void)rdram;
    (void)ctx;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098354, 0xC, func_80098354);

extern "C" void func_80098B34(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    call(func_80098ACC, rdram, ctx, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098B34, 0x20, func_80098B34);

extern "C" void func_80098B54(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    call(func_80098ACC, rdram, ctx, 6);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098B54, 0x20, func_80098B54);
