// The strike states: a strike whose animation its starter began, a strike
// chosen from the paired-move code, and the flying attack onto an opponent
// at an arena side. Each hits once and hands the pair to the paired hit
// resolution.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AE400(uint8_t* rdram, xlate_context* ctx); // strike in progress, hits with one frame left
void func_800AE7E8(uint8_t* rdram, xlate_context* ctx); // strike by the paired-move code, hits once run out
void func_800AFEFC(uint8_t* rdram, xlate_context* ctx); // flying attack, move 103 or 104 by the opponent's facing
}
