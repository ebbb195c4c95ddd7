// The game's boot and its small system services: the boot procedure and the
// idle thread, the chunked ROM read, code overlay loading and running, and
// the save-memory PI handle. The entry itself is in game/functions.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// a0 = boot argument: creates and starts the idle thread, then returns.
void func_80000450(uint8_t* rdram, xlate_context* ctx);
// The idle thread (a0 = boot argument): sets up the cartridge, the scheduler
// and the main thread, drops to priority 0 and idles for good.
void func_800004AC(uint8_t* rdram, xlate_context* ctx);
// a0 = ROM offset, a1 = RDRAM address, a2 = length: reads the range in
// chunks of at most 8,192 bytes and returns once every byte has arrived.
// Not reentrant: every read shares one I/O message and reply queue.
void func_80000650(uint8_t* rdram, xlate_context* ctx);
// a0 = ROM start, a1 = ROM end, a2 = RAM address, a3 = text start; stack
// words text end, data start, data end, BSS start, BSS end: loads one code
// overlay and clears its BSS.
void func_8000075C(uint8_t* rdram, xlate_context* ctx);
// a0..a3 passed through to the overlay entry now mapped; its v0 is returned.
void func_800007C8(uint8_t* rdram, xlate_context* ctx);
// v0 = the save-memory PI handle, set up and linked into the handle list on
// the first call.
void func_800009FC(uint8_t* rdram, xlate_context* ctx);
}
