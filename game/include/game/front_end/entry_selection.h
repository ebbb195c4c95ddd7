// The small services over the set-up's entries and the player slots that
// the menus and the element drawers call: filling and dropping an entry,
// whether a record in a variant is taken and the next free variant, the
// panel layout of the mode, the result of a position and the names and
// values the drawers show.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Setters and selection tests ----
void func_800A5A9C(uint8_t* rdram, xlate_context* ctx); // (entry, page, record, variant; level) fill an entry
void func_800A5AC4(uint8_t* rdram, xlate_context* ctx); // (entry, page, record, variant; level, controller)
void func_800A5AF4(uint8_t* rdram, xlate_context* ctx); // (entry) a positive record id negated
void func_800A5800(uint8_t* rdram, xlate_context* ctx); // (record, variant) v0 = -1 taken, 0 free
void func_800A58EC(uint8_t* rdram, xlate_context* ctx); // (record) v0 = first free variant, -1 none
void func_800A5988(uint8_t* rdram, xlate_context* ctx); // (record, variant, step) v0 = next free variant
void func_800A5A34(uint8_t* rdram, xlate_context* ctx); // () v0 = entries with a positive record id

// ---- Layout and result ----
void func_800A36E8(uint8_t* rdram, xlate_context* ctx); // () v0 = panel layout descriptor of the mode
void func_800A5D4C(uint8_t* rdram, xlate_context* ctx); // (position) v0 = 1 won, 2 lost, 3 no winner

// ---- Getters of the entries ----
void func_800A5B1C(uint8_t* rdram, xlate_context* ctx); // (entry) v0 = name text
void func_800A5B50(uint8_t* rdram, xlate_context* ctx); // (entry) v0 = name text, second form
void func_800A5B84(uint8_t* rdram, xlate_context* ctx); // (entry) v0 = the record's image number
void func_800A5BB0(uint8_t* rdram, xlate_context* ctx); // (entry) v0 = image number + 1
void func_800A5BDC(uint8_t* rdram, xlate_context* ctx); // (entry) v0 = controller byte
void func_800A5BF0(uint8_t* rdram, xlate_context* ctx); // (side) v0 = controller byte of the side's entry
void func_800A5C28(uint8_t* rdram, xlate_context* ctx); // (side) v0 = the side's display name

// ---- Getters of the player slots ----
void func_800A5C9C(uint8_t* rdram, xlate_context* ctx); // (slot) v0 = record id
void func_800A5CB0(uint8_t* rdram, xlate_context* ctx); // (slot) v0 = image number, 166 for 0
void func_800A5CE8(uint8_t* rdram, xlate_context* ctx); // (slot) v0 = name text
void func_800A5D24(uint8_t* rdram, xlate_context* ctx); // (slot) v0 = controller word
void func_800A5D38(uint8_t* rdram, xlate_context* ctx); // (slot) v0 = level word
void func_800A5E74(uint8_t* rdram, xlate_context* ctx); // (slot, direction) v0 = next slot with a controller

// ---- The grid screens' slide ----
void func_800A393C(uint8_t* rdram, xlate_context* ctx); // (layout) the matrices of screens 23 and 24
void func_800A3C00(uint8_t* rdram, xlate_context* ctx); // () one frame of the slide
void func_800A3CC4(uint8_t* rdram, xlate_context* ctx); // (direction) v0 = the grid screen left
}
