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

} // namespace brx::syslib
