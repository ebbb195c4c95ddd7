// An object record is free, carried or falling. The pick-up hands a free
// one to a participant at the end of its walk (the slot shows it once the
// pick-up animation is over), the release drops it where the slot puts it,
// and the falling pass frees it once it is below the floor. Record k always
// drives effect slot k, which the slot pass feeds after every frame's steps.
#include "game/match/moves/carried_objects.h"
#include "game/match/contest_ratings.h"

#include <bit>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/carried_object_records.h"
#include "game/match/effect_slot_records.h"
#include "game/match/effect_slots.h"
#include "game/match/geometry.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/random.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using O = CarriedObjectRecord;
using R = ParticipantRecord;

namespace {

// A record counts as free when its kind is kNone, which is the only field the hand-out looks at;
// the same value in owner or shown_kind just means nobody holds it or nothing is shown.
constexpr int8_t kNone = -1;
constexpr double kFallPerFrame = 10.0;
constexpr float kFloor = 0.0f;
// The random value is cut into kinds by whole division: 0 to 249 gives kind 0, 250 to 499 kind 1,
// and 500 the first heavy kind, 2.
constexpr int32_t kKindsPerValue = 250;
constexpr int8_t kLightKinds = 2; // kinds 0 and 1
constexpr uint32_t kStandingSituation = 1;
constexpr uint32_t kPickUpSituation = 10;
constexpr uint32_t kPickUpAction = 1;
constexpr uint32_t kPathMode = 2;
constexpr uint32_t kOnceMode = 1;
constexpr uint32_t kReachPick = 0xCAC;
constexpr uint32_t kShowHeavy = 0xCBD;
constexpr uint32_t kShowLight = 0xCBE;
constexpr uint32_t kEmptyHanded = 0xCBF;
// Starting bound of the nearest-point search. A point 1000 or more away never replaces it, and the
// nearest point then stays at the origin.
constexpr float kNoNearest = 1000.0f;
constexpr double kHalf = 2.0;

// Room for three vectors of 0xC bytes each at 0x18, 0x24 and 0x30, the last ending at 0x3C. The
// distance routine takes addresses, so the points have to lie in RDRAM and not in host variables.
constexpr uint32_t kReachFrame = 0x50;
constexpr uint32_t kPointSlot = 0x18;
constexpr uint32_t kNearestSlot = 0x24;
constexpr uint32_t kFarthestSlot = 0x30;

// Clearing the flags also takes the record out of the falling pass. The placement words are left
// as they are, and so is the index by which a participant refers to the record.
void free_record(uint8_t* rdram, uint32_t object) {
    xlate::write(rdram, object, O::kind, kNone);
    xlate::write(rdram, object, O::shown_kind, kNone);
    xlate::write(rdram, object, O::owner, kNone);
    xlate::write(rdram, object, O::flags, uint8_t{0});
}

// The release does not reset this index, so it stays behind after the object is gone; the
// carrying_object flag tells whether it still counts. A negative index would widen to a huge
// unsigned record number.
uint32_t carried_by(const uint8_t* rdram, uint32_t record) {
    const int8_t k = xlate::read(rdram, kCarriedObjectOf.at(index_of(rdram, record)), CarriedObjectIndex::record);
    return static_cast<uint32_t>(int32_t{k});
}

// The slot's place, angles and heading as the seven words it keeps them in.
uint32_t slot_word(const uint8_t* rdram, uint32_t slot, uint32_t k) {
    if (k < 3) {
        // The bits of the float are copied, not its value converted, because the record keeps all
        // its words as raw 32-bit data.
        return std::bit_cast<uint32_t>(xlate::read(rdram, EffectSlot::position.at(slot), engine::Vec3f::axis, k));
    }
    if (k < 6) {
        return static_cast<uint32_t>(xlate::read(rdram, slot, EffectSlot::angles, k - 3));
    }
    return static_cast<uint32_t>(xlate::read(rdram, slot, EffectSlot::heading));
}

} // namespace

// Resets every record to free and zeroes its placement words too, which free_record alone would
// leave standing.
extern "C" void func_800D7DC0(uint8_t* rdram, xlate_context*) {
    for (uint32_t k = 0; k < kCarriedObjects; k++) {
        const uint32_t object = kCarriedObjectRecords.at(k);
        free_record(rdram, object);
        for (uint32_t w = 0; w < O::words.count; w++) {
            xlate::write(rdram, object, O::words, w, uint32_t{0});
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D7DC0, 0x12C, func_800D7DC0);

extern "C" void func_800D7EEC(uint8_t* rdram, xlate_context*) {
    for (uint32_t k = 0; k < kCarriedObjects; k++) {
        const uint32_t object = kCarriedObjectRecords.at(k);
        if ((xlate::read(rdram, object, O::flags) & xlate::bits(CarriedObjectFlags::falling)) == 0) {
            continue;
        }
        // Ten units per pass, worked in double and rounded once to float. From a height of 20 the
        // object goes to 10, then 0, then -10, and only the third pass frees it, since exactly 0
        // is not below the floor.
        const auto height =
            static_cast<float>(static_cast<double>(xlate::read(rdram, object, O::height)) - kFallPerFrame);
        xlate::write(rdram, object, O::height, height);
        if (height < kFloor) {
            free_record(rdram, object);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D7EEC, 0x13C, func_800D7EEC);

// The slot takes the first words of a record as its placement.
static_assert(kHandedWords * sizeof(uint32_t) == EffectPlacement::size);

extern "C" void func_800D8028(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t k = 0; k < kCarriedObjects; k++) {
        const uint32_t object = kCarriedObjectRecords.at(k);
        // Free records are passed as well, with -1 for owner and shown kind, so a slot hears that
        // its object is gone. It gets shown_kind and not kind, which keeps a newly handed object
        // hidden until showing_animation copies the one to the other.
        call(func_80091DA8, rdram, ctx, k, widened(xlate::read(rdram, object, O::owner)),
             widened(xlate::read(rdram, object, O::shown_kind)), xlate::address_of(object, O::words));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D8028, 0x6C, func_800D8028);

// Releases the participant's object. The order matters: the slot is told that the owner is gone,
// its resulting placement is copied back into the record, and then the fall begins from there.
extern "C" void func_800D8094(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    // A second release finds the flag already cleared and does nothing, so a stale index cannot
    // drop an object that has since gone to someone else.
    if (!has_flag(rdram, record, FlagsA::carrying_object)) {
        return;
    }
    // Both flags go together. The pick-up only ever sets light_object, so one left over would make
    // the next heavy object play the light animation.
    moves::change_flags(rdram, record, moves::flag_a(FlagsA::carrying_object) | moves::flag_a(FlagsA::light_object), 0);
    const uint32_t k = carried_by(rdram, record);
    const uint32_t object = kCarriedObjectRecords.at(k);
    // The kind stays set, so the record still counts as in use and cannot be handed out again
    // before its fall ends.
    xlate::write(rdram, object, O::owner, kNone);
    // Seeing its owner go, the slot works out where the object lies free.
    call(func_80091DA8, rdram, ctx, k, widened(kNone), widened(xlate::read(rdram, object, O::shown_kind)),
         xlate::address_of(object, O::words));
    // Read after the call above, which brings the slot up to date; read earlier, the words would
    // still hold the carried placement.
    const uint32_t slot = kEffectSlotRecords.at(k);
    for (uint32_t w = 0; w < O::words.count; w++) {
        xlate::write(rdram, object, O::words, w, slot_word(rdram, slot, w));
    }
    // The flag is added to those already set. From here func_800D7EEC lowers the object and
    // finally frees the record.
    xlate::write(rdram, object, O::flags,
                 static_cast<uint8_t>(xlate::read(rdram, object, O::flags) | xlate::bits(CarriedObjectFlags::falling)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D8094, 0x17C, func_800D8094);

// No more objects in use than participants present.
extern "C" void func_800D8980(uint8_t* rdram, xlate_context* ctx) {
    // Returns a record number in r2, or -1 when none may be handed out. It reserves nothing: the
    // record stays free until the caller writes its kind.
    int32_t present_count = 0;
    for (uint32_t i = 0; i < kParticipants; i++) {
        present_count += present(rdram, i) ? 1 : 0;
    }
    int32_t free_count = 0;
    int32_t first = kNone;
    for (uint32_t k = 0; k < kCarriedObjects; k++) {
        // The lowest free record is the one offered. A falling object still has its kind and so
        // counts as in use.
        if (xlate::read(rdram, kCarriedObjectRecords.at(k), O::kind) == kNone) {
            if (first == kNone) {
                first = static_cast<int32_t>(k);
            }
            free_count++;
        }
    }
    // More free records than total minus present means fewer objects in use than participants.
    // With 4 present, 3 in use still allows another and 4 do not. The signed cast keeps the
    // difference from wrapping if more are present than there are records; first is then still -1
    // when nothing is free.
    const int32_t handed = free_count > static_cast<int32_t>(kCarriedObjects) - present_count ? first : kNone;
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(handed));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D8980, 0x130, func_800D8980);

namespace {

struct Planar {
    float x, z;
};

void put_planar(uint8_t* rdram, uint32_t at, Planar p) {
    engine::write_vec3f(rdram, at, {p.x, 0.0f, p.z});
}

// The slot's x axis is mirrored against the match's.
Planar outline_point(const uint8_t* rdram, uint32_t slot, uint32_t j) {
    const engine::Vec3 p = engine::read_vec3f(rdram, EffectSlot::points.at(slot, j));
    return {-p.x, p.z};
}

// The routine leaves its result in f0, which must be read before another call can overwrite it.
float distance(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b) {
    call(func_8009FB94, rdram, ctx, a, b, 0);
    return ctx->f0.fl;
}

// kHalf is the divisor 2, not a factor: from 10 to 30 gives 10 + 20 / 2 = 20.
float midway(float from, float to) {
    return static_cast<float>(static_cast<double>(from) + static_cast<double>(to - from) / kHalf);
}

} // namespace

// The midpoint of the object's nearest and farthest outline points seen
// from the carrier's body point 1, with half their separation as a radius.
extern "C" void func_800D8210(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kReachFrame);
    const uint32_t record = arg(ctx, 0);
    const uint32_t out = arg(ctx, 1);
    const uint32_t from = R::body_points.at(record, kReferencePoint);
    const uint32_t slot = kEffectSlotRecords.at(carried_by(rdram, record));
    const uint32_t count = xlate::read(rdram, slot, EffectSlot::point_count);
    if (count == 0) {
        // Nothing outlines the object: it reaches no farther than the point.
        const engine::Vec3 p = engine::read_vec3f(rdram, from);
        engine::write_vec3f(rdram, out, {p.x, 0.0f, p.z});
        return;
    }
    float nearest_distance = kNoNearest;
    float farthest_distance = 0.0f;
    Planar nearest{};
    Planar farthest{};
    // The second bound keeps a larger stored count from reading past the slot's array of points.
    for (uint32_t j = 0; j < count && j < kEffectPoints; j++) {
        const Planar p = outline_point(rdram, slot, j);
        put_planar(rdram, stack.at(kPointSlot), p);
        const float d = distance(rdram, ctx, from, stack.at(kPointSlot));
        // Two separate tests, because one point can be both nearest and farthest. A lone point 50
        // away sets both, which gives that point as the middle and a radius of 0. Among equal
        // distances the first point stays.
        if (d < nearest_distance) {
            nearest_distance = d;
            nearest = p;
        }
        if (d > farthest_distance) {
            farthest_distance = d;
            farthest = p;
        }
    }
    put_planar(rdram, stack.at(kNearestSlot), nearest);
    put_planar(rdram, stack.at(kFarthestSlot), farthest);
    // Measured between the two points themselves, not as the difference of their distances from
    // the carrier.
    const float separation = distance(rdram, ctx, stack.at(kNearestSlot), stack.at(kFarthestSlot));
    xlate::write(rdram, out, engine::Vec3f::axis, 0, midway(nearest.x, farthest.x));
    // The middle element holds the radius, not a height. Points at x 10, z 0 and x 10, z 40 give
    // 10, 20, 20: the middle at x 10, z 20 and a radius of 20.
    xlate::write(rdram, out, engine::Vec3f::axis, 1, static_cast<float>(static_cast<double>(separation) / kHalf));
    xlate::write(rdram, out, engine::Vec3f::axis, 2, midway(nearest.z, farthest.z));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D8210, 0x294, func_800D8210);

namespace {

// The end of the walk: an object is handed out when the situation allows
// it and a record is free.
void reach_object(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    // The reaching animation starts before either test, so a refused pick-up still plays it and
    // goes on to the empty-handed animation.
    call(func_800A0E48, rdram, ctx, cur, kReachPick, kPathMode);
    if (call(func_8009EBF0, rdram, ctx, cur, 0, kPickUpSituation) == 0) {
        return;
    }
    const auto k = static_cast<int32_t>(call(func_800D8980, rdram, ctx));
    if (k == kNone) {
        return;
    }
    const uint32_t i = index_of(rdram, cur);
    // The link is kept in both directions: the release finds the record through this index, and
    // the slot pass finds the participant through the record's owner.
    xlate::write(rdram, kCarriedObjectOf.at(i), CarriedObjectIndex::record, static_cast<int8_t>(k));
    const uint32_t object = kCarriedObjectRecords.at(static_cast<uint32_t>(k));
    const auto kind = static_cast<int8_t>(static_cast<int32_t>(call(func_800A039C, rdram, ctx)) / kKindsPerValue);
    // Writing the kind is what takes the record out of the free ones. The shown kind stays -1
    // until the reach is over.
    xlate::write(rdram, object, O::kind, kind);
    xlate::write(rdram, object, O::owner, static_cast<int8_t>(i));
    if (kind < kLightKinds) {
        moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::light_object));
    }
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::carrying_object));
}

// Besides choosing the animation, this makes the object visible by copying its kind to the shown
// kind, so it has to run at the moment the object should appear.
uint32_t showing_animation(uint8_t* rdram, uint32_t cur) {
    if (!has_flag(rdram, cur, FlagsA::carrying_object)) {
        return kEmptyHanded;
    }
    const uint32_t object = kCarriedObjectRecords.at(carried_by(rdram, cur));
    xlate::write(rdram, object, O::shown_kind, xlate::read(rdram, object, O::kind));
    return has_flag(rdram, cur, FlagsA::light_object) ? kShowLight : kShowHeavy;
}

} // namespace

extern "C" void func_800D85A8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0: {
            moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::guard));
            const float to_opponent = xlate::read(rdram, kOpponentDistance);
            const uint32_t walk = call(func_800A1EEC, rdram, ctx, cur, kStandingSituation, float_word(to_opponent));
            call(func_800A0E48, rdram, ctx, cur, walk, kPathMode);
            call(func_800D6EA0, rdram, ctx, cur, 0);
            // The step advances and case 1 runs in the same frame, so the walk is tested at once.
            moves::advance(rdram, cur);
            [[fallthrough]];
        }
        case 1:
            moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::guard));
            // Zero means the walk goes on, and step 1 runs again on the next frame.
            if (call(func_800D7CD4, rdram, ctx, cur, 0) == 0) {
                return;
            }
            reach_object(rdram, ctx, cur);
            // Entered with or without an object; step 2 tells the two apart by the carrying flag.
            moves::set_step(rdram, cur, 2);
            return;
        case 2:
            if (moves::run_out(rdram, cur)) {
                const uint32_t animation = showing_animation(rdram, cur);
                moves::set_step(rdram, cur, 3);
                call(func_800A0E48, rdram, ctx, cur, animation, kOnceMode);
            }
            return;
        case 3:
            // The object is already in hand and shown while this second animation plays. Only when
            // it runs out does the participant go over to the next action.
            if (moves::run_out(rdram, cur)) {
                call(func_800A1C98, rdram, ctx, cur);
                call(func_800A553C, rdram, ctx, cur, kPickUpAction);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D85A8, 0x3D8, func_800D85A8);
