// The front end's composite 2D drawers of the overlay layers: the curtain
// bars and the renderer of text-item lists, with the pieces it dispatches to.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_8009104C(uint8_t* rdram, xlate_context* ctx); // (cell) curtains above A and below B, edge lines
// (cell, descriptor, alpha, fade flags) every item of a text-item list
void func_80093B38(uint8_t* rdram, xlate_context* ctx);
}
