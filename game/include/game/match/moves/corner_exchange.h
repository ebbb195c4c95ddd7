// The corner exchange of partners taking turns: its start checks, the
// closeness tests they use, the start of the pair's exchange actions, the
// exchange and corner-wait routines and the hand-over of the active flag.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800DD970(uint8_t* rdram, xlate_context* ctx); // (record) v0 1 when it started a corner action
void func_800DDE78(uint8_t* rdram, xlate_context* ctx); // (record) v0 1 inside its side's corner quadrant
void func_800DDF9C(uint8_t* rdram, xlate_context* ctx); // (record) v0 1 when it started an exchange
void func_800DE418(uint8_t* rdram, xlate_context* ctx); // (arena side, A, B) v0 1 close along that side
void func_800DE564(uint8_t* rdram, xlate_context* ctx); // (A, B, start late) the pair's exchange actions
void func_800DE680(uint8_t* rdram, xlate_context* ctx); // move routine: the corner wait
void func_800DE938(uint8_t* rdram, xlate_context* ctx); // move routine: the exchange with the hand-over
void func_800DEB40(uint8_t* rdram, xlate_context* ctx); // move routine: the exchange on a path to the partner
void func_800DEC6C(uint8_t* rdram, xlate_context* ctx); // (record) takes the active flag from its partner
}
