// The struggle of the participant held in a plain hold.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800CFE44(uint8_t* rdram, xlate_context* ctx); // () move routine: the held one
}
