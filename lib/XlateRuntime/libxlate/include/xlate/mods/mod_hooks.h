// Hooks: every distinct hooked place of the loaded mods has a slot; translated
// code at that place calls run_hook, which calls each mod's hook for the slot
// from the registers the hooked code had, and restores them after each. The
// getters read the hooked function's result from the innermost saved context.
//
// The slot table is written only on the loading thread before mod code runs
// (and on unload); game threads read it without a lock, one at a time. The
// saved contexts are per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "xlate/xlate_context.h"

namespace xlate::mods {

class ModContext;

// A hook or an event callback: the owning mod's index among the opened mods.
struct HookEntry {
    std::size_t mod_index = 0;
    xlate_func_t* func = nullptr;
};

struct HookSlot {
    std::vector<HookEntry> entries;
    bool at_return = false; // return hooks run in reverse load order
};

// Load sequence, in this order: size, order flags, entries, sort; clear on
// unload. An index past the slots, or no function, changes nothing and
// gives false.
void resize_hook_slots(std::size_t count);
bool set_hook_slot_order(std::size_t slot, bool at_return);
bool add_hook(std::size_t slot, std::size_t mod_index, xlate_func_t* func);
// By each mod's load-order position: ascending for entry hooks, descending
// for return hooks. Not stable.
void sort_hook_slots(const ModContext& context);
void clear_hook_slots();
const std::vector<HookSlot>& hook_slot_table();

// A slot index past the table ends the process (status 1).
void run_hook(uint8_t* rdram, xlate_context* ctx, std::size_t slot);

// The result getters mods import from "*": each reads the top saved context
// of the calling thread (all zero outside any hook). 32-bit values stay
// sign-extended; a 64-bit result is v0 high, v1 low.
void xlatehook_get_return_s32(uint8_t* rdram, xlate_context* ctx);
void xlatehook_get_return_u32(uint8_t* rdram, xlate_context* ctx);
void xlatehook_get_return_ptr(uint8_t* rdram, xlate_context* ctx);
void xlatehook_get_return_s16(uint8_t* rdram, xlate_context* ctx);
void xlatehook_get_return_u16(uint8_t* rdram, xlate_context* ctx);
void xlatehook_get_return_s8(uint8_t* rdram, xlate_context* ctx);
void xlatehook_get_return_u8(uint8_t* rdram, xlate_context* ctx);
void xlatehook_get_return_s64(uint8_t* rdram, xlate_context* ctx);
void xlatehook_get_return_u64(uint8_t* rdram, xlate_context* ctx);
// Only the low word of f0 is written; its upper half stays the caller's.
void xlatehook_get_return_float(uint8_t* rdram, xlate_context* ctx);
void xlatehook_get_return_double(uint8_t* rdram, xlate_context* ctx);

// The eleven getters, in the order above.
void register_hook_exports();

} // namespace xlate::mods
