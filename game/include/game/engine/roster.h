// The roster's look-ups (by id, character number and page position), the
// field accessors over the records they find, and the variant table built
// from the records' names.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Look-ups; a record found nowhere is the default record ----
void func_800292E0(uint8_t* rdram, xlate_context* ctx); // (id) page * 256 + index, pages 0..5; -1 when absent
void func_80029348(uint8_t* rdram, xlate_context* ctx); // (id) the same over pages 5..0
void func_800293AC(uint8_t* rdram, xlate_context* ctx); // (id) record
void func_80029404(uint8_t* rdram, xlate_context* ctx); // (number) first record of the character number
void func_80029484(uint8_t* rdram, xlate_context* ctx); // (page, index) record
void func_80029670(uint8_t* rdram, xlate_context* ctx); // (id) index, 0xFF when absent; bit 0x1000 from the end
void func_800296B4(uint8_t* rdram, xlate_context* ctx); // (id) page, 0xF when absent; bit 0x1000 from the end
void func_8002989C(uint8_t* rdram, xlate_context* ctx); // (value) 1-based position in the id list, 0 when absent

// ---- Fields ----
void func_800294E0(uint8_t* rdram, xlate_context* ctx); // (id) image number
void func_80029510(uint8_t* rdram, xlate_context* ctx); // (id) image number + 1
void func_80029708(uint8_t* rdram, xlate_context* ctx); // (page, index) image number
void func_80029738(uint8_t* rdram, xlate_context* ctx); // (page, index) image number + 1
void func_80029544(uint8_t* rdram, xlate_context* ctx); // (id) name text
void func_80029568(uint8_t* rdram, xlate_context* ctx); // (id) name text
void func_8002958C(uint8_t* rdram, xlate_context* ctx); // (id) second text
void func_8002976C(uint8_t* rdram, xlate_context* ctx); // (page, index) second text
void func_800295B0(uint8_t* rdram, xlate_context* ctx); // (id) word +0x10
void func_800295D4(uint8_t* rdram, xlate_context* ctx); // (id) word +0x14
void func_800295F8(uint8_t* rdram, xlate_context* ctx); // (id) flags & 3
void func_80029790(uint8_t* rdram, xlate_context* ctx); // (page, index) flags & 3
void func_80029620(uint8_t* rdram, xlate_context* ctx); // (id) flags & 4
void func_80029648(uint8_t* rdram, xlate_context* ctx); // (id) flags & 8
void func_80029830(uint8_t* rdram, xlate_context* ctx); // (id) character number
void func_80029878(uint8_t* rdram, xlate_context* ctx); // (page, index) character number
void func_80029854(uint8_t* rdram, xlate_context* ctx); // (page, index) id
void func_8002980C(uint8_t* rdram, xlate_context* ctx); // (number) id
void func_800297C0(uint8_t* rdram, xlate_context* ctx); // (id) id of the paired record (index ^ 1)
void func_800296FC(uint8_t* rdram, xlate_context* ctx); // (id) 4 variants
void func_800297B8(uint8_t* rdram, xlate_context* ctx); // (a0) a0
void func_800298E0(uint8_t* rdram, xlate_context* ctx); // the mode descriptor's word +0x0C

// ---- Variants ----
void func_800298F0(uint8_t* rdram, xlate_context* ctx); // builds the table once: 1, or 0 when it exists
void func_80029A34(uint8_t* rdram, xlate_context* ctx); // fills the table with default variants
void func_80029934(uint8_t* rdram, xlate_context* ctx); // (number, variant) its address
void func_80029958(uint8_t* rdram, xlate_context* ctx); // (id, variant) its address
void func_80029984(uint8_t* rdram, xlate_context* ctx); // (id, variant, dst) default variant at dst
void func_80029AB8(uint8_t* rdram, xlate_context* ctx); // (id, variant, src) 56 bytes into the variant
void func_80029AE8(uint8_t* rdram, xlate_context* ctx); // (id) variant 0's names into variants 1..3
}
