// The series bookkeeping: the league's pair entries and relations, its
// points and table computations, the bracket's slots and markers, the
// simulated result and the per-frame processing of a series result.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Pair entries ----
void func_800A5660(uint8_t* rdram, xlate_context* ctx); // (a, b) v0 = relation from a's side, 4 the same entry
void func_800A5584(uint8_t* rdram, xlate_context* ctx); // (a, b) v0 = pair index, -1 when a = b
void func_800A5328(uint8_t* rdram, xlate_context* ctx); // (pair) v0 = result code
void func_800A5540(uint8_t* rdram, xlate_context* ctx); // (pair) v0 = first entry
void func_800A5554(uint8_t* rdram, xlate_context* ctx); // (pair) v0 = second entry
void func_800A551C(uint8_t* rdram, xlate_context* ctx); // (pair, first word, second word) both entries
void func_800A5568(uint8_t* rdram, xlate_context* ctx); // (pair, first, second) sets the entries
void func_800A533C(uint8_t* rdram, xlate_context* ctx); // (pair) result kind from the rule flags
void func_800A549C(uint8_t* rdram, xlate_context* ctx); // (pair, code) records a result
void func_800A54F4(uint8_t* rdram, xlate_context* ctx); // (code) records the current pair's result
void func_800A5778(uint8_t* rdram, xlate_context* ctx); // (a, b, outcome from a's side) records a league result
void func_800A55C4(uint8_t* rdram, xlate_context* ctx); // () generates the league's pairs

// ---- League points and bracket ----
void func_800A3264(uint8_t* rdram, xlate_context* ctx); // () league points, 3 a win and 1 a draw
void func_800A351C(uint8_t* rdram, xlate_context* ctx); // () the bracket's first round
void func_800A3628(uint8_t* rdram, xlate_context* ctx); // () clears the slots the bracket does not use
void func_800A3340(uint8_t* rdram, xlate_context* ctx); // () marker targets
void func_800A341C(uint8_t* rdram, xlate_context* ctx); // () v0 = -1 when every marker is at its target
void func_800A4A84(uint8_t* rdram, xlate_context* ctx); // (destination, winner) advances a bracket winner

// ---- Results ----
void func_800A4900(uint8_t* rdram, xlate_context* ctx); // () simulated result into the rule flags
void func_800A4BC8(uint8_t* rdram, xlate_context* ctx); // () per-frame processing of a series result

// ---- League table computations ----
void func_800BC6C0(uint8_t* rdram, xlate_context* ctx); // (results, rows) points, 2 a win
void func_800BC7E4(uint8_t* rdram, xlate_context* ctx); // (results, rows) losses
void func_800BC8E8(uint8_t* rdram, xlate_context* ctx); // (results, a, b, b wins) decides an open pairing
void func_800BC980(uint8_t* rdram, xlate_context* ctx); // (row, row) exchanges two rows
void func_800BC9CC(uint8_t* rdram, xlate_context* ctx); // (word, rows) sorts largest first
void func_800BCAA4(uint8_t* rdram, xlate_context* ctx); // (word, rows) sorts smallest first
void func_800BCB7C(uint8_t* rdram, xlate_context* ctx); // (results, last place) v0 = mask certain of the place
void func_800BCE60(uint8_t* rdram, xlate_context* ctx); // () v0 = 1 while a pairing is open
void func_800BCEF8(uint8_t* rdram, xlate_context* ctx); // () v0 = the league's outcome word
void func_800BD188(uint8_t* rdram, xlate_context* ctx); // (a, b) v0 = stakes word of the pairing, 0 played
}
