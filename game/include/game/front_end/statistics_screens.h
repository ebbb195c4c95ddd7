// The statistics screens' fills: the tally overview, a category's items,
// the counter bytes with their group subtotals and the ranking.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B2698(uint8_t* rdram, xlate_context* ctx); // (view) 0..3 participant, 4 and 5 the profile's records
void func_800B454C(uint8_t* rdram, xlate_context* ctx); // (category) screen 28
void func_800B4404(uint8_t* rdram, xlate_context* ctx); // () screens 27 and 25
void func_800B4814(uint8_t* rdram, xlate_context* ctx); // () v0 = available characters listed
void func_800B48EC(uint8_t* rdram, xlate_context* ctx); // (key) the ranking, sorted by key 1..5
void func_800B4B00(uint8_t* rdram, xlate_context* ctx); // () the ranking unsorted and screen 29 set up
}
