// The Controller Pak file system of the game's library, part one: the
// identity area (checksums, copies, repair, load, same-pak test), the bank
// select and the page-table transfer; opening, identity reload, emptying and
// the label; the consistency check with its link-count cache. Every routine
// reaches the pak only through the accessory block transfers and status
// query (game/system_library/serial.h) and works on the caller's PakHandle;
// records and result codes in game/system_library/pak_records.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {

// ---- Identity area, bank select, page tables ---------------------------------

// a0 = bytes, a1 = count (s32): v0 = their 16-bit sum (0 for a count of 0 or less).
void func_80024480(uint8_t* rdram, xlate_context* ctx);
// a0 = PakIdBlock, a1 = u16 checksum, a2 = u16 inverted checksum: the two
// sums over its 14 halfwords at 0..27; v0 = 0.
void func_800244DC(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle: writes its active_bank at the bank-select block; v0 = the
// write's result.
void func_8002516C(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = the damaged PakIdBlock, a2 = 32 bytes for the new one:
// counts the banks, writes the new identity to all four copies; v0 = 0, 10
// when it does not read back, or a transfer result.
void func_80024544(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = 32-byte buffer: the first good copy of blocks 3, 4, 6
// into the buffer and over the other three copies; v0 = 0, 10 none good, or
// a transfer result.
void func_8002495C(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle: identity (repaired if need be), geometry and label into
// the handle; v0 = 0, 10, 11 or a transfer result.
void func_80024AF4(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle: v0 = 0 when block 1 equals the handle's id, 2 when not, or
// a transfer result.
void func_80024D50(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = 256-byte PakPageTable, a2 = 1 write (main and backup,
// new checksum) or read (0: checked, with the backup as fallback), a3 =
// bank: v0 = 0, 3 main and backup disagree, or a transfer result.
void func_80024E4C(uint8_t* rdram, xlate_context* ctx);

// ---- Opening, identity reload, emptying, label ----------------------------------

// a0 = SI queue, a1 = PakHandle, a2 = channel: opens the pak; v0 = the
// consistency check's result, or the failure before it.
void func_80018040(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle: reloads (and repairs) the identity and the label; v0 = the
// label read's result or the failure before it.
void func_800185A0(uint8_t* rdram, xlate_context* ctx);
// a0 = SI queue, a1 = PakHandle, a2 = channel: opens through the identity load.
void func_80018800(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = SI queue, a2 = channel: empties the directory and
// frees every data page; v0 = 0 or a failure.
void func_800188C0(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = label buffer, a2 = s32 length: the label up to its
// first zero byte; v0 = 0, 2 or 5 (null buffer).
void func_8001ABA0(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = string or 0: copies it into the label and writes
// block 7; v0 = the write's result or 2.
void func_8001AC60(uint8_t* rdram, xlate_context* ctx);

// ---- Consistency check ----------------------------------------------------------------

// a0 = PakHandle: clears broken directory entries and rebuilds every bank's
// table; v0 = 0 or a failure.
void func_80018CC0(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = PageTableCache: fills the link map; v0 = 0 or a table
// read's failure.
void func_80019384(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = PageRef (u16), a2 = PageTableCache: v0 = the number of
// links to the page (0, 1, 2 for two or more) or a table read's failure, as
// the game's callers expect; v1 = 0 for a count, the failure code otherwise,
// so the check can tell a failed read from a count.
void func_80019538(uint8_t* rdram, xlate_context* ctx);

} // extern "C"
