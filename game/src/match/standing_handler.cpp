// The standing handler keeps no step of its own: every frame starts from the
// top and ends at the first start check that starts something.
#include "game/match/standing_handler.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/health_meter.h"
#include "game/match/moves/edge_push.h"
#include "game/match/moves/permission.h"
#include "game/match/moves/start_check_6f.h"
#include "game/match/moves/start_checks.h"
#include "game/match/placement.h"
#include "game/match/relation_records.h"
#include "participant_state.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;
using G = MatchGlobals;
using engine::MatchTypeA;
using engine::MatchTypeB;

namespace {

constexpr uint16_t kMeterShortcut = 0x1000;
constexpr uint16_t kManualChoice = 0x01;
constexpr uint32_t kFullTimerSteps = 15;
constexpr int16_t kFullMeter = 100;
constexpr uint32_t kLargestTurn = 0x155;
constexpr uint32_t kEdgeBits = 0xFFFF;
constexpr uint32_t kPushMode = 1;
// The turn's flag words as its 64-bit argument: A high, B low.
constexpr uint32_t kTurnFrame = kCallFrame + 8;

// What one call of the handler works with. Record addresses and commands are read once at entry,
// while flags are read from the records at each test, so a change made by an earlier step is seen.
// The stack is held by reference, so a Frame must not outlive the handler call that built it.
struct Frame {
    uint8_t* rdram;
    xlate_context* ctx;
    const StackFrame& stack;
    uint32_t cur, same, opp;
    uint16_t held, pressed;
    uint8_t stick;
};

// Answers true whatever the called function returns, so that a caller can start an action and
// report it in one return statement.
bool started(uint8_t* rdram, xlate_context* ctx, int16_t action, uint32_t record) {
    call(func_800A553C, rdram, ctx, record, static_cast<uint32_t>(action));
    return true;
}

float distance(const uint8_t* rdram) {
    return xlate::read(rdram, kOpponentDistance);
}
// The opponent distance is a field inside a PlanarRelation; stepping back by that field's offset
// gives the start of the whole record, which some start checks take instead of the bare distance.
uint32_t relation_pointer() {
    return kOpponentDistance.address - PlanarRelation::distance.offset;
}

// Needs both the option bit and a fresh press. A press without the meter_full flag only writes 100
// to the meter and leaves the flag alone; a press with the flag set runs the shortening step 15
// times within this one frame.
void meter_shortcut(const Frame& f) {
    const uint16_t options = xlate::read(f.rdram, kMatchGlobals.address, G::variant_choice);
    if ((options & kManualChoice) == 0 || (f.pressed & kMeterShortcut) == 0) {
        return;
    }
    if (!has_flag(f.rdram, f.cur, FlagsB::meter_full)) {
        xlate::write(f.rdram, f.cur, R::meter, kFullMeter);
        return;
    }
    for (uint32_t i = 0; i < kFullTimerSteps; i++) {
        call(func_800A08D4, f.rdram, f.ctx, f.cur, static_cast<uint32_t>(MeterStep::shorten_full));
    }
}

// With neither inside nor outside set, the participant keeps its heading.
void turn_to_opponent(const Frame& f) {
    if (!has_flag(f.rdram, f.cur, FlagsB::inside) && !has_flag(f.rdram, f.cur, FlagsB::outside)) {
        return;
    }
    f.stack.set_argument(f.rdram, 0, 0);
    f.stack.set_argument(f.rdram, 1, xlate::bits(FlagsB::turn_to_opponent));
    call(func_800A56E0, f.rdram, f.ctx, f.cur, static_cast<uint32_t>(xlate::read(f.rdram, kOpponentHeading)),
         kLargestTurn, 0);
}

// The distance travels as its raw float bits in the first stack argument. The held buttons are a
// parameter, not taken from the frame, so that decided can pass 0. The result packs two 16-bit
// halves, which running takes apart.
uint32_t contact_step(const Frame& f, uint16_t held) {
    f.stack.set_argument(f.rdram, 0, float_word(distance(f.rdram)));
    return call(func_800A2964, f.rdram, f.ctx, f.cur, f.opp, held, 0);
}

// Once the match is decided, the winner may start an action by where it stands, while anyone else
// only turns and takes the contact step with no buttons, its result dropped. The winner flag comes
// from one record pointer and the position flags from the other.
void decided(const Frame& f) {
    if (has_flag(f.rdram, f.same, FlagsB::last_winner)) {
        // Each test reads the flags again after the previous start.
        if (has_flag(f.rdram, f.cur, FlagsB::inside)) {
            started(f.rdram, f.ctx, 0x16, f.cur);
        }
        if (has_flag(f.rdram, f.cur, FlagsB::edge_zone)) {
            // The side is stored before action 0x55 starts, so the start already finds it in the
            // record.
            xlate::write(f.rdram, f.cur, R::target_side, xlate::read(f.rdram, f.cur, R::arena_side));
            started(f.rdram, f.ctx, 0x55, f.cur);
        }
        if (has_flag(f.rdram, f.cur, FlagsB::outside)) {
            started(f.rdram, f.ctx, 0x62, f.cur);
        }
        return;
    }
    turn_to_opponent(f);
    contact_step(f, 0);
}

// The order of the tests is their priority, since the first that applies starts its action and
// ends the frame. An eliminated participant who is inside gets 0x75 even when the team rule for
// 0x76 would also hold.
bool rule_driven(const Frame& f) {
    const bool eliminated = has_flag(f.rdram, f.same, FlagsB::eliminated);
    if (eliminated && has_flag(f.rdram, f.cur, FlagsB::inside)) {
        return started(f.rdram, f.ctx, 0x75, f.cur);
    }
    if (rule_a(f.rdram, MatchTypeA::teams) && !rule_b(f.rdram, MatchTypeB::all_four_active) &&
        rule_b(f.rdram, MatchTypeB::teams_by_elimination) && eliminated) {
        return started(f.rdram, f.ctx, 0x76, f.cur);
    }
    if (call(func_800DD368, f.rdram, f.ctx, f.cur) != 0) {
        return started(f.rdram, f.ctx, 0x70, f.cur);
    }
    // Eliminated participants are left out here, so one standing outside does not start 0x62
    // through this rule.
    if (rule_b(f.rdram, MatchTypeB::no_outside_count) && has_flag(f.rdram, f.cur, FlagsB::outside) && !eliminated) {
        return started(f.rdram, f.ctx, 0x62, f.cur);
    }
    return false;
}

// Runs only with a nonzero edge mask and stops at the first check that answers nonzero. The checks
// do not share one argument order: held and pressed change places between the last two, and the
// second takes the edges on the stack.
bool edge_checks(const Frame& f, uint32_t edges) {
    if (call(func_800B9664, f.rdram, f.ctx, f.cur, f.held, edges, kPushMode) != 0) {
        return true;
    }
    f.stack.set_argument(f.rdram, 0, edges);
    if (call(func_800B93F0, f.rdram, f.ctx, f.cur, f.opp, f.held, f.pressed) != 0) {
        return true;
    }
    return call(func_800BA1E8, f.rdram, f.ctx, f.cur, f.pressed, f.held, edges) != 0 ||
           call(func_800B9A94, f.rdram, f.ctx, f.cur, f.held, f.pressed, edges) != 0;
}

// The chain stops at the first nonzero answer, so the order decides which start wins when several
// could. The first two checks take the distance as float bits, the next four the address of the
// relation. The stick check runs only if all six decline, and its answer is not needed because
// nothing follows.
void start_checks(const Frame& f) {
    const uint32_t d = float_word(distance(f.rdram));
    const uint32_t rel = relation_pointer();
    if (call(func_800B9DA0, f.rdram, f.ctx, f.cur, f.opp, f.held, d) != 0 ||
        call(func_800B9FE8, f.rdram, f.ctx, f.cur, f.opp, f.held, d) != 0 ||
        call(func_800BA448, f.rdram, f.ctx, f.cur, f.opp, f.held, rel) != 0 ||
        call(func_800BA850, f.rdram, f.ctx, f.cur, f.opp, f.held, rel) != 0 ||
        call(func_800BAC04, f.rdram, f.ctx, f.cur, f.opp, f.held, rel) != 0 ||
        call(func_800BADA4, f.rdram, f.ctx, f.cur, f.opp, f.held, rel) != 0) {
        return;
    }
    call(func_800BB134, f.rdram, f.ctx, f.cur, f.stick);
}

void running(const Frame& f) {
    // Done ahead of every early return, so the flag is set even on a frame that starts another
    // action.
    if (has_flag(f.rdram, f.same, FlagsB::eliminated)) {
        change_flags_b(f.rdram, f.same, 0, xlate::bits(FlagsB::down_eliminated));
    }
    if (call(func_800A61E0, f.rdram, f.ctx, f.cur, f.held, f.pressed) != 0 || rule_driven(f)) {
        return;
    }
    turn_to_opponent(f);
    // Reached only when no rule has started an action, so the counter is cleared, and recovery and
    // meter advance, just on frames that are still standing.
    xlate::write(f.rdram, f.cur, R::down_counter, int16_t{0});
    call(func_800A06F8, f.rdram, f.ctx, f.cur, static_cast<uint32_t>(RecoveryMode::count));
    call(func_800A08D4, f.rdram, f.ctx, f.cur, static_cast<uint32_t>(MeterStep::standing));
    // Tested after the meter step, so a change that step makes to the flag counts in the same
    // frame. Without the meter_full_pose test, action 0x17 would start again on each standing
    // frame with a full meter.
    if (has_flag(f.rdram, f.cur, FlagsB::meter_full) && !has_flag(f.rdram, f.cur, FlagsB::meter_full_pose)) {
        started(f.rdram, f.ctx, 0x17, f.cur);
        return;
    }
    const uint32_t r = contact_step(f, f.held);
    // The low half holds the edges, the high half the argument of the later check: 0x00020001
    // gives edges 1 and then 2. If both are set, the edges are tried first.
    const uint32_t edges = r & kEdgeBits;
    if (edges != 0 && edge_checks(f, edges)) {
        return;
    }
    if ((r >> 16) != 0 && call(func_800D84A4, f.rdram, f.ctx, f.cur, f.held, f.pressed, r >> 16) != 0) {
        return;
    }
    start_checks(f);
}

} // namespace

extern "C" void func_800A7EE4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTurnFrame);
    const Frame f{rdram,
                  ctx,
                  stack,
                  xlate::read(rdram, kCurrentWords.address, CurrentWords::current_copy),
                  xlate::read(rdram, kCurrentWords.address, CurrentWords::current),
                  xlate::read(rdram, kCurrentWords.address, CurrentWords::opponent_copy),
                  xlate::read(rdram, kMatchGlobals.address, G::command_held),
                  xlate::read(rdram, kMatchGlobals.address, G::command_pressed),
                  xlate::read(rdram, kMatchGlobals.address, G::command_stick)};
    // This flag and the meter shortcut come before the started test, so both also take effect
    // while the match has not begun.
    change_flags_a(rdram, f.cur, 0, xlate::bits(FlagsA::tracking));
    meter_shortcut(f);
    if ((xlate::read(rdram, kMatchGlobals.address, G::start_bits) & xlate::bits(StartBits::started)) == 0) {
        return;
    }
    // The decided match takes its own path, so none of the ordinary start checks or meter steps
    // run in the winner phase.
    if ((xlate::read(rdram, kMatchGlobals.address, G::state) & xlate::bits(MatchState::winner_phase)) != 0) {
        decided(f);
        return;
    }
    running(f);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A7EE4, 0x818, func_800A7EE4);
