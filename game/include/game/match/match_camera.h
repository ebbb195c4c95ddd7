// The match camera: the choice of the frame's camera, the free, group, cue
// and pair cameras, the routine that stores the frame's eye and target, the
// approach of a current value to its goal and the wrap of an angle.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_8009BDD4(uint8_t* rdram, xlate_context* ctx); // (pause result) runs the frame's camera
void func_8009D474(uint8_t* rdram, xlate_context* ctx); // free camera on controller 1
void func_8009BF80(uint8_t* rdram, xlate_context* ctx); // group camera
void func_8009D750(uint8_t* rdram, xlate_context* ctx); // (cue) cue camera
void func_8009C308(uint8_t* rdram, xlate_context* ctx); // (cue) pair camera
// (f12 eye x, f14 eye y, a2 eye z', a3 target x, stack target y, z') stores z negated
void func_8009BD88(uint8_t* rdram, xlate_context* ctx);
void func_8009BEBC(uint8_t* rdram, xlate_context* ctx); // (&goal, &current) a tenth of the way, or the goal
void func_8009BF0C(uint8_t* rdram, xlate_context* ctx); // (f12 angle) f0 = the angle in [0, one turn)
}
