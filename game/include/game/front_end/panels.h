// The front end's composite 2D drawers of the overlay layers: the curtain
// bars and the renderer of text-item lists, with the pieces it dispatches to.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_8009104C(uint8_t* rdram, xlate_context* ctx); // (cell) curtains above A and below B, edge lines
// (cell, picture id, x, y; w, h, mode) in a nine-vertex frame (mode 0) or on a quad
void func_800927A4(uint8_t* rdram, xlate_context* ctx);
void func_80092AE0(uint8_t* rdram, xlate_context* ctx); // (cell, roster id, centre x, centre y; a, mode)
void func_80092C6C(uint8_t* rdram, xlate_context* ctx); // (cell, slot, x, y; a) label and member portraits
void func_80092F90(uint8_t* rdram, xlate_context* ctx); // (cell, n, x, y) icon n, 24 x 16
// (cell, text box, centre x, y) a text stretched over a strip of vertex pairs
void func_8009312C(uint8_t* rdram, xlate_context* ctx);
void func_800935C4(uint8_t* rdram, xlate_context* ctx); // (cell, x, y, w; h) the frame picture
void func_80093880(uint8_t* rdram, xlate_context* ctx); // (cell, grey, alpha) the set-up panel
// (cell, descriptor, alpha, fade flags) every item of a text-item list
void func_80093B38(uint8_t* rdram, xlate_context* ctx);
}
