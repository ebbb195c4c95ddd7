// A scene node of the front end set up at the origin: the node routine takes
// its z on the stack, so the caller's frame holds it.
#pragma once

#include <cstdint>

#include "game/calling.h"
#include "game/engine/scene.h"

namespace brx::front_end {

inline void set_up_node(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t node, uint32_t kind) {
    stack.set_argument(rdram, 0, float_word(0.0f));
    call(func_80001730, rdram, ctx, node, kind, float_word(0.0f), float_word(0.0f));
}

} // namespace brx::front_end
