// The state handler of a participant standing free: the meter shortcut, the
// reactions once the match is decided, the rule-driven actions, recovery and
// drift, the contact step, and the start checks in their fixed order.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A7EE4(uint8_t* rdram, xlate_context* ctx); // the ActionTable's standing action
}
