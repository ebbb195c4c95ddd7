// The jumps across the arena edge between the zones: outward from inside
// onto the edge zone (staying there or going on down to the floor), or
// straight down from the edge zone; inward from the floor onto the edge zone
// (staying there or going on into the arena), or straight in from the edge
// zone. Both end in the rest action.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C14FC(uint8_t* rdram, xlate_context* ctx); // () outward, one frame of its step machine
void func_800C1A68(uint8_t* rdram, xlate_context* ctx); // () inward, one frame of its step machine
}
