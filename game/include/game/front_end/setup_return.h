// The front end's set-up at each entry, the return from a match, the option
// presets and button defaults, the entry resets, and the resume and save of
// a series.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A4254(uint8_t* rdram, xlate_context* ctx);    // () set-up at overlay entry
void func_800A424C(uint8_t* rdram, xlate_context* ctx);    // () nothing
void func_800A3EC8(uint8_t* rdram, xlate_context* ctx);    // () v0 = the screen after a match
void func_800A3E8C_s2(uint8_t* rdram, xlate_context* ctx); // () remembers the screen and its cursor
void func_800A3E64(uint8_t* rdram, xlate_context* ctx);    // () v0 = -1 when position 0's side won, else 0
void func_800A3000(uint8_t* rdram, xlate_context* ctx);    // (preset) the match options
void func_800A3170(uint8_t* rdram, xlate_context* ctx);    // (port assignment) the default buttons
void func_800A31D8(uint8_t* rdram, xlate_context* ctx);    // (port) the default buttons of the port
void func_800A3204(uint8_t* rdram, xlate_context* ctx);    // () pair entries reset
void func_800A3790(uint8_t* rdram, xlate_context* ctx);    // (parameter block) reset
void func_800A37BC(uint8_t* rdram, xlate_context* ctx);    // () all setup entries reset
void func_800A3884(uint8_t* rdram, xlate_context* ctx);    // () setup entries 2..15 reset
void func_800A4458(uint8_t* rdram, xlate_context* ctx);    // () v0 = screen of the resumed series, 0x200 failed
void func_800A4798(uint8_t* rdram, xlate_context* ctx);    // () v0 = save result, 0 saved
}
