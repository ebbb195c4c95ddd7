// A hold's entry: the holder and the held participant glide into their
// starting places, then the hold's time runs while the holder's command is
// read. The two hold routines of each side call these with their records.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C3C6C(uint8_t* rdram, xlate_context* ctx); // (holder, held) places the holder's glide
void func_800C4054(uint8_t* rdram, xlate_context* ctx); // (holder, held) v0 1 on the frame the glide ends
void func_800C421C(uint8_t* rdram, xlate_context* ctx); // (held, holder) places the held one's glide
void func_800C45E8(uint8_t* rdram, xlate_context* ctx); // (held, holder) v0 1 on the frame the glide ends
// (holder, held bits, pressed bits, stick flag, sp+0x10 command out) v0 0 none, 1 command, 2 time over
void func_800C46EC(uint8_t* rdram, xlate_context* ctx);
}
