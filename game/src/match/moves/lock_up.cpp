// The lock-up. After the hold's entry both stand locked while the leader's
// timer runs. A command in time makes the leader choose a follow-up: paired
// actions for both, or a move it performs (0x42) while the held side takes
// it (0x43). A held side that made itself ready with its first press may
// turn the exchange around. Without a command the two break apart. The
// leader runs under action 0x3E, the held side under 0x3F; the leader's
// +0x350 carries the signals to the held side.
#include "game/match/moves/lock_up.h"

#include "../participant_state.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/pads_records.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/contest_ratings.h"
#include "game/match/dispatcher.h"
#include "game/match/move_selection.h"
#include "game/match/moves/hold_entry.h"
#include "game/match/outcomes.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using D = ContactDescriptor;
using R = ParticipantRecord;

namespace {

// The leader's +0x350, read by the held side.
enum class LockUpSignal : uint16_t {
    // Raised by leader_command together with step 7; the held side answers by starting its own
    // break animation.
    broke_apart = 0x1,
    // Raised when the leader's command came in time and cleared again when no follow-up fits it.
    // The held side leaves its wait on this bit and goes back to waiting when it is gone.
    command = 0x2,
    // Raised when the held side's counter was selected. held_follow, not the leader, then moves
    // both participants into their next actions.
    countered = 0x4,
};

constexpr int16_t kLeadAction = 0x3E;
constexpr int16_t kHeldAction = 0x3F;
constexpr int16_t kPerforms = 0x42;
constexpr int16_t kReceives = 0x43;
constexpr int16_t kLeadInLeader = 0xB97;
constexpr int16_t kLeadInHeld = 0xB98;
constexpr int16_t kEdgeBreak = 0xCCC;
constexpr int16_t kReversedHeld = 0xB7D;
constexpr int16_t kReversedLeader = 0xB7C;
constexpr uint32_t kEndPlay = 1;
constexpr uint32_t kOncePlay = 2;
constexpr uint32_t kLoopPlay = 3;
constexpr uint32_t kApartPoints = 2;
constexpr float kApart = 1.0f;
// The value the new leader's step_counter gets after a reversal: 90 when the charged bit came over
// with the hold, otherwise 60.
constexpr int16_t kChargedTime = 90;
constexpr int16_t kPlainTime = 60;
// A leader that is reversed keeps these bits in its own record. They include both bits of
// kHandedToNewLeader, so the mask in leader_reversed still leaves them for held_reversed to read.
constexpr uint32_t kKeptWhenHeld = xlate::bits(D::hold_prone) | xlate::bits(D::plain_hold) | xlate::bits(D::charged);
constexpr uint32_t kHandedToNewLeader = xlate::bits(D::plain_hold) | xlate::bits(D::charged);
constexpr uint32_t kKindsNotKeptApart =
    xlate::bits(D::taken_in_action_19) | xlate::bits(D::held_on_edge) | xlate::bits(D::holder_on_edge);
constexpr uint32_t kOnceKinds = xlate::bits(D::from_behind) | xlate::bits(D::taken_in_action_19);
// The per-hold state of readiness and reversal. Both routines clear it at step 0 and again when
// the roles change, so a try or a readiness from one hold does not count in the next.
constexpr uint64_t kHoldBits = moves::flag_b(FlagsB::reversed) | moves::flag_b(FlagsB::reversal_request) |
                               moves::flag_b(FlagsB::counter_ready) | moves::flag_b(FlagsB::counter_tried);

// Command bits the chooser reads.
constexpr uint16_t kButtons = 0xC000;
constexpr uint16_t kButtonA = 0x8000;
constexpr uint16_t kButtonB = 0x4000;
constexpr uint16_t kCommand4 = 0x4;
constexpr uint16_t kCommand10 = 0x10;
constexpr uint16_t kCommand20 = 0x20;
constexpr uint16_t kUp = 0x800;
constexpr uint16_t kDown = 0x400;
// Covers kUp, kDown and the two bits 0x200 and 0x100. The table for holds from behind asks only
// whether one of the four is set.
constexpr uint16_t kDirections = 0xF00;
// Tested against the held side's pad record, not against the command word that the other bits here
// belong to.
constexpr uint16_t kPadCounterButton = xlate::bits(engine::PadButtons::z);
constexpr uint16_t kPadChoice = 0x1;
constexpr uint32_t kReadinessSituation = 1;

constexpr uint32_t kFollowOn = xlate::bits(MoveFlags::lock_up_follow_on) | xlate::bits(MoveFlags::corner_carry);
// Distance from a table move to its follow-on: when the table gives k and the move carries a
// kFollowOn flag, k + 5 is selected instead.
constexpr int16_t kFollowOnStep = 5;

bool has(uint32_t w, D bit) {
    return (w & xlate::bits(bit)) != 0;
}
uint32_t descriptor(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::contact_descriptor);
}
uint32_t move_flags(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, xlate::address_of(r, R::move), MoveParameters::flags);
}
void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int16_t animation, uint32_t mode) {
    play_animation(rdram, ctx, r, animation, mode);
}
// The animation comes from the record of whoever performs the move: k is 0 for the performer and 1
// for the one who takes it. Normally both sides ask with the leader's record; after a counter both
// ask with the held side's record, since the counter move was selected there.
int16_t step_animation(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t k) {
    return static_cast<int16_t>(call(func_800A2400, rdram, ctx, r, k));
}
// Selects move k from the set of the participant with index owner into the record r. The owner is
// usually r itself, but choose_plain also passes the held side's index for a move that the leader
// performs.
void select(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t owner, int32_t k) {
    call(func_800A63F8, rdram, ctx, r, owner, static_cast<uint32_t>(k));
}
// One slot per participant index. leader_command hands its address to func_800C46EC, and
// leader_choice reads the directions word of the same slot as the command.
uint32_t command_slot(uint8_t index) {
    return kHeldDirections.at(index);
}
bool has_signal(const uint8_t* rdram, uint32_t leader, LockUpSignal s) {
    return moves::has_signal(rdram, leader, s);
}
// Play mode of the move's animation: mode 3 unless the hold was from behind
// or taken in action 19.
uint32_t move_mode(uint32_t w) {
    return (w & kOnceKinds) == 0 ? kLoopPlay : kEndPlay;
}
// The lead-in animations 0xB97/0xB98 come first for a charged hold taken in
// action 19 whose move asks for them.
bool lead_in(const uint8_t* rdram, uint32_t leader) {
    const uint32_t w = descriptor(rdram, leader);
    return has(w, D::taken_in_action_19) && has(w, D::charged) && moves::move_has(rdram, leader, MoveFlags::lead_in);
}
// Unless the hold was taken in action 19 or on an edge, the pair is kept
// apart while it breaks.
void keep_apart(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t r, uint32_t partner, uint32_t w) {
    if ((w & kKindsNotKeptApart) != 0) {
        return;
    }
    // Four arguments go in registers, so these two are the fifth and sixth and must be on the
    // stack before the call. The distance travels as the bit pattern of the float 1.0, not as a
    // converted integer.
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, kApartPoints);
    call(func_800A483C, rdram, ctx, r, partner, 0, float_word(kApart));
}

// Step 2 of the leader. A result of 1 means a command to act on and leads to step 3, a result of 2
// leads to the break at step 7; with another result the leader stays here and asks again on its
// next call. The signal is raised with the step, so the held side can follow.
void leader_command(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur) {
    const uint8_t i = moves::current_index(rdram);
    stack.set_argument(rdram, 0, command_slot(i));
    const uint32_t r =
        call(func_800C46EC, rdram, ctx, cur, handlers::held(rdram), handlers::pressed(rdram), handlers::stick(rdram));
    if (r == 1) {
        moves::raise_signal(rdram, cur, LockUpSignal::command);
        moves::set_step(rdram, cur, 3);
    } else if (r == 2) {
        moves::raise_signal(rdram, cur, LockUpSignal::broke_apart);
        moves::set_step(rdram, cur, 7);
    }
}

// Steps 3 and 4 of the leader. func_800C6DFC answers 0 when a move was selected, 1 when paired
// actions were already started for both, 2 when nothing fits the command and 3 when the held side
// counters. For 1 nothing is left to do, which is why it falls to the default.
void leader_choice(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    const uint16_t command = xlate::read(rdram, command_slot(moves::current_index(rdram)), HeldDirections::directions);
    switch (call(func_800C6DFC, rdram, ctx, cur, opp, command)) {
        case 0:
            if (lead_in(rdram, cur)) {
                play(rdram, ctx, cur, kLeadInLeader, kEndPlay);
                moves::set_step(rdram, cur, 5);
            } else {
                // Without a lead-in, run_again makes step 6 start the move in this same frame
                // instead of one call later.
                moves::set_step(rdram, cur, 6);
                moves::run_again(rdram, cur);
            }
            return;
        case 2:
            // The signal must go down with the return to step 2: the held side reads its absence
            // as the command being withdrawn and returns to its own waiting step.
            moves::clear_signal(rdram, cur, LockUpSignal::command);
            moves::set_step(rdram, cur, 2);
            return;
        case 3:
            moves::raise_signal(rdram, cur, LockUpSignal::countered);
            // The counter move sits in the held side's record, so the leader takes the receiver's
            // animation from there. The step is left alone, because held_follow puts the leader
            // under action 0x43.
            play(rdram, ctx, cur, step_animation(rdram, ctx, opp, 1), kEndPlay);
            return;
        default:
            return;
    }
}

// The timer ran out: a knock-down, or for a hold on the held side's edge the
// edge animation first and the knock-down at its end.
void leader_break(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp) {
    const uint32_t w = descriptor(rdram, cur);
    keep_apart(rdram, ctx, stack, cur, opp, w);
    if (!moves::run_out(rdram, cur)) {
        return;
    }
    // The finished animation is applied before another one starts or the knock-down follows, the
    // same order that knock_down and end_move keep.
    call(func_800A1C98, rdram, ctx, cur);
    if (has(w, D::held_on_edge)) {
        play(rdram, ctx, cur, kEdgeBreak, kOncePlay);
        moves::set_step(rdram, cur, 9);
        return;
    }
    call(func_800A7944, rdram, ctx, cur);
    moves::let_go(rdram, cur);
}

// The reversed entry: the leader takes the blow and becomes the held side.
void leader_reversed(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    if (!moves::run_out(rdram, cur)) {
        return;
    }
    // Common move 0 is selected for the damage, and the opponent counts as the one who deals it.
    moves::countered(rdram, ctx, cur, opp, 0);
    call(func_800A1C98, rdram, ctx, cur);
    moves::change_flags(rdram, cur, kHoldBits, 0);
    call(func_800A54B0, rdram, ctx, cur, kHeldAction);
    // Step 2 is the held side's waiting step, so the new role begins past the hold's entry in
    // steps 0 and 1. The counter then starts from 0, as it does after a normal entry.
    moves::set_step(rdram, cur, 2);
    xlate::write(rdram, cur, R::step_counter, int16_t{0});
    xlate::write(rdram, cur, R::contact_descriptor, descriptor(rdram, cur) & kKeptWhenHeld);
    play(rdram, ctx, cur, kReversedHeld, kEndPlay);
}

// Shared by steps 1 and 2, so the held side can already make itself ready while the hold's entry
// still runs. For the held side step_counter counts upwards, one per call; for a leader the same
// field is the timer.
void held_wait(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    call(func_800C78B0, rdram, ctx, cur, opp, handlers::pressed(rdram));
    xlate::write(rdram, cur, R::step_counter, static_cast<int16_t>(xlate::read(rdram, cur, R::step_counter) + 1));
}

// The leader's choice as the held side follows it.
void held_follow(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // The leader withdrew its command. The action is tested too because a leader that has gone on
    // to another action no longer waits for one, and a missing signal then means nothing.
    if (xlate::read(rdram, opp, R::action) == kLeadAction && !has_signal(rdram, opp, LockUpSignal::command)) {
        // Step 3 has already stored 4 before this runs, so the subtraction leads back to 2, the
        // wait.
        moves::set_step(rdram, cur, static_cast<int16_t>(xlate::read(rdram, cur, R::step) - 2));
        return;
    }
    // This comes before the lead-in test, since lead_in looks at the leader's move, which is not
    // performed once it has been countered.
    if (has_signal(rdram, opp, LockUpSignal::countered)) {
        play(rdram, ctx, cur, step_animation(rdram, ctx, cur, 0), kEndPlay);
        call(func_800A54B0, rdram, ctx, cur, kPerforms);
        call(func_800A54B0, rdram, ctx, opp, kReceives);
        // The former held side now performs, so it also becomes the driver of the pair, and the
        // former leader's link points to it.
        moves::take_lead(rdram, cur, opp);
        return;
    }
    if (lead_in(rdram, opp)) {
        play(rdram, ctx, cur, kLeadInHeld, kEndPlay);
        moves::set_step(rdram, cur, 5);
        return;
    }
    moves::set_step(rdram, cur, 6);
    moves::run_again(rdram, cur);
}

// The reversed entry: the held side becomes the leader with a new timer.
void held_reversed(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    if (!moves::run_out(rdram, cur)) {
        return;
    }
    moves::take_lead(rdram, cur, opp);
    call(func_800A1C98, rdram, ctx, cur);
    moves::change_flags(rdram, cur, kHoldBits, 0);
    call(func_800A54B0, rdram, ctx, cur, kLeadAction);
    moves::set_step(rdram, cur, 2);
    // The descriptor is built from the old leader's record, where the kind of hold is kept. The
    // new hold counts as one from behind, whatever the old one was; an old word with plain_hold,
    // charged and held_on_edge gives plain_hold, charged and from_behind.
    const uint32_t w = (descriptor(rdram, opp) & kHandedToNewLeader) | xlate::bits(D::from_behind);
    xlate::write(rdram, cur, R::contact_descriptor, w);
    xlate::write(rdram, cur, R::step_counter, has(w, D::charged) ? kChargedTime : kPlainTime);
    play(rdram, ctx, cur, kReversedLeader, kEndPlay);
}

// The chooser's outcomes: paired actions for both, or the leader's move
// selected, answered by the held side's counter when it can.
struct Choice {
    // Everything a choice works on. The results of its methods are the codes that leader_choice
    // switches on, so a new outcome needs a case there as well.
    uint8_t* rdram;
    xlate_context* ctx;
    uint32_t leader, held;

    // Starts action x for the leader and x + 1 for the held side: pair(0x66) gives 0x66 and 0x67.
    // The two actions of a pair must therefore have neighbouring numbers.
    uint32_t pair(int16_t x) const {
        moves::change_flags(rdram, held, 0, moves::flag_b(FlagsB::stepped_this_frame));
        call(func_800A54B0, rdram, ctx, leader, x);
        call(func_800A54B0, rdram, ctx, held, x + 1);
        return 1;
    }
    // The selection has to come first, because func_800C7680 reads the counter_window flag from
    // the leader's selected move. True means that the held side now has a counter move selected in
    // its own record.
    bool selected_and_countered(int16_t k) const {
        select(rdram, ctx, leader, index_of(rdram, leader), k);
        call(func_800A6808, rdram, ctx, leader, held, 0);
        return call(func_800C7680, rdram, ctx, leader, held) == 1;
    }
    uint32_t try_move(int16_t k) const { return selected_and_countered(k) ? 3 : 0; }
    // Unlike try_move this does not ask func_800C7680, so a move chosen here gives the held side
    // no counter. It reports 0, a selected move.
    uint32_t move_of(uint32_t owner, int16_t k) const {
        select(rdram, ctx, leader, owner, k);
        call(func_800A6808, rdram, ctx, leader, 0, 0);
        return 0;
    }
};

// The move of the table for a plain hold (kind 0x80): by the charge, the
// buttons and the directions of the command.
int16_t table_move(const uint8_t* rdram, uint32_t w, uint16_t command) {
    const uint32_t a = has(w, D::charged) ? 1 : 0;
    // 0 with A and 1 without it. choose_plain has already turned away commands with neither
    // button, so 1 means B alone, and A decides when both are pressed.
    const uint32_t b = (command & kButtonA) == 0 ? 1 : 0;
    if (has(w, D::from_behind)) {
        const uint32_t d = (command & kDirections) != 0 ? 1 : 0;
        // Two entries for the direction, two for the button and two for the charge, each a
        // halfword: 16 bytes in all. An uncharged hold, B and some direction give 0 + 4 + 2,
        // offset 6.
        return xlate::rd_s16(rdram, rom::kLockUpMovesBehind.address + 8 * a + 4 * b + 2 * d);
    }
    const uint32_t d = (command & kUp) != 0 ? 1 : (command & kDown) != 0 ? 2 : 0;
    // Here the direction has three entries: none, up, down. A charged hold with B and down gives
    // 12 + 6 + 4, offset 22, the last halfword of the table. Up wins when both direction bits are
    // set.
    return xlate::rd_s16(rdram, rom::kLockUpMovesFront.address + 12 * a + 6 * b + 2 * d);
}

// The order is a priority. The two choices for meter_full_start come first, then the paired action
// of the lock_up_pair ability, then the table. The first of them needs no button at all, so it
// must stand before the test that sends a command without A or B back to waiting.
uint32_t choose_plain(const Choice& c, uint32_t w, uint16_t command) {
    uint8_t* rdram = c.rdram;
    const bool a_and_b = (command & kButtons) == kButtons;
    if (has(w, D::meter_full_start) && has(w, D::charged) && has(w, D::stick_moved)) {
        return c.move_of(index_of(rdram, c.leader), has(w, D::from_behind) ? 0x45 : 0x3A);
    }
    if (has(w, D::meter_full_start) && a_and_b) {
        // The move comes from the held side's own set.
        return c.move_of(index_of(rdram, c.held), has(w, D::from_behind) ? 0xB8 : 0xB7);
    }
    if (has_ability(rdram, c.leader, Abilities::lock_up_pair) && has(w, D::charged) && !has(w, D::from_behind) &&
        (command & kButtonB) != 0) {
        return c.pair(0x44);
    }
    if ((command & kButtons) == 0) {
        return 2;
    }
    // From here on A or B is pressed, which table_move relies on.
    const int16_t k = table_move(rdram, w, command);
    if (c.selected_and_countered(k)) {
        return 3;
    }
    // The flags are those of move k, which selected_and_countered has just selected for the
    // leader, so this test cannot move above that call.
    if ((move_flags(rdram, c.leader) & kFollowOn) != 0) {
        // Inside, the follow-on is a pair of actions, 0x46 and 0x47, and result 1 tells
        // leader_choice that both are under way. Elsewhere the leader keeps to a single move, k +
        // 5.
        if (has_flag(rdram, c.leader, FlagsB::inside)) {
            call(func_800A553C, rdram, c.ctx, c.leader, 0x46);
            call(func_800A553C, rdram, c.ctx, c.held, 0x47);
            moves::change_flags(rdram, c.held, 0, moves::flag_b(FlagsB::stepped_this_frame));
            return 1;
        }
        select(rdram, c.ctx, c.leader, index_of(rdram, c.leader), static_cast<int16_t>(k + kFollowOnStep));
    }
    return 0;
}

// The first match wins: the two special commands from behind, then holds on an edge, then holds
// taken in action 19, then the common paired action, and last the plain hold. A hold on an edge
// without a button or command 0x4 is not finished here and still reaches the later tests. Result 2
// sends the leader back to waiting.
uint32_t choose(const Choice& c, uint32_t w, uint16_t command) {
    const bool edge = has(w, D::held_on_edge) || has(w, D::holder_on_edge);
    if (has(w, D::from_behind) && (command & kCommand10) != 0) {
        return c.pair(0x66);
    }
    if (has(w, D::from_behind) && (command & kCommand20) != 0) {
        return c.pair(0x64);
    }
    if (edge) {
        if ((command & kButtons) != 0) {
            return c.try_move(has(w, D::held_on_edge) ? 0x69 : 0x6A);
        }
        if ((command & kCommand4) != 0) {
            return c.pair(has(w, D::held_on_edge) ? 0x0C : 0x0E);
        }
    }
    if (has(w, D::taken_in_action_19) && (command & kButtons) != 0) {
        // The default is for a charged hold without up or down. Uncharged holds get 0x53 whatever
        // the direction; charged ones get 0x5D with up and 0x62 with down, up being tested first.
        int16_t k = 0x58;
        if (!has(w, D::charged)) {
            k = 0x53;
        } else if ((command & kUp) != 0) {
            k = 0x5D;
        } else if ((command & kDown) != 0) {
            k = 0x62;
        }
        return c.try_move(k);
    }
    if ((command & kCommand4) != 0 && !edge && !has(w, D::from_behind)) {
        return c.pair(0x0A);
    }
    if (has(w, D::plain_hold)) {
        return choose_plain(c, w, command);
    }
    return 2;
}

// The counter for a hold from behind: the charged one also leaves the held
// side the charge.
int16_t behind_counter(uint8_t* rdram, uint32_t held, uint32_t w) {
    if (!has(w, D::charged)) {
        return 0x46;
    }
    // This replaces the whole descriptor of the held side, so no other bit of its earlier word
    // remains.
    xlate::write(rdram, held, R::contact_descriptor, xlate::bits(D::charged));
    return 0x47;
}

} // namespace

// The leader's steps: 0 and 1 are the entry, 2 waits for a command, 3 and 4 choose, 5 is the
// lead-in and 6 starts the move; 7 is the break and 9 its fall on the edge, while 8 ends in a
// change of roles. Steps 0 and 3 run once and continue in the next step within the same call.
extern "C" void func_800C5F84(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            moves::change_flags(rdram, cur, kHoldBits, 0);
            call(func_800C3C6C, rdram, ctx, cur, opp);
            moves::set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            if (call(func_800C4054, rdram, ctx, cur, opp) == 1) {
                moves::advance(rdram, cur);
            }
            return;
        case 2:
            leader_command(rdram, ctx, stack, cur);
            return;
        case 3:
            moves::set_step(rdram, cur, 4);
            [[fallthrough]];
        case 4:
            leader_choice(rdram, ctx, cur, opp);
            return;
        case 5:
            // The test is for the last frame, not for a finished animation, because step 6 runs
            // only on the next call and starts the move's animation there.
            if (moves::last_frame(rdram, cur)) {
                moves::set_step(rdram, cur, 6);
            }
            return;
        case 6:
            // The mode depends on the leader's own descriptor; the held side reads the same word
            // in its step 6, so both animations run in the same mode.
            play(rdram, ctx, cur, step_animation(rdram, ctx, cur, 0), move_mode(descriptor(rdram, cur)));
            call(func_800A54B0, rdram, ctx, cur, kPerforms);
            return;
        case 7:
            leader_break(rdram, ctx, stack, cur, opp);
            return;
        case 8:
            leader_reversed(rdram, ctx, cur, opp);
            return;
        case 9:
            if (moves::run_out(rdram, cur)) {
                moves::knock_down(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C5F84, 0x6E4, func_800C5F84);

// The held side's steps mirror the leader's numbers, but it decides nothing about the follow-up:
// it reads the leader's signals, descriptor and move, and changes step by them. Its own part is
// held_wait, which may make it ready to counter.
extern "C" void func_800C6668(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            moves::change_flags(rdram, cur, kHoldBits, 0);
            call(func_800C421C, rdram, ctx, cur, opp);
            xlate::write(rdram, cur, R::step_counter, int16_t{0});
            moves::set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            held_wait(rdram, ctx, cur, opp);
            if (call(func_800C45E8, rdram, ctx, cur, opp) == 1) {
                moves::advance(rdram, cur);
            }
            return;
        case 2:
            held_wait(rdram, ctx, cur, opp);
            if (has_signal(rdram, opp, LockUpSignal::broke_apart)) {
                // The break animations are numbered in pairs, the held side's directly after the
                // leader's, so the leader's animation must already be the right one when its
                // signal is seen.
                play(rdram, ctx, cur, static_cast<int16_t>(moves::animation_of(rdram, opp) + 1), kEndPlay);
                moves::set_step(rdram, cur, 7);
            }
            // In the leader's steps the two signals exclude each other: command is cleared before
            // the leader is back in step 2, where broke_apart is raised. With both set, this would
            // move step 7 on to 8, the change of roles.
            if (has_signal(rdram, opp, LockUpSignal::command)) {
                moves::advance(rdram, cur);
            }
            return;
        case 3:
            moves::set_step(rdram, cur, 4);
            [[fallthrough]];
        case 4:
            held_follow(rdram, ctx, cur, opp);
            return;
        case 5:
            if (moves::last_frame(rdram, cur)) {
                moves::set_step(rdram, cur, 6);
            }
            return;
        case 6:
            play(rdram, ctx, cur, step_animation(rdram, ctx, opp, 1), move_mode(descriptor(rdram, opp)));
            call(func_800A54B0, rdram, ctx, cur, kReceives);
            return;
        case 7:
            // The leader's descriptor is passed because the kind of hold is read from there. When
            // its animation has run out the held side ends its move normally, while the leader is
            // knocked down.
            keep_apart(rdram, ctx, stack, cur, opp, descriptor(rdram, opp));
            if (moves::run_out(rdram, cur)) {
                moves::end_move(rdram, ctx, cur);
            }
            return;
        case 8:
            held_reversed(rdram, ctx, cur, opp);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C6668, 0x794, func_800C6668);

// The chooser as a callable routine: leader, held side and command come in as arguments, the
// result code goes back in r2. Only the low 16 bits of the command are used.
extern "C" void func_800C6DFC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Choice c{rdram, ctx, arg(ctx, 0), arg(ctx, 1)};
    const auto command = static_cast<uint16_t>(arg(ctx, 2));
    ctx->r2 = choose(c, descriptor(rdram, c.leader), command);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C6DFC, 0x884, func_800C6DFC);

// Asks whether the held side counters the move just selected for the leader. Result 1 means that a
// counter is selected in the held side's record and the leader's move is off; 0 lets the leader's
// move go on. It needs both a held side that is ready and a move with a counter_window.
extern "C" void func_800C7680(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t leader = arg(ctx, 0);
    const uint32_t held = arg(ctx, 1);
    const uint32_t w = descriptor(rdram, leader);
    if (!has_flag(rdram, held, FlagsB::counter_ready) || !moves::move_has(rdram, leader, MoveFlags::counter_window)) {
        ctx->r2 = 0;
        return;
    }
    const bool plain = has(w, D::plain_hold);
    if ((plain && !has(w, D::from_behind)) || (!plain && has(w, D::taken_in_action_19))) {
        // Not at once: the held side is prepared to reverse a variant of the move.
        moves::change_flags(rdram, held, 0, moves::flag_b(FlagsB::reversal_request));
        const uint32_t v = call(func_800A7750, rdram, ctx, leader, held);
        // The variant is taken from the leader's set but stored in the held side's record. The
        // result stays 0, so the leader's move starts as if nothing had happened.
        call(func_800A63F8, rdram, ctx, held, index_of(rdram, leader), v);
        ctx->r2 = 0;
        return;
    }
    int16_t k = 0;
    if (plain) {
        k = behind_counter(rdram, held, w);
    } else if (has(w, D::held_on_edge) || has(w, D::holder_on_edge)) {
        // The holder's edge is tested first here: 0xBA when the holder is on the edge, 0xB9 when
        // only the held side is.
        k = has(w, D::holder_on_edge) ? 0xBA : 0xB9;
    } else {
        static bool reported = false;
        moves::report_once(reported, "[brx] lock-up counter: hold kind 0x%X has no counter; none chosen\n",
                           static_cast<int>(w));
        ctx->r2 = 0;
        return;
    }
    select(rdram, ctx, held, index_of(rdram, held), k);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C7680, 0x230, func_800C7680);

// Decides whether the held side is ready to counter. While the leader's meter is full and the held
// side's is not, neither way to readiness is open, and a press then does not use up the try.
extern "C" void func_800C78B0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t held = arg(ctx, 0);
    const uint32_t leader = arg(ctx, 1);
    const auto presses = static_cast<uint16_t>(arg(ctx, 2));
    if (has_flag(rdram, leader, FlagsB::meter_full) && !has_flag(rdram, held, FlagsB::meter_full)) {
        return;
    }
    const uint32_t pad = engine::kPadRecordBlock.at(index_of(rdram, held));
    // With this variant bit set, holding the button is enough: readiness is given without the test
    // below and without using the single try.
    if ((xlate::read(rdram, kMatchGlobals.address, MatchGlobals::variant_choice) & kPadChoice) != 0 &&
        (xlate::read(rdram, pad, engine::PadRecord::held) & kPadCounterButton) != 0) {
        moves::change_flags(rdram, held, 0, moves::flag_b(FlagsB::counter_ready));
    }
    if (has_flag(rdram, held, FlagsB::counter_tried) || (presses & handlers::kStrugglePresses) == 0) {
        return;
    }
    // The first press alone is put to the test. A failed one still sets counter_tried below, so
    // further presses in the same hold return above and cannot earn readiness.
    if (call(func_8009EBF0, rdram, ctx, held, 0, kReadinessSituation) != 0) {
        moves::change_flags(rdram, held, 0, moves::flag_b(FlagsB::counter_ready));
    }
    moves::change_flags(rdram, held, 0, moves::flag_b(FlagsB::counter_tried));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C78B0, 0x168, func_800C78B0);
