// The statistics records' arithmetic: win-loss recounts, the tallies added
// into a profile's records, the category sums and the pie chart's shares
// and angles.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B1EEC(uint8_t* rdram, xlate_context* ctx); // (record) recounts a win-loss record's total and share
void func_800B1F4C(uint8_t* rdram, xlate_context* ctx); // () the player slots' results into the per-character records
void func_800B205C(uint8_t* rdram, xlate_context* ctx); // () nothing
void func_800B2064(uint8_t* rdram, xlate_context* ctx); // (tally) the six category sums
// (values, n) v0 = the sum of the low words; thousandths adding up to 1000.
void func_800B213C(uint8_t* rdram, xlate_context* ctx);
// (values, n) as func_800B213C, then the chart's start angles.
void func_800B2404(uint8_t* rdram, xlate_context* ctx);
// (participant, selector) the participant's tally into the profile's first
// (selector non-zero) or second cumulative record, saturating.
void func_800B2CC0(uint8_t* rdram, xlate_context* ctx);
}
