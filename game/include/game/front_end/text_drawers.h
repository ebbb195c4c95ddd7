// The front end's text and picture drawers: one text image or picture with
// an animation that follows a fade level a (255 fully shown), drawn taller
// or zoomed while it fades in, or revealed from the left or the bottom.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_80091DA0(uint8_t* rdram, xlate_context* ctx); // (cell, picture record, x, y; a) taller while fading
// (cell, text key, x, y; a, text flags, flags 2) taller while fading, centred or aligned
void func_80091E8C(uint8_t* rdram, xlate_context* ctx);
// (cell, text key, centre x, centre y; a, text flags, flags 2) zoomed through the vertex blit
void func_80091FDC(uint8_t* rdram, xlate_context* ctx);
// (cell, image, centre x, centre y; stride, height, width, a, text flags, flags 2) revealed
void func_8009223C(uint8_t* rdram, xlate_context* ctx);
// (cell, text key, centre x, centre y; a, text flags, flags 2) a text revealed
void func_80092490(uint8_t* rdram, xlate_context* ctx);
// (cell, text key, x, y; a, text flags, flags 2) the path the text flags choose
void func_8009257C(uint8_t* rdram, xlate_context* ctx);
// (cell, centre x, centre y, a; text flags, flags 2) picture file 127 revealed
void func_8009262C(uint8_t* rdram, xlate_context* ctx);
void func_80093744(uint8_t* rdram, xlate_context* ctx); // (cell, a) the caption, centred at the top
}
