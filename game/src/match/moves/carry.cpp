// The carry. The carrier's step 0 chooses where to walk and spreads the turn
// toward it over the lifting animation; the carried one is held at the
// starting distance ahead, facing the other way, then both walk until the
// arrival test of the side the move's flags name holds, and the slam's blow
// ends in the knock-out test. The carrier's +0x350 tells the carried one.
#include "game/match/moves/carry.h"

#include "../angle_calls.h"
#include "../participant_state.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/move_records.h"
#include "game/match/move_selection.h"
#include "game/match/moves/knock_out.h"
#include "game/match/outcomes.h"
#include "game/match/placement.h"
#include "game/match/placement_records.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using moves::has_signal;
using moves::raise_signal;
using R = ParticipantRecord;

namespace {

// The two slots at 0x18 and 0x24 have 0xC bytes each and fill the frame exactly to 0x30, so a
// further slot needs a larger frame.
constexpr uint32_t kWalkFrame = 0x30;
constexpr uint32_t kSpeedSlot = 0x18;
constexpr uint32_t kStepSlot = 0x24;
constexpr uint32_t kChoiceFrame = 0x30;
constexpr uint32_t kPointSlot = 0x18;

// Divisors for keep_apart. In a carry to a side, the participant who makes the arrival test passes
// 4 and the other passes 8; in a corner carry both pass 4.
constexpr float kNear = 4.0f;
constexpr float kFar = 8.0f;
constexpr int32_t kHalfTurn = 0x800;
// Base of the walking moves: the lift's parameter_c is added to it, so a parameter of 2 selects
// move 0xC0.
constexpr int16_t kWalkingMoves = 0xBE;
constexpr int16_t kPerforms = 0x42;
constexpr int16_t kReceives = 0x43;
constexpr int16_t kLying = 0x13;
constexpr int16_t kHeldInCorner = 0xB;
constexpr uint32_t kKnockOutAfterSlam = 2;
constexpr uint32_t kOnce = 2;
constexpr uint32_t kLoop = 1;
constexpr uint32_t kEnd = 3;
constexpr uint32_t kEscape = 6;
constexpr uint32_t kReachMode = 1;

// The carrier's +0x350, which the carried one reads and may raise `arrived` in.
enum class Signal : int16_t { arrived = 0x1, slam_started = 0x2, escaped = 0x8 };

// The tables read by a side the game's code does not check against their
// four entries: any halfword side stays inside RDRAM from them.
static_assert(handlers::any_index_inside_rdram(rom::kDiagonalHeadings) &&
              handlers::any_index_inside_rdram(rom::kStartSideMasks));

int32_t side_heading(const uint8_t* rdram, int32_t side) {
    return handlers::heading_of(rdram, rom::kDiagonalHeadings, side);
}
// The bits that stand for a side in the result of keep_apart; any one of them in common means the
// pair has reached that side.
uint16_t side_mask(const uint8_t* rdram, int32_t side) {
    return xlate::rd_u16(rdram, handlers::table_entry(rom::kStartSideMasks, side));
}
int16_t target_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::target_side);
}

// `of` is the one whose move lists the animations, not always the one who plays them. Within the
// carrier's move, entries 0 and 2 are its own hold and slam, and entries 1 and 3 are those of the
// carried one.
int16_t step_animation(uint8_t* rdram, xlate_context* ctx, uint32_t of, uint32_t k) {
    return static_cast<int16_t>(call(func_800A2400, rdram, ctx, of, k));
}
uint32_t keep_apart(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t o, float divisor) {
    return call(func_800A4760, rdram, ctx, r, o, float_word(divisor), handlers::kAllPoints);
}
int32_t heading_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::heading);
}
// The corner a participant stands in reach of, -1 for none.
int32_t corner_in_reach(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    return static_cast<int32_t>(call(func_800A52D8, rdram, ctx, r, 0, kReachMode));
}

// The whole turn spread over the frames left of the lift. The game's data
// has no lift of 0 frames; one turns by nothing rather than divide by 0.
int32_t turn_per_frame(int32_t turn, int16_t frames) {
    if (frames == 0) {
        static bool reported = false;
        moves::report_once(reported, "[brx] carry: a lift of %d frames; the carrier does not turn\n", frames);
        return 0;
    }
    // Whole division drops the remainder: a turn of 0x400 over 20 frames gives 51 per frame, 1020
    // in all, and so ends 4 units short of the chosen heading.
    return turn / frames;
}

// The animation has to start first, because the frames it leaves are what the turn is divided by
// at the end.
void start_lift(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    play_animation(rdram, ctx, cur, step_animation(rdram, ctx, cur, 0), kOnce);
    const uint32_t slot = kPlacementSlots.at(moves::current_index(rdram));
    // The slot keeps the carried one's place relative to the carrier: 0 to the side and the
    // present distance ahead. The lift applies it again each frame, so the distance at the start
    // is held throughout.
    xlate::write(rdram, slot, PlacementSlot::x, 0.0f);
    call(func_8009FB94, rdram, ctx, xlate::address_of(cur, R::x), xlate::address_of(opp, R::x), 0);
    xlate::write(rdram, slot, PlacementSlot::z, ctx->f0.fl);
    // Besides returning the heading to turn to, this call stores the side or corner to walk to in
    // target_side, which the walk and the arrival tests depend on.
    const auto h = static_cast<int32_t>(call(func_800C9110, rdram, ctx, cur, opp));
    xlate::write(rdram, slot, PlacementSlot::heading, h);
    const auto turn = static_cast<int32_t>(
        call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(h), static_cast<uint32_t>(heading_of(rdram, cur))));
    xlate::write(rdram, cur, R::path_turn, turn_per_frame(turn, xlate::read(rdram, cur, R::frames_left)));
}

// The carried one may escape on the lift's marked frame when the lock-up
// prepared a reversal for it: the carrier receives its move.
bool escape(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // The chance lies on a single frame of the carrier's animation, and the request must already
    // be set when that frame comes; a later one has no effect here.
    const uint8_t marked =
        xlate::read(rdram, R::play.at(cur), engine::AnimPlayRecord::timing, engine::AnimPlayRecord::reversal_frame);
    if (xlate::read(rdram, cur, R::frame) != marked || !has_flag(rdram, opp, FlagsB::reversal_request)) {
        return false;
    }
    // Animation 1 of the carried one's move, the receiving half; the carried one plays entry 0 of
    // the same move in `escaped`.
    play_animation(rdram, ctx, cur, step_animation(rdram, ctx, opp, 1), kEscape);
    call(func_800A54B0, rdram, ctx, cur, kReceives);
    // Tells the carried one, whose step 1 looks for this signal, to take over the lead.
    raise_signal(rdram, cur, Signal::escaped);
    xlate::write(rdram, cur, R::first_link, static_cast<uint8_t>(moves::opponent_index(rdram)));
    return true;
}

// One frame of the lift. The carrier's new heading is worked out first and then used to place the
// carried one, so the two swing round together; with the old heading the carried one would trail a
// frame behind.
void lift(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    keep_apart(rdram, ctx, cur, opp, kNear);
    const int32_t heading = wrapped_sum(rdram, ctx, heading_of(rdram, cur), xlate::read(rdram, cur, R::path_turn));
    xlate::write(rdram, cur, R::heading, heading);
    call(func_800A000C, rdram, ctx, xlate::address_of(cur, R::x), kPlacementSlots.at(moves::current_index(rdram)),
         static_cast<uint32_t>(heading), xlate::address_of(opp, R::x));
    xlate::write(rdram, opp, R::heading, wrapped_sum(rdram, ctx, heading, kHalfTurn));
    // An escape has just given the carrier a new action, so the change to the walking move below
    // must be skipped or it would replace it.
    if (escape(rdram, ctx, cur, opp)) {
        return;
    }
    if (moves::last_frame(rdram, cur)) {
        // The parameter comes from the lifting move, so it has to be read before the next call
        // replaces that move. From then on entry 0 of the carrier's list is the walking move's.
        const auto walking =
            static_cast<int16_t>(kWalkingMoves + xlate::read(rdram, R::move.at(cur), MoveParameters::parameter_c));
        call(func_800A63F8, rdram, ctx, cur, widened(xlate::read(rdram, cur, R::move_owner)), walking);
        moves::set_step(rdram, cur, 2);
    }
}

// The carrier's body-box step and, unless the carried one makes it, the
// arrival test.
void carrier_arrival(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // Both participants read this flag from the carrier's move, so exactly one of them makes the
    // arrival test.
    const bool carried_tests = moves::move_has(rdram, cur, MoveFlags::carried_arrival);
    const int16_t target = target_of(rdram, cur);
    if (!moves::move_has(rdram, cur, MoveFlags::corner_carry)) {
        const uint32_t k = keep_apart(rdram, ctx, cur, opp, carried_tests ? kFar : kNear);
        // The box step does double duty: it corrects the distance, and the bits it returns show
        // whether the target side was among those touched.
        if (!carried_tests && (k & side_mask(rdram, target)) != 0) {
            raise_signal(rdram, cur, Signal::arrived);
        }
        return;
    }
    if (!carried_tests) {
        const int32_t c = corner_in_reach(rdram, ctx, cur);
        // Minus one means no corner in reach and must not count as arrival, even if the target
        // were -1 too. The test comes before the box step, so it sees the position the walk has
        // just given.
        if (c != -1 && c == target) {
            raise_signal(rdram, cur, Signal::arrived);
        }
    }
    keep_apart(rdram, ctx, cur, opp, kNear);
}

void walk(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    const StackFrame stack(ctx, kWalkFrame);
    // The animation is started again whenever it runs out, since the length of the walk depends on
    // the distance and not on the animation.
    if (moves::run_out(rdram, cur)) {
        call(func_800A1024, rdram, ctx, cur, widened(step_animation(rdram, ctx, cur, 0)), kLoop);
    }
    const auto kind = moves::move_has(rdram, cur, MoveFlags::carry_at_run_speed) ? StepKind::run : StepKind::walk;
    call(func_800A2574, rdram, ctx, cur, stack.at(kSpeedSlot), xlate::bits(kind));
    const float speed = ctx->f0.fl;
    const int16_t target = target_of(rdram, cur);
    // The direction of travel, which need not be the way the carrier faces: in a backward carry it
    // walks toward the target with its back to it. A corner's heading is asked for again each
    // frame because it changes with the position; a side's is fixed in the table.
    const int32_t d = moves::move_has(rdram, cur, MoveFlags::corner_carry)
                          ? static_cast<int32_t>(call(func_800A28D4, rdram, ctx, cur, widened(target)))
                          : side_heading(rdram, target);
    const uint32_t v = stack.at(kStepSlot);
    call(func_8009FA94, rdram, ctx, static_cast<uint32_t>(d), float_word(speed), v);
    // The same step is added to both, so the walk itself leaves their distance unchanged and only
    // the box steps can alter it.
    call(func_800A2490, rdram, ctx, cur, v);
    call(func_800A2490, rdram, ctx, opp, v);
    carrier_arrival(rdram, ctx, cur, opp);
    // The signal may come from carrier_arrival just above or from the carried one's own handler.
    // In the first case the slam starts in this same frame.
    if (has_signal(rdram, cur, Signal::arrived)) {
        // The carried one waits for this signal before it starts its half of the slam.
        raise_signal(rdram, cur, Signal::slam_started);
        play_animation(rdram, ctx, cur, step_animation(rdram, ctx, cur, 2), kEnd);
        call(func_800A6F54, rdram, ctx, cur);
        moves::set_step(rdram, cur, 3);
    }
}

} // namespace

// Writes its own +0x350.
extern "C" void func_800C83F4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::guard));
    switch (moves::step_of(rdram, cur)) {
        case 0:
            start_lift(rdram, ctx, cur, opp);
            moves::set_step(rdram, cur, 1);
            // The first frame of the lift runs at once, after the turn and the placement slot have
            // been set up.
            [[fallthrough]];
        case 1:
            lift(rdram, ctx, cur, opp);
            return;
        case 2:
            walk(rdram, ctx, cur, opp);
            return;
        case 3:
            handlers::correct_pair(rdram, ctx, stack, cur, opp, kNear);
            if (moves::run_out(rdram, cur)) {
                // The hold is released only after the slam animation has run out; until then the
                // pair is corrected every frame.
                moves::end_move(rdram, ctx, cur);
                moves::let_go(rdram, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C83F4, 0x7D0, func_800C83F4);

namespace {

// The carried one's body-box step and, when the carrier's move names it,
// the arrival test, raised in the carrier's +0x350.
void carried_arrival(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // Here `opp` is the carrier: flags, target and signals are all taken from its record, and
    // `cur` gives only the position to test.
    const bool tests = moves::move_has(rdram, opp, MoveFlags::carried_arrival);
    if (!moves::move_has(rdram, opp, MoveFlags::corner_carry)) {
        // The divisors are the reverse of those in carrier_arrival: 4 for the one who tests and 8
        // for the other.
        const uint32_t k = keep_apart(rdram, ctx, cur, opp, tests ? kNear : kFar);
        if (k != 0 && tests && (k & side_mask(rdram, target_of(rdram, opp))) != 0) {
            raise_signal(rdram, opp, Signal::arrived);
        }
        return;
    }
    if (tests) {
        const int32_t c = corner_in_reach(rdram, ctx, cur);
        // The carried one's own target can be used here because func_800C9110 writes the corner to
        // both records. In a carry to a side it writes only the carrier's, which is why the test
        // above reads that one.
        if (c == target_of(rdram, cur) && c != -1) {
            raise_signal(rdram, opp, Signal::arrived);
        }
    }
    keep_apart(rdram, ctx, cur, opp, kNear);
}

// The carried one takes no step of its own, since `walk` moves both. It keeps its animation going,
// makes its share of the arrival test and waits for the carrier to start the slam.
void carried(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    if (moves::run_out(rdram, cur)) {
        call(func_800A1024, rdram, ctx, cur, widened(step_animation(rdram, ctx, opp, 1)), kLoop);
    }
    carried_arrival(rdram, ctx, cur, opp);
    if (has_signal(rdram, opp, Signal::slam_started)) {
        play_animation(rdram, ctx, cur, step_animation(rdram, ctx, opp, 3), kEnd);
        moves::set_step(rdram, cur, 3);
    }
}

// The escape: the carried one takes the lead and performs.
void escaped(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // The two exchange roles completely: the flag that drives the pair and the record of who holds
    // whom move across together, so that there is never more than one leader.
    moves::change_flags(rdram, opp, moves::flag_b(FlagsB::drives_pair), 0);
    moves::change_flags(rdram, cur, 0, moves::flag_b(FlagsB::drives_pair));
    xlate::write(rdram, opp, R::first_held, moves::kHoldsNobody);
    xlate::write(rdram, cur, R::first_held, static_cast<uint8_t>(moves::opponent_index(rdram)));
    // Entry 0 of its own move, the performing half; the carrier plays entry 1 of that move,
    // started in `escape`.
    play_animation(rdram, ctx, cur, step_animation(rdram, ctx, cur, 0), kEscape);
    call(func_800A54B0, rdram, ctx, cur, kPerforms);
}

} // namespace

// Reads the carrier's +0x350.
extern "C" void func_800C8BC4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::guard));
    switch (moves::step_of(rdram, cur)) {
        case 0:
            play_animation(rdram, ctx, cur, step_animation(rdram, ctx, opp, 1), kOnce);
            moves::set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            keep_apart(rdram, ctx, cur, opp, kNear);
            // Looked at before the last-frame test, so that an escape cannot also lead into the
            // walk.
            if (has_signal(rdram, opp, Signal::escaped)) {
                escaped(rdram, ctx, cur, opp);
                return;
            }
            // The heading and place are not set here; during the lift the carrier's handler writes
            // them for both.
            if (moves::last_frame(rdram, cur)) {
                moves::set_step(rdram, cur, 2);
            }
            return;
        case 2:
            carried(rdram, ctx, cur, opp);
            return;
        case 3:
            handlers::correct_pair(rdram, ctx, stack, cur, opp, kNear);
            // The blow falls on the last frame of the slam, and the knock-down waits until the
            // animation has run out. This order puts the damage before the knock-out test, which
            // takes the carrier first and the one slammed second.
            if (moves::last_frame(rdram, cur)) {
                moves::hurt_by_opponent(rdram, ctx, cur, opp);
            }
            if (moves::run_out(rdram, cur)) {
                moves::knock_down(rdram, ctx, cur);
                call(func_800CBC94, rdram, ctx, opp, cur, kKnockOutAfterSlam);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C8BC4, 0x54C, func_800C8BC4);

namespace {

// Corners taken by a third participant: lying in one (action 0x13), or held
// in one.
uint32_t occupied_corners(const uint8_t* rdram, uint32_t carrier, uint32_t carried) {
    // Bit k stands for corner k. free_corner looks only at bits 0 to 3, so the top bit that a
    // corner of -1 sets blocks nothing.
    uint32_t mask = 0;
    for (uint32_t n = 0; n < kParticipants; n++) {
        if (n == index_of(rdram, carrier) || n == index_of(rdram, carried) || !present(rdram, n)) {
            continue;
        }
        const uint32_t r = record_of(n);
        // As the game's shift does: a corner of -1 sets the top bit.
        const uint32_t bit = 1u << (static_cast<uint32_t>(target_of(rdram, r)) & 31u);
        const int16_t action = xlate::read(rdram, r, R::action);
        // Counted before the test of `inside`, so someone lying in a corner takes it whatever that
        // flag says.
        if (action == kLying) {
            mask |= bit;
        }
        if (!has_flag(rdram, r, FlagsB::inside)) {
            continue;
        }
        const bool to_corner = has_flag(rdram, r, MovementIntent::to_corner);
        if (action == kHeldInCorner && to_corner) {
            mask |= bit;
        }
        // A third way to take a corner: someone still moving toward it, once the corner_window
        // intent is set, counts as if already there.
        if (has_flag(rdram, r, FlagsB::moving) && has_flag(rdram, r, MovementIntent::corner_window) && to_corner) {
            mask |= bit;
        }
    }
    return mask;
}

// The corner whose heading lies nearest the carrier's, a later one winning
// a tie.
uint32_t nearest_corner(uint8_t* rdram, xlate_context* ctx, uint32_t carrier) {
    // Half a turn is the largest difference there can be, and the test below accepts an equal one,
    // so even a corner exactly behind is chosen properly.
    int32_t best = kHalfTurn;
    uint32_t sel = 0;
    for (uint32_t k = 0; k < 4; k++) {
        const auto d =
            call(func_8009F8A8, rdram, ctx, xlate::rd_u32(rdram, handlers::table_entry(rom::kThrowHeadings, k)),
                 static_cast<uint32_t>(heading_of(rdram, carrier)));
        const auto e = static_cast<int32_t>(call(func_8009F650, rdram, ctx, d));
        if (e <= best) {
            best = e;
            sel = k;
        }
    }
    return sel;
}

// Passed over when taken: the next corner, then the previous, then the
// opposite one, taken even if it is occupied too.
uint32_t free_corner(uint32_t sel, uint32_t occupied) {
    // Worked modulo 4. From corner 3 with 3 and 0 occupied, it tries 3, then 0, then (0 - 2) & 3 =
    // 2, which is free. Were 2 taken as well, the result would be 1 without a further test.
    const auto taken = [occupied](uint32_t k) { return (occupied & (1u << k)) != 0; };
    if (taken(sel)) {
        sel = (sel + 1) & 3u;
        if (taken(sel)) {
            sel = (sel - 2) & 3u;
            if (taken(sel)) {
                sel = (sel - 1) & 3u;
            }
        }
    }
    return sel;
}

} // namespace

// Chooses the goal of the carry. The side or corner to walk to goes into target_side, and the
// heading the carrier should turn to comes back in r2; in a backward carry the two point opposite
// ways.
extern "C" void func_800C9110(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kChoiceFrame);
    const uint32_t carrier = arg(ctx, 0);
    const uint32_t carried = arg(ctx, 1);
    const bool backward = moves::move_has(rdram, carrier, MoveFlags::carry_backward);
    // The kind of carry is read from the current participant, the carrier.
    if (!moves::move_has(rdram, moves::current(rdram), MoveFlags::corner_carry)) {
        const auto s =
            static_cast<int32_t>(call(func_800A37F8, rdram, ctx, xlate::address_of(carrier, R::x),
                                      static_cast<uint32_t>(heading_of(rdram, carrier)), stack.at(kPointSlot)));
        // Backward, only the stored target is turned round: facing side 1 stores (1 + 2) & 3 = 3
        // but still returns side 1's heading, so the carrier faces 1 and backs toward 3. Unlike a
        // corner, a side is not checked for other participants.
        xlate::write(rdram, carrier, R::target_side, static_cast<int16_t>(backward ? (s + 2) & 3 : s));
        ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(side_heading(rdram, s)));
        return;
    }
    const uint32_t occupied = occupied_corners(rdram, carrier, carried);
    uint32_t sel = nearest_corner(rdram, ctx, carrier);
    // Turned round before the search for a free corner, so that the corner behind the carrier is
    // the first one tried.
    if (backward) {
        sel = (sel + 2) & 3u;
    }
    sel = free_corner(sel, occupied);
    xlate::write(rdram, carrier, R::target_side, static_cast<int16_t>(sel));
    // Both need the corner, since the move's flags decide which of them makes the arrival test and
    // each compares with its own target.
    xlate::write(rdram, carried, R::target_side, static_cast<int16_t>(sel));
    auto h = static_cast<int32_t>(call(func_800A28D4, rdram, ctx, carrier, sel));
    // The heading found points at the corner; half a turn more sets the carrier's back to it.
    if (backward) {
        h = wrapped_sum(rdram, ctx, h, kHalfTurn);
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(h));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C9110, 0x4D0, func_800C9110);
