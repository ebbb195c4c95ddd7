// Calls that the scene routines make into the matrix kit and to each other,
// in the game's register convention; private to the scene files.
#pragma once

#include <bit>
#include <cstdint>

#include "game/calling.h"
#include "game/engine/scene.h"
#include "game/system_library/matrix_kit.h"
#include "game/system_library/trigonometry.h"
#include "xlate/rdram.h"
#include "xlate/xlate_context.h"

namespace brx::engine::scene_calls {

// The point (x, y, z) through m into out, out + 4, out + 8; the caller's frame
// has room for three stack arguments.
inline void transform_point(uint8_t* rdram, xlate_context* ctx, uint32_t m, float x, float y, float z,
                            uint32_t out) {
    const uint32_t sp = static_cast<uint32_t>(ctx->r29);
    xlate::wr_u32(rdram, sp + kStackArguments + 0, out);
    xlate::wr_u32(rdram, sp + kStackArguments + 4, out + 4);
    xlate::wr_u32(rdram, sp + kStackArguments + 8, out + 8);
    ctx->r4 = xlate::n64_reg(m);
    ctx->r5 = float_reg(x);
    ctx->r6 = float_reg(y);
    ctx->r7 = float_reg(z);
    func_80013950(rdram, ctx);
}

// The vector at v, v + 4, v + 8 scaled to length 1.
inline void normalise(uint8_t* rdram, xlate_context* ctx, uint32_t v) {
    ctx->r4 = xlate::n64_reg(v);
    ctx->r5 = xlate::n64_reg(v + 4);
    ctx->r6 = xlate::n64_reg(v + 8);
    func_80013B60(rdram, ctx);
}

inline float square_root(uint8_t* rdram, xlate_context* ctx, float x) {
    ctx->f12.fl = x;
    func_80013BF0(rdram, ctx);
    return ctx->f0.fl;
}

// out = a x b with the scene code's own product.
inline void multiply(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, uint32_t out) {
    ctx->r4 = xlate::n64_reg(a);
    ctx->r5 = xlate::n64_reg(b);
    ctx->r6 = xlate::n64_reg(out);
    func_80002004(rdram, ctx);
}

inline void call_with_address(uint8_t* rdram, xlate_context* ctx, xlate_func_t* fn, uint32_t address) {
    ctx->r4 = xlate::n64_reg(address);
    fn(rdram, ctx);
}

} // namespace brx::engine::scene_calls
