// Screen 32, the roster variant edit.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B54C4(uint8_t* rdram, xlate_context* ctx); // () setup entry 0's variant into the edit fields
void func_800B5630(uint8_t* rdram, xlate_context* ctx); // (code) v0 = 31: the keyboard on the name (0x425) or nickname
void func_800B56D8(uint8_t* rdram, xlate_context* ctx); // () the record's default variant into the edit fields
void func_800B57AC(uint8_t* rdram, xlate_context* ctx); // () the edit fields back into the variant
}
