// Screen-space pictures: an image cut into blocks that fit texture memory,
// each loaded and drawn as a texture rectangle clipped to the 480 x 240
// frame; sprite nodes of colour-indexed and 16-bit images, translucent
// full-screen fills, and the screen vertex writer.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace brx::engine {

inline constexpr uint32_t kIndexedSpriteListBytes = 2560;
inline constexpr uint32_t kDirectSpriteListBytes = 8192;
inline constexpr uint32_t kFillListBytes = 768;
// One image block: seven load commands, the rectangle and its two halves.
inline constexpr uint32_t kSpriteBlockBytes = 80;

} // namespace brx::engine

extern "C" {
// (&cursor, image physical address, fmt, siz, then on the stack: image width,
// image height, block width, block height, s start, t start, s end, t end,
// x float, y float) the block commands; the cursor word is advanced.
void func_800073D0(uint8_t* rdram, xlate_context* ctx);
void func_80007B58(uint8_t* rdram, xlate_context* ctx); // (node, ImagePair, x, y) colour-indexed sprite
void func_80007EEC(uint8_t* rdram, xlate_context* ctx); // (node, &image, id s16, x, y on the stack) 16-bit sprite
void func_800080EC(uint8_t* rdram, xlate_context* ctx); // (node, r, g, b, a) translucent screen fill
void func_800082D0(uint8_t* rdram, xlate_context* ctx); // (node) frees its vertex block and list
void func_80008AC0(uint8_t* rdram, xlate_context* ctx); // (vertex, x, y, s, t, r, g, b, a) one screen vertex
}
