// A participant on the edge zone: the action-entry reset with the edge push
// that starts the corner action after twelve pushing frames, the sides that
// may not push through an edge, and the snap onto the line of an arena side.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B9664(uint8_t* rdram, xlate_context* ctx); // (record, held, edge bits, mode 0 or 1) v0 1 started 2
void func_800B9954(uint8_t* rdram, xlate_context* ctx); // (record, edge bits) v0 1 when it may push through
void func_800BB2A8(uint8_t* rdram, xlate_context* ctx); // (record) onto its side's line, facing its heading
}
