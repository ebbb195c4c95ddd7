// What the HUD's routines share: the placer's call with its eight stack
// arguments (a layer is hidden by its node's not-drawn bit, node_drawing.h).
#pragma once

#include <cstdint>

#include "game/calling.h"
#include "game/engine/scene_records.h"
#include "game/match/hud.h"
#include "node_drawing.h"
#include "xlate/record.h"

namespace brx::match {

// Room for the placer's stack arguments.
inline constexpr uint32_t kPlaceFrame = 0x30;

struct Colour {
    uint32_t r = 255, g = 255, b = 255, a = 255;
};

struct Placement {
    int32_t x = 0, y = 0;
    float ax = 0.0f, ay = 0.0f;
    float sx = 1.0f, sy = 1.0f;
    Colour colour;
};

// The placer called from a frame of at least kPlaceFrame bytes.
inline void place(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t node, uint32_t quad,
                  const Placement& p) {
    const uint32_t words[] = {float_word(p.ax), float_word(p.ay), float_word(p.sx), float_word(p.sy),
                              p.colour.r,       p.colour.g,       p.colour.b,       p.colour.a};
    for (uint32_t i = 0; i < 8; i++) {
        stack.set_argument(rdram, i, words[i]);
    }
    call(func_80092AE4, rdram, ctx, node, quad, static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y));
}

} // namespace brx::match
