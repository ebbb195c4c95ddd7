// Where the menus go after a step of the set-up: after a participant is
// chosen, when the line-up is complete, and the option pages of a mode.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A76F8(uint8_t* rdram, xlate_context* ctx); // () v0 = next screen after a choice
void func_800A7AE0(uint8_t* rdram, xlate_context* ctx); // () v0 = first screen of the mode's next stage
void func_800AB898(uint8_t* rdram, xlate_context* ctx); // () v0 = first option page: 2, 3 or 6
}
