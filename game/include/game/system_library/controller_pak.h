// The Controller Pak file system of the game's library: the
// identity area (checksums, copies, repair, load, same-pak test), the bank
// select and the page-table transfer; opening, identity reload, emptying and
// the label; the consistency check with its link-count cache; note lookup,
// state, counts, free space and data; creation, deletion and resizing. Every
// routine reaches the pak only through the accessory block transfers and status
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

// ---- Notes: lookup, queries, data ------------------------------------------------------

// a0 = PakHandle, a1 = company code (u16), a2 = game code, a3 = 16 name bytes
// or 0, stack 0 = 4 extension bytes or 0, stack 1 = s32 note number: the
// lowest matching entry; v0 = 0, 5 (number -1), 2 or a directory read's failure
// (number left alone).
void func_80019ED0(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = note number, a2 = NoteState: v0 = 0, 2, 3, 5 or a failure.
void func_800182B0(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = s32 directory size, a2 = s32 notes in use: v0 = 0, 2, 5
// or a failure.
void func_8001B220(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = s32 free bytes over all banks: v0 = 0, 2, 5 or a table
// read's result (3 included).
void func_8001B0D0(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = held bank (u8), a2 = table buffer, a3 = current PageRef:
// follows the page's link; v0 = 0 at a data page, 5 at the chain's end, 3
// otherwise, or a table read's failure.
void func_8001A6A0(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = note number, a2 = flag (u8: 0 read, 1 write and mark
// written, 2..255 write), a3 = byte offset, stack 0 = byte count, stack 1 =
// RDRAM buffer: whole 32-byte blocks; v0 = 0, 2, 3, 5, 6 or a failure.
void func_8001A79C(uint8_t* rdram, xlate_context* ctx);

// ---- Notes: creation, deletion, resizing ------------------------------------------------

// a0 = PakHandle, a1 = company code, a2 = game code, a3 = 16 name bytes, stack
// 0 = 4 extension bytes, stack 1 = s32 size in bytes, stack 2 = s32 note
// number: v0 = 0, 2, 3, 5, 7, 8, 9 or a failure.
void func_80019720(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = bank's table, a2 = pages wanted, a3 = s32 first page
// (-1 none free), stack 0 = bank, stack 1 = s32 pages reserved, stack 2 = s32
// last page (0 when the run ends the chain): links and clears free pages in
// increasing order in the buffer; v0 = 0 or a page clear's failure.
void func_80019BA4(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = page, a2 = 32 bytes, a3 = bank: the bytes to the
// page's 8 blocks, then bank 0 again; v0 = the first failure, else the
// select's result.
void func_80019E08(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = company code, a2 = game code, a3 = 16 name bytes or 0,
// stack 0 = 4 extension bytes or 0: v0 = 0, 2, 3, 5 or a failure.
void func_8001A090(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = bank's table, a2 = start page, a3 = u16 running sum,
// stack 0 = bank, stack 1 = PageRef for the link that left the bank, stack 2
// = flag (1 frees the start page too): frees the chain's run in this bank;
// v0 = 0, 3 or a failure.
void func_8001A370(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = page, a2 = u16 running sum, a3 = bank: reads the page's
// 8 blocks into the sum, then bank 0 again; v0 = 0 or a failure.
void func_8001A5A8(uint8_t* rdram, xlate_context* ctx);
// a0 = PakHandle, a1 = company code, a2 = game code, a3 = 16 name bytes or 0,
// stack 0 = 4 extension bytes or 0, stack 1 = s32 new size in bytes: grows or
// cuts the note's chain at its end; v0 = 0, 2, 3, 5, 7 or a failure.
void func_8001B370(uint8_t* rdram, xlate_context* ctx);

} // extern "C"
