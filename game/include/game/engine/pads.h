// The game's controller reading: one read of the four ports per frame into
// the PadRecords (held, newly pressed and newly released buttons, the
// stick), the per-port rumble requests that drive the Rumble Paks, and the
// suspension of the reading while the Controller Pak routines own the
// serial bus. Records and addresses in game/engine/pads_records.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// Controller initialisation, once before the file table loads: the status
// array, the polled channel count, the permanent SI queue, the Rumble Pak
// probes and the first controller read; v0 = the result of osContInit.
void func_800052B0(uint8_t* rdram, xlate_context* ctx);
// a0 = mode (s16): the per-frame read. Mode 1 refreshes the controller
// status after the read; any other mode drives the rumble requests and the
// probe cycle instead. Does nothing while polling is suspended.
void func_8000544C(uint8_t* rdram, xlate_context* ctx);
// a0 = mask (u8): the ports every read treats as connected.
void func_80005874(uint8_t* rdram, xlate_context* ctx);
// Collects the read in flight and suspends polling; v0 = the SI queue, for
// the Controller Pak routines.
void func_80005884(uint8_t* rdram, xlate_context* ctx);
// Starts a controller read and resumes polling.
void func_800058C0(uint8_t* rdram, xlate_context* ctx);
// a0 = port (s16): probes its Rumble Pak and sets or clears its present bit;
// a pak found anew cancels the port's standing request.
void func_800058E8(uint8_t* rdram, xlate_context* ctx);
// a0 = port (s16): requests rumble when none is requested.
void func_800059E4(uint8_t* rdram, xlate_context* ctx);
// a0 = port (s16): a standing request is withdrawn and the motor stopped.
void func_80005A18(uint8_t* rdram, xlate_context* ctx);
// a0 = value (s8): every port without a request, re-initialise flag =
// value, stopping.
void func_80005A58(uint8_t* rdram, xlate_context* ctx);
}
