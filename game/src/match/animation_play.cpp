// A participant's animation lives in its play record, which the engine
// fills; the match corrects a few of its bytes, counts the frames once per
// frame and hands the pose to the engine's character slot of the same index.
// The body points follow the posed skeleton before the control steps.
#include "game/match/animation_play.h"

#include "angle_calls.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation.h"
#include "game/engine/animation_records.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

#include <cstdio>

using namespace brx;
using namespace brx::match;
using engine::AnimPlayRecord;
using R = ParticipantRecord;

namespace {

// Runs the animation of each participant from its start to the effects of its end. func_800A0E48
// loads a play record and resets the frame counters, func_800A1070 poses every present participant
// once per call and moves the counters on, and func_800A1998 copies the bones into the body
// points. The tracking angles handed to the pose are worked out from those body points, so they
// follow the last copy. func_800A1C98 applies stance, turn and posture from the play record, so it
// has to run before another animation is loaded over it. The last two functions choose animation
// numbers.
constexpr int16_t kNoAnimation = -1;
// Bytes of the play record that come as 0 or 255 and mean one frame or the
// whole animation (timing indexes of +8, +9, +0x0E and +0x11).
constexpr uint32_t kFirstWindowStart = 0;
constexpr uint32_t kFirstWindowEnd = 1;
constexpr uint32_t kThirdWindowStart = 6;
constexpr uint32_t kFourthWindowEnd = 9;
constexpr uint8_t kWholeAnimation = 255;

uint32_t play_record(uint32_t record) {
    return xlate::address_of(record, R::play);
}

// The first window's start and end take both corrections, the third window's start just the one
// for 0, and the fourth window's end just the one for 255, so a 0 there stays 0. With 40 frames a
// first window of 0 to 255 becomes 1 to 40.
void correct_play_record(uint8_t* rdram, uint32_t play) {
    const uint8_t frames = xlate::read(rdram, play, AnimPlayRecord::frame_count);
    const auto correct = [&](uint32_t k, bool whole) {
        const uint8_t v = xlate::read(rdram, play, AnimPlayRecord::timing, k);
        if (v == 0) {
            xlate::write(rdram, play, AnimPlayRecord::timing, k, uint8_t{1});
        } else if (whole && v == kWholeAnimation) {
            xlate::write(rdram, play, AnimPlayRecord::timing, k, frames);
        }
    };
    correct(kFirstWindowStart, true);
    correct(kFirstWindowEnd, true);
    if (xlate::read(rdram, play, AnimPlayRecord::timing, kFourthWindowEnd) == kWholeAnimation) {
        xlate::write(rdram, play, AnimPlayRecord::timing, kFourthWindowEnd, frames);
    }
    correct(kThirdWindowStart, false);
}

} // namespace

// Makes the next func_800A0E48 see a change even when it is given the number that was playing. The
// play record and the frame counters stay as they are until then.
extern "C" void func_800A0E30(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, arg(ctx, 0), R::animation, kNoAnimation);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A0E30, 0x18, func_800A0E30);

extern "C" void func_800A0E48(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const auto id = static_cast<int16_t>(arg(ctx, 1));
    const auto mode = static_cast<int32_t>(arg(ctx, 2));
    // The held entry takes the outgoing number so that it can be compared after the record has the
    // new one. On a match the frame counters and the play mode stay untouched, so asking for the
    // running animation again does not restart it.
    const uint32_t held = kHeldAnimation.at(index_of(rdram, record));
    xlate::write(rdram, held, HalfEntry::value, xlate::read(rdram, record, R::animation));
    xlate::write(rdram, record, R::animation, id);
    if (id == xlate::read(rdram, held, HalfEntry::value)) {
        return;
    }
    xlate::write(rdram, held, HalfEntry::value, id);
    const uint32_t play = play_record(record);
    call(func_800097EC, rdram, ctx, play, widened(id));
    correct_play_record(rdram, play);
    xlate::write(rdram, record, R::frames_left, int16_t{xlate::read(rdram, play, AnimPlayRecord::frame_count)});
    xlate::write(rdram, record, R::frame, int16_t{0});
    xlate::write(rdram, kLastPlayMode.at(index_of(rdram, record)), WordEntry::value, mode);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A0E48, 0x1DC, func_800A0E48);

// Restarts an animation even if it is the one playing: the number is set to -1 first, so the
// comparison in func_800A0E48 fails. The arguments are read before the first call because each
// call puts its own into the context.
extern "C" void func_800A1024(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const uint32_t id = arg(ctx, 1);
    const uint32_t mode = arg(ctx, 2);
    call(func_800A0E30, rdram, ctx, record);
    call(func_800A0E48, rdram, ctx, record, id, mode);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A1024, 0x4C, func_800A1024);

namespace {

// The tracking angles and the play mode go on the stack, after the four register arguments, so the
// caller must own a frame with room for both. An angles address of 0 is passed when the
// participant does not track.
void pose(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i, uint32_t record, uint32_t angles) {
    stack.set_argument(rdram, 0, angles);
    stack.set_argument(rdram, 1, static_cast<uint32_t>(xlate::read(rdram, kLastPlayMode.at(i), WordEntry::value)));
    call(func_80009D00, rdram, ctx, i, widened(xlate::read(rdram, record, R::animation)),
         widened(xlate::read(rdram, record, R::frame)), xlate::address_of(record, R::x));
}

} // namespace

extern "C" void func_800A1070(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame + 0x10);
    for (uint32_t i = 0; i < kParticipants; i++) {
        const uint32_t r = record_of(i);
        if (!present(rdram, i)) {
            continue;
        }
        change_flags_b(rdram, r, xlate::bits(FlagsB::animation_out), 0);
        const uint32_t tracking = kTrackingAngles.at(i);
        const uint32_t angles = call(func_800A13A4, rdram, ctx, i, tracking) == 1 ? tracking : 0;
        // An animation of 3 frames poses 0, 1 and 2, leaving frame at 3 and frames_left at 0. The
        // fourth pass sets the flag; without the loop flag it poses frame 3, and so do later
        // passes, as the counters no longer move. With the loop flag it restarts and poses frame 0
        // in the same pass.
        if (xlate::read(rdram, r, R::frames_left) <= 0) {
            change_flags_b(rdram, r, 0, xlate::bits(FlagsB::animation_out));
            if (xlate::read(rdram, play_record(r), AnimPlayRecord::loop_flag) == 0) {
                pose(rdram, ctx, stack, i, r, angles);
                continue;
            }
            // The restart needs func_800A1024 because the number does not change; it also puts the
            // play mode to 0, whatever the animation was started with.
            call(func_800A1024, rdram, ctx, r, widened(xlate::read(rdram, r, R::animation)), 0);
        }
        pose(rdram, ctx, stack, i, r, angles);
        const int16_t left = xlate::read(rdram, r, R::frames_left);
        if (left > 0) {
            xlate::write(rdram, r, R::frame, static_cast<int16_t>(xlate::read(rdram, r, R::frame) + 1));
            xlate::write(rdram, r, R::frames_left, static_cast<int16_t>(left - 1));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A1070, 0x334, func_800A1070);

namespace {

constexpr uint32_t kTrackingPoint = 5;
constexpr uint32_t kPitch = 0;
constexpr uint32_t kYaw = 1;
constexpr uint32_t kTrackingAxes = 3;
constexpr double kTurnUnits = 4096.0;
constexpr float kLargestStep = 8.0f;
constexpr float kYawLimit = 67.5f;
constexpr float kPitchLimit = 40.0f;
constexpr float kHeightForPitch = 30.0f;
constexpr int16_t kTrackedWhileDown = 3020;
constexpr uint32_t kYawFactor = 0;
constexpr uint32_t kUpperYaw = 1;
constexpr uint32_t kLowerYaw = 2;
constexpr uint32_t kPitchFactor = 3;
constexpr uint32_t kTrackingFrame = 0x50;
constexpr uint32_t kRelationSlot = 0x18;
constexpr uint32_t kPointSlot = 0x28;
constexpr uint32_t kUprightSlot = 0x38;

double tracking_term(const uint8_t* rdram, uint32_t k) {
    return xlate::rd_f64(rdram, rom::kTrackingTerms.address + rom::kTrackingTerms.element_size * k);
}

float magnitude(float v) {
    return v < 0.0f ? -v : v;
}

float held_to(float v, float limit) {
    return v > limit ? limit : (v < -limit ? -limit : v);
}

// The angle walks toward the target by at most a step a frame and never
// past it, so a target nearer to 0 is taken at once.
float toward(float angle, float target) {
    // The step is the target itself held to 8 either way, not the remaining distance. From 0
    // toward 20 the angle goes 8, 16, 20 and then stays. From 16 toward 5 the sum is 21, larger
    // than the target, so 5 is taken at once. A target of 0 likewise ends a turn in one frame.
    const float next = angle + held_to(target, kLargestStep);
    return magnitude(next) > magnitude(target) ? target : next;
}

float scaled(int32_t units, double factor) {
    return static_cast<float>((static_cast<double>(units) / kTurnUnits) * factor);
}

float pitch_target(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t own, uint32_t target,
                   float distance) {
    using engine::Vec3f;
    const float own_y = xlate::read(rdram, own, Vec3f::axis, 1);
    const float target_y = xlate::read(rdram, target, Vec3f::axis, 1);
    if (magnitude(own_y - target_y) <= kHeightForPitch) {
        return 0.0f;
    }
    // The point has the target's height but lies straight along z from the own point at the planar
    // distance, so that the angle in the y and z plane is the pitch whatever way the target lies.
    // With own (10, 90, 20), target height 40 and distance 50 it is (10, 40, 70).
    const uint32_t point = stack.at(kPointSlot);
    xlate::write(rdram, point, Vec3f::axis, 0, xlate::read(rdram, own, Vec3f::axis, 0));
    xlate::write(rdram, point, Vec3f::axis, 1, target_y);
    xlate::write(rdram, point, Vec3f::axis, 2, xlate::read(rdram, own, Vec3f::axis, 2) + distance);
    call(func_8009FD34, rdram, ctx, own, point, stack.at(kUprightSlot));
    return scaled(xlate::read(rdram, stack.at(kUprightSlot), UprightRelationYZ::angle),
                  tracking_term(rdram, kPitchFactor));
}

} // namespace

extern "C" void func_800A13A4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTrackingFrame);
    const uint32_t record = record_of(arg(ctx, 0));
    const uint32_t angles = arg(ctx, 1);
    // Without the tracking flag the angles go to 0 and the result is 0, which makes func_800A1070
    // pose without them; tracking that begins later walks from 0. With the flag, yaw and pitch are
    // written and the result is 1.
    if (!has_flag(rdram, record, FlagsA::tracking)) {
        for (uint32_t k = 0; k < kTrackingAxes; k++) {
            xlate::write(rdram, angles, TrackingAngles::angle, k, 0.0f);
        }
        ctx->r2 = 0;
        return;
    }
    const uint32_t target = record_of(static_cast<uint32_t>(xlate::read(rdram, record, R::opponent)));
    const uint32_t own_point = R::body_points.at(record, kTrackingPoint);
    const uint32_t target_point = R::body_points.at(target, kTrackingPoint);
    const uint32_t relation = stack.at(kRelationSlot);
    call(func_8009FB94, rdram, ctx, own_point, target_point, relation);
    const int32_t d = folded(rdram, ctx, xlate::read(rdram, relation, PlanarRelation::heading),
                             xlate::read(rdram, record, R::heading));
    const float yaw_target = scaled(d, tracking_term(rdram, kYawFactor));
    float yaw = toward(xlate::read(rdram, angles, TrackingAngles::angle, kYaw), yaw_target);
    // The thresholds come from the table of doubles, hence the comparison in double, while the
    // value put in place is the constant 67.5 on either side.
    if (static_cast<double>(yaw) > tracking_term(rdram, kUpperYaw)) {
        yaw = kYawLimit;
    }
    if (static_cast<double>(yaw) < tracking_term(rdram, kLowerYaw)) {
        yaw = -kYawLimit;
    }
    // A target with either of these flags gets no yaw unless it plays animation 3020. The yaw
    // drops to 0 in one frame instead of walking, and is stored, so a later turn starts from 0;
    // the pitch is still worked out.
    const uint32_t lying = xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::outside);
    if ((xlate::read(rdram, target, R::flags_b) & lying) != 0 &&
        xlate::read(rdram, target, R::animation) != kTrackedWhileDown) {
        yaw = 0.0f;
    }
    xlate::write(rdram, angles, TrackingAngles::angle, kYaw, yaw);
    const float distance = xlate::read(rdram, relation, PlanarRelation::distance);
    const float p = pitch_target(rdram, ctx, stack, own_point, target_point, distance);
    const float pitch = toward(xlate::read(rdram, angles, TrackingAngles::angle, kPitch), p);
    // The limit applies to the angle after the step, so from 0 a target of 50 gives 8, 16, 24, 32,
    // 40 and then rests at 40.
    xlate::write(rdram, angles, TrackingAngles::angle, kPitch, held_to(pitch, kPitchLimit));
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A13A4, 0x5F4, func_800A13A4);

extern "C" void func_800A1998(uint8_t* rdram, xlate_context*) {
    using engine::BoneRecord;
    using engine::CharacterBones;
    // Every slot is copied, whether or not a participant is present. Bone k feeds point k, from
    // kReferencePoint on: its centre goes to the first set of points and its pivot to the second.
    for (uint32_t i = 0; i < kParticipants; i++) {
        const uint32_t r = record_of(i);
        const uint32_t skeleton = engine::kCharacterBones.at(i);
        for (uint32_t k = kReferencePoint; k < kBodyPointCount; k++) {
            const uint32_t bone = CharacterBones::bones.at(skeleton, k);
            const uint32_t first = R::body_points.at(r, k);
            const uint32_t second = R::second_body_points.at(r, k);
            xlate::write(rdram, first, BodyPoint::x, xlate::read(rdram, bone, BoneRecord::global_centre, 0));
            xlate::write(rdram, first, BodyPoint::y, xlate::read(rdram, bone, BoneRecord::global_centre, 1));
            xlate::write(rdram, first, BodyPoint::z, xlate::read(rdram, bone, BoneRecord::global_centre, 2));
            xlate::write(rdram, second, BodyPoint::x, xlate::read(rdram, bone, BoneRecord::global_pivot, 0));
            xlate::write(rdram, second, BodyPoint::y, xlate::read(rdram, bone, BoneRecord::global_pivot, 1));
            xlate::write(rdram, second, BodyPoint::z, xlate::read(rdram, bone, BoneRecord::global_pivot, 2));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A1998, 0x300, func_800A1998);

// The turn is added to the heading on every call, so a second call for the same animation would
// turn the participant twice.
extern "C" void func_800A1C98(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const uint32_t play = play_record(record);
    xlate::write(rdram, record, R::stance, xlate::read(rdram, play, AnimPlayRecord::end_stance));
    const int32_t heading = wrapped_sum(rdram, ctx, xlate::read(rdram, record, R::heading),
                                        static_cast<int32_t>(xlate::read(rdram, play, AnimPlayRecord::turn)));
    xlate::write(rdram, record, R::heading, heading);
    call(func_800A1D00, rdram, ctx, record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A1C98, 0x68, func_800A1C98);

namespace {

constexpr float kStandingHeight = 90.0f;
constexpr float kFloorHeight = 0.0f;

} // namespace

extern "C" void func_800A1D00(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    // All zone bits are cleared before the one is set, so the zones exclude each other, and the
    // height is written with the zone so that the two agree.
    const auto set_zone = [&](FlagsB zone, float height) {
        change_flags_b(rdram, record, kZoneBits, xlate::bits(zone));
        xlate::write(rdram, record, R::y, height);
    };
    switch (xlate::read(rdram, play_record(record), AnimPlayRecord::end_posture)) {
        case 1:
            set_zone(FlagsB::inside, kStandingHeight);
            return;
        case 2:
            set_zone(FlagsB::outside, kFloorHeight);
            return;
        case 3:
            set_zone(FlagsB::edge_zone, kStandingHeight);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A1D00, 0x130, func_800A1D00);

namespace {
constexpr uint8_t kFirstParityStance = 7;
constexpr uint8_t kLastParityStance = 28;
} // namespace

extern "C" void func_800A1E30(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const uint8_t s = xlate::read(rdram, record, R::stance);
    // Stances 7 to 28 carry a parity: 8 sets the flag and 9 clears it. Outside that range the flag
    // keeps its last value, but a stance above 28 still gives the result 1, so the result does not
    // tell whether the flag was renewed.
    if (s >= kFirstParityStance && s <= kLastParityStance) {
        const uint32_t parity = xlate::bits(FlagsB::stance_parity);
        change_flags_b(rdram, record, parity, (s & 1) == 0 ? parity : 0);
    }
    ctx->r2 = s >= kFirstParityStance ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A1E30, 0xBC, func_800A1E30);

namespace {

constexpr uint32_t kVariants = 4;
constexpr uint32_t kVariantBits[kVariants] = {
    xlate::bits(Abilities::body_variant_4), xlate::bits(Abilities::body_variant_8),
    xlate::bits(Abilities::body_variant_10), xlate::bits(Abilities::body_variant_20)};
// Rows of the situation table.
constexpr uint32_t kNearRow[2] = {0, 1};
constexpr uint32_t kLowRow[2] = {2, 3};
constexpr uint32_t kFirstKindRow = 4;
constexpr int16_t kSpecialFirst[2] = {3254, 3253};
constexpr int16_t kSpecialSecond[2] = {3246, 3245};
constexpr int16_t kFarId[2] = {2928, 2929};
constexpr int16_t kHeldFar = 2929;
constexpr int32_t kLowAttribute = 26;

uint32_t body_variant(const uint8_t* rdram, uint32_t record) {
    const uint32_t word = xlate::read(rdram, xlate::read(rdram, record, R::profile), ProfileBlock::abilities);
    uint32_t v = 0;
    bool any = false;
    // The loop does not stop at a match, so with several bits set the last one counts: the first
    // and the third give 2.
    for (uint32_t k = 0; k < kVariants; k++) {
        if ((word & kVariantBits[k]) != 0) {
            v = k;
            any = true;
        }
    }
    if (!any) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "[brx] situation animation: a profile without a body variant takes the first\n");
        }
    }
    return v;
}

int16_t situation_entry(const uint8_t* rdram, uint32_t row, uint32_t v) {
    // Each row holds four numbers of 2 bytes, one per variant, so row 2 and variant 3 are at byte
    // 22.
    return static_cast<int16_t>(xlate::rd_u16(rdram, rom::kSituationAnimations.address + 8 * row + 2 * v));
}

double situation_distance(const uint8_t* rdram, uint32_t kind, uint32_t far) {
    return xlate::rd_f64(rdram, rom::kSituationDistances.address + 16 * kind + 8 * far);
}

int16_t near_or_far(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t kind, float distance, uint32_t v) {
    if (has_flag(rdram, record, FlagsA::carrying_object)) {
        return has_flag(rdram, record, FlagsA::light_object) ? kSpecialFirst[kind] : kSpecialSecond[kind];
    }
    const uint32_t weak = xlate::read(rdram, kWeakestAttribute.at(index_of(rdram, record)), ByteEntry::value);
    const auto a = static_cast<int32_t>(call(func_800A04F0, rdram, ctx, record, weak));
    if (a < kLowAttribute) {
        return situation_entry(rdram, kLowRow[kind], v);
    }
    if (static_cast<double>(distance) < situation_distance(rdram, kind, 0)) {
        return situation_entry(rdram, kNearRow[kind], v);
    }
    // Between the two limits the choice depends on what is playing: with 2929 the far number is
    // given until the distance falls below the near limit, otherwise the near one is taken.
    if (static_cast<double>(distance) > situation_distance(rdram, kind, 1) ||
        xlate::read(rdram, record, R::animation) == kHeldFar) {
        return kFarId[kind];
    }
    return situation_entry(rdram, kNearRow[kind], v);
}

} // namespace

extern "C" void func_800A1EEC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const auto kind = static_cast<int16_t>(arg(ctx, 1));
    const float distance = arg_float(ctx, 2);
    const uint32_t v = body_variant(rdram, record);
    int16_t id;
    // Kinds 0 and 1 weigh the object, attribute and distance; the others ignore the distance and
    // go straight to a row, kind 2 to row 4 and kind 5 to row 7. The kind must have a row, as no
    // bound is tested here.
    if (kind == 0 || kind == 1) {
        id = near_or_far(rdram, ctx, record, static_cast<uint32_t>(kind), distance, v);
    } else {
        id = situation_entry(rdram, kFirstKindRow + static_cast<uint32_t>(kind - 2), v);
    }
    ctx->r2 = xlate::n64_reg(widened(id));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A1EEC, 0x514, func_800A1EEC);

namespace {
constexpr int16_t kStepAnimationBase = 3458;
} // namespace

extern "C" void func_800A2400(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const auto k = static_cast<int16_t>(arg(ctx, 1));
    const auto move = static_cast<uint32_t>(static_cast<uint16_t>(xlate::read(rdram, record, R::move_index)));
    const auto first = static_cast<int16_t>(xlate::rd_u16(rdram, rom::kMoveFirstSteps.address + 2 * move));
    const auto owner = static_cast<uint32_t>(xlate::read(rdram, record, R::move_owner));
    // The move's steps begin at its first step in the table of the move's owner, and k counts from
    // there. With a first step of 10 and k of 2, entry 12 is read; if that holds 5, the result is
    // 3463.
    const auto j = static_cast<uint32_t>(k + first);
    const int16_t id = xlate::read(rdram, kStepAnimations.at(owner), StepAnimationTable::step, j);
    ctx->r2 = xlate::n64_reg(widened(id + kStepAnimationBase));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A2400, 0x90, func_800A2400);
