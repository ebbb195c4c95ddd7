// The front-end overlay's entry and frame loop: the outer loop over runs,
// the set-up and teardown of a run, its scene resources, the frame step and
// the two volume hand-overs.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_80090000_s2(uint8_t* rdram, xlate_context* ctx); // the entry: the outer loop
void func_80090020(uint8_t* rdram, xlate_context* ctx);    // runs until a frame leaves for the match
void func_800C26A0(uint8_t* rdram, xlate_context* ctx);    // set-up of one run
void func_800C291C(uint8_t* rdram, xlate_context* ctx);    // character slots, scene models, entities
void func_800C3A6C(uint8_t* rdram, xlate_context* ctx);    // one frame; v0 = 0 stay, > 0 leave, < 0 restart
void func_800C28C4(uint8_t* rdram, xlate_context* ctx);    // (display mode) teardown of the run's set-up
void func_800C2B44(uint8_t* rdram, xlate_context* ctx);    // releases the scene resources
void func_800C3648(uint8_t* rdram, xlate_context* ctx);    // (level, store) v0 = music volume
void func_800C36A0(uint8_t* rdram, xlate_context* ctx);    // (level, store) v0 = sound-effect volume
}
