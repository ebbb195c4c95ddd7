// The entrance poses: the pose sequence a participant plays when its
// entrance starts, and the waiting pose it holds before and after it.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800E57A0(uint8_t* rdram, xlate_context* ctx); // () waiting pose of the current participant
void func_800E5AB0(uint8_t* rdram, xlate_context* ctx); // () pose sequence of the current participant
}
