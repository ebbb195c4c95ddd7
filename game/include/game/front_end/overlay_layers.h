// The overlay layers drawn over everything else the front end draws once a
// frame: curtains, fades in black or white, picture fades, the caption, the
// set-up panel, the text items and the attract sequence's timeline; and the
// selection highlight.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800957A4(uint8_t* rdram, xlate_context* ctx); // (cell, red, green, blue; alpha) the whole frame
void func_800959C8(uint8_t* rdram, xlate_context* ctx); // (cell, level) white 0..255, black below, grey past -255
void func_80095A74(uint8_t* rdram, xlate_context* ctx); // (cell) the timeline's pictures
void func_80095C44(uint8_t* rdram, xlate_context* ctx); // (cell) the timeline's background colour
void func_80095E30(uint8_t* rdram, xlate_context* ctx); // (cell, alpha) white fill and picture 215
void func_80095F3C(uint8_t* rdram, xlate_context* ctx); // (cell, alpha) picture 219 over the frame
void func_8009602C(uint8_t* rdram, xlate_context* ctx); // (cell, alpha) picture 220 over the frame
void func_8009611C(uint8_t* rdram, xlate_context* ctx); // (cell, scene node, fade level) the frame's layers
void func_800965C4(uint8_t* rdram, xlate_context* ctx); // () curtains open at 0 and 240, at rest
void func_80096614(uint8_t* rdram, xlate_context* ctx); // (target A, target B) each one not negative
void func_80096634(uint8_t* rdram, xlate_context* ctx); // (selector) v0 = position B if not 0, else A
void func_80096654(uint8_t* rdram, xlate_context* ctx); // (cell, scene node, view) v0 = highlight alpha
}
