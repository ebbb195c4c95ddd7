// The front end's screens: their set-up and teardown, the per-frame walk,
// the element interpreter over the kind table, the placement of an element's
// matrix and list head, and the element animation.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// Set-up and lifecycle.
void func_8009918C(uint8_t* rdram, xlate_context* ctx); // () buffers, the scene, zoom 0 and fade level 255
void func_80098FD8(uint8_t* rdram, xlate_context* ctx); // () the scene tree of the screens
void func_800968E0(uint8_t* rdram, xlate_context* ctx); // () the 36 screens and their elements
void func_80098F6C(uint8_t* rdram, xlate_context* ctx); // () view states: screen 0 settled, the others 5
void func_8009912C(uint8_t* rdram, xlate_context* ctx); // (screen) v0 = -1 while an element shows, else 0
void func_800991FC(uint8_t* rdram, xlate_context* ctx); // () frees the three buffers
void func_80099740(uint8_t* rdram, xlate_context* ctx); // () global matrices of the screens' scene
void func_80099764(uint8_t* rdram, xlate_context* ctx); // () nothing
void func_8009976C(uint8_t* rdram, xlate_context* ctx); // () f0 = depth of the current screen

// Per frame: v0 = 0 run, 1 leave, -1 frozen, or the screen the fade holds on.
void func_80099238(uint8_t* rdram, xlate_context* ctx);

// Per element.
void func_800978E8(uint8_t* rdram, xlate_context* ctx); // (element, pose) matrix, list head, drawer, end
void func_80097F48(uint8_t* rdram, xlate_context* ctx); // (element, slot) v0 = slot scaled by image class
void func_80096D00(uint8_t* rdram, xlate_context* ctx); // (list cell, element) the kind's drawer, the tail call
// (element, flags, pose, zoom bits; screen) the pose and one step of the fades and motions
void func_80097F94(uint8_t* rdram, xlate_context* ctx);
void func_80097BF0(uint8_t* rdram, xlate_context* ctx); // (element, pose) one step of a place swap
}
