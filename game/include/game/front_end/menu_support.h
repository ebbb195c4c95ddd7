// The small routines around the menu input handler: the port that drives
// the menus, the screens' header items, value ranges, the scaled selection,
// the slot label numbers, the record preview, the entry swap, the pair
// toggle and the grid's nearest usable cell.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A9464(uint8_t* rdram, xlate_context* ctx); // () v0 = menu port 0..5
void func_800A9028(uint8_t* rdram, xlate_context* ctx); // (screen record) the player labels
void func_800A64A0(uint8_t* rdram, xlate_context* ctx); // () header item of the mode
void func_800A6588(uint8_t* rdram, xlate_context* ctx); // () header of the statistics screens
void func_800A65CC(uint8_t* rdram, xlate_context* ctx); // () header of the keyboard
void func_800A6614(uint8_t* rdram, xlate_context* ctx); // () header of the grid
void func_800A6668(uint8_t* rdram, xlate_context* ctx); // (element) header by the element's action
void func_800A66EC(uint8_t* rdram, xlate_context* ctx); // () notice of screen 30
void func_800A6798(uint8_t* rdram, xlate_context* ctx); // (element) header by its reference byte
void func_800A67FC(uint8_t* rdram, xlate_context* ctx); // (element) value range into its flags
void func_800A62FC(uint8_t* rdram, xlate_context* ctx); // (record) the record's second text at 244, 180
void func_800A6334(uint8_t* rdram, xlate_context* ctx); // (record) preview commit
void func_800A5F24(uint8_t* rdram, xlate_context* ctx); // (direction) statistics step
void func_800A5F78(uint8_t* rdram, xlate_context* ctx); // (n) v0 = n scaled to a slot
void func_800A5FCC(uint8_t* rdram, xlate_context* ctx); // (slot, member) v0 = label number
void func_800A6398(uint8_t* rdram, xlate_context* ctx); // (i, j) swaps two entries or pairs
void func_800ABAD0(uint8_t* rdram, xlate_context* ctx); // (element A, element B, operation) pair toggle
void func_800A7270(uint8_t* rdram, xlate_context* ctx); // (screen record, mode, start) v0 = nearest usable cell
}
