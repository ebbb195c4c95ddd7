// The menu state machine: what an element's code 0x400..0x43A does to the
// set-up, and where the menus go next.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// (screen record, code) v0 = next screen, 0x200 back, or a code to run next
void func_800A7E34(uint8_t* rdram, xlate_context* ctx);
}
