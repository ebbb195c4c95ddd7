// The recording stand-ins of the pending routines, registered at their
// addresses in the front end's section, and the recorders of the traced
// main-segment routines.
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "display_list/commands.h"
#include "front_end_trace.h"
#include "game/code_sections.h"
#include "menu_stand_in_results.h"
#include "pending_routines.h"
#include "traced_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

namespace brx::front_end::test {

namespace {

std::vector<TracedCall> g_trace;
std::map<uint32_t, Hook> g_hooks;
std::set<uint32_t> g_record_only;
std::set<uint32_t> g_marking;
std::set<uint32_t> g_everywhere;
int g_depth = 0; // inside a traced routine that runs
bool g_answer_landed = true;

void note(uint32_t address, const xlate_context* ctx) {
    if (g_depth == 0) {
        g_trace.push_back({address, static_cast<uint32_t>(ctx->r4), static_cast<uint32_t>(ctx->r5),
                           static_cast<uint32_t>(ctx->r6), static_cast<uint32_t>(ctx->r7)});
    }
}

bool run_hook(uint32_t address, uint8_t* rdram, xlate_context* ctx) {
    const auto it = g_hooks.find(address);
    if (it == g_hooks.end()) {
        return false;
    }
    it->second(rdram, ctx);
    return true;
}

// A marked routine's mark: a0 is a list cell, which gets one G_SPNOOP whose
// second word is the routine's address, so a test sees where in the list
// it drew.
void append_marker(uint32_t address, uint8_t* rdram, const xlate_context* ctx) {
    const auto cell = static_cast<uint32_t>(ctx->r4);
    const uint32_t at = xlate::rd_u32(rdram, cell);
    xlate::wr_u32(rdram, at, display_list::command(display_list::kSpNoop));
    xlate::wr_u32(rdram, at + 4, address);
    xlate::wr_u32(rdram, cell, at + display_list::kCommandBytes);
}

void stand_in(uint32_t address, uint8_t* rdram, xlate_context* ctx) {
    const bool outermost = g_depth == 0;
    note(address, ctx);
    if ((outermost || g_everywhere.contains(address)) && run_hook(address, rdram, ctx)) {
        return;
    }
    menu_stand_in_result(address, ctx);
}

void traced(uint32_t address, xlate_func_t* real, uint8_t* rdram, xlate_context* ctx) {
    const bool outermost = g_depth == 0;
    note(address, ctx);
    if ((outermost || g_everywhere.contains(address)) && run_hook(address, rdram, ctx)) {
        return;
    }
    if (outermost && g_record_only.contains(address)) {
        return;
    }
    // A landed menu routine keeps the answer its stand-in gave its callers'
    // tests, however deep the call; its own tests reach it through the
    // lookup, or let it run.
    if (g_answer_landed && menu_stand_in_result(address, ctx)) {
        return;
    }
    if (outermost && g_marking.contains(address)) {
        append_marker(address, rdram, ctx);
        ctx->r2 = 0;
        return;
    }
    g_depth++;
    real(rdram, ctx);
    g_depth--;
}

} // namespace

} // namespace brx::front_end::test

// The names the linker gives: __real_ is the routine, __wrap_ what every
// other object file's reference now reaches.
extern "C" {
#define BRX_STAND_IN(address, size, group)                                                                             \
    void __wrap_func_##address(uint8_t* rdram, xlate_context* ctx) {                                                   \
        brx::front_end::test::stand_in(0x##address, rdram, ctx);                                                       \
    }                                                                                                                  \
    XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x##address, 0, __wrap_func_##address);
BRX_FRONT_END_PENDING_ROUTINES(BRX_STAND_IN)
#undef BRX_STAND_IN

#define BRX_RECORDER(address)                                                                                          \
    void __real_func_##address(uint8_t* rdram, xlate_context* ctx);                                                    \
    void __wrap_func_##address(uint8_t* rdram, xlate_context* ctx) {                                                   \
        brx::front_end::test::traced(0x##address, __real_func_##address, rdram, ctx);                                  \
    }
BRX_FRONT_END_TRACED_ROUTINES(BRX_RECORDER)
#ifndef BRX_TRACE_MAIN_SEGMENT_ONLY
BRX_FRONT_END_TRACED_OVERLAY_ROUTINES(BRX_RECORDER)
#endif
#undef BRX_RECORDER
}

namespace brx::front_end::test {

namespace {
// A vector, so that the list may be empty.
const std::vector<PendingRoutine> kPending = {
#define BRX_ROW(address, size, group) {0x##address, size, __wrap_func_##address, #group},
    BRX_FRONT_END_PENDING_ROUTINES(BRX_ROW)
#undef BRX_ROW
};
} // namespace

void pending_call(uint32_t address, uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = 0;
    stand_in(address, rdram, ctx);
}

void traced_call(uint32_t address, xlate_func_t* real, uint8_t* rdram, xlate_context* ctx) {
    traced(address, real, rdram, ctx);
}

std::span<const PendingRoutine> pending_routines() {
    return kPending;
}

const std::vector<TracedCall>& trace() {
    return g_trace;
}

std::vector<std::string> traced_names() {
    std::vector<std::string> names;
    for (const TracedCall& c : g_trace) {
        char name[16];
        std::snprintf(name, sizeof name, "func_%08X", c.address);
        names.emplace_back(name);
    }
    return names;
}

void reset_trace() {
    g_trace.clear();
    g_hooks.clear();
    g_record_only.clear();
    g_marking.clear();
    g_everywhere.clear();
    g_depth = 0;
    g_answer_landed = true;
}

void run_landed_routines() {
    g_answer_landed = false;
}

void on_call(uint32_t address, Hook hook) {
    g_hooks[address] = std::move(hook);
}

void on_every_call(uint32_t address, Hook hook) {
    g_hooks[address] = std::move(hook);
    g_everywhere.insert(address);
}

void record_only(std::initializer_list<uint32_t> addresses) {
    g_record_only.insert(addresses);
}

void mark_only(std::initializer_list<uint32_t> addresses) {
    g_marking.insert(addresses);
}

} // namespace brx::front_end::test
