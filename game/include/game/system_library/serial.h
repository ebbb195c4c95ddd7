// The game's serial-bus routines: the SI access lock, the controller status
// query and button read, the accessory-plugged test, the accessory block
// write and read with their two checksums, and the accessory status query.
// Buffers, records and result codes in game/system_library/addresses.h.
//
// Every routine that starts a transfer waits on the caller's queue, which
// must be the one registered for the SI event: each transfer posts one
// message there. The builders and unpackers take no lock and start nothing.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {

// ---- SI access lock ----------------------------------------------------------

// Creates the lock: a one-slot queue holding its token.
void func_80023A20(uint8_t* rdram, xlate_context* ctx);
// Takes the lock (creating it on first use); blocks while another thread
// holds it. Not re-entrant.
void func_80023A70(uint8_t* rdram, xlate_context* ctx);
// Gives the lock back.
void func_80023AB4(uint8_t* rdram, xlate_context* ctx);

// ---- Controller status and buttons --------------------------------------------

// a0 = number of channels to poll (u8; 5 and more poll 4): v0 = 0. Forces the
// next query or read to send its request again.
void func_800176A0(uint8_t* rdram, xlate_context* ctx);
// a0 = SI queue: starts a status query; v0 = the read-back's result. Its SI
// message says the answers are in; then func_80018014.
void func_80017F90(uint8_t* rdram, xlate_context* ctx);
// a0 = ControllerStatus array: unpacks the last status query.
void func_80018014(uint8_t* rdram, xlate_context* ctx);
// a0 = u8 pattern, a1 = ControllerStatus array: unpacks the status query in
// the controller buffer; bit n of the pattern for each channel that answered.
void func_800174D8(uint8_t* rdram, xlate_context* ctx);
// a0 = command byte: builds a status request for every polled channel in the
// controller buffer.
void func_800175A8(uint8_t* rdram, xlate_context* ctx);
// a0 = SI queue: starts a button read; v0 = the read-back's result. Its SI
// message says the answers are in; then func_80017DF4.
void func_80017D30(uint8_t* rdram, xlate_context* ctx);
// a0 = ControllerPad array: unpacks the last button read.
void func_80017DF4(uint8_t* rdram, xlate_context* ctx);
// Builds a button-read request for every polled channel in the controller
// buffer.
void func_80017E9C(uint8_t* rdram, xlate_context* ctx);

// ---- Accessory buffer: plugged test and status query ----------------------------

// a0 = SI queue, a1 = u8 pattern: bit n for each polled channel that reports
// an accessory; v0 = the last transfer's result. Takes the lock itself.
void func_8001AD60(uint8_t* rdram, xlate_context* ctx);
// a0 = command byte: stores it as the last controller command and builds a
// status request for every polled channel in the accessory buffer.
void func_8001AF00(uint8_t* rdram, xlate_context* ctx);
// a0 = u8 pattern, a1 = ControllerStatus array: unpacks the status query in
// the accessory buffer.
void func_8001AFFC(uint8_t* rdram, xlate_context* ctx);
// a0 = SI queue, a1 = channel: the channel's accessory state; v0 = 0 fine,
// 1 none (or an error), 2 changed, 4 address CRC error. The caller holds the
// lock.
void func_80024370(uint8_t* rdram, xlate_context* ctx);

// ---- Accessory blocks -------------------------------------------------------------

// a0 = block address (low 16 bits): v0 = its 5-bit address CRC.
void func_80023AE0(uint8_t* rdram, xlate_context* ctx);
// a0 = 32 data bytes: v0 = their 8-bit data CRC.
void func_80023B90(uint8_t* rdram, xlate_context* ctx);
// a0 = SI queue, a1 = channel, a2 = block address, a3 = 32 bytes, sp + 0x10 =
// force flag: writes one block; v0 = accessory result. Blocks 1 to 6 are
// written only with the force flag 1 (0 is returned, nothing sent).
void func_80023C60(uint8_t* rdram, xlate_context* ctx);
// a0 = channel, a1 = block address, a2 = 32 bytes: the write frame in the
// accessory buffer.
void func_80023E64(uint8_t* rdram, xlate_context* ctx);
// a0 = SI queue, a1 = channel, a2 = block address, a3 = 32-byte destination:
// reads one block; v0 = accessory result. The destination is written only
// when the result is 0.
void func_80023FE0(uint8_t* rdram, xlate_context* ctx);
// a0 = channel, a1 = block address: the read frame in the accessory buffer.
void func_800241FC(uint8_t* rdram, xlate_context* ctx);

} // extern "C"
