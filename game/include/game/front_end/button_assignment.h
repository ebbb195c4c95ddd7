// Screen 21, the button assignment: a column per controller port with its
// seven game functions and their buttons, layouts stored in and loaded from
// the pak image's assignment slots, and the leave rows' vote.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AD890(uint8_t* rdram, xlate_context* ctx); // () entry of screen 21
void func_800AD984(uint8_t* rdram, xlate_context* ctx); // () v0 = the screen, or 0x200 back
void func_800AD6F4(uint8_t* rdram, xlate_context* ctx); // (list state, first row, port) the port's eight lines
void func_800AD6A0(uint8_t* rdram, xlate_context* ctx); // (port, function, code) assigns, swapping with its holder
void func_800AD600(uint8_t* rdram, xlate_context* ctx); // (pad record) v0 = first new button's code, -1 none
}
