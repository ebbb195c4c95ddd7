// The Rumble Pak routines of the game's library: the probe that tells a
// Rumble Pak from other accessories and prepares each channel's two motor
// blocks, the motor commands that send them, and the block builder. They
// work on the caller's PakHandle (status, queue, channel and active bank
// only); records and addresses in game/system_library/addresses.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// a0 = SI queue, a1 = PakHandle, a2 = channel: v0 = 0 when a Rumble Pak
// answers (its motor blocks are then ready), 11 when the accessory is not
// one, or the failing accessory transfer's result (1 none, 4 failure, 2).
void func_80017B60(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle: motor on; v0 = 0, the channel's error value (8, 4), or 4
// when the accessory did not confirm the data.
void func_80017878(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle: motor off; results as the motor on.
void func_80017710(uint8_t* rdram, xlate_context* ctx);
// a0 = channel, a1 = block address (u16), a2 = 32 data bytes, a3 = 64-byte
// block: builds a command block that writes the data at that accessory
// block of the channel.
void func_800179E4(uint8_t* rdram, xlate_context* ctx);
}
