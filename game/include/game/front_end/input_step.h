// The front end's input step: the pads read once a frame, repeat pulses per
// button, and the `MenuPad` the menus read.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C383C(uint8_t* rdram, xlate_context* ctx); // reads the pads into `MenuPad`
void func_800C36F8(uint8_t* rdram, xlate_context* ctx); // (code 4 or 5) merges the first two or four ports
}
