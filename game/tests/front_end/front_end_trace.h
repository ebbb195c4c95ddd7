// What the front end's routines called, in order: the pending routines'
// stand-ins and the traced main-segment routines, each with a0..a3 as the
// call passed them. Calls made inside a traced routine are left out, so the
// trace holds the front end's own calls.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "xlate/xlate_context.h"

namespace brx::front_end::test {

struct TracedCall {
    uint32_t address;
    uint32_t a0, a1, a2, a3;
};

// One pending row as the test binary sees it.
struct PendingRoutine {
    uint32_t address;
    uint32_t rom_size;
    xlate_func_t* stand_in;
    const char* group;
};
std::span<const PendingRoutine> pending_routines();

// What a stand-in of another overlay's list does: v0 = 0, noted in the
// trace, its hook run.
void pending_call(uint32_t address, uint8_t* rdram, xlate_context* ctx);
// What a recorder of another overlay's traced routine does: noted, then its
// hook, or nothing when it is record-only, or the routine itself.
void traced_call(uint32_t address, xlate_func_t* real, uint8_t* rdram, xlate_context* ctx);

const std::vector<TracedCall>& trace();
// The trace's addresses as "func_XXXXXXXX" names, in order.
std::vector<std::string> traced_names();
// Empties the trace and drops every hook and record-only mark.
void reset_trace();

// What a stand-in or a record-only routine does besides being noted: set v0,
// write RDRAM. A traced main-segment routine with a hook runs the hook in
// place of its own body.
using Hook = std::function<void(uint8_t* rdram, xlate_context* ctx)>;
void on_call(uint32_t address, Hook hook);
// A pending routine's hook that also answers its calls inside a traced
// routine that runs: for an answer the whole scene relies on (which records
// a mode allows), not one call's.
void on_every_call(uint32_t address, Hook hook);
// The traced routines that are noted and not run, for a test whose RDRAM does
// not hold what they need.
void record_only(std::initializer_list<uint32_t> addresses);
// The landed menu routines that answer their stand-in's value to their
// callers' tests (menu_stand_in_results.cpp) run their bodies instead, until
// the next reset: for tests of the routines together.
void run_landed_routines();
// The traced routines whose list cell (a0) gets a pending drawer's mark in
// place of their body, v0 = 0: for a test of the drawing around them.
void mark_only(std::initializer_list<uint32_t> addresses);

} // namespace brx::front_end::test
