// The game's main thread: its creation by the idle thread and its body, which
// makes the start-up set-ups once and then loads and runs the front-end and
// match overlays in turn for good. Records in game/engine/main_thread_records.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// a0 = argument for the main thread: creates it (id 6, priority 8) and starts
// it unless the game's start-inhibit word is set.
void func_800110D0(uint8_t* rdram, xlate_context* ctx);
// The main thread's body (a0 = its argument, never read); never returns.
void func_80011134(uint8_t* rdram, xlate_context* ctx);
}
