// A participant moves on the floor plane with its body points. Its step
// lengths come from the rows of its size class, lowered by its attribute 3;
// the contact step walks it under held directions toward or away from its
// opponent, on the edge zone at a fixed step, and starts or carries on a push
// against an opponent that braces for it (action 41).
#include "game/match/arena_positions.h"
#include "game/match/counters.h"

#include <cstdio>

#include "angle_calls.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/moves/edge_push.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::Vec3f;
using R = ParticipantRecord;

namespace {
// Moves a participant's position and body points as one, and turns held direction bits into such a
// move. func_800A2964 drives the contact step: with no direction held it settles the participant,
// otherwise it fetches step lengths from func_800A2574 and goes on to edge_walk or walk. Both
// build a vector in the driver's stack frame, which func_800A2490 then adds to the record. The
// lengths must be fetched before free_step, which reads them from another slot of that frame.
// Every path ends in the region correction of func_800A46F0, whose edge bits are the result.
constexpr uint32_t kX = 0;
constexpr uint32_t kZ = 2;
} // namespace

// Adds axes 0 and 2 of the vector at v and leaves axis 1 alone. The position and both sets of body
// points get the same offset, so their layout relative to each other is kept; a caller can take a
// trial move back by passing the negated vector.
extern "C" void func_800A2490(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const uint32_t v = arg(ctx, 1);
    const float dx = xlate::read(rdram, v, Vec3f::axis, kX);
    const float dz = xlate::read(rdram, v, Vec3f::axis, kZ);
    xlate::write(rdram, record, R::x, xlate::read(rdram, record, R::x) + dx);
    xlate::write(rdram, record, R::z, xlate::read(rdram, record, R::z) + dz);
    // Points with an index below kReferencePoint are not moved. Both sets must shift together, or
    // code that reads one of them would see the participant in its old place.
    for (uint32_t k = kReferencePoint; k < kBodyPointCount; k++) {
        for (const uint32_t p : {R::body_points.at(record, k), R::second_body_points.at(record, k)}) {
            xlate::write(rdram, p, BodyPoint::x, xlate::read(rdram, p, BodyPoint::x) + dx);
            xlate::write(rdram, p, BodyPoint::z, xlate::read(rdram, p, BodyPoint::z) + dz);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A2490, 0xE4, func_800A2490);

namespace {

constexpr uint32_t kStepAttribute = 3;
// The first threshold of size classes 1, 2 and 3 in the threshold halfwords.
constexpr uint32_t kFirstThreshold[] = {0, 2, 6};
constexpr float kFixedStep = 8.0f;
constexpr float kShortStep = 1.5f;
constexpr float kEdgeWalk = 3.0f;
constexpr float kEdgeRun = 12.0f;

// A size class outside 1..3 takes class 1.
int8_t size_class(const uint8_t* rdram, uint32_t record) {
    // The class is reached through the profile address in the record, so the profile has to be set
    // before a step length is asked for.
    const int8_t c = xlate::read(rdram, xlate::read(rdram, record, R::profile), ProfileBlock::size_class);
    if (c >= 1 && c <= 3) {
        return c;
    }
    // The flag is static, so the message appears once per run, whichever participant causes it.
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "[brx] step lengths: size class %d is not 1..3; class 1's steps are taken\n", c);
    }
    return 1;
}

// A row is two floats, the toward step at k 0 and the away step at k 1, so row 3 with k 1 lies 8 *
// 3 + 4 = 28 bytes into the table.
float step_row(const uint8_t* rdram, int32_t row, uint32_t k) {
    return xlate::rd_f32(rdram, rom::kStepRows.address + 8 * static_cast<uint32_t>(row) + 4 * k);
}

} // namespace

// Gives one length in f0 and, when out is not 0, the toward and away pair in axes 0 and 2 of the
// vector there. The two can differ, because the edge zone and the fixed kind change f0 alone.
extern "C" void func_800A2574(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const uint32_t out = arg(ctx, 1);
    const auto kind = static_cast<StepKind>(static_cast<uint16_t>(arg(ctx, 2)));
    const int8_t c = size_class(rdram, record);
    // Thresholds are halfwords, so class 3, whose first index is 6, starts 12 bytes into the
    // table.
    const uint32_t thresholds = rom::kSizeClassThresholds.address + 2 * kFirstThreshold[c - 1];
    const auto attribute = static_cast<int32_t>(call(func_800A04F0, rdram, ctx, record, kStepAttribute));
    int32_t row = c;
    // Starts at the row numbered like the class and goes down one row for each threshold the
    // attribute is below. A class 3 participant below the first two thresholds but not the third
    // ends on row 1. The loop ends at the first threshold that is not above the attribute, so the
    // run of each class needs such an entry.
    for (uint32_t k = 0; attribute < static_cast<int16_t>(xlate::rd_u16(rdram, thresholds + 2 * k)); k++) {
        row--;
    }
    float toward = step_row(rdram, row, 0);
    float away = step_row(rdram, row, 1);
    // Running doubles both steps. The carry and short kinds replace the toward step by 1.5 but
    // keep the away step of the row.
    if (kind == StepKind::run) {
        toward = static_cast<float>(static_cast<double>(toward) * 2.0);
        away = static_cast<float>(static_cast<double>(away) * 2.0);
    } else if (kind == StepKind::carry || kind == StepKind::short_step) {
        toward = kShortStep;
    }
    // Stored before the edge zone is looked at, so the pair in out holds the free-floor steps even
    // for a participant on the edge.
    if (out != 0) {
        xlate::write(rdram, out, Vec3f::axis, kX, toward);
        xlate::write(rdram, out, Vec3f::axis, kZ, away);
    }
    // On the edge a walk gives 3 and a run 12 whatever the row says; the other kinds keep their
    // value. The fixed kind is tested last, so it gives 8 in both places.
    if (has_flag(rdram, record, FlagsB::edge_zone)) {
        toward = kind == StepKind::walk ? kEdgeWalk : (kind == StepKind::run ? kEdgeRun : toward);
    }
    ctx->f0.fl = kind == StepKind::fixed ? kFixedStep : toward;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A2574, 0x2BC, func_800A2574);

// Result 1 means a held bit lies in the first mask of the participant's side, 2 that one lies in
// the second mask only, 0 that neither is met. The first mask wins when both match.
extern "C" void func_800A2830(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const auto bits = static_cast<uint16_t>(arg(ctx, 1));
    const auto side = static_cast<uint32_t>(xlate::read(rdram, record, R::arena_side));
    const uint16_t first = xlate::rd_u16(rdram, rom::kSideDirectionMasks.address + 2 * side);
    const uint16_t second = xlate::rd_u16(rdram, rom::kSecondSideMasks.address + 2 * side);
    ctx->r2 = (bits & first) != 0 ? 1 : ((bits & second) != 0 ? 2 : 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A2830, 0xA4, func_800A2830);

// Loads f12 and f14 with the x and z distance from body point 1 to corner k and goes straight on
// to func_8009F988, so what that leaves as its result is the result here too.
extern "C" void func_800A28D4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const auto k = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 1)));
    const uint32_t corner = rom::kCornerPoints.address + CornerPoint::size * k;
    const uint32_t point = R::body_points.at(record, kReferencePoint);
    ctx->f12.fl = xlate::read(rdram, corner, CornerPoint::x) - xlate::read(rdram, point, BodyPoint::x);
    ctx->f14.fl = xlate::read(rdram, corner, CornerPoint::z) - xlate::read(rdram, point, BodyPoint::z);
    func_8009F988(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A28D4, 0x90, func_800A28D4);

namespace {

constexpr uint16_t kUp = 0x800;
constexpr uint16_t kRight = 0x100;
constexpr uint16_t kDown = 0x400;
constexpr uint16_t kLeft = 0x200;
constexpr uint16_t kDirections = kUp | kRight | kDown | kLeft;
constexpr int16_t kEdgeStand = 3335;
constexpr int16_t kEdgeWalkAnimation = 3349;
constexpr int16_t kPushAnimation = 2915;
constexpr int16_t kBracing = 41;
// Both limits are compared with a strict less-than, in units of 2048 to a half turn: 23 admits up
// to 22 units, about 2 degrees, and 257 admits up to 256 units, which is 22.5 degrees.
constexpr int32_t kPushFacing = 23;
constexpr int32_t kPushDirection = 257;
constexpr uint32_t kWalkMode = 0;
constexpr uint32_t kPushMode = 1;
constexpr uint32_t kSituationMode = 3;
constexpr uint32_t kStandSituation = 1;
constexpr uint32_t kWalkSituation = 0;
constexpr float kSlowDivisor = 8.0f;
constexpr float kHalf = 2.0f;
// The three slots start 0x10 bytes apart and the last one ends with the frame at 0x48, so a larger
// record in any of them would run into its neighbour or out of the frame.
constexpr uint32_t kContactFrame = 0x48;
constexpr uint32_t kStepSlot = 0x18;
constexpr uint32_t kLengthsSlot = 0x28;
constexpr uint32_t kRelationSlot = 0x38;

// The participant's step, kept in the caller's frame.
struct Step {
    // Holds a reference to the StackFrame of func_800A2964 and must not outlive that call. The
    // vector itself lies in rdram, which is why set can be const and why every helper sees the
    // latest values.
    uint8_t* rdram;
    xlate_context* ctx;
    const StackFrame& stack;
    uint32_t p, o;
    uint16_t bits;
    uint32_t mode;
    float distance;

    uint32_t vector() const { return stack.at(kStepSlot); }
    float get(uint32_t axis) const { return xlate::read(rdram, vector(), Vec3f::axis, axis); }
    void set(uint32_t axis, float v) const { xlate::write(rdram, vector(), Vec3f::axis, axis, v); }
    void shift(uint32_t record) const { call(func_800A2490, rdram, ctx, record, vector()); }
    void play(int16_t id, uint32_t play_mode) const { play_animation(rdram, ctx, p, id, play_mode); }
    // The animation is looked up first, from the situation and the distance handed to
    // func_800A2964, and then played by its id.
    void play_situation(uint32_t kind, uint32_t play_mode) const {
        const auto id = call(func_800A1EEC, rdram, ctx, p, kind, float_word(distance));
        call(func_800A0E48, rdram, ctx, p, id, play_mode);
    }
    // Pushes the participant clear of others through func_800A4170, with mask 0 for every edge and
    // -1 to ignore nobody. Returns the index of the nearest one in contact, or -1.
    int8_t reposition() const {
        return static_cast<int8_t>(call(func_800A4170, rdram, ctx, p, 0, widened(-1), widened(2)));
    }
    // The sign is dropped so that the limits hold alike for a turn to either side.
    int32_t off(int32_t heading) const {
        const int32_t d = folded(rdram, ctx, xlate::read(rdram, p, R::heading), heading);
        return d < 0 ? -d : d;
    }
};

bool pushing(const uint8_t* rdram, uint32_t p) {
    return has_flag(rdram, p, FlagsA::pushing);
}

// Letting go of the directions ends a push in any mode. The separation from others runs in any
// mode as well, but an idle animation is started only in walk mode.
void stand(const Step& s) {
    change_flags_a(s.rdram, s.p, xlate::bits(FlagsA::pushing), 0);
    call(func_800B9664, s.rdram, s.ctx, s.p, 0, 0, 0);
    s.reposition();
    if (s.mode != kWalkMode) {
        return;
    }
    if (has_flag(s.rdram, s.p, FlagsB::edge_zone)) {
        s.play(kEdgeStand, kWalkMode);
    } else {
        s.play_situation(kStandSituation, kSituationMode);
    }
}

// Directions are tested in a fixed order and each one overwrites its axis, so down beats up and
// left beats right when opposites are held. The same step serves both axes, with no scaling for
// diagonals.
void edge_walk(const Step& s, float step) {
    s.set(kX, 0.0f);
    s.set(kZ, 0.0f);
    if ((s.bits & kUp) != 0) {
        s.set(kZ, step);
    }
    if ((s.bits & kRight) != 0) {
        s.set(kX, step);
    }
    if ((s.bits & kDown) != 0) {
        s.set(kZ, -step);
    }
    if ((s.bits & kLeft) != 0) {
        s.set(kX, -step);
    }
    // The move comes before reposition, so contact is judged at the new place.
    s.shift(s.p);
    // The walking animation needs a held bit that matches one of the two masks of the side;
    // otherwise the standing one plays although the participant has moved.
    const bool meets = call(func_800A2830, s.rdram, s.ctx, s.p, s.bits) != 0;
    s.play(meets ? kEdgeWalkAnimation : kEdgeStand, kWalkMode);
    s.reposition();
}

// Toward the opponent along an axis the toward step, away from it the away
// step, compared on body point 1.
void free_step(const Step& s) {
    // Reads the pair that func_800A2574 stored, not the length it returned in f0.
    const uint32_t lengths = s.stack.at(kLengthsSlot);
    const float toward = xlate::read(s.rdram, lengths, Vec3f::axis, kX);
    const float away = xlate::read(s.rdram, lengths, Vec3f::axis, kZ);
    const uint32_t pp = R::body_points.at(s.p, kReferencePoint);
    const uint32_t op = R::body_points.at(s.o, kReferencePoint);
    const auto at = [&](uint32_t point, auto field) { return xlate::read(s.rdram, point, field); };
    s.set(kX, 0.0f);
    s.set(kZ, 0.0f);
    if ((s.bits & kUp) != 0) {
        // With the participant at z 100 and the opponent at z 160, up takes the toward step and
        // down takes the away step, negated. Equal coordinates count as away in both directions,
        // because the comparison is strict.
        s.set(kZ, at(op, BodyPoint::z) > at(pp, BodyPoint::z) ? toward : away);
    }
    if ((s.bits & kRight) != 0) {
        s.set(kX, at(op, BodyPoint::x) > at(pp, BodyPoint::x) ? toward : away);
    }
    if ((s.bits & kDown) != 0) {
        s.set(kZ, -(at(pp, BodyPoint::z) > at(op, BodyPoint::z) ? toward : away));
    }
    if ((s.bits & kLeft) != 0) {
        s.set(kX, -(at(pp, BodyPoint::x) > at(op, BodyPoint::x) ? toward : away));
    }
}

int32_t direction_heading(const uint8_t* rdram, uint32_t code) {
    return static_cast<int32_t>(xlate::rd_u32(rdram, rom::kDirectionHeadings.address + 4 * code));
}

// Outside walk mode this is the bare move: no separation, no start of a push and no change of
// animation.
void start_or_walk(const Step& s, uint32_t code) {
    s.shift(s.p);
    if (s.mode != kWalkMode) {
        return;
    }
    const int8_t n = s.reposition();
    // A push starts only if the nearest participant in contact is the opponent itself, not a third
    // one standing closer.
    if (n == xlate::read(s.rdram, s.p, R::opponent) && xlate::read(s.rdram, s.o, R::action) == kBracing &&
        !has_flag(s.rdram, s.p, FlagsA::carrying_object)) {
        const uint32_t relation = s.stack.at(kRelationSlot);
        call(func_8009FB94, s.rdram, s.ctx, R::body_points.at(s.p, kReferencePoint),
             R::body_points.at(s.o, kReferencePoint), relation);
        // Both angles must fit: the participant faces the opponent almost exactly, and the held
        // direction lies within 22.5 degrees of its heading.
        if (s.off(xlate::read(s.rdram, relation, PlanarRelation::heading)) < kPushFacing &&
            s.off(direction_heading(s.rdram, code)) < kPushDirection) {
            change_flags_a(s.rdram, s.p, 0, xlate::bits(FlagsA::pushing));
        }
    }
    // The flag is read back because it may have been set just above, so a new push gets its
    // animation in the same step.
    if (pushing(s.rdram, s.p)) {
        s.play(kPushAnimation, kPushMode);
    } else {
        s.play_situation(kWalkSituation, kSituationMode);
    }
}

// Halves the vector and moves both participants by it, so the gap between them stays as it was.
// Once the direction turns off or the opponent stops bracing, the flag is cleared and the
// participant alone takes the full step.
void carry_on_pushing(const Step& s, uint32_t code) {
    if (s.off(direction_heading(s.rdram, code)) < kPushDirection && xlate::read(s.rdram, s.o, R::action) == kBracing) {
        s.set(kX, s.get(kX) / kHalf);
        s.set(kZ, s.get(kZ) / kHalf);
        s.shift(s.p);
        s.shift(s.o);
        return;
    }
    change_flags_a(s.rdram, s.p, xlate::bits(FlagsA::pushing), 0);
    s.shift(s.p);
    s.play_situation(kWalkSituation, kPushMode);
}

void walk(const Step& s) {
    free_step(s);
    const uint32_t code = call(func_800A4010, s.rdram, s.ctx, s.bits);
    // Codes with bit 0 clear get each axis scaled by its own factor. This has to come before the
    // move, since both branches below use the vector as it stands.
    if ((code & 1) == 0) {
        const auto factor = [&](uint32_t k) {
            return xlate::rd_f64(s.rdram, rom::kDiagonalStepFactors.address + 8 * k);
        };
        s.set(kX, static_cast<float>(static_cast<double>(s.get(kX)) * factor(0)));
        s.set(kZ, static_cast<float>(static_cast<double>(s.get(kZ)) * factor(1)));
    }
    // Slow mode divides what is left after the scaling, so a step of 6 becomes 0.75.
    if (s.mode == static_cast<uint32_t>(ContactMode::slow)) {
        s.set(kX, s.get(kX) / kSlowDivisor);
        s.set(kZ, s.get(kZ) / kSlowDivisor);
    }
    if (pushing(s.rdram, s.p)) {
        carry_on_pushing(s, code);
    } else {
        start_or_walk(s, code);
    }
}

} // namespace

extern "C" void func_800A2964(uint8_t* rdram, xlate_context* ctx) {
    // Taken before the StackFrame is built, because stack arguments are found from the caller's
    // stack pointer.
    const float distance = xlate::stack_float(rdram, ctx, 0);
    const StackFrame stack(ctx, kContactFrame);
    const Step s{rdram,
                 ctx,
                 stack,
                 arg(ctx, 0),
                 arg(ctx, 1),
                 static_cast<uint16_t>(arg(ctx, 2)),
                 static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 3))),
                 distance};
    if ((s.bits & kDirections) == 0) {
        stand(s);
    } else {
        const uint32_t lengths = stack.at(kLengthsSlot);
        // f0 is read directly after the call, before another call can replace it. Only the edge
        // walk uses this value; walk relies on the pair left in the lengths slot.
        const float step = [&] {
            call(func_800A2574, rdram, ctx, s.p, lengths, static_cast<uint32_t>(StepKind::walk));
            return ctx->f0.fl;
        }();
        if (has_flag(rdram, s.p, FlagsB::edge_zone)) {
            edge_walk(s, step);
        } else {
            walk(s);
        }
    }
    // Runs after standing as well as after a step. Divisor 1 corrects in full, mask 0 stands for
    // every edge, and point mask 2 gives a box of body point 1 with its margin.
    ctx->r2 = call(func_800A46F0, rdram, ctx, s.p, float_word(1.0f), 0, 2);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A2964, 0x794, func_800A2964);
