// The knock-out test after a finishing blow.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800CBC94(uint8_t* rdram, xlate_context* ctx); // (attacker, defender, mode) 1 when the defender is out
}
