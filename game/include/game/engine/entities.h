// The four character entities: marks and the alternate face on their part
// images.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Image marks and the alternate face ----
void func_8000C260(uint8_t* rdram, xlate_context* ctx); // (model record, mask, colour) stamps the mask
void func_8000C6A0(uint8_t* rdram, xlate_context* ctx); // (entity) marks face, head and part 3 unless switched off
void func_8000BA20(uint8_t* rdram, xlate_context* ctx); // (entity) alternate face over part 5, when it has one
}
