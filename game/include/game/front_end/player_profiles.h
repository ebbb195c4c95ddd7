// Screen 30, the player profiles: the list's actions, its compatibility test
// with the mode, and the recording of a finished match into a profile.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B2EA8(uint8_t* rdram, xlate_context* ctx); // (slot) v0 = 1 fits the mode, 0 not, -1 empty or unknown
void func_800B2F50(uint8_t* rdram, xlate_context* ctx); // () prepares screen 30
// (slot, or -1 to start a copy, -2 a delete) v0 = next screen: 30, 31 or 26
void func_800B3098(uint8_t* rdram, xlate_context* ctx);
void func_800B3454(uint8_t* rdram, xlate_context* ctx); // () v0 = 30, or 512 when no action was waiting
void func_800B3C14(uint8_t* rdram, xlate_context* ctx); // (side) v0 = 26, or -1 when the store failed
void func_800B3E48(uint8_t* rdram, xlate_context* ctx); // (default) v0 = the screen after the keyboard's END
}
