// How the wrappers take arguments and hand back results.
#pragma once

#include <cstdint>

#include "xlate/rdram.h"
#include "xlate/xlate_context.h"

namespace xlate::os {

// Argument 1..4: a0..a3, low 32 bits.
inline uint32_t arg(const xlate_context* ctx, unsigned n) {
    return static_cast<uint32_t>((&ctx->r4)[n - 1]);
}
// Argument 5, 6, 7: the caller's stack words at sp + 0x10, 0x14, 0x18.
inline uint32_t stack_arg(const uint8_t* rdram, const xlate_context* ctx, unsigned n) {
    return rd_u32(rdram, static_cast<uint32_t>(ctx->r29) + 0x10 + 4 * (n - 5));
}
inline uint64_t arg64(const xlate_context* ctx, unsigned first) {
    return (uint64_t{arg(ctx, first)} << 32) | arg(ctx, first + 1);
}
inline void ret_s32(xlate_context* ctx, uint32_t v) {
    ctx->r2 = n64_reg(v);
}
inline void ret_u32(xlate_context* ctx, uint32_t v) {
    ctx->r2 = v;
}
inline void ret_64(xlate_context* ctx, uint64_t v) {
    ctx->r2 = n64_reg(static_cast<uint32_t>(v >> 32));
    ctx->r3 = n64_reg(static_cast<uint32_t>(v));
}

} // namespace xlate::os
