// The match's set-up: the participants' data files before the first frame,
// and the four participant records at the start of the match.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B07C0(uint8_t* rdram, xlate_context* ctx); // clears the match state and loads the data files
void func_800B3400(uint8_t* rdram, xlate_context* ctx); // fills the records from the set-up and rules
}
