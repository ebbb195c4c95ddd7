// The text layer's texts: the name callout and the end-of-match line (records in
// game/match/layer_records.h).
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800996CC(uint8_t* rdram, xlate_context* ctx); // (participant or -1) asks the callout for it
void func_800994C0(uint8_t* rdram, xlate_context* ctx); // (&cursor) one frame of the callout
void func_800992F0(uint8_t* rdram, xlate_context* ctx); // () the callout records, names of the filled slots
void func_8009943C(uint8_t* rdram, xlate_context* ctx); // () frees the callout records' boxes

// The end-of-match line and result banners.
void func_80099D40(uint8_t* rdram, xlate_context* ctx); // (value to keep) builds the line and banners once
void func_80099A04(uint8_t* rdram, xlate_context* ctx); // (&cursor) draws the line once built
void func_80099A50(uint8_t* rdram, xlate_context* ctx); // (dst, slot) the slot's marked name; v0 = its end
void func_80099734(uint8_t* rdram, xlate_context* ctx); // () the line records, buffers, banners and images
void func_800998EC(uint8_t* rdram, xlate_context* ctx); // () frees what the line set-up took
}
