// The front end's text items: requests made every frame an item should
// show, the cache of keyed items, and the draw requests' fades.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_80093E8C(uint8_t* rdram, xlate_context* ctx); // () the request block, the cache, the layer words
void func_80093F8C(uint8_t* rdram, xlate_context* ctx); // () frees the request block
// (key, x, y, options; fade flags) a keyed item this frame
void func_80094440(uint8_t* rdram, xlate_context* ctx);
void func_8009448C(uint8_t* rdram, xlate_context* ctx); // the same
void func_800944B0(uint8_t* rdram, xlate_context* ctx); // (id, x, y, options; flags) a roster picture
void func_800944E4(uint8_t* rdram, xlate_context* ctx); // (value, x, y, options; flags) a number
void func_80094254(uint8_t* rdram, xlate_context* ctx); // (item number, fade flags) a static item or list
void func_800941F4(uint8_t* rdram, xlate_context* ctx); // (descriptor) the slot label at its first item
void func_80094338(uint8_t* rdram, xlate_context* ctx); // (key, x, y, options) v0 = the slot, or 0
void func_80093FB8(uint8_t* rdram, xlate_context* ctx); // (descriptor, fade flags) its request this frame
void func_80094194(uint8_t* rdram, xlate_context* ctx); // (request) frees it and its keyed items
void func_80095790(uint8_t* rdram, xlate_context* ctx); // (n) v0 = message n's text
void func_80094520(uint8_t* rdram, xlate_context* ctx); // (a0..a2) kept in the home slots; v0 = 0
}
