// The match's phase machine with its entrance order, end checks and resets,
// and the participant presented at the end.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B099C(uint8_t* rdram, xlate_context* ctx); // one frame of the match's phases
void func_800B4FE0(uint8_t* rdram, xlate_context* ctx); // lets the next participant make its entrance
void func_800B2238(uint8_t* rdram, xlate_context* ctx); // pin count; v0 1 when it ended the match
void func_800B28BC(uint8_t* rdram, xlate_context* ctx); // match clock and time limit; v0 1 when over
void func_800B2680(uint8_t* rdram, xlate_context* ctx); // outside count; v0 1 when over
void func_800B29A0(uint8_t* rdram, xlate_context* ctx); // (flag A mask, flag B mask) end requests
void func_800B21D0(uint8_t* rdram, xlate_context* ctx); // (index) resets its pin count
void func_800B2628(uint8_t* rdram, xlate_context* ctx); // resets the outside count
void func_800B4DC8(uint8_t* rdram, xlate_context* ctx); // does nothing
void func_800B5304(uint8_t* rdram, xlate_context* ctx); // v0 the participant presented at the end, -1 none
}
