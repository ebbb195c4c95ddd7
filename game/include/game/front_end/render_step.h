// The front end's render step and its scene models: the characters behind
// the menus, loaded in stages, animated, placed and lit every frame, then the
// frame handed to the graphics thread.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C34E8(uint8_t* rdram, xlate_context* ctx); // (display mode) render step and hand-over
void func_800C2BB4(uint8_t* rdram, xlate_context* ctx); // (slot) the stick turns and zooms the shown model
void func_800C2E2C(uint8_t* rdram, xlate_context* ctx); // (slot) animation, pose and light of one model
void func_800C2D8C(uint8_t* rdram, xlate_context* ctx); // (record) v0 = animation id for its request
void func_800C3074(uint8_t* rdram, xlate_context* ctx); // (slot) one stage of a model's (re)load
void func_800C332C(uint8_t* rdram, xlate_context* ctx); // () model 0 from the scene words
void func_800C3220(uint8_t* rdram, xlate_context* ctx); // () all four models
}
