// The thrown path: a participant carried in a fixed number of frames to a
// point and heading its action chooses, with a second participant shifted
// along.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800D6EA0(uint8_t* rdram, xlate_context* ctx); // (mover, reference or 0) steps and frames of the path
void func_800D7CD4(uint8_t* rdram, xlate_context* ctx); // (mover, carried or 0) v0 1 when the path is over
}
