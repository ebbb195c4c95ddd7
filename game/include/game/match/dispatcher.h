// The action dispatcher, which runs the current participant's action through
// the action table, and the set-action family every action changes through.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A7C80(uint8_t* rdram, xlate_context* ctx); // one step of the current participant's action
void func_800A54B0(uint8_t* rdram, xlate_context* ctx); // (record, action) runs from the next step
void func_800A553C(uint8_t* rdram, xlate_context* ctx); // (record, action) runs again in this step
void func_800A5594(uint8_t* rdram, xlate_context* ctx); // (record, action) leaves the pair, next step
void func_800A5600(uint8_t* rdram, xlate_context* ctx); // (record, action) leaves the pair, this step
}
