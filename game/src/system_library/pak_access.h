// How the Controller Pak routines reach the pak: one accessory block read or
// write with the handle's queue and channel, and the bank-0 preamble most of
// them begin with. Private to the pak files.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/calling.h"
#include "game/system_library/controller_pak.h"
#include "game/system_library/pak_records.h"
#include "game/system_library/serial.h"
#include "game/system_library/serial_records.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

namespace brx::syslib::pak_access {

inline constexpr uint32_t kNoForce = 0;
inline constexpr uint32_t kForce = 1;
inline constexpr uint32_t kOk = static_cast<uint32_t>(PakResult::ok);

inline uint32_t read_block(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t block, uint32_t destination) {
    const uint32_t queue = xlate::read(rdram, handle, PakHandle::queue);
    const auto channel = static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::channel));
    return call(func_80023FE0, rdram, ctx, queue, channel, block, destination);
}

// The force flag goes in the caller's frame as the fifth argument.
inline uint32_t write_block(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle,
                            uint32_t block, uint32_t source, uint32_t force) {
    const uint32_t queue = xlate::read(rdram, handle, PakHandle::queue);
    const auto channel = static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::channel));
    stack.set_argument(rdram, 0, force);
    return call(func_80023C60, rdram, ctx, queue, channel, block, source);
}

// Selects bank 0 unless the handle believes it selected.
inline uint32_t return_to_bank_zero(uint8_t* rdram, xlate_context* ctx, uint32_t handle) {
    if (xlate::read(rdram, handle, PakHandle::active_bank) == 0) {
        return kOk;
    }
    xlate::write(rdram, handle, PakHandle::active_bank, 0);
    return call(func_8002516C, rdram, ctx, handle);
}

inline void copy_bytes(uint8_t* rdram, uint32_t destination, uint32_t source, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        xlate::wr_u8(rdram, destination + i, xlate::rd_u8(rdram, source + i));
    }
}

inline bool same_bytes(const uint8_t* rdram, uint32_t a, uint32_t b, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        if (xlate::rd_u8(rdram, a + i) != xlate::rd_u8(rdram, b + i)) {
            return false;
        }
    }
    return true;
}

} // namespace brx::syslib::pak_access

namespace brx::syslib::pak_access {

inline constexpr uint32_t result_code(PakResult r) {
    return static_cast<uint32_t>(r);
}

// An identity the file system can work with: a count of more banks than
// bank 0's tables and directory can describe counts as no working bank.
inline bool bank_count_fits(const uint8_t* rdram, uint32_t id) {
    return xlate::read(rdram, id, PakIdBlock::bank_count) <= kPakMaxBanks;
}

inline bool has_working_bank(const uint8_t* rdram, uint32_t id) {
    return (xlate::read(rdram, id, PakIdBlock::device_id) & kPakDeviceWorking) != 0;
}

inline bool is_opened(const uint8_t* rdram, uint32_t handle) {
    return (xlate::read(rdram, handle, PakHandle::status) & xlate::bits(PakStatus::opened)) != 0;
}

// The first table entry that names a data page: after the system pages in
// bank 0, after entry 0 elsewhere.
inline uint32_t first_entry_of(const uint8_t* rdram, uint32_t handle, uint32_t bank) {
    return bank == 0 ? static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::first_data_page)) : 1;
}

// A link to a data page of one of the handle's banks.
inline bool usable_page(const uint8_t* rdram, uint32_t handle, uint16_t ref) {
    const uint32_t page = page_ref_page(ref);
    return ref >= static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::first_data_page)) &&
           page_ref_bank(ref) < xlate::read(rdram, handle, PakHandle::bank_count) && page >= 1 &&
           page < kPakPagesPerBank;
}

// The directory entries a loop visits: dir_size, never past the 16 the
// directory holds.
inline uint32_t directory_slots(const uint8_t* rdram, uint32_t handle) {
    const int32_t size = xlate::read(rdram, handle, PakHandle::dir_size);
    return size <= 0 ? 0 : std::min(static_cast<uint32_t>(size), static_cast<uint32_t>(kPakDirectorySize));
}

inline uint32_t directory_block_of(const uint8_t* rdram, uint32_t handle, uint32_t note) {
    return static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::directory_block)) + note;
}

inline uint32_t table_entry(const uint8_t* rdram, uint32_t table, uint32_t page) {
    return xlate::read(rdram, table, PakPageTable::entries, page);
}
inline void set_table_entry(uint8_t* rdram, uint32_t table, uint32_t page, uint16_t link) {
    xlate::write(rdram, table, PakPageTable::entries, page, link);
}

inline constexpr uint16_t page_ref(uint32_t bank, uint32_t page) {
    return static_cast<uint16_t>((bank << 8) | (page & 0xFF));
}

// Pages needed for a note of `size` bytes, the division truncated toward
// zero; 0 or fewer for sizes that describe no note.
inline int64_t pages_for(int32_t size) {
    return (static_cast<int64_t>(size) + kPakPageBytes - 1) / static_cast<int64_t>(kPakPageBytes);
}

// The identity into the handle's id, with version and geometry from it.
inline void store_identity(uint8_t* rdram, uint32_t handle, uint32_t id) {
    copy_bytes(rdram, PakHandle::id.at(handle), id, PakIdBlock::size);
    const int32_t banks = xlate::read(rdram, id, PakIdBlock::bank_count);
    xlate::write(rdram, handle, PakHandle::version, xlate::read(rdram, id, PakIdBlock::version));
    xlate::write(rdram, handle, PakHandle::bank_count, static_cast<uint8_t>(banks));
    xlate::write(rdram, handle, PakHandle::first_data_page, 2 * banks + 3);
    xlate::write(rdram, handle, PakHandle::dir_size, kPakDirectorySize);
    xlate::write(rdram, handle, PakHandle::page_table_block, static_cast<int32_t>(kPakFirstTableBlock));
    const int32_t backup = static_cast<int32_t>(kPakFirstTableBlock + kPakBlocksPerPage * banks);
    xlate::write(rdram, handle, PakHandle::backup_page_table_block, backup);
    xlate::write(rdram, handle, PakHandle::directory_block, backup + static_cast<int32_t>(kPakBlocksPerPage) * banks);
}

} // namespace brx::syslib::pak_access
