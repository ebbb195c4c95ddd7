// The three-participant move: a leader and a supporter glide in ten frames
// to places beside a victim that the leader's contact descriptor fixes, the
// victim's body point anchoring them, and the leader's move hits the victim
// at the end of the victim's animation. The contact outcome links the three:
// leader and supporter have the victim as opponent and each other as second
// link; the victim has the leader as opponent and first link, the supporter
// as second. The leader holds both, so it steps first, then the supporter,
// then the victim.
#include "game/match/three_participant.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/moves/knock_out.h"
#include "game/match/outcomes.h"
#include "game/match/placement.h"
#include "game/match/placement_records.h"
#include "moves/move_frame.h"
#include "state_handler_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using handlers::kAllPoints;
using D = ContactDescriptor;
using R = ParticipantRecord;
using S = PlacementSlot;

namespace {

constexpr int16_t kApproachFrames = 10;
constexpr float kPush = 4.0f;
constexpr uint32_t kSetUpFrame = 0x38;
constexpr uint32_t kTargetSlot = 0x18;
constexpr uint32_t kShiftSlot = 0x28;
constexpr uint32_t kVictimStep = 2;
constexpr uint32_t kPlayMoving = 2;
constexpr uint32_t kPlayFromStart = 0;
constexpr uint32_t kFallMode = 2;

bool has(uint32_t w, D bit) {
    return (w & xlate::bits(bit)) != 0;
}
uint32_t descriptor(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::contact_descriptor);
}
uint32_t heading_of(const uint8_t* rdram, uint32_t r) {
    return static_cast<uint32_t>(xlate::read(rdram, r, R::heading));
}
uint32_t slot_of(uint32_t index) {
    return kPlacementSlots.at(index);
}

// The place beside the victim: a sideways and a forward offset and the turn
// from the victim's heading. Each row that holds overwrites the ones before;
// the contact outcome gives leader and supporter the same placement bit and
// only one of them the mirrored place.
struct Place {
    float x, z;
    int32_t turn;
};
constexpr Place kInFront = {50.0f, 80.0f, 2389};
constexpr Place kInFrontMirrored = {-50.0f, 80.0f, 1707};
constexpr Place kBehind = {-50.0f, -80.0f, 341};
constexpr Place kBehindMirrored = {50.0f, -80.0f, -341};
constexpr Place kSplitFront = {0.0f, 80.0f, 2048};
constexpr Place kSplitBehind = {0.0f, -80.0f, 0};

// False for a descriptor without a placement bit, which the contact outcome
// never leaves: the slot's offset then stays as it was, with no turn.
bool place_of(uint32_t w, Place& p) {
    bool found = false;
    if (has(w, D::three_in_front)) {
        p = has(w, D::mirrored_place) ? kInFrontMirrored : kInFront;
        found = true;
    }
    if (has(w, D::three_behind)) {
        p = has(w, D::mirrored_place) ? kBehindMirrored : kBehind;
        found = true;
    }
    if (has(w, D::three_split)) {
        p = has(w, D::from_behind) ? kSplitBehind : kSplitFront;
        found = true;
    }
    return found;
}

// The leader's move, 107..111; a later bit overwrites an earlier one, and a
// descriptor without a placement bit takes the first.
uint32_t move_of(uint32_t w) {
    uint32_t k = 107;
    if (has(w, D::three_in_front)) {
        k = has(w, D::charged) ? 108 : 107;
    }
    if (has(w, D::three_behind)) {
        k = has(w, D::charged) ? 110 : 109;
    }
    if (has(w, D::three_split)) {
        k = 111;
    }
    return k;
}

// The step of the leader's move whose animation leader or supporter plays.
uint32_t approach_step(uint32_t w) {
    uint32_t s = 0;
    if ((w & (xlate::bits(D::three_in_front) | xlate::bits(D::three_behind))) != 0) {
        s = has(w, D::mirrored_place) ? 1 : 0;
    }
    if (has(w, D::three_split)) {
        s = has(w, D::from_behind) ? 1 : 0;
    }
    return s;
}

void play_step_of(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t mover, uint32_t s, uint32_t mode) {
    const auto id = static_cast<int16_t>(call(func_800A2400, rdram, ctx, mover, s));
    call(func_800A0E48, rdram, ctx, record, widened(id), mode);
}

// Moves the participant so that its position lies on its body point 1.
void onto_body_point(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t v) {
    call(func_8009F93C, rdram, ctx, xlate::address_of(record, R::x), R::body_points.at(record, kReferencePoint), v);
    call(func_800A2490, rdram, ctx, record, v);
}

void keep_in_box(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record, uint32_t a, uint32_t b) {
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, kAllPoints);
    call(func_800A483C, rdram, ctx, record, a, b, float_word(kPush));
}

// Step 1 of leader and supporter: the glide, then the placing frame.
void glide(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t victim) {
    stack.set_argument(rdram, 0, slot_of(opponent_index(rdram)));
    if (call(func_800C4BC4, rdram, ctx, cur, victim, second_linked(rdram), slot_of(current_index(rdram))) == 1) {
        set_step(rdram, cur, 2);
    }
}

} // namespace

extern "C" void func_800C4964(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t v = arg(ctx, 1);
    const uint32_t slot = arg(ctx, 2);
    Place place{0.0f, 0.0f, 0};
    if (place_of(descriptor(rdram, p), place)) {
        xlate::write(rdram, slot, S::x, place.x);
        xlate::write(rdram, slot, S::z, place.z);
    }
    const auto heading =
        static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, heading_of(rdram, v), static_cast<uint32_t>(place.turn)));
    xlate::write(rdram, slot, S::heading, heading);
    const uint32_t target = stack.at(kTargetSlot);
    call(func_800A000C, rdram, ctx, R::body_points.at(v, kReferencePoint), slot, heading_of(rdram, v), target);
    call(func_800A57D8, rdram, ctx, p, target, kApproachFrames);
    onto_body_point(rdram, ctx, p, stack.at(kShiftSlot));
    const auto difference = static_cast<int32_t>(call(
        func_8009F8A8, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, slot, S::heading)), heading_of(rdram, p)));
    xlate::write(rdram, p, R::path_turn, difference / kApproachFrames);
    xlate::write(rdram, p, R::step_counter, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C4964, 0x260, func_800C4964);

extern "C" void func_800C4BC4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t anchor = xlate::stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t v = arg(ctx, 1);
    const uint32_t other = arg(ctx, 2);
    const uint32_t slot = arg(ctx, 3);
    const int16_t frames = xlate::read(rdram, p, R::step_counter);
    if (frames >= kApproachFrames) {
        xlate::write(rdram, p, R::heading, xlate::read(rdram, slot, S::heading));
        call(func_800A000C, rdram, ctx, anchor, slot, heading_of(rdram, v), xlate::address_of(p, R::x));
        ctx->r2 = 1;
        return;
    }
    call(func_800A2490, rdram, ctx, p, xlate::address_of(p, R::shift_x));
    const auto turned = static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, heading_of(rdram, p),
                                                  static_cast<uint32_t>(xlate::read(rdram, p, R::path_turn))));
    xlate::write(rdram, p, R::heading, turned);
    // The victim's anchor moves with the correction, as one more point.
    stack.set_argument(rdram, 0, anchor);
    stack.set_argument(rdram, 1, kAllPoints);
    call(func_800A48B4, rdram, ctx, p, v, other, float_word(kPush));
    xlate::write(rdram, p, R::step_counter, static_cast<int16_t>(frames + 1));
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C4BC4, 0x104, func_800C4BC4);

extern "C" void func_800AF2D0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = current(rdram);
    const uint32_t victim = opponent(rdram);
    switch (step_of(rdram, cur)) {
        case 0: {
            call(func_800C4964, rdram, ctx, cur, victim, slot_of(current_index(rdram)));
            const uint32_t w = descriptor(rdram, cur);
            call(func_800A63F8, rdram, ctx, cur, index_of(rdram, cur), move_of(w));
            play_step_of(rdram, ctx, cur, cur, approach_step(w), kPlayMoving);
            set_step(rdram, cur, 1);
            [[fallthrough]];
        }
        case 1:
            glide(rdram, ctx, stack, cur, victim);
            return;
        case 2: {
            const uint32_t supporter = record_of(xlate::read(rdram, cur, R::first_held));
            const uint32_t held = record_of(xlate::read(rdram, cur, R::second_held));
            keep_in_box(rdram, ctx, stack, cur, supporter, held);
            if (run_out(rdram, cur)) {
                let_go(rdram, cur);
                xlate::write(rdram, cur, R::second_held, kHoldsNobody);
                end_move(rdram, ctx, cur);
            }
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AF2D0, 0x3E0, func_800AF2D0);

extern "C" void func_800AF6B0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = current(rdram);
    const uint32_t victim = opponent(rdram);
    const uint32_t leader = second_linked(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            call(func_800C4964, rdram, ctx, cur, victim, slot_of(current_index(rdram)));
            play_step_of(rdram, ctx, cur, leader, approach_step(descriptor(rdram, cur)), kPlayMoving);
            set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            glide(rdram, ctx, stack, cur, victim);
            return;
        case 2:
            keep_in_box(rdram, ctx, stack, cur, victim, leader);
            // On its own last frame, whenever the victim takes the hit.
            if (last_frame(rdram, cur)) {
                const int8_t gain =
                    xlate::read(rdram, xlate::address_of(leader, R::move), MoveParameters::attacker_meter_gain);
                call(func_800A0860, rdram, ctx, cur, widened(gain));
            }
            if (run_out(rdram, cur)) {
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AF6B0, 0x2AC, func_800AF6B0);

extern "C" void func_800AF95C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);
    const uint32_t cur = current(rdram);
    const uint32_t leader = first_linked(rdram);
    switch (step_of(rdram, cur)) {
        case 0: {
            play_step_of(rdram, ctx, cur, leader, kVictimStep, kPlayFromStart);
            onto_body_point(rdram, ctx, cur, stack.at(kShiftSlot));
            const uint32_t slot = slot_of(current_index(rdram));
            xlate::write(rdram, slot, S::x, xlate::read(rdram, cur, R::x));
            xlate::write(rdram, slot, S::y, xlate::read(rdram, cur, R::y));
            xlate::write(rdram, slot, S::z, xlate::read(rdram, cur, R::z));
            xlate::write(rdram, slot, S::heading, xlate::read(rdram, cur, R::heading));
            set_step(rdram, cur, 1);
            return;
        }
        case 1:
            keep_in_box(rdram, ctx, stack, cur, leader, second_linked(rdram));
            if (last_frame(rdram, cur)) {
                hit_opponent(rdram, ctx, leader, cur);
            }
            if (run_out(rdram, cur)) {
                call(func_800A1C98, rdram, ctx, cur);
                if (call(func_800CBC94, rdram, ctx, leader, cur, kFallMode) == 0) {
                    call(func_800A7944, rdram, ctx, cur);
                }
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AF95C, 0x1F8, func_800AF95C);
