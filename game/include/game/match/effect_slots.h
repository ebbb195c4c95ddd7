// The match's four effect slots: created with the scene, changed by the move
// routines' effect requests, updated every frame and freed at the release.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_80091B80(uint8_t* rdram, xlate_context* ctx); // () models, nodes and records created
void func_80091D14(uint8_t* rdram, xlate_context* ctx); // () models freed
void func_80091DA8(uint8_t* rdram, xlate_context* ctx); // (slot, owner s16, model s16, placement or 0)
void func_800921D0(uint8_t* rdram, xlate_context* ctx); // () per frame: matrices, points, draw classes
}
