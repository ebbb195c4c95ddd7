// Texts the front end composes at run time from messages, numbers and
// names: each formatter writes into a buffer, and its cached form keeps the
// finished text in a string slot keyed by its arguments.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Formatters: (destination, ...) ----
void func_80094534(uint8_t* rdram, xlate_context* ctx); // (dst, name1, name2) v0 = the closing byte
void func_80094638(uint8_t* rdram, xlate_context* ctx); // (dst, value) a three-part number
void func_800947B8(uint8_t* rdram, xlate_context* ctx); // (dst, value) a rule's name, or ""
void func_8009489C(uint8_t* rdram, xlate_context* ctx); // (dst, seconds) v0 = the end
void func_800949FC(uint8_t* rdram, xlate_context* ctx); // (dst, x, y) a rule summary; v0 = the end
void func_80094BFC(uint8_t* rdram, xlate_context* ctx); // (dst, code) a pairing of sides; v0 = the end
void func_80094DF0(uint8_t* rdram, xlate_context* ctx); // (dst, pair entry) a result line; v0 = the end
void func_80094FE8(uint8_t* rdram, xlate_context* ctx); // (dst, pair entry) a pairing caption; v0 = the end

// ---- Cached forms: v0 = the text, or the empty text ----
void func_800945A8(uint8_t* rdram, xlate_context* ctx); // (name1, name2)
void func_80094744(uint8_t* rdram, xlate_context* ctx); // (value)
void func_80094828(uint8_t* rdram, xlate_context* ctx); // (value)
void func_80094984(uint8_t* rdram, xlate_context* ctx); // (minutes, seconds)
void func_80094B94(uint8_t* rdram, xlate_context* ctx); // (x, y)
void func_80094D94(uint8_t* rdram, xlate_context* ctx); // (code)
void func_80094F88(uint8_t* rdram, xlate_context* ctx); // (pair entry)
void func_80095178(uint8_t* rdram, xlate_context* ctx); // (pair entry)
}
