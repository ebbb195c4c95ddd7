// The title scene: the 3D backdrop with a 2D layer on top, faded in and out
// by a frame timer, until the menus take over or the timer runs out.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C1560(uint8_t* rdram, xlate_context* ctx); // () builds the three nodes
void func_800C1664(uint8_t* rdram, xlate_context* ctx); // () set-up
void func_800C1754(uint8_t* rdram, xlate_context* ctx); // () release
void func_800C1778(uint8_t* rdram, xlate_context* ctx); // () empties the player slots
void func_800C17AC(uint8_t* rdram, xlate_context* ctx); // () nothing
void func_800C17BC(uint8_t* rdram, xlate_context* ctx); // () one step of the four-model script
void func_800C1970(uint8_t* rdram, xlate_context* ctx); // (2D step's result) v0 = the frame's result
void func_800C1AC4(uint8_t* rdram, xlate_context* ctx); // () v0 = 0, or -1 for the menu screens
void func_800C1BF0(uint8_t* rdram, xlate_context* ctx); // () global matrices of the title's nodes
}
