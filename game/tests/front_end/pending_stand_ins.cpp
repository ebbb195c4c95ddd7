// The recording stand-ins of the pending routines, registered at their
// addresses in the front end's section, and the recorders of the traced
// main-segment routines.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>

#include "front_end_trace.h"
#include "game/code_sections.h"
#include "pending_routines.h"
#include "traced_routines.h"
#include "xlate/code_registry.h"

namespace brx::front_end::test {

namespace {

std::vector<TracedCall> g_trace;
std::map<uint32_t, Hook> g_hooks;
std::set<uint32_t> g_record_only;
int g_depth = 0; // inside a traced routine that runs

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

// The pending routines whose callers read v0: without a hook they return 0,
// a value each of them can give (the controlling-port code among 0..5, a
// frame result that stays, an empty decoration count).
constexpr uint32_t kReturnsValue[] = {0x80090AE4, 0x80099238, 0x800A9464, 0x800C1970, 0x800C1AC4};

void stand_in(uint32_t address, uint8_t* rdram, xlate_context* ctx) {
    const bool outermost = g_depth == 0;
    note(address, ctx);
    if (outermost && run_hook(address, rdram, ctx)) {
        return;
    }
    if (std::ranges::find(kReturnsValue, address) != std::end(kReturnsValue)) {
        ctx->r2 = 0;
    }
}

void traced(uint32_t address, xlate_func_t* real, uint8_t* rdram, xlate_context* ctx) {
    const bool outermost = g_depth == 0;
    note(address, ctx);
    if (outermost && (run_hook(address, rdram, ctx) || g_record_only.contains(address))) {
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
#undef BRX_RECORDER
}

namespace brx::front_end::test {

namespace {
constexpr PendingRoutine kPending[] = {
#define BRX_ROW(address, size, group) {0x##address, size, __wrap_func_##address},
    BRX_FRONT_END_PENDING_ROUTINES(BRX_ROW)
#undef BRX_ROW
};
} // namespace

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
    g_depth = 0;
}

void on_call(uint32_t address, Hook hook) {
    g_hooks[address] = std::move(hook);
}

void record_only(std::initializer_list<uint32_t> addresses) {
    g_record_only.insert(addresses);
}

} // namespace brx::front_end::test
