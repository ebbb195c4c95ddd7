// Calls that the scene routines make into the matrix kit and to each other,
// in the game's register convention; private to the scene files.
#pragma once

#include <cstdint>

#include "game/calling.h"
#include "game/engine/scene.h"
#include "game/system_library/matrix_kit.h"
#include "game/system_library/trigonometry.h"
#include "xlate/rdram.h"
#include "xlate/xlate_context.h"

namespace brx::engine::scene_calls {

// The point (x, y, z) through m into out, out + 4, out + 8; the three stack
// arguments go in the caller's frame.
inline void transform_point(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t m, float x, float y,
                            float z, uint32_t out) {
    stack.set_argument(rdram, 0, out);
    stack.set_argument(rdram, 1, out + 4);
    stack.set_argument(rdram, 2, out + 8);
    call(func_80013950, rdram, ctx, m, float_word(x), float_word(y), float_word(z));
}

// The vector at v, v + 4, v + 8 scaled to length 1.
inline void normalise(uint8_t* rdram, xlate_context* ctx, uint32_t v) {
    call(func_80013B60, rdram, ctx, v, v + 4, v + 8);
}

inline float square_root(uint8_t* rdram, xlate_context* ctx, float x) {
    ctx->f12.fl = x;
    func_80013BF0(rdram, ctx);
    return ctx->f0.fl;
}

// out = a x b with the scene code's own product.
inline void multiply(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, uint32_t out) {
    call(func_80002004, rdram, ctx, a, b, out);
}

} // namespace brx::engine::scene_calls
