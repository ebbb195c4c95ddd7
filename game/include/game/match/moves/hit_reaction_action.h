// The hit-reaction action: the reaction the partner hit reaction prepared,
// played out with its damage, edge rebound, corner fall and knock-down.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800CE4FC(uint8_t* rdram, xlate_context* ctx); // move routine: the hit-reaction action
}
