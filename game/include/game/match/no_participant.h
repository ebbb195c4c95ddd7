// The sequence the match overlay plays when the front end hands over with no
// participant chosen: two characters in scripted scenes until a button or
// the last scene ends it with a fade to white.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800903D8(uint8_t* rdram, xlate_context* ctx); // () the whole sequence, set-up to release
}
