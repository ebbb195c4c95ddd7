// The participant control screen 22: its layout by mode, the side
// selectors, the level state with one marker per controller, and the commit
// of the levels before the match.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AE81C(uint8_t* rdram, xlate_context* ctx); // (flag) v0 = 22, or -1 when the pairing is refused
void func_800AED1C(uint8_t* rdram, xlate_context* ctx); // (full reset) lays the screen out for the mode
void func_800AF29C(uint8_t* rdram, xlate_context* ctx); // () v0 = controllers needed; the side-selector state
void func_800AF224(uint8_t* rdram, xlate_context* ctx); // () v0 = controllers needed; selectors read back
void func_800AF4A0(uint8_t* rdram, xlate_context* ctx); // () the level state and its markers
void func_800AF6CC(uint8_t* rdram, xlate_context* ctx); // () v0 = 0x200 to leave backwards, else 22
void func_800AF40C(uint8_t* rdram, xlate_context* ctx); // (port, start, step) v0 = marker position, or start
void func_800AFADC(uint8_t* rdram, xlate_context* ctx); // () commits the levels, the ready state
void func_800AFC08(uint8_t* rdram, xlate_context* ctx); // () leaves the selector state
void func_800AFDF0(uint8_t* rdram, xlate_context* ctx); // () the panels' scales restored
}
