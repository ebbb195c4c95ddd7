// The front end's 2D image services: the image cache, the builders that load
// a colour-indexed texture into texture memory, the loaders that find an
// image by its cache key, and the blits and lines that draw images. Every
// list routine takes a cell first: the word holding the list's write pointer.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Image cache ----
void func_800B6420(uint8_t* rdram, xlate_context* ctx); // () every entry free
void func_800B6478(uint8_t* rdram, xlate_context* ctx); // (key) first entry holding it, or 0
void func_800B64BC(uint8_t* rdram, xlate_context* ctx); // (file id) its entry, claimed when new, or 0
void func_800B6550(uint8_t* rdram, xlate_context* ctx); // (text key, flags) its entry, claimed when new, or 0
void func_800B65E4(uint8_t* rdram, xlate_context* ctx); // (key, flags) the image's address, or 0
void func_800B6670(uint8_t* rdram, xlate_context* ctx); // (entry) releases it
void func_800B66E0(uint8_t* rdram, xlate_context* ctx); // (key) releases its entry when there is one
void func_800B6710(uint8_t* rdram, xlate_context* ctx); // () releases every used entry
void func_800B6778(uint8_t* rdram, xlate_context* ctx); // () one aging pass
void func_800B6810(uint8_t* rdram, xlate_context* ctx); // () loads every pending file

// ---- Texture loads (depth flag set: 8-bit texels and 256 colours) ----
void func_800B68DC(uint8_t* rdram, xlate_context* ctx); // (cell, depth, w, h; texels, palette) whole image
void func_800B6D08(uint8_t* rdram, xlate_context* ctx); // (cell, depth, w, texels; palette) tiles for 16-bit loads
void func_800B6F18(uint8_t* rdram, xlate_context* ctx); // (cell, depth, w, line bytes; texels, palette) tiles
void func_800B7824(uint8_t* rdram, xlate_context* ctx); // (cell) calls the nine-part frame list; v0 = pointer
void func_800B7A24(uint8_t* rdram, xlate_context* ctx); // (cell, text key, flags) v0 = box, or 0
void func_800B7E70(uint8_t* rdram, xlate_context* ctx); // (cell, number, flags) v0 = box, or 0
void func_800B7C64(uint8_t* rdram, xlate_context* ctx); // (cell, text key, -, flags) palette only; v0 = box
void func_800B7CDC(uint8_t* rdram, xlate_context* ctx); // (cell, text key, row, rows) v0 = box, or 0
void func_800B80AC(uint8_t* rdram, xlate_context* ctx); // (cell, icon) a 32 x 16 icon

// ---- Loaders by key (v0 = the image, 0 when it is not ready) ----
void func_800B72E8(uint8_t* rdram, xlate_context* ctx); // (key, &texels, &palette) of a paletted image
void func_800B7344(uint8_t* rdram, xlate_context* ctx); // (cell, key) whole image
void func_800B73D4(uint8_t* rdram, xlate_context* ctx); // (cell, key) tiles for 16-bit loads
void func_800B745C(uint8_t* rdram, xlate_context* ctx); // (cell, line bytes, key) tiles for a static list
void func_800B74F0(uint8_t* rdram, xlate_context* ctx); // (cell, row, rows, key) a band of rows
void func_800B75CC(uint8_t* rdram, xlate_context* ctx); // (cell, row, key) tiles from a row on
void func_800B769C(uint8_t* rdram, xlate_context* ctx); // (cell, key) palette only; v0 = texels
void func_800B7108(uint8_t* rdram, xlate_context* ctx); // (cell, depth, w, h; texel key, palette key)
void func_800B71AC(uint8_t* rdram, xlate_context* ctx); // (cell, depth, w, texel key; palette key)
void func_800B7244(uint8_t* rdram, xlate_context* ctx); // (cell, depth, w, line bytes; texel key, palette key)
void func_800B7848(uint8_t* rdram, xlate_context* ctx); // (cell, picture) whole picture, IA16 palette
void func_800B7924(uint8_t* rdram, xlate_context* ctx); // (cell, row, picture) v0 = the row's texels

// ---- Blits and lines ----
void func_80090F30(uint8_t* rdram, xlate_context* ctx); // (cell, orientation, x, y; length) a 2-pixel line
// (cell, image, depth, x; y, stride, height, drawn width, drawn height) banded copy
void func_80091208(uint8_t* rdram, xlate_context* ctx);
// (cell, image, x, y; used w, used h, drawn w, drawn h, stride) a 4-bit image as scaled quads
void func_8009184C(uint8_t* rdram, xlate_context* ctx);
}
