// The entity code's empty hooks: each stores its argument registers in its
// caller's argument slots and does nothing else.
#pragma once

#include "xlate/xlate_context.h"

extern "C" {
void func_8000B9D0(uint8_t* rdram, xlate_context* ctx); // v0 = 0
void func_8000B9DC(uint8_t* rdram, xlate_context* ctx); // v0 = 0
void func_8000B9E8(uint8_t* rdram, xlate_context* ctx); // (parameter buffer, id, variant) no result
void func_8000B9F8(uint8_t* rdram, xlate_context* ctx); // v0 = 1
void func_8000BB24(uint8_t* rdram, xlate_context* ctx); // (entity, b1, b2, b3) no result
void func_8000BB38(uint8_t* rdram, xlate_context* ctx); // no result
void func_8000BB40(uint8_t* rdram, xlate_context* ctx); // no result
}
