// The text printer and its helpers: byte strings, base-36 digits and the
// number formatter; glyph look-up, measuring and drawing of text images with
// their cache of boxes and composed strings; the image effects.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Strings and numbers ----
void func_8002718C(uint8_t* rdram, xlate_context* ctx); // (dst, src) copy; v0 = copied terminator
void func_800271B4(uint8_t* rdram, xlate_context* ctx); // (dst, src) append; v0 = where src starts in dst
void func_800271EC(uint8_t* rdram, xlate_context* ctx); // (dst, text) marked parts only; v0 = end, no terminator
void func_8002729C(uint8_t* rdram, xlate_context* ctx); // (dst, text) without '{..}' and markers; v0 = end
void func_80027354(uint8_t* rdram, xlate_context* ctx); // (dst, pixels) '#' pairs; v0 = terminator
void func_800276D4(uint8_t* rdram, xlate_context* ctx); // (ch) base-36 value, 0 for non-digits
void func_80027178(uint8_t* rdram, xlate_context* ctx); // (value) address of its digit character
void func_8002849C(uint8_t* rdram, xlate_context* ctx); // (buffer, value, flags) v0 = terminator
void func_8002842C(uint8_t* rdram, xlate_context* ctx); // (magnitude, flags) divisor of the leading digit
void func_80028384(uint8_t* rdram, xlate_context* ctx); // (flags) address of the format's suffix

// ---- Fonts and glyphs ----
void func_80027060(uint8_t* rdram, xlate_context* ctx); // (ch, flags) position in the single-byte list
void func_800274E8(uint8_t* rdram, xlate_context* ctx); // (&pair, flags) 2 x position, -1 when absent
void func_80027550(uint8_t* rdram, xlate_context* ctx); // (&pair) address in the 14-pixel pair list or 0
void func_800270C4(uint8_t* rdram, xlate_context* ctx); // (dst, text, count) two-byte forms; v0 = terminator
void func_80027584(uint8_t* rdram, xlate_context* ctx); // (&ch, flags) glyph record
void func_80027630(uint8_t* rdram, xlate_context* ctx); // (&ch, flags) measuring width
void func_80027AF4(uint8_t* rdram, xlate_context* ctx); // (&ch, image, x, y, [width, flags]) v0 = advance
void func_80027DB0(uint8_t* rdram, xlate_context* ctx); // (ch, image, x, y, [width, flags]) v0 = 20
void func_80027D9C(uint8_t* rdram, xlate_context* ctx); // (slot) icon image address
void func_80027A28(uint8_t* rdram, xlate_context* ctx); // (x) colour index in x's nibble

// ---- Text boxes ----
void func_80027740(uint8_t* rdram, xlate_context* ctx); // (key record) length and checksum
void func_8002779C(uint8_t* rdram, xlate_context* ctx); // (box, flags) measures
void func_80027F00(uint8_t* rdram, xlate_context* ctx); // (box, flags) draws into the cleared image
void func_80028614(uint8_t* rdram, xlate_context* ctx); // (text, flags, n) advance << 16 | x
void func_80028D40(uint8_t* rdram, xlate_context* ctx); // (key, flags) found or claimed box, or 0
void func_80028E90(uint8_t* rdram, xlate_context* ctx); // (text or number word, flags) box or 0
void func_80028FCC(uint8_t* rdram, xlate_context* ctx); // (box) frees it and its string slot
void func_80029030(uint8_t* rdram, xlate_context* ctx); // (text or number word, flags) frees its box
void func_80029070(uint8_t* rdram, xlate_context* ctx); // (&list pointer) palette list, pointer += 56
void func_8002910C(uint8_t* rdram, xlate_context* ctx); // starts the text system
void func_8002924C(uint8_t* rdram, xlate_context* ctx); // ends it

// ---- String slots ----
void func_800273A4(uint8_t* rdram, xlate_context* ctx); // (a, b) slot of the keys, first free, or 0
void func_80027464(uint8_t* rdram, xlate_context* ctx); // (a, b) the slot, claimed when free; 0 for a 0 key
void func_800274D0(uint8_t* rdram, xlate_context* ctx); // (slot) releases it
void func_800274E0(uint8_t* rdram, xlate_context* ctx); // does nothing

// ---- Image effects (box) ----
void func_8002891C(uint8_t* rdram, xlate_context* ctx); // (box, flags) slant
void func_80028B1C(uint8_t* rdram, xlate_context* ctx); // bold
void func_800287EC(uint8_t* rdram, xlate_context* ctx); // fill
void func_80028BF8(uint8_t* rdram, xlate_context* ctx); // outline
void func_80028194(uint8_t* rdram, xlate_context* ctx); // (box, byte column, row, threshold) counts
}
