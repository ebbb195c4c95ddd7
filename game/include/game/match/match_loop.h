// The match overlay's entry and the loop of one match: set-up, the frames
// from the opening fade to the closing one, and the release.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_80090000_s3(uint8_t* rdram, xlate_context* ctx); // () the no-participant sequence, or matches
void func_8009007C(uint8_t* rdram, xlate_context* ctx);    // () one match from set-up to release
}
