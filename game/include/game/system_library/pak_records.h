// The Controller Pak's records: the caller's `PakHandle` (shared with the
// Rumble Pak routines) and the blocks of the pak's file system as they sit in
// RDRAM buffers (identity block, directory entry, page table).
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::syslib {

// `PakIdBlock`: the pak's 32-byte identity block, big-endian in the game's
// view of memory and on the pak.
struct PakIdBlock {
    static constexpr uint32_t size = 32;
    static constexpr xlate::Field<uint32_t, 0> repaired{}; // 0xFFFFFFFF once rewritten by the repair
    static constexpr xlate::Field<uint32_t, 4> random{};   // the count register at the repair
    static constexpr xlate::ArrayField<uint8_t, 8, 16> serial{};
    static constexpr xlate::Field<uint16_t, 24> device_id{}; // bit 0: at least one working bank
    static constexpr xlate::Field<uint8_t, 26> bank_count{};
    static constexpr xlate::Field<uint8_t, 27> version{};
    static constexpr xlate::Field<uint16_t, 28> checksum{};          // sum of the halfwords at 0..27
    static constexpr xlate::Field<uint16_t, 30> inverted_checksum{}; // sum of their complements
};
static_assert(PakIdBlock::inverted_checksum.end == PakIdBlock::size);

// Bits of PakHandle::status.
enum class PakStatus : uint32_t {
    opened = 0x01,
    entries_cleared = 0x02, // the last consistency check cleared a directory entry
};

// `PakHandle`, 104 bytes in the caller's RDRAM.
struct PakHandle {
    static constexpr uint32_t size = 104;
    static constexpr xlate::Field<uint32_t, 0> status{}; // PakStatus bits
    static constexpr xlate::Field<uint32_t, 4> queue{};  // the queue registered for the SI event
    static constexpr xlate::Field<int32_t, 8> channel{}; // 0 to 3
    static constexpr xlate::RecordAt<PakIdBlock, 12> id{};
    static constexpr xlate::ArrayField<uint8_t, 44, 32> label{};
    static constexpr xlate::Field<int32_t, 76> version{};
    static constexpr xlate::Field<int32_t, 80> dir_size{};
    static constexpr xlate::Field<int32_t, 84> page_table_block{};
    static constexpr xlate::Field<int32_t, 88> backup_page_table_block{};
    static constexpr xlate::Field<int32_t, 92> directory_block{};
    static constexpr xlate::Field<int32_t, 96> first_data_page{};
    static constexpr xlate::Field<uint8_t, 100> bank_count{};
    // The bank last selected; 0x80 and 0xFF match no bank.
    static constexpr xlate::Field<uint8_t, 101> active_bank{};
};
static_assert(PakHandle::id.end == PakHandle::label.offset);
static_assert(PakHandle::active_bank.end + 2 == PakHandle::size);

// `NoteEntry`, one 32-byte directory block.
struct NoteEntry {
    static constexpr uint32_t size = 32;
    static constexpr xlate::Field<uint32_t, 0> game_code{};
    static constexpr xlate::Field<uint16_t, 4> company_code{};
    static constexpr xlate::Field<uint16_t, 6> start_page{}; // a PageRef
    static constexpr xlate::Field<uint8_t, 8> status{};      // 0x02 once data was written
    static constexpr xlate::Field<uint8_t, 9> reserved{};
    static constexpr xlate::Field<uint16_t, 10> data_sum{};
    static constexpr xlate::ArrayField<uint8_t, 12, 4> ext_name{};
    static constexpr xlate::ArrayField<uint8_t, 16, 16> game_name{};
};
static_assert(NoteEntry::game_name.end == NoteEntry::size);
inline constexpr uint8_t kNoteWritten = 0x02;

// `NoteState`, 32 bytes, filled by the note state query.
struct NoteState {
    static constexpr uint32_t size = 32;
    static constexpr xlate::Field<uint32_t, 0> file_size{}; // pages of the chain x 256
    static constexpr xlate::Field<uint32_t, 4> game_code{};
    static constexpr xlate::Field<uint16_t, 8> company_code{};
    static constexpr xlate::ArrayField<uint8_t, 10, 4> ext_name{};
    static constexpr xlate::ArrayField<uint8_t, 14, 16> game_name{};
};
static_assert(NoteState::game_name.end + 2 == NoteState::size);

// `PakPageTable`: one bank's 128 `PageRef` links (bank high byte, page low
// byte), 256 bytes; the low byte of entry 0 holds the table's checksum.
struct PakPageTable {
    static constexpr uint32_t size = 256;
    static constexpr xlate::ArrayField<uint16_t, 0, 128> entries{};
    static constexpr xlate::Field<uint8_t, 1> checksum{};
};
static_assert(PakPageTable::entries.end == PakPageTable::size);
// Links of a page table entry.
inline constexpr uint16_t kPageLast = 0x0001;
inline constexpr uint16_t kPageFree = 0x0003;

// `PageRef`: a page of the pak, big-endian, bank in the high byte.
struct PageRef {
    static constexpr uint32_t size = 2;
    static constexpr xlate::Field<uint16_t, 0> value{};
    static constexpr xlate::Field<uint8_t, 0> bank{};
    static constexpr xlate::Field<uint8_t, 1> page{};
};
inline constexpr uint8_t page_ref_bank(uint16_t ref) {
    return static_cast<uint8_t>(ref >> 8);
}
inline constexpr uint8_t page_ref_page(uint16_t ref) {
    return static_cast<uint8_t>(ref);
}

// `PageTableCache`, 513 bytes, the consistency check's local record: the
// last bank table read for the link counts and the map of which banks link
// into which group of four pages (bit k mod 8 of byte page / 4 + 32 x (bank
// mod 8)).
struct PageTableCache {
    static constexpr uint32_t size = 513;
    static constexpr xlate::RecordAt<PakPageTable, 0> table{};
    static constexpr xlate::Field<uint8_t, 256> held_bank{}; // kPakNoBank when none
    static constexpr xlate::ArrayField<uint8_t, 257, 256> link_map{};
};
static_assert(PageTableCache::table.end == PageTableCache::held_bank.offset);
static_assert(PageTableCache::link_map.end == PageTableCache::size);

// Result codes of the Controller Pak routines (v0).
enum class PakResult : uint32_t {
    ok = 0,
    no_accessory = 1,
    new_pak = 2, // another pak in the slot, or the accessory reports a change
    inconsistent = 3,
    transfer_failed = 4,
    invalid = 5,
    never_written = 6,
    no_space = 7,
    directory_full = 8,
    exists = 9,
    identity_damaged = 10,
    no_bank = 11,
};
inline constexpr const char* pak_result_text(PakResult result) {
    switch (result) {
        case PakResult::ok:
            return "success";
        case PakResult::no_accessory:
            return "no accessory answers";
        case PakResult::new_pak:
            return "another pak, or the pak was changed";
        case PakResult::inconsistent:
            return "file system inconsistent";
        case PakResult::transfer_failed:
            return "accessory transfer failed";
        case PakResult::invalid:
            return "invalid argument, handle not opened or note not found";
        case PakResult::never_written:
            return "note never written";
        case PakResult::no_space:
            return "not enough free space";
        case PakResult::directory_full:
            return "no free directory entry";
        case PakResult::exists:
            return "note exists";
        case PakResult::identity_damaged:
            return "identity damaged in all copies";
        case PakResult::no_bank:
            return "no working bank";
    }
    return "unknown result";
}

// The fixed blocks of the pak's file system (bank 0).
inline constexpr uint32_t kPakIdentityCopies = 4;
inline constexpr uint32_t kPakIdentityBlocks[kPakIdentityCopies] = {1, 3, 4, 6}; // block 1 the main copy
inline constexpr uint32_t kPakLabelBlock = 7;
inline constexpr uint32_t kPakFirstTableBlock = 8;
inline constexpr uint32_t kPakBlocksPerPage = 8;
inline constexpr uint32_t kPakPagesPerBank = 128;
inline constexpr uint32_t kPakBankSelectBlock = 0x400; // 32 bytes of the bank number select it
inline constexpr uint32_t kPakPageBytes = 256;
inline constexpr int32_t kPakDirectorySize = 16;
// Device id bit 0: the pak has at least one working bank.
inline constexpr uint16_t kPakDeviceWorking = 0x0001;
inline constexpr uint32_t kPakRepairedWord = 0xFFFFFFFF;
// The largest bank count the repair finds, and all the tables and directory
// of bank 0 can hold.
inline constexpr uint32_t kPakMaxBanks = 62;
// An active_bank that matches no bank, so the next access selects its own.
inline constexpr uint8_t kPakNoBank = 0xFF;

} // namespace brx::syslib
