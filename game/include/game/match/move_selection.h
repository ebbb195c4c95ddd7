// Selecting a move of a participant's own set or of the common set, and
// unpacking its packed entry into the record's move parameters.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A63F8(uint8_t* rdram, xlate_context* ctx); // (record, owner set, entry index)
void func_800A649C(uint8_t* rdram, xlate_context* ctx); // (record, entry index) of the common set
void func_800A6514(uint8_t* rdram, xlate_context* ctx); // (MoveParameters, PackedMoveEntry)
}
