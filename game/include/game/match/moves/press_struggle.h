// The press-count struggle: after a hold's entry both sides mash the
// function buttons while the leader's timer runs; whoever pressed more
// performs move 0x52 of its own set, a tie going to the leader.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C7A18(uint8_t* rdram, xlate_context* ctx); // move routine: the leader
void func_800C7F8C(uint8_t* rdram, xlate_context* ctx); // move routine: the held side
}
