// The match camera: the routine that stores the frame's eye and target.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// (f12 eye x, f14 eye y, a2 eye z', a3 target x, stack target y, z') stores z negated
void func_8009BD88(uint8_t* rdram, xlate_context* ctx);
}
