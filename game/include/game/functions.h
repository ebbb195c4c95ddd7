// Translated functions of the game's main segment that host code names.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// The game's entry: clears the BSS, sets the boot stack and goes on to the
// boot procedure (a0 passed through).
void func_80000400(uint8_t* rdram, xlate_context* ctx);
}
