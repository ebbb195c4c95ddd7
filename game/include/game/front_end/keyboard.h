// Screen 31, the on-screen keyboard and its text edits.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// (use) 0 new profile, 1 the recording prompt, 2 variant name, 3 variant
// nickname, 4 the owner's name.
void func_800B3550(uint8_t* rdram, xlate_context* ctx);
void func_800B3FA0(uint8_t* rdram, xlate_context* ctx); // () v0 = 31 stay, 512 back, or END's or the prompt's
void func_800B395C(uint8_t* rdram, xlate_context* ctx); // () v0 = the edited text's buffer
void func_800B39A4(uint8_t* rdram, xlate_context* ctx); // () v0 = the edited text's limit
void func_800B38F4(uint8_t* rdram, xlate_context* ctx); // () v0 = the character under the grid cursor
void func_800B39E0(uint8_t* rdram, xlate_context* ctx); // () types it
void func_800B3A48(uint8_t* rdram, xlate_context* ctx); // () deletes a character
void func_800B3AC4(uint8_t* rdram, xlate_context* ctx); // () opens a gap at the text cursor
void func_800B3B30(uint8_t* rdram, xlate_context* ctx); // () v0 = -1 when the text cursor may move right
void func_800B3B9C(uint8_t* rdram, xlate_context* ctx); // (0 name, 1 nickname) copies the edit buffer back
}
