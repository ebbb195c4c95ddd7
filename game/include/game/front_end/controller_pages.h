// The controller count pages: the selectors that ask how many of a match's
// participants are driven by controllers, set up before their page is shown
// and stored into the setup entries' controller bytes.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800ABB44(uint8_t* rdram, xlate_context* ctx); // (screen) v0 = screen; prepares 4, 5, 8, 10 or 14
void func_800AC31C(uint8_t* rdram, xlate_context* ctx); // (screen) v0 = screen; stores 5 or 11
}
