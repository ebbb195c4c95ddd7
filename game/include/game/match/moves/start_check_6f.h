// The standing participant's start of action 0x6F: out of the ring, empty
// handed, pressing for it with a direction its situation allows.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800D84A4(uint8_t* rdram, xlate_context* ctx); // (record, held, pressed, direction bits) v0 1 started
}
