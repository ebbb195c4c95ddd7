// The game's camera: the projection routine the code overlays call every
// frame, which the system runs in the patch image's version (aspect ratio from
// the host), and the two main-segment routines it ends with. Addresses in
// game/engine/addresses.h, the patch image in game/engine/camera_patch.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// a0 = FrameRecord, a1..a3 = eye x, y, z, stack +0x10, +0x14, +0x18 = target
// x, y, z (float words): perspective with the host's aspect ratio, view from
// the eye to the target, their product for the view pass, and the
// perspective normalisation into the frame record. Its MIPS code is the
// patch image's (game/patches/camera_patch.s).
void func_80006860(uint8_t* rdram, xlate_context* ctx);
// (frame, perspective, view): kViewProjectionMatrix = view x perspective. The
// frame is not used.
void func_800016F8(uint8_t* rdram, xlate_context* ctx);
// (frame, normalisation): the low 16 bits into the frame record.
void func_80001724(uint8_t* rdram, xlate_context* ctx);
}
