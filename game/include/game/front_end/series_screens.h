// The league table screen and the bracket screen.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AC8CC(uint8_t* rdram, xlate_context* ctx); // () lays out the league table and resets its cursor
void func_800ACB28(uint8_t* rdram, xlate_context* ctx); // (direction buttons) moves the league cursor
void func_800ACCD4(uint8_t* rdram, xlate_context* ctx); // (marker element) places the two result markers
void func_800ADFE4(uint8_t* rdram, xlate_context* ctx); // () starts a bracket from the kept entries
void func_800AE164(uint8_t* rdram, xlate_context* ctx); // (layout flag) lays out the bracket
void func_800B0844(uint8_t* rdram, xlate_context* ctx); // () v0 = league pairs played
void func_800B0340(uint8_t* rdram, xlate_context* ctx); // () v0 = bracket stage value
void func_800B08AC(uint8_t* rdram, xlate_context* ctx); // () v0 = the series' progress value by its mode
}
