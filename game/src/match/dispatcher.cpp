// The dispatcher publishes the current-participant words, clears the bits
// that live one step, runs the per-step routines and calls the action's
// entry of the action table, read only after those routines ran. An action
// changes through the set-action family, which restarts its step machine.
#include "game/match/dispatcher.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/action_records.h"
#include "game/match/health_meter.h"
#include "game/match/moves/edge_push.h"
#include "game/match/moves/hit_streak_timer.h"
#include "game/match/moves/permission.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "participant_state.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

// Amount handed to func_800CC14C on each dispatcher call.
constexpr uint32_t kTimerStep = 1;
constexpr uint32_t kPairRelease = 0xFF;

// Each of the four record addresses goes into two words, the plain one and its copy, so a new
// write here must keep both in step. The two links are taken from the current record, not the
// opponent's, and are turned into record addresses first.
void publish_current_words(uint8_t* rdram, uint32_t current, uint32_t opponent) {
    const uint32_t first = record_of(xlate::read(rdram, current, R::first_link));
    const uint32_t second = record_of(xlate::read(rdram, current, R::second_link));
    const uint32_t w = kCurrentWords.address;
    xlate::write(rdram, w, CurrentWords::current_copy, current);
    xlate::write(rdram, w, CurrentWords::current, current);
    xlate::write(rdram, w, CurrentWords::opponent_copy, opponent);
    xlate::write(rdram, w, CurrentWords::opponent, opponent);
    xlate::write(rdram, w, CurrentWords::first_link_copy, first);
    xlate::write(rdram, w, CurrentWords::first_link, first);
    xlate::write(rdram, w, CurrentWords::second_link_copy, second);
    xlate::write(rdram, w, CurrentWords::second_link, second);
}

// The partner's flag words are copied into the current record as they stand now, before the
// current record's own bits are cleared. Should the partner link lead back to the same record, the
// copies therefore still hold the bits from before the clearing.
void start_step(uint8_t* rdram, uint32_t current) {
    const uint32_t partner = record_of(xlate::read(rdram, current, R::partner));
    xlate::write(rdram, current, R::partner_flags_b, xlate::read(rdram, partner, R::flags_b));
    xlate::write(rdram, current, R::partner_flags_a, xlate::read(rdram, partner, R::flags_a));
    // flags_a is kept in a local until the end, so the cleared bits and the guard bit reach the
    // record in one write. A write to the record's flags_a between here and that write would be
    // lost.
    uint32_t a = xlate::read(rdram, current, R::flags_a) & ~kFlagsAClearedEachStep;
    xlate::write(rdram, current, R::flags_b, xlate::read(rdram, current, R::flags_b) & ~kFlagsBClearedEachStep);
    const uint8_t state = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::state);
    if ((state & xlate::bits(MatchState::winner_phase)) != 0) {
        a |= xlate::bits(FlagsA::guard);
    }
    xlate::write(rdram, current, R::flags_a, a);
}

// The order matters for arena_side: it is worked out from the position at x and stored before the
// three later routines, so they find this step's side in the record and not the last one's.
void run_step_routines(uint8_t* rdram, xlate_context* ctx, uint32_t current, uint32_t opponent) {
    call(func_800A5658, rdram, ctx, current, opponent, kOpponentHeading.address, kOpponentDistance.address);
    const auto side = static_cast<int16_t>(call(func_800A5D70, rdram, ctx, xlate::address_of(current, R::x)));
    xlate::write(rdram, current, R::arena_side, side);
    call(func_800CC14C, rdram, ctx, current, kTimerStep);
    call(func_800A08D4, rdram, ctx, current, xlate::bits(MeterStep::timers));
    call(func_800DD5E8, rdram, ctx, current);
    call(func_800DD6C4, rdram, ctx, current);
}

// Resetting step and action_scratch lets each handler rely on starting at case 0 with no scratch
// bits; the fall handler keeps its landing try there. run_again is cleared too, so a caller that
// wants it must set it after this call.
void set_action(uint8_t* rdram, xlate_context* ctx, uint32_t record, int16_t action) {
    xlate::write(rdram, record, R::action, action);
    xlate::write(rdram, record, R::step, int16_t{0});
    xlate::write(rdram, record, R::action_scratch, int16_t{0});
    change_flags_a(rdram, record, xlate::bits(FlagsA::pushing) | xlate::bits(FlagsA::per_action), 0);
    change_flags_b(rdram, record, xlate::bits(FlagsB::run_again), 0);
    call(func_800B9664, rdram, ctx, record, 0, 0, 0);
}

// Changes only the given record; the other half of the pair is left as it is.
void leave_pair(uint8_t* rdram, uint32_t record) {
    change_flags_b(rdram, record, xlate::bits(FlagsB::drives_pair), 0);
    xlate::write(rdram, record, R::first_held, kPairRelease);
}

} // namespace

extern "C" void func_800A7C80(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t current =
        record_of(static_cast<uint32_t>(xlate::read(rdram, kCurrentIndex.address, CurrentIndex::index)));
    const uint32_t opponent =
        record_of(static_cast<uint32_t>(xlate::read(rdram, kMatchGlobals.address, MatchGlobals::opponent_index)));
    publish_current_words(rdram, current, opponent);
    start_step(rdram, current);
    run_step_routines(rdram, ctx, current, opponent);
    // If one of the routines sets a new action, that action's handler already runs in this call,
    // starting at step 0. The value must be a valid index into the action table.
    const auto action = static_cast<uint32_t>(xlate::read(rdram, current, R::action));
    const uint32_t entry = xlate::read(rdram, kActionTable.at(action), ActionEntry::function);
    // The table holds a function address, which is looked up to get the callable. No record is
    // passed along, so a handler has to find its participant in memory, which is why the words are
    // published first.
    xlate::get_function(entry)(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A7C80, 0x264, func_800A7C80);

extern "C" void func_800A54B0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    set_action(rdram, ctx, arg(ctx, 0), static_cast<int16_t>(arg(ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A54B0, 0x8C, func_800A54B0);

extern "C" void func_800A553C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // Kept in a local because nested calls also receive their arguments through ctx, so argument 0
    // may be gone once set_action returns.
    const uint32_t record = arg(ctx, 0);
    set_action(rdram, ctx, record, static_cast<int16_t>(arg(ctx, 1)));
    // Must follow set_action, which clears this same bit.
    change_flags_b(rdram, record, 0, xlate::bits(FlagsB::run_again));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A553C, 0x58, func_800A553C);

extern "C" void func_800A5594(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    set_action(rdram, ctx, record, static_cast<int16_t>(arg(ctx, 1)));
    leave_pair(rdram, record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A5594, 0x6C, func_800A5594);

extern "C" void func_800A5600(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    set_action(rdram, ctx, record, static_cast<int16_t>(arg(ctx, 1)));
    // Touches drives_pair and first_held, neither of which set_action writes. run_again still has
    // to come after set_action, as in func_800A553C.
    leave_pair(rdram, record);
    change_flags_b(rdram, record, 0, xlate::bits(FlagsB::run_again));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A5600, 0x58, func_800A5600);
