// The walking hold: the leader (action 0x64) walks its partner (0x65) about
// under its d-pad and finishes with command 0x10; the partner mashes until
// its counter runs out and escapes. Both signal through the leader's +0x350.
// The leader's variant bit 0x2000 of +0x24 selects the second set of
// animations, a walk along one axis and no correction for the partner.
#include "game/match/moves/walking_hold.h"

#include "../participant_state.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/contest_ratings.h"
#include "game/match/counters.h"
#include "game/match/geometry.h"
#include "game/match/moves/hold_outcome.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using engine::Vec3;
using R = ParticipantRecord;
using HO = HoldOutcome;

namespace {

// Each side compares the other's action with these codes, so a partner or leader that leaves the
// hold without raising a signal is still noticed.
constexpr int16_t kLeaderAction = 0x64;
constexpr int16_t kPartnerAction = 0x65;
// The walking frame holds four vectors of 12 bytes back to back, at 0x18, 0x24, 0x30 and 0x3C; the
// last one ends exactly at 0x48, so a further vector needs a larger frame.
constexpr uint32_t kWalkFrame = 0x48;
constexpr uint32_t kStartSlot = 0x18;
constexpr uint32_t kStepSlot = 0x24;
constexpr uint32_t kOffsetSlot = 0x30;
constexpr uint32_t kPlaceSlot = 0x3C;
constexpr uint32_t kApproachFrame = 0x38;
constexpr uint32_t kTargetSlot = 0x18;
constexpr uint32_t kAheadSlot = 0x24;

// The union of the four direction bits below. The turn bits lie outside it, so turning alone does
// not start a step.
constexpr uint16_t kWalkBits = 0xF00;
constexpr uint16_t kUp = 0x800, kRight = 0x100, kDown = 0x400, kLeft = 0x200;
constexpr uint16_t kTurnOn = 0x8000, kTurnBack = 0x4000;
// Headings count 2048 to the half turn, so 34 is about 3 degrees a call and some 60 calls turn the
// pair right round.
constexpr int32_t kTurnStep = 34;
constexpr int32_t kHalfTurn = 2048;
constexpr float kApart = 2.0f;
constexpr uint32_t kApartPoints = 2;
constexpr float kPartnerAhead = 73.0f;
// These three belong together: the path is split into 4 frames, the turn into 4 shares, and a
// counter running from 0 to 3 applies them. Changing one alone makes the partner stop short or
// overshoot.
constexpr uint32_t kApproachFrames = 4;
constexpr int16_t kApproachSteps = 3;
constexpr int32_t kTurnShare = 4;
constexpr uint32_t kEscapeRating = 5;

// The animations of each moment: the variant's, then the normal ones.
struct Animations {
    // The variant rows repeat one number in finished and ended, because end_animation does not
    // tell the two apart there. In each column the partner's number is the leader's plus one.
    int16_t start, hold, finished, ended;
};
constexpr Animations kLeaderVariant{0xD2E, 0xD30, 0xD32, 0xD32};
constexpr Animations kLeaderNormal{0xD42, 0xD44, 0xD46, 0xD48};
constexpr Animations kPartnerVariant{0xD2F, 0xD31, 0xD33, 0xD33};
constexpr Animations kPartnerNormal{0xD43, 0xD45, 0xD47, 0xD49};
constexpr uint32_t kPartnerVariantStartMode = 2;

// The bit lives in the leader's record only, so the partner's code must pass the leader here and
// not itself.
bool variant(const uint8_t* rdram, uint32_t leader) {
    return (xlate::read(rdram, leader, R::contact_descriptor) & xlate::bits(ContactDescriptor::special_strike)) != 0;
}
bool in_action(const uint8_t* rdram, uint32_t r, int16_t action) {
    return xlate::read(rdram, r, R::action) == action;
}
// The address of x doubles as the address of a whole vector: callers read x, y and z from it in
// one go.
uint32_t position(uint32_t r) {
    return xlate::address_of(r, R::x);
}
// Runs in the start, approach, grip and end steps. The two steps in which the pair walks and the
// partner mashes use query_bit_10 instead.
void paired_frame(uint8_t* rdram, uint32_t r) {
    change_flags(rdram, r, 0, flag_a(FlagsA::guard));
}
void keep_partner_apart(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t other) {
    call(func_800A4760, rdram, ctx, r, other, float_word(kApart), kApartPoints);
}
float step_length(uint8_t* rdram, xlate_context* ctx, uint32_t leader) {
    call(func_800A2574, rdram, ctx, leader, 0, xlate::bits(StepKind::short_step));
    // The length comes back in the floating-point result register and not as the call's return
    // value, so it has to be taken before another call can overwrite it.
    return ctx->f0.fl;
}

// The end: the own correction until the end animation has run out, then
// action 0x27.
bool ended(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    paired_frame(rdram, r);
    call(func_800A46F0, rdram, ctx, r, float_word(kApart), 0, kApartPoints);
    if (!run_out(rdram, r)) {
        return false;
    }
    // Reached on one frame only; the true result lets the leader add its let_go at that moment.
    end_move(rdram, ctx, r);
    return true;
}

// The end animation of either side: the finish's while the other side is
// still in its action. A finish beats a simultaneous escape, since only
// bit 0x1 is tested.
int16_t end_animation(const uint8_t* rdram, uint32_t leader, const Animations& a, uint32_t other, int16_t action) {
    if (variant(rdram, leader)) {
        return a.finished;
    }
    // The leader passes its partner as the other side; the partner passes the leader twice. With
    // release raised and both still in their actions, the normal pair gets 0xD46 and 0xD47;
    // without release it gets 0xD48 and 0xD49.
    const bool finished = in_action(rdram, other, action) && has_signal(rdram, leader, HO::release);
    return finished ? a.finished : a.ended;
}

// The variant: one axis by the leader's side code, both shifted alike.
void walk_on_axis(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t l, uint32_t q, uint16_t held) {
    const uint32_t a = static_cast<uint32_t>(xlate::read(rdram, l, R::arena_side)) & 1u;
    // Each side has a row of two 16-bit masks, 4 bytes in all: for a = 1 they are read at offsets
    // 4 and 6. Together they give the directions allowed on this axis.
    const uint16_t mask = xlate::rd_u16(rdram, rom::kWalkingHoldMasks.address + 4 * a) |
                          xlate::rd_u16(rdram, rom::kWalkingHoldMasks.address + 2 + 4 * a);
    if ((held & mask) == 0) {
        return;
    }
    const float s = step_length(rdram, ctx, l);
    Vec3 step{0.0f, 0.0f, 0.0f};
    // Only the positive direction is tested. Whatever else passed the mask walks the negative way,
    // and with both held Up or Right wins, unlike in step_leader.
    if (a == 1) {
        step.z = (held & kUp) != 0 ? s : -s;
    } else {
        step.x = (held & kRight) != 0 ? s : -s;
    }
    engine::write_vec3f(rdram, stack.at(kStepSlot), step);
    // Both get the same vector, so the step itself leaves the distance between them unchanged.
    call(func_800A2490, rdram, ctx, l, stack.at(kStepSlot));
    call(func_800A2490, rdram, ctx, q, stack.at(kStepSlot));
}

// The leader's own step by the d-pad, a diagonal scaled by the data's
// factors (the later bit of an axis wins).
void step_leader(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t l, uint16_t held) {
    const float s = step_length(rdram, ctx, l);
    float x = 0.0f;
    float z = 0.0f;
    if ((held & kUp) != 0) {
        z = s;
    }
    if ((held & kRight) != 0) {
        x = s;
    }
    // Down and Left are tested after their opposites and overwrite them: Up and Down together give
    // z = -s, not 0.
    if ((held & kDown) != 0) {
        z = -s;
    }
    if ((held & kLeft) != 0) {
        x = -s;
    }
    if ((call(func_800A4010, rdram, ctx, held) & 1u) == 0) {
        // The factors are doubles, so the product is formed in double and narrowed once;
        // multiplying in float could round differently.
        x = static_cast<float>(static_cast<double>(x) * xlate::rd_f64(rdram, rom::kWalkingHoldDiagonalX.address));
        z = static_cast<float>(static_cast<double>(z) * xlate::rd_f64(rdram, rom::kWalkingHoldDiagonalZ.address));
    }
    engine::write_vec3f(rdram, stack.at(kStepSlot), {x, 0.0f, z});
    call(func_800A2490, rdram, ctx, l, stack.at(kStepSlot));
}

// The pair turns together; the leader then stands the start distance
// straight behind its partner.
void turn_and_place(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t l, uint32_t q, uint16_t held,
                    float distance) {
    // With no turn bit held t stays 0, but the rest still runs, so the partner's heading is set to
    // the leader's on each call. With both bits held the turn back wins.
    int32_t t = 0;
    if ((held & kTurnOn) != 0) {
        t = kTurnStep;
    }
    if ((held & kTurnBack) != 0) {
        t = -kTurnStep;
    }
    const auto heading = static_cast<int32_t>(call(
        func_8009F6FC, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, l, R::heading)), static_cast<uint32_t>(t)));
    xlate::write(rdram, l, R::heading, heading);
    xlate::write(rdram, q, R::heading, heading);
    engine::write_vec3f(rdram, stack.at(kOffsetSlot), {0.0f, 0.0f, distance});
    // The offset points ahead, and the added half turn swings it behind the partner. The sum is
    // passed unwrapped: a heading of 3000 goes in as 5048.
    call(func_800A000C, rdram, ctx, position(q), stack.at(kOffsetSlot), static_cast<uint32_t>(heading + kHalfTurn),
         stack.at(kPlaceSlot));
    // Only x and z are taken over; the leader keeps its own height.
    xlate::write(rdram, l, R::x, xlate::read(rdram, stack.at(kPlaceSlot), engine::Vec3f::axis, 0));
    xlate::write(rdram, l, R::z, xlate::read(rdram, stack.at(kPlaceSlot), engine::Vec3f::axis, 2));
}

void separate(uint8_t* rdram, xlate_context* ctx, uint32_t l, uint32_t q) {
    call(func_800A4170, rdram, ctx, l, 0, widened(xlate::read(rdram, q, R::index)), xlate::bits(SeparationMode::away));
}

// The leader's step 1 while its partner is in the hold.
void lead(uint8_t* rdram, xlate_context* ctx, uint32_t l, uint32_t q, uint8_t i) {
    // Taken once at the end of the start animation, so small errors in the walk do not add up in
    // the spacing.
    const float distance = xlate::read(rdram, kWalkingHoldDistance.at(i), FloatEntry::value);
    call(func_800DC0B4, rdram, ctx, l, q, handlers::held(rdram), float_word(distance));
    // Asked after the walk, so the pair still takes its step on the frame of the finish, and the
    // test below sees the release at once.
    if (finish_asked(rdram)) {
        raise_signal(rdram, l, HO::release);
    }
    if (has_signal(rdram, l, HO::release) || has_signal(rdram, l, HO::broke_free)) {
        // This is the answer the partner waits for in mash: it leaves its step on walk_over, not
        // on release or on its own broke_free. The leader's end animation starts on its next call,
        // in step 2.
        raise_signal(rdram, l, HO::walk_over);
        run_again(rdram, l);
        set_step(rdram, l, 2);
    }
}

// The partner's approach in the variant: four frames toward 73 in front of
// the leader, turning a quarter of the way each.
void approach(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t p, uint32_t l) {
    play_animation(rdram, ctx, p, kPartnerVariant.start, kPartnerVariantStartMode);
    engine::write_vec3f(rdram, stack.at(kAheadSlot), {0.0f, 0.0f, kPartnerAhead});
    // The target is the leader's position plus the 73 ahead, swung round by the leader's heading.
    // It is fixed here and not followed afterwards.
    call(func_800A000C, rdram, ctx, position(l), stack.at(kAheadSlot),
         static_cast<uint32_t>(xlate::read(rdram, l, R::heading)), stack.at(kTargetSlot));
    call(func_800A57D8, rdram, ctx, p, stack.at(kTargetSlot), kApproachFrames);
    const auto d =
        static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, l, R::heading)),
                                  static_cast<uint32_t>(xlate::read(rdram, p, R::heading))));
    // Integer division drops the remainder: a difference of 1023 gives 255 a frame and 1020 after
    // four, 3 units short.
    xlate::write(rdram, p, R::path_turn, d / kTurnShare);
    // The slot of the 73-ahead vector is used again here, which works only because the target has
    // already been computed from it. It now takes the offset between the partner's position and
    // its reference point, and the partner is shifted by that.
    call(func_8009F93C, rdram, ctx, position(p), R::body_points.at(p, kReferencePoint), stack.at(kAheadSlot));
    call(func_800A2490, rdram, ctx, p, stack.at(kAheadSlot));
    // Must be cleared before the step ends, since the handler falls through and makes the first
    // approach move in this same frame.
    xlate::write(rdram, p, R::step_counter, int16_t{0});
}

// The counter values 0, 1, 2 and 3 each move and turn the partner once. The fifth call finds 4 and
// only changes the step, so grip starts on the call after that.
void approach_frame(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    paired_frame(rdram, p);
    const int16_t frames = xlate::read(rdram, p, R::step_counter);
    if (frames > kApproachSteps) {
        set_step(rdram, p, 2);
        return;
    }
    call(func_800A2490, rdram, ctx, p, xlate::address_of(p, R::shift_x));
    const auto heading = call(func_8009F6FC, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, p, R::heading)),
                              static_cast<uint32_t>(xlate::read(rdram, p, R::path_turn)));
    xlate::write(rdram, p, R::heading, static_cast<int32_t>(heading));
    xlate::write(rdram, p, R::step_counter, static_cast<int16_t>(frames + 1));
}

void grip(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t l, const Animations& a) {
    paired_frame(rdram, p);
    // Nothing is set up until the start animation has run out; everything below then happens on a
    // single frame.
    if (!run_out(rdram, p)) {
        return;
    }
    play_animation(rdram, ctx, p, a.hold, 0);
    auto count = static_cast<int16_t>(call(func_8009E6C4, rdram, ctx, p, l, kEscapeRating));
    if ((xlate::read(rdram, l, R::contact_descriptor) & xlate::bits(ContactDescriptor::charged)) != 0) {
        // A charged hold takes half as long again to escape, rounded down: 100 becomes 150 and 101
        // becomes 151.
        count = static_cast<int16_t>(count + count / 2);
    }
    xlate::write(rdram, p, R::struggle_countdown, count);
    // The press state is reset before step 3 begins reading presses against the new count.
    call(func_800A3B40, rdram, ctx, p, 0, xlate::bits(PressMode::reset));
    set_step(rdram, p, 3);
}

// The partner's mashing; the stick keeps it in, at 0, once the count has
// run out.
void mash(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t l) {
    change_flags(rdram, p, 0, flag_a(FlagsA::query_bit_10));
    // The leader left without a word, for instance through another action. The partner then gets
    // the ended animation, since end_animation no longer finds the leader in 0x64.
    if (!in_action(rdram, l, kLeaderAction)) {
        set_step(rdram, p, 4);
        return;
    }
    if (has_signal(rdram, l, HO::walk_over)) {
        run_again(rdram, p);
        set_step(rdram, p, 4);
        return;
    }
    if (call(func_800A3DE8, rdram, ctx, p, handlers::pressed(rdram)) != 0) {
        if (handlers::stick(rdram) != 0) {
            xlate::write(rdram, p, R::struggle_countdown, int16_t{0});
        } else {
            // The partner does not leave by itself. It stays in this step until lead has seen the
            // signal and answered with walk_over.
            raise_signal(rdram, l, HO::broke_free);
        }
    }
    if (!variant(rdram, l)) {
        keep_partner_apart(rdram, ctx, p, l);
    }
}

} // namespace

// Writes its own +0x350 (release, walk_over); the partner raises broke_free.
extern "C" void func_800DB5B0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t l = current(rdram);
    const uint32_t q = opponent(rdram);
    // The mask keeps the index within four entries of the distance table.
    const uint8_t i = current_index(rdram) & 3u;
    const Animations& a = variant(rdram, l) ? kLeaderVariant : kLeaderNormal;
    switch (step_of(rdram, l)) {
        case 0:
            paired_frame(rdram, l);
            // Repeated on each frame of step 0 until the animation has run out.
            play_animation(rdram, ctx, l, a.start, 0);
            if (run_out(rdram, l)) {
                // The distance at the end of the start animation becomes the spacing for the whole
                // walk. It is stored before the next call, which could replace the register it
                // came back in.
                call(func_8009FB94, rdram, ctx, position(l), position(q), 0);
                xlate::write(rdram, kWalkingHoldDistance.at(i), FloatEntry::value, ctx->f0.fl);
                play_animation(rdram, ctx, l, a.hold, 0);
                set_step(rdram, l, 1);
            }
            return;
        case 1:
            change_flags(rdram, l, 0, flag_a(FlagsA::query_bit_10));
            if (in_action(rdram, q, kPartnerAction)) {
                lead(rdram, ctx, l, q, i);
            } else {
                // The partner is no longer in the hold, so there is nobody to signal and walk_over
                // is not raised.
                let_go(rdram, l);
                set_step(rdram, l, 2);
            }
            return;
        case 2:
            // Chosen once, on entry. The fall through runs the first frame of the end at once, and
            // later frames go straight to step 3.
            play_animation(rdram, ctx, l, end_animation(rdram, l, a, q, kPartnerAction), 0);
            set_step(rdram, l, 3);
            [[fallthrough]];
        case 3:
            if (ended(rdram, ctx, l)) {
                let_go(rdram, l);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DB5B0, 0x4BC, func_800DB5B0);

// Writes the leader's +0x350 (broke_free).
extern "C" void func_800DBA6C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kApproachFrame);
    const uint32_t p = current(rdram);
    const uint32_t l = opponent(rdram);
    const Animations& a = variant(rdram, l) ? kPartnerVariant : kPartnerNormal;
    switch (step_of(rdram, p)) {
        case 0:
            // The normal partner has no approach: it starts its animation and waits in step 2.
            if (!variant(rdram, l)) {
                play_animation(rdram, ctx, p, a.start, 0);
                set_step(rdram, p, 2);
                return;
            }
            approach(rdram, ctx, stack, p, l);
            set_step(rdram, p, 1);
            [[fallthrough]];
        case 1:
            approach_frame(rdram, ctx, p);
            return;
        case 2:
            grip(rdram, ctx, p, l, a);
            return;
        case 3:
            mash(rdram, ctx, p, l);
            return;
        case 4:
            play_animation(rdram, ctx, p, end_animation(rdram, l, a, l, kLeaderAction), 0);
            set_step(rdram, p, 5);
            [[fallthrough]];
        case 5:
            // The result is dropped, because let_go is the leader's part.
            ended(rdram, ctx, p);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DBA6C, 0x648, func_800DBA6C);

// One step of the pair: the variant along its axis; otherwise the leader's
// step carries the partner along, the pair turns, and the leader stays the
// start distance behind.
extern "C" void func_800DC0B4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kWalkFrame);
    const uint32_t l = arg(ctx, 0);
    const uint32_t q = arg(ctx, 1);
    const auto held = static_cast<uint16_t>(arg(ctx, 2));
    const float distance = arg_float(ctx, 3);
    // This branch neither turns the pair nor uses the start distance.
    if (variant(rdram, l)) {
        walk_on_axis(rdram, ctx, stack, l, q, held);
        separate(rdram, ctx, l, q);
        keep_partner_apart(rdram, ctx, l, q);
        return;
    }
    // Saved before anything moves the leader, since the partner's shift is measured from here.
    engine::write_vec3f(rdram, stack.at(kStartSlot), engine::read_vec3f(rdram, position(l)));
    if ((held & kWalkBits) != 0) {
        step_leader(rdram, ctx, stack, l, held);
    }
    // Separation comes before the measurement, so a push away from others reaches the partner
    // along with the step. It also runs when no direction is held.
    separate(rdram, ctx, l, q);
    call(func_8009F93C, rdram, ctx, stack.at(kStartSlot), position(l), stack.at(kStepSlot));
    call(func_800A2490, rdram, ctx, q, stack.at(kStepSlot));
    keep_partner_apart(rdram, ctx, l, q);
    // Has to come last: it puts the leader at its place from the partner's final position,
    // replacing the one it walked to.
    turn_and_place(rdram, ctx, stack, l, q, held, distance);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DC0B4, 0x42C, func_800DC0B4);
