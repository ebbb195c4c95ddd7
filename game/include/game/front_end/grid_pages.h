// The character grid's pages composed into one text, the row of a code and
// the fixed names that share the element parameter with them, and the
// images of message texts.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800951D8(uint8_t* rdram, xlate_context* ctx); // (code address) v0 = its row, or row 0
void func_80095228(uint8_t* rdram, xlate_context* ctx); // (code entry k) v0 = its row number, 0 if none
void func_8009526C(uint8_t* rdram, xlate_context* ctx); // (row m) v0 = code entries met in rows 0..m
void func_80095398(uint8_t* rdram, xlate_context* ctx); // (-, row n) v0 = the page of row n
void func_800956A8(uint8_t* rdram, xlate_context* ctx); // (code value, row) v0 = a page or a fixed name
void func_800956F0(uint8_t* rdram, xlate_context* ctx); // (row) composes its page; v0 = the page text word
// (&list pointer, message n, palette argument) v0 = the message's text box, or 0
void func_80095718(uint8_t* rdram, xlate_context* ctx);
void func_80095764(uint8_t* rdram, xlate_context* ctx); // (message n, flags) v0 = its image, 0 while pending
}
