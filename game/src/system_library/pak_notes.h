// Steps shared by the note creation, deletion and resizing: reserving a
// chain bank by bank and freeing one. Private to the pak files.
#pragma once

#include <cstdint>

#include "game/calling.h"

namespace brx::syslib::pak_notes {

inline constexpr uint32_t kTableRead = 0;
inline constexpr uint32_t kTableWrite = 1;

// The run of a chain kept in `table` (bank `bank`, pages from `first`, its
// last page `stop` waiting for a link) while the next bank is reserved in
// `spare`. `answers` holds the reservation's three words: first page, pages
// reserved, last page.
struct Run {
    uint32_t table;
    uint32_t spare;
    uint32_t answers;
    bool taken = false;
    uint32_t bank = 0;
    uint32_t first = 0;
    uint32_t stop = 0;
};

// Reserves `needed` pages, bank 0 first; `start` gets the first page when
// the run had taken none. 3 when the banks run out of free pages.
uint32_t reserve_chain(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, Run& run,
                       int64_t needed, uint32_t& start);

// Frees a chain bank by bank from `page` on, adding every freed page's bytes
// to the u16 at `sum`; `table` holds bank `held` already (kPakNoBank: none).
// 3 when the chain leaves the pak's banks or breaks.
uint32_t release_note_chain(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint16_t page,
                            uint32_t table, uint32_t held, uint32_t sum, uint32_t last);

// The lookup with its two stack arguments from the frame.
uint32_t find_note(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint32_t company,
                   uint32_t game, uint32_t name, uint32_t ext, uint32_t number);

// The free space into the s32 at `slot`, as a count.
uint32_t free_bytes(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t slot, int64_t& bytes);

uint32_t write_table(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t table, uint32_t bank);

} // namespace brx::syslib::pak_notes
