// The front end's 3D backdrop: the two roots and the decorative nodes, the
// fixed node and the 48 sparkles built at each run's set-up, their per-frame
// animation, and the roots' matrices.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_80090AE4(uint8_t* rdram, xlate_context* ctx); // (A, B) v0 = the last decorative node
void func_80090090(uint8_t* rdram, xlate_context* ctx); // (A, last node) fixed node, fan and sparkles
void func_8009051C(uint8_t* rdram, xlate_context* ctx); // (four-model switch) fan and sparkles of a frame
void func_80090DE4(uint8_t* rdram, xlate_context* ctx); // (A, B, frame) the roots' local matrices
void func_800904F8(uint8_t* rdram, xlate_context* ctx); // () nothing
}
