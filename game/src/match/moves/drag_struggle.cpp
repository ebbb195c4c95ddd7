// The participant held in a drag hold. It struggles against the holder's
// hold like any held one, but the holder wears it down with a hit every 31
// frames, its presses drag the pair toward the nearest side and the d-pad
// turns them, it may win the hold outright, and under the attribute and
// wear-down rules it may earn the holder's outcome bit 0x8. The holder's
// outcome word (+0x350) is written by both; the own +0x350 keeps marks.
#include "game/match/moves/drag_struggle.h"

#include <initializer_list>

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/entities.h"
#include "game/engine/vector_records.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/contest_ratings.h"
#include "game/match/counters.h"
#include "game/match/geometry.h"
#include "game/match/hud.h"
#include "game/match/move_records.h"
#include "game/match/moves/hold_outcome.h"
#include "game/match/moves/knock_out.h"
#include "game/match/outcomes.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using R = ParticipantRecord;
using engine::MatchTypeA;
using engine::MatchTypeB;

namespace {

// The frame sizes cover the outgoing stack arguments of the two routines and, in the drag's frame,
// three scratch areas. Those start 0x10 bytes apart, at 0x18, 0x28 and 0x38, so nothing written
// into one may be longer than 16 bytes.
constexpr uint32_t kStruggleFrame = 0x20;
constexpr uint32_t kDragFrame = 0x50;
constexpr uint32_t kRelationSlot = 0x18;
constexpr uint32_t kOffsetSlot = 0x28;
constexpr uint32_t kTurnedSlot = 0x38;

constexpr uint32_t kRatingKind = 3;
constexpr uint32_t kHudCode = 30;
constexpr uint32_t kHoldEvent = 4;
constexpr int16_t kStruggleBelow = 5;
constexpr int16_t kMeterLimit = 91;
constexpr int16_t kWearDownFrames = 30;
constexpr uint32_t kWearDownSituation = 7;
constexpr uint32_t kOutrightSituation = 14;
constexpr float kNoticeDivisor = 4.0f;
constexpr uint32_t kNoticePoints = 0xFFFFC;
constexpr float kCorrectionDivisor = 2.0f;
constexpr uint32_t kCorrectionPoints = 0xFFFFE;
constexpr uint32_t kFollowUpMode = 2;
constexpr int16_t kFullMeter = 100;
constexpr uint16_t kForcingHeld = 0x2000;
constexpr uint16_t kDragPresses = 0xC030;
constexpr uint16_t kTurnLeft = 0x100;
constexpr uint16_t kTurnRight = 0x200;
constexpr double kDragHalf = 2.0;
constexpr double kDragBase = 1.0;
constexpr float kTurnPerStrength = 9.0f;

// The held one's own marks in its +0x350.
enum class DragMark : uint16_t {
    // Both marks are latches: this code raises them and tests them but does not lower them, which
    // limits each roll to one try in a hold.
    wear_down_rolled = 0x80,
    outright_tested = 0x400,
};

using HO = HoldOutcome;
constexpr uint16_t bits_of(std::initializer_list<HO> list) {
    uint16_t b = 0;
    for (const HO o : list) {
        b |= xlate::bits(o);
    }
    return b;
}
// Any outcome but the stick's: 0x1..0x10 and the outright win; with the stick.
constexpr uint16_t kAnyOutcome =
    bits_of({HO::release, HO::broke_free, HO::noticed, HO::held_won, HO::forced, HO::won_outright});
// The stick bit stands apart because it blocks less: it stops the outcome rules and the wear-down
// roll, but breaking free and being noticed test the narrower mask and still go through.
constexpr uint16_t kAnyOutcomeOrStick = kAnyOutcome | xlate::bits(HO::stick);

uint16_t outcome(const uint8_t* rdram, uint32_t holder) {
    return static_cast<uint16_t>(xlate::read(rdram, holder, R::action_scratch));
}
bool outcome_in(const uint8_t* rdram, uint32_t holder, uint16_t mask) {
    return (outcome(rdram, holder) & mask) != 0;
}
bool has_mark(const uint8_t* rdram, uint32_t self, DragMark m) {
    return has_signal(rdram, self, m);
}

// This reads the held buttons, not the new presses, so the mode lasts for as long as the button
// stays down and the variant bit is set.
bool forcing_mode(const uint8_t* rdram) {
    return (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::variant_choice) & 0x1) != 0 &&
           (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held) & kForcingHeld) != 0;
}

// Test A: the held one's attribute the holder's move names is 0 or less.
bool attribute_spent(const uint8_t* rdram, uint32_t self, uint32_t holder) {
    // The index is signed. Widening it before the unsigned addition makes an index of -1 wrap to
    // the byte just before the attributes instead of a far address. The attribute is signed too,
    // so a byte of 0xFF reads as -1 and counts as spent.
    const auto index = static_cast<int8_t>(xlate::read(rdram, R::move.at(holder), MoveParameters::defender_attribute));
    return xlate::rd_s8(rdram, xlate::address_of(self, R::attributes) + static_cast<uint32_t>(int32_t{index})) <= 0;
}

// Under teams the struggle needs both sides active.
bool teams_allow(const uint8_t* rdram, uint32_t self, uint32_t holder) {
    return !rule_a(rdram, MatchTypeA::teams) ||
           (has_flag(rdram, self, FlagsB::active) && has_flag(rdram, holder, FlagsB::active));
}

// The win is recorded on both sides: a flag on the held one, and an outcome bit on the holder that
// closes the outcome rules in later frames and selects the follow-up animation.
void win_struggle(uint8_t* rdram, uint32_t self, uint32_t holder) {
    change_flags(rdram, self, 0, flag_b(FlagsB::struggle_won));
    raise_signal(rdram, holder, HO::held_won);
}
void win_outright(uint8_t* rdram, uint32_t self, uint32_t holder) {
    change_flags(rdram, self, 0, flag_a(FlagsA::won_hold_outright));
    raise_signal(rdram, holder, HO::won_outright);
}
// The flag test refuses a participant that already has an outright win, and the mark refuses a
// second try in the same hold. The attribute is not tested here; the path outside the forcing mode
// adds that test itself.
bool may_win_outright(const uint8_t* rdram, uint32_t self, uint32_t holder) {
    return has_ability(rdram, self, Abilities::wins_hold_outright) &&
           moves::move_has(rdram, holder, MoveFlags::outright_win) &&
           !has_flag(rdram, self, FlagsA::won_hold_outright) && !has_mark(rdram, self, DragMark::outright_tested);
}

// Under the struggle's rules: the attribute win or the outright win. The
// forcing mode skips the meter, the attribute test and the roll.
void outcome_rules(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder) {
    // When this rule holds in the forcing mode, the outright win is not tried, even if the team or
    // elimination test then refuses the struggle's win.
    const bool rule = rule_b(rdram, MatchTypeB::option_3) && has_flag(rdram, self, FlagsB::inside) &&
                      moves::move_has(rdram, holder, MoveFlags::hold_hooks);
    if (forcing_mode(rdram)) {
        if (rule) {
            if (teams_allow(rdram, self, holder) && !has_flag(rdram, self, FlagsB::eliminated)) {
                win_struggle(rdram, self, holder);
            }
        } else if (may_win_outright(rdram, self, holder)) {
            raise_signal(rdram, self, DragMark::outright_tested);
            win_outright(rdram, self, holder);
        }
        return;
    }
    // The meter chooses the branch, not just the result. At 90 with the rule met, only the
    // struggle's win is possible; at 91 the same participant falls through to the outright win.
    if (rule && xlate::read(rdram, self, R::meter) < kMeterLimit) {
        if (teams_allow(rdram, self, holder) && attribute_spent(rdram, self, holder) &&
            has_flag(rdram, self, FlagsA::struggle_credit) && !has_flag(rdram, self, FlagsB::eliminated)) {
            win_struggle(rdram, self, holder);
        }
    } else if (may_win_outright(rdram, self, holder) && attribute_spent(rdram, self, holder)) {
        // The mark goes up before the roll, so a failed roll also uses up the try. Otherwise this
        // would roll again in each frame that the countdown stays in range.
        raise_signal(rdram, self, DragMark::outright_tested);
        if (call(func_8009EBF0, rdram, ctx, self, 0, kOutrightSituation) != 0) {
            win_outright(rdram, self, holder);
        }
    }
}

// Every 31st frame the holder's hit; after the first, once per hold, the
// roll for the struggle's win under the wear-down rule.
void wear_down(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder) {
    // The counter belongs to the participant's index and lies outside its record. A stored 29
    // becomes 30 and returns; the next pass makes 31, which exceeds the limit, so the hit lands
    // and the count restarts at 0.
    const uint32_t counter = kWearDownCounter.at(current_index(rdram));
    const auto frames = static_cast<int16_t>(xlate::read(rdram, counter, HalfEntry::value) + 1);
    xlate::write(rdram, counter, HalfEntry::value, frames);
    if (frames <= kWearDownFrames) {
        return;
    }
    hit_opponent(rdram, ctx, holder, self);
    xlate::write(rdram, counter, HalfEntry::value, int16_t{0});
    // The hits go on after an outcome is set; only the roll is held back, and its mark stays down
    // in that case.
    if (has_mark(rdram, self, DragMark::wear_down_rolled) || outcome_in(rdram, holder, kAnyOutcomeOrStick)) {
        return;
    }
    // The chance is spent here, before the rule, flags and meter are looked at, so a hold that
    // fails one of them at its first eligible hit gets no later roll.
    raise_signal(rdram, self, DragMark::wear_down_rolled);
    // The order of the tests matters: the roll is made only once the rule, move, side and meter
    // allow it, while elimination is checked after it and merely discards a success.
    if (rule_b(rdram, MatchTypeB::option_7) && moves::move_has(rdram, holder, MoveFlags::hold_hooks) &&
        has_flag(rdram, self, FlagsB::inside) && xlate::read(rdram, self, R::meter) < kMeterLimit &&
        call(func_8009EBF0, rdram, ctx, self, 0, kWearDownSituation) != 0 &&
        !has_flag(rdram, self, FlagsB::eliminated)) {
        win_struggle(rdram, self, holder);
    }
}

// The body-box call does work of its own as well as giving the answer, so it comes before the
// outcome and rule tests and runs whatever they say. Only a move with the hold-apart-off flag
// skips it.
void notice(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder) {
    if (moves::move_has(rdram, holder, MoveFlags::hold_apart_off) ||
        call(func_800A4760, rdram, ctx, self, holder, float_word(kNoticeDivisor), kNoticePoints) == 0) {
        return;
    }
    if (!outcome_in(rdram, holder, kAnyOutcome) && rule_b(rdram, MatchTypeB::option_5) &&
        !has_flag(rdram, self, FlagsB::outside) && moves::move_has(rdram, holder, MoveFlags::hold_notice)) {
        raise_signal(rdram, holder, HO::noticed);
        call(func_800A6F54, rdram, ctx, self);
        func_80098AD4(rdram, ctx);
    }
}

// The holder chose its follow-up: the held one's animation by the outcome.
void follow(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder) {
    const bool inside = has_flag(rdram, self, FlagsB::inside);
    if (moves::move_has(rdram, holder, MoveFlags::hold_hooks) && inside) {
        func_80098B74(rdram, ctx);
    }
    if (inside && has_signal(rdram, holder, HO::broke_free)) {
        change_flags(rdram, self, 0, flag_a(FlagsA::struggle_credit));
    }
    // The number selects one of the holder's move animations, and the forced outcome has priority:
    // a word with both forced and held-won gives 7, held-won or the outright win alone gives 5,
    // and anything else keeps 3.
    uint32_t k = 3;
    if (has_signal(rdram, holder, HO::forced)) {
        k = 7;
    } else if (outcome_in(rdram, holder, bits_of({HO::held_won, HO::won_outright}))) {
        k = 5;
    }
    play_animation(rdram, ctx, self, static_cast<int16_t>(call(func_800A2400, rdram, ctx, holder, k)), 0);
    // Only the outright win fills the meter; a win of the struggle leaves it as it was.
    if (has_signal(rdram, holder, HO::won_outright)) {
        const uint8_t i = current_index(rdram);
        xlate::write(rdram, self, R::meter, kFullMeter);
        call(func_8000BA20, rdram, ctx, i);
        if (has_flag(rdram, self, FlagsB::special_condition)) {
            call(func_8000C6A0, rdram, ctx, i);
        }
    }
    // Leaving step 1 ends the struggle, so this choice and the meter refill happen once in a hold.
    set_step(rdram, self, 2);
}

// Runs once, at step 0, and prepares what step 1 counts with. Without the reset of the wear-down
// counter, the first hit would come early by whatever count was left under this index.
void start(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder) {
    change_flags(rdram, self, 0, flag_a(FlagsA::query_bit_10));
    if (moves::move_has(rdram, holder, MoveFlags::hold_hooks) && has_flag(rdram, self, FlagsB::inside)) {
        call(func_80098ACC, rdram, ctx, kHoldEvent);
    }
    play_animation(rdram, ctx, self, static_cast<int16_t>(call(func_800A2400, rdram, ctx, holder, 1)), 1);
    xlate::write(rdram, kWearDownCounter.at(current_index(rdram)), HalfEntry::value, int16_t{0});
    xlate::write(rdram, self, R::struggle_countdown,
                 static_cast<int16_t>(call(func_8009E6C4, rdram, ctx, self, holder, kRatingKind)));
    call(func_800A3B40, rdram, ctx, self, 0, 0);
    call(func_800A6808, rdram, ctx, self, 0, kHudCode);
    set_step(rdram, self, 1);
}

// One frame of the struggle. The order carries the result: the countdown settles first, then the
// outcomes are raised, and the holder's choice is read last, so that the follow-up sees outcomes
// raised in this same frame.
void struggle(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder) {
    const uint16_t pressed = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed);
    change_flags(rdram, self, 0, flag_a(FlagsA::query_bit_10));
    call(func_800A3DE8, rdram, ctx, self, pressed);
    // Any stick input puts the countdown at 1, which rules out breaking free in this frame but
    // still lets the outcome rules run. The credit is tested first, against the old value: a
    // participant inside at 0 earns it and then goes to 1.
    if (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_stick) != 0) {
        if (xlate::read(rdram, self, R::struggle_countdown) < 1 && has_flag(rdram, self, FlagsB::inside)) {
            change_flags(rdram, self, 0, flag_a(FlagsA::struggle_credit));
        }
        xlate::write(rdram, self, R::struggle_countdown, int16_t{1});
    }
    const int16_t countdown = xlate::read(rdram, self, R::struggle_countdown);
    // Zero is not enough to break free; the countdown must be negative. The bit raised here also
    // closes the next test, so the outcome rules run only for countdowns from 0 to 4.
    if (countdown < 0 && !outcome_in(rdram, holder, kAnyOutcome)) {
        raise_signal(rdram, holder, HO::broke_free);
    }
    if (countdown < kStruggleBelow && !outcome_in(rdram, holder, kAnyOutcomeOrStick)) {
        outcome_rules(rdram, ctx, self, holder);
    }
    wear_down(rdram, ctx, self, holder);
    // A new press is needed for each drag, but the routine gets the held buttons, since those
    // decide whether the pair also turns.
    if (has_flag(rdram, self, FlagsB::inside) && (pressed & kDragPresses) != 0 &&
        !moves::move_has(rdram, holder, MoveFlags::no_drag)) {
        call(func_800D31C0, rdram, ctx, self, holder,
             xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held));
    }
    notice(rdram, ctx, self, holder);
    if (has_signal(rdram, holder, HO::chosen)) {
        follow(rdram, ctx, self, holder);
    }
}

// Step 2 repeats the body-box correction every frame until the animation runs out, then settles
// how the held one ends. The two stack arguments must be in place before the call.
void follow_up(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t self, uint32_t holder) {
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, kCorrectionPoints);
    call(func_800A483C, rdram, ctx, self, holder, 0, float_word(kCorrectionDivisor));
    if (!run_out(rdram, self)) {
        return;
    }
    call(func_800A1C98, rdram, ctx, self);
    const bool winner_phase =
        (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::state) & xlate::bits(MatchState::winner_phase)) != 0;
    // Any one of these sends the held one down: being outside, a move that knocks down, or being
    // eliminated in the winner phase. Otherwise it is marked as released and goes to the rest
    // action.
    if (has_flag(rdram, self, FlagsB::outside) || moves::move_has(rdram, holder, MoveFlags::held_knocked_down) ||
        (winner_phase && has_flag(rdram, self, FlagsB::eliminated))) {
        call(func_800A7944, rdram, ctx, self);
    } else {
        change_flags(rdram, self, 0, flag_b(FlagsB::hold_released));
        call(func_800A553C, rdram, ctx, self, kRestAction);
    }
    // Only an eliminated participant without the down-eliminated flag misses this call.
    if (!has_flag(rdram, self, FlagsB::eliminated) || has_flag(rdram, self, FlagsB::down_eliminated)) {
        call(func_800CBC94, rdram, ctx, holder, self, kFollowUpMode);
    }
}

// The pair's drag: v from the strength difference, at least 1 before the
// halving, so a difference of 0 or less drags 1.5 times the factor.
float drag_scale(const uint8_t* rdram, uint32_t a, uint32_t b) {
    // Strengths of 5 and 2 give 4, and so a scale of 4 / 2 + 1 = 3. Equal strengths give 1 and a
    // scale of 1.5; a weaker first participant is raised to 1 and gets the same 1.5.
    const int32_t d = xlate::read(rdram, xlate::read(rdram, a, R::profile), ProfileBlock::drag_strength) -
                      xlate::read(rdram, xlate::read(rdram, b, R::profile), ProfileBlock::drag_strength) + 1;
    float v = static_cast<float>(d);
    if (v <= 1.0f) {
        v = 1.0f;
    }
    return static_cast<float>(static_cast<double>(v) / kDragHalf + kDragBase);
}

// Toward the nearest side of the arena; on the diagonal along x.
engine::Vec3 drag_offset(const uint8_t* rdram, uint32_t a, float distance) {
    // Only the first participant's position decides the direction. At x = -40, z = 30 the offset
    // is -distance along x; at the exact centre it is +distance along x. Height is left alone.
    const float x = xlate::read(rdram, a, R::x);
    const float z = xlate::read(rdram, a, R::z);
    const float ax = x < 0.0f ? -x : x;
    const float az = z < 0.0f ? -z : z;
    if (ax >= az) {
        return {x < 0.0f ? -distance : distance, 0.0f, 0.0f};
    }
    return {0.0f, 0.0f, z < 0.0f ? -distance : distance};
}

// Both headings turn by `t`, and the held one swings by `t` around the holder.
void turn_pair(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t a, uint32_t b, int32_t t) {
    // Both headings take the same turn, so the two keep facing each other as they did before the
    // swing.
    for (const uint32_t p : {a, b}) {
        const auto h = static_cast<int32_t>(
            call(func_8009F6FC, rdram, ctx, widened(xlate::read(rdram, p, R::heading)), widened(t)));
        xlate::write(rdram, p, R::heading, h);
    }
    const uint32_t relation = stack.at(kRelationSlot);
    const uint32_t turned = stack.at(kTurnedSlot);
    // The relation is taken from the holder to the held one, then rebuilt from the holder's
    // position with the turn added. Only x and z are written back, so the holder stays put as the
    // pivot and the held one keeps its height.
    call(func_8009FE04, rdram, ctx, xlate::address_of(b, R::x), xlate::address_of(a, R::x), 0, relation);
    call(func_800A000C, rdram, ctx, xlate::address_of(b, R::x), relation, widened(t), turned);
    xlate::write(rdram, a, R::x, xlate::read(rdram, turned, engine::Vec3f::axis, 0));
    xlate::write(rdram, a, R::z, xlate::read(rdram, turned, engine::Vec3f::axis, 2));
}

} // namespace

// The step moves from 0 to 1 in the start and from 1 to 2 when the holder has chosen. It is read
// once per call, so each call runs a single step, and any other step does nothing.
extern "C" void func_800D2338(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kStruggleFrame);
    const uint32_t self = current(rdram);
    const uint32_t holder = opponent(rdram);
    switch (step_of(rdram, self)) {
        case 0:
            start(rdram, ctx, self, holder);
            return;
        case 1:
            struggle(rdram, ctx, self, holder);
            return;
        case 2:
            follow_up(rdram, ctx, stack, self, holder);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D2338, 0xE88, func_800D2338);

extern "C" void func_800D31C0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kDragFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const auto held = static_cast<uint16_t>(arg(ctx, 2));
    const float v = drag_scale(rdram, a, b);
    // The product is formed in double precision and narrowed once at the end; doing it in single
    // precision could round differently.
    const auto distance = static_cast<float>(static_cast<double>(v) * xlate::rd_f64(rdram, rom::kDragFactor.address));
    // The turn is cut toward zero: a scale of 1.5 gives 13.5 and so 13, a scale of 3 gives 27. The
    // scale is at least 1.5, so a held turn button cannot yield a turn of 0.
    const int32_t step = xlate::trunc_w(v * kTurnPerStrength);
    const uint32_t offset = stack.at(kOffsetSlot);
    engine::write_vec3f(rdram, offset, drag_offset(rdram, a, distance));
    // Both participants get the same offset, which drags the pair without changing the distance
    // between them.
    call(func_800A2490, rdram, ctx, a, offset);
    call(func_800A2490, rdram, ctx, b, offset);
    int32_t t = 0;
    if ((held & kTurnLeft) != 0) {
        t = step;
    }
    // This is tested second and overwrites, so with both turn bits held the negative turn wins.
    if ((held & kTurnRight) != 0) {
        t = -step;
    }
    if (t != 0) {
        turn_pair(rdram, ctx, stack, a, b, t);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D31C0, 0x3A0, func_800D31C0);
