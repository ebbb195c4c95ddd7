// Texture images: texel and palette files loaded into a ModelRecord or an
// ImagePair, the display lists that load them into texture memory and draw
// the record's faces, and the in-place mirror and greyscale edits.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// a0 = ModelRecord, a1 = texel file id, a2 = palette file id (s16; 0 = keep).
void func_80006478(uint8_t* rdram, xlate_context* ctx);
// func_80006478, then the stand-alone image list.
void func_80006540(uint8_t* rdram, xlate_context* ctx);
// func_80006478, then the image list for a part of a multi-part model.
void func_80006584(uint8_t* rdram, xlate_context* ctx);
// a0 = ModelRecord, a1 = mode (0 stand-alone, else part): the image list.
void func_80006954(uint8_t* rdram, xlate_context* ctx);
// a0 = ModelRecord: the translucent textured list (always 4-bit texels).
void func_80006F6C(uint8_t* rdram, xlate_context* ctx);
// a0 = ImagePair, a1 = texel id, a2 = palette id (s16; 0 = none).
void func_80007AC0(uint8_t* rdram, xlate_context* ctx);
// a0 = ImagePair: frees and zeroes its non-zero words.
void func_800083D0(uint8_t* rdram, xlate_context* ctx);
// a0 = ModelRecord: mirrors its texel data left to right.
void func_800065C8(uint8_t* rdram, xlate_context* ctx);
// a0 = texel file data: mirrors the image left to right in place.
void func_80008424(uint8_t* rdram, xlate_context* ctx);
// a0 = RGBA 5551 pixels, a1 = count: grey in place, bit 0 kept.
void func_80006030(uint8_t* rdram, xlate_context* ctx);
}
