// The dazed and collapse handlers, and the dazed fall.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AB260(uint8_t* rdram, xlate_context* ctx); // dazed: struggle up, or fall with an end request
void func_800AB7EC(uint8_t* rdram, xlate_context* ctx); // collapse: special condition, tint, knock-down
void func_800A9ED0(uint8_t* rdram, xlate_context* ctx); // dazed fall: the opponent's hit, knock-down
}
