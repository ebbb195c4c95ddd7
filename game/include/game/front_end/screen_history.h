// The menus' screen history and what goes with it: the push and top, the
// step back with the restore work of the screen it returns to, the START
// shortcuts, the reset of the menu flow and the screens' music.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A6988(uint8_t* rdram, xlate_context* ctx); // (screen, cursor) push
void func_800A69DC(uint8_t* rdram, xlate_context* ctx); // () v0 = screen of the top entry, -1 when empty
void func_800A6A10(uint8_t* rdram, xlate_context* ctx); // (screen record) v0 = the screen stepped back to
void func_800A7CE4(uint8_t* rdram, xlate_context* ctx); // (screen record, action) v0 = action to run, -1 none
void func_800AB820(uint8_t* rdram, xlate_context* ctx); // () menu flow reset
void func_800A97BC(uint8_t* rdram, xlate_context* ctx); // () the frame's music request
}
