// The entity code's empty hooks. Each keeps its argument registers in the
// argument slots of its caller's frame (the 16 bytes at its own sp), as its
// code does, and nothing else.
#include <cstdint>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/entity_hooks.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;

extern "C" void func_8000B9D0(uint8_t* rdram, xlate_context* ctx) {
    keep_arguments(rdram, ctx, 1);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B9D0, 0xC, func_8000B9D0);

extern "C" void func_8000B9DC(uint8_t* rdram, xlate_context* ctx) {
    keep_arguments(rdram, ctx, 1);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B9DC, 0xC, func_8000B9DC);

extern "C" void func_8000B9E8(uint8_t* rdram, xlate_context* ctx) {
    keep_arguments(rdram, ctx, 3);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B9E8, 0x10, func_8000B9E8);

extern "C" void func_8000B9F8(uint8_t* rdram, xlate_context* ctx) {
    keep_arguments(rdram, ctx, 1);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B9F8, 0xC, func_8000B9F8);

extern "C" void func_8000BB24(uint8_t* rdram, xlate_context* ctx) {
    keep_arguments(rdram, ctx, 4);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000BB24, 0x14, func_8000BB24);

extern "C" void func_8000BB38(uint8_t* rdram, xlate_context* ctx) {
    keep_arguments(rdram, ctx, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000BB38, 0x8, func_8000BB38);

extern "C" void func_8000BB40(uint8_t* rdram, xlate_context* ctx) {
    keep_arguments(rdram, ctx, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000BB40, 0x8, func_8000BB40);
