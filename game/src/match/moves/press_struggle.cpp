// The press-count struggle. Both sides enter as a hold does, then loop their
// struggle animations counting presses while the leader's 30-frame timer
// runs and until the leader's loop next runs out; the side with the lower
// meter may add a closing animation, still counting. The leader decides and
// tells the held side through its own +0x350.
#include "game/match/moves/press_struggle.h"

#include "../participant_state.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/counters.h"
#include "game/match/dispatcher.h"
#include "game/match/move_selection.h"
#include "game/match/moves/hold_entry.h"
#include "game/match/outcomes.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using moves::has_signal;
using moves::raise_signal;
using R = ParticipantRecord;

namespace {

constexpr float kApart = 4.0f;
constexpr uint32_t kResultCode = 0x3A;
constexpr int16_t kTimer = 30;
constexpr int16_t kLeaderStruggle = 0xB8F;
constexpr int16_t kHeldStruggle = 0xB90;
constexpr int16_t kLowerClosing = 0xB92; // the lower meter's side of the closing pair
constexpr int16_t kHigherClosing = 0xB91;
constexpr int16_t kMove = 0x52;
constexpr int16_t kPerforms = 0x4C;
constexpr int16_t kReceives = 0x4D;
constexpr uint32_t kPlay = 1;

// The leader's +0x350, which the held side reads.
enum class Signal : int16_t { time_up = 0x1, pressing_over = 0x2, closing = 0x4, leader_lower = 0x8, held_won = 0x10 };

void frame_start(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::guard));
    call(func_800A4760, rdram, ctx, cur, opp, float_word(kApart), handlers::kAllPoints);
}

void count_press(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    const uint16_t pressed = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed);
    call(func_800A3B40, rdram, ctx, cur, pressed, xlate::bits(PressMode::second_count));
}
uint32_t presses(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    return call(func_800A3B40, rdram, ctx, r, 0, xlate::bits(PressMode::read_second));
}
void reset_presses(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    call(func_800A3B40, rdram, ctx, r, 0, xlate::bits(PressMode::reset));
}
void loop_again(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    call(func_800A1024, rdram, ctx, r, widened(moves::animation_of(rdram, r)), kPlay);
}
void play_step(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t of, uint32_t k) {
    play_animation(rdram, ctx, r, static_cast<int16_t>(call(func_800A2400, rdram, ctx, of, k)), kPlay);
}
// Move 0x52 of the participant's own set: index is its own index byte as
// the game's globals hold it (current or opponent).
void select_move(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint8_t own_index) {
    call(func_800A6F54, rdram, ctx, r);
    call(func_800A63F8, rdram, ctx, r, widened(static_cast<int8_t>(own_index)), kMove);
}

// The end of the leader's pressing: the side with the lower meter (the held
// side on equal meters) has the closing pair played unless its data block
// keeps it out.
void end_pressing(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    raise_signal(rdram, cur, Signal::pressing_over);
    const bool leader_lower = xlate::read(rdram, cur, R::meter) < xlate::read(rdram, opp, R::meter);
    if (!has_ability(rdram, leader_lower ? cur : opp, Abilities::result_family_1)) {
        raise_signal(rdram, cur, Signal::closing);
        if (leader_lower) {
            raise_signal(rdram, cur, Signal::leader_lower);
        }
    }
    if (!has_signal(rdram, cur, Signal::closing)) {
        moves::set_step(rdram, cur, 5);
        return;
    }
    play_animation(rdram, ctx, cur, has_signal(rdram, cur, Signal::leader_lower) ? kLowerClosing : kHigherClosing,
                   kPlay);
    moves::set_step(rdram, cur, 4);
}

// A tie goes to the leader, which performs at once; a held-side win waits
// at this step for the held side to set both actions.
void decide(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    const uint32_t own = presses(rdram, ctx, cur);
    const uint32_t other = presses(rdram, ctx, opp);
    if (static_cast<int32_t>(own) < static_cast<int32_t>(other)) {
        raise_signal(rdram, cur, Signal::held_won);
        select_move(rdram, ctx, opp, static_cast<uint8_t>(moves::opponent_index(rdram)));
        play_step(rdram, ctx, cur, opp, 1);
        return;
    }
    select_move(rdram, ctx, cur, moves::current_index(rdram));
    play_step(rdram, ctx, cur, cur, 0);
    call(func_800A553C, rdram, ctx, cur, kPerforms);
}

} // namespace

// Writes its own +0x350.
extern "C" void func_800C7A18(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    frame_start(rdram, ctx, cur, opp);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            call(func_800C3C6C, rdram, ctx, cur, opp);
            call(func_800A6808, rdram, ctx, cur, opp, kResultCode);
            moves::set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            if (call(func_800C4054, rdram, ctx, cur, opp) == 1) {
                moves::advance(rdram, cur);
            }
            return;
        case 2:
            if (moves::run_out(rdram, cur)) {
                play_animation(rdram, ctx, cur, kLeaderStruggle, kPlay);
                reset_presses(rdram, ctx, cur);
                xlate::write(rdram, cur, R::step_counter, kTimer);
                moves::set_step(rdram, cur, 3);
            }
            return;
        case 3: {
            count_press(rdram, ctx, cur);
            const auto left = static_cast<int16_t>(xlate::read(rdram, cur, R::step_counter) - 1);
            xlate::write(rdram, cur, R::step_counter, left);
            if (left < 0) {
                raise_signal(rdram, cur, Signal::time_up);
            }
            if (!moves::run_out(rdram, cur)) {
                return;
            }
            if (has_signal(rdram, cur, Signal::time_up)) {
                end_pressing(rdram, ctx, cur, opp);
            } else {
                loop_again(rdram, ctx, cur);
            }
            return;
        }
        case 4:
            count_press(rdram, ctx, cur);
            if (moves::run_out(rdram, cur)) {
                moves::set_step(rdram, cur, 5);
            }
            return;
        case 5:
            decide(rdram, ctx, cur, opp);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C7A18, 0x574, func_800C7A18);

namespace {

// The closing pair is complementary: the held side plays the other one.
void follow_leader(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    count_press(rdram, ctx, cur);
    if (!has_signal(rdram, opp, Signal::pressing_over)) {
        if (moves::run_out(rdram, cur)) {
            loop_again(rdram, ctx, cur);
        }
        return;
    }
    if (!has_signal(rdram, opp, Signal::closing)) {
        moves::set_step(rdram, cur, 5);
        return;
    }
    play_animation(rdram, ctx, cur, has_signal(rdram, opp, Signal::leader_lower) ? kHigherClosing : kLowerClosing,
                   kPlay);
    moves::set_step(rdram, cur, 4);
}

// A leader that won has changed action, which cleared its +0x350.
void take_outcome(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    if (!has_signal(rdram, opp, Signal::held_won)) {
        play_step(rdram, ctx, cur, opp, 1);
        call(func_800A553C, rdram, ctx, cur, kReceives);
        return;
    }
    play_step(rdram, ctx, cur, cur, 0);
    call(func_800A54B0, rdram, ctx, cur, kPerforms);
    call(func_800A54B0, rdram, ctx, opp, kReceives);
    moves::take_lead(rdram, cur, opp);
}

} // namespace

// Reads the leader's +0x350.
extern "C" void func_800C7F8C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    frame_start(rdram, ctx, cur, opp);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            call(func_800C421C, rdram, ctx, cur, opp);
            xlate::write(rdram, cur, R::step_counter, int16_t{0});
            moves::set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            xlate::write(rdram, cur, R::step_counter,
                         static_cast<int16_t>(xlate::read(rdram, cur, R::step_counter) + 1));
            if (call(func_800C45E8, rdram, ctx, cur, opp) == 1) {
                moves::advance(rdram, cur);
            }
            return;
        case 2:
            if (moves::run_out(rdram, cur)) {
                play_animation(rdram, ctx, cur, kHeldStruggle, kPlay);
                reset_presses(rdram, ctx, cur);
                moves::set_step(rdram, cur, 3);
            }
            return;
        case 3:
            follow_leader(rdram, ctx, cur, opp);
            return;
        case 4:
            count_press(rdram, ctx, cur);
            if (moves::run_out(rdram, cur)) {
                moves::set_step(rdram, cur, 5);
            }
            return;
        case 5:
            take_outcome(rdram, ctx, cur, opp);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C7F8C, 0x468, func_800C7F8C);
