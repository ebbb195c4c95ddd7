// The strike exchange: attacker and defender handlers that carry a paired
// strike to its end side by side, the defender able to reverse it on the
// attacker's reversal frame, and the lesser strike and the thrown path.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AD7EC(uint8_t* rdram, xlate_context* ctx); // attacker; reversed, it takes action 0x43
void func_800ADA38(uint8_t* rdram, xlate_context* ctx); // defender; reversing, it leads in action 0x42
void func_800ADCD8(uint8_t* rdram, xlate_context* ctx); // lesser strike: the move four before the selected one
void func_800ADEA8(uint8_t* rdram, xlate_context* ctx); // thrown along the shared path, then down
void func_800AE000(uint8_t* rdram, xlate_context* ctx); // attacker; reversed, it plays on in its action
void func_800AE1FC(uint8_t* rdram, xlate_context* ctx); // defender; reversing, 0x4A for it and 0x4B for the attacker
}
