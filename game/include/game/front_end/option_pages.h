// The option pages: the match options of screen 17 and the general options
// of screens 18 and 19, moved between the option bytes and the pages'
// selectors and set up when a page is entered.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AD2D4(uint8_t* rdram, xlate_context* ctx); // () stores screen 17; a random option is drawn after
void func_800AD390(uint8_t* rdram, xlate_context* ctx); // () loads screen 17's values
void func_800AD3F4(uint8_t* rdram, xlate_context* ctx); // () entry of screen 17
void func_800ACE74(uint8_t* rdram, xlate_context* ctx); // () stores screens 18 and 19
void func_800ACEE4(uint8_t* rdram, xlate_context* ctx); // () loads screens 18 and 19
void func_800ACF38(uint8_t* rdram, xlate_context* ctx); // () entry of screen 18
}
