// The hook slot table, run_hook with its per-thread saved contexts, and the
// result getters.
#include "xlate/mods/mod_hooks.h"

#include <cstdio>

#include "kestrel/kestrel.h"
#include "mod_order.h"
#include "xlate/mod_exports.h"

namespace xlate::mods {

namespace {

// Shared by all threads, with no lock here. link_code_mods sizes it, linking fills it, finish_load
// sorts it, and only then does run_hook index it; unload_mods empties it.
std::vector<HookSlot> slots;

// Created on a thread's first use with one all-zero context, which is what
// the getters read outside any hook.
std::vector<xlate_context>& return_stack() {
    // The stack never drops below this first element, because run_hook pops only what it pushed,
    // so back() in saved() has something to return.
    thread_local std::vector<xlate_context> stack(1, xlate_context{});
    return stack;
}

const xlate_context& saved() {
    return return_stack().back();
}

// MIPS keeps 32-bit values sign-extended in 64-bit registers, whatever their C signedness:
// 0x80001000 becomes 0xFFFFFFFF80001000.
gpr sign_extend32(gpr value) {
    return static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value)));
}

} // namespace

void resize_hook_slots(std::size_t count) {
    slots.resize(count);
}

// Has to run before sort_hook_slots, which hands at_return to sort_by_position.
bool set_hook_slot_order(std::size_t slot, bool at_return) {
    if (slot >= slots.size()) {
        return false;
    }
    slots[slot].at_return = at_return;
    return true;
}

// Entries stay in the order mods were linked until sort_hook_slots. False means that
// resize_hook_slots has not made the slot or that there is no function.
bool add_hook(std::size_t slot, std::size_t mod_index, xlate_func_t* func) {
    if (slot >= slots.size() || func == nullptr) {
        return false;
    }
    slots[slot].entries.push_back({mod_index, func});
    return true;
}

void sort_hook_slots(const ModContext& context) {
    const std::vector<std::size_t> positions = mod_order_positions(context);
    for (HookSlot& slot : slots) {
        sort_by_position(slot.entries, positions, slot.at_return);
    }
}

void clear_hook_slots() {
    slots.clear();
}

const std::vector<HookSlot>& hook_slot_table() {
    return slots;
}

void run_hook(uint8_t* rdram, xlate_context* ctx, std::size_t slot) {
    // slot indexes the table unchecked further down, so this branch must end the process.
    if (slot >= slots.size()) {
        std::printf("Hook slot %zu triggered, but only %zu hook slots have been registered!\n", slot, slots.size());
        std::fflush(stdout);
        kestrel::show_error_message("Encountered an error with loaded mods: hook slot out of bounds");
        kestrel::quick_exit(BRX_RUNTIME_SOURCE "/src/mods/mod_hooks.cpp", __LINE__, "run_hook", 1);
    }
    std::vector<xlate_context>& stack = return_stack();
    // By position: a nested run_hook may grow the stack and move it.
    const std::size_t top = stack.size();
    // At the outermost hook the stack holds one element, so top is 1 and the copy lands at index
    // 1; a hook that triggers another puts that one's copy at index 2 and drops it again.
    stack.push_back(*ctx);
    for (const HookEntry& entry : slots[slot].entries) {
        // The hook may change any register. Restoring the copy after each one gives the next hook,
        // and finally the game code, the registers as they were at the trigger.
        entry.func(rdram, ctx);
        *ctx = stack[top];
    }
    stack.pop_back();
}

void xlatehook_get_return_s32(uint8_t*, xlate_context* ctx) {
    ctx->r2 = sign_extend32(saved().r2);
}
void xlatehook_get_return_u32(uint8_t*, xlate_context* ctx) {
    ctx->r2 = sign_extend32(saved().r2);
}
void xlatehook_get_return_ptr(uint8_t*, xlate_context* ctx) {
    ctx->r2 = sign_extend32(saved().r2);
}

void xlatehook_get_return_s16(uint8_t*, xlate_context* ctx) {
    // Only the low 16 bits count: 0xFFFF gives -1 here and 65535 in the u16 getter.
    ctx->r2 = static_cast<gpr>(static_cast<int64_t>(static_cast<int16_t>(saved().r2)));
}

void xlatehook_get_return_u16(uint8_t*, xlate_context* ctx) {
    ctx->r2 = static_cast<uint16_t>(saved().r2);
}

void xlatehook_get_return_s8(uint8_t*, xlate_context* ctx) {
    ctx->r2 = static_cast<gpr>(static_cast<int64_t>(static_cast<int8_t>(saved().r2)));
}

void xlatehook_get_return_u8(uint8_t*, xlate_context* ctx) {
    ctx->r2 = static_cast<uint8_t>(saved().r2);
}

void xlatehook_get_return_s64(uint8_t*, xlate_context* ctx) {
    // A 64-bit result comes back as two 32-bit halves in r2 and r3, so each half is extended by
    // itself.
    ctx->r2 = sign_extend32(saved().r2);
    ctx->r3 = sign_extend32(saved().r3);
}

void xlatehook_get_return_u64(uint8_t* rdram, xlate_context* ctx) {
    xlatehook_get_return_s64(rdram, ctx);
}

void xlatehook_get_return_float(uint8_t*, xlate_context* ctx) {
    // Writes the low word of f0 only; the double getter replaces all 64 bits.
    ctx->f0.u32l = saved().f0.u32l;
}

void xlatehook_get_return_double(uint8_t*, xlate_context* ctx) {
    ctx->f0.u64 = saved().f0.u64;
}

// link_imports finds these by name through find_mod_export when a mod imports from the dependency
// "*".
void register_hook_exports() {
    register_mod_export("xlatehook_get_return_s32", &xlatehook_get_return_s32);
    register_mod_export("xlatehook_get_return_u32", &xlatehook_get_return_u32);
    register_mod_export("xlatehook_get_return_ptr", &xlatehook_get_return_ptr);
    register_mod_export("xlatehook_get_return_s16", &xlatehook_get_return_s16);
    register_mod_export("xlatehook_get_return_u16", &xlatehook_get_return_u16);
    register_mod_export("xlatehook_get_return_s8", &xlatehook_get_return_s8);
    register_mod_export("xlatehook_get_return_u8", &xlatehook_get_return_u8);
    register_mod_export("xlatehook_get_return_s64", &xlatehook_get_return_s64);
    register_mod_export("xlatehook_get_return_u64", &xlatehook_get_return_u64);
    register_mod_export("xlatehook_get_return_float", &xlatehook_get_return_float);
    register_mod_export("xlatehook_get_return_double", &xlatehook_get_return_double);
}

} // namespace xlate::mods
