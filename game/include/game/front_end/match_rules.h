// The rule builder: the game mode, the options and the positions'
// controllers turned into the match rules the match reads.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AFF34(uint8_t* rdram, xlate_context* ctx); // () builds the match rules
}
