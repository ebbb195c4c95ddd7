// The state handler of free movement: a participant that starts to move
// under its commands turns toward the wanted heading, walks and stops.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A888C(uint8_t* rdram, xlate_context* ctx); // the ActionTable's movement action (3)
}
