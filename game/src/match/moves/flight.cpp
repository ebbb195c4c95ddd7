// The flight of the edge and flying moves. The aim at the jump's start
// measures to the opponent's target point, bends heading and length by the
// move, cuts the length to the reach and stores the landing point and the
// frames of the flight window; the flight step then covers a share of the
// remaining way each window frame, so the last one lands exactly. A contact
// of an edge move lets the touched one catch the mover or gives it its
// reaction; a downed target waiting to rise counters a flyer aimed at it.
#include "game/match/moves/flight.h"

#include "../angle_calls.h"
#include "../participant_state.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/sound_effects.h"
#include "game/engine/vector_records.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/contest_ratings.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/moves/contact_test.h"
#include "game/match/moves/hit_reaction.h"
#include "game/match/moves/knock_out.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "hit_marks.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::AnimPlayRecord;
using R = ParticipantRecord;
using P = MoveParameters;
using moves::HitMark;

namespace {

// Three scratch records lie one after another above the call area, 0x10 bytes apart: the planar
// relation, a vector and a point. kAimFrame is large enough for all three. kStepFrame has room for
// the relation alone, so code that runs under it must not touch kVector or kPoint.
constexpr uint32_t kRelation = kCallFrame;
constexpr uint32_t kVector = kCallFrame + 0x10;
constexpr uint32_t kPoint = kCallFrame + 0x20;
constexpr uint32_t kAimFrame = kCallFrame + 0x30;
constexpr uint32_t kStepFrame = kCallFrame + 0x10;

// Headings count 4096 units to the full turn, so 1024 is a quarter turn, 512 is 45 degrees, 455 is
// about 40 and 1479 about 130.
constexpr int32_t kHalfTurn = 2048;

constexpr int16_t kDownAction = 0x28;
constexpr int16_t kWaitingToRise = 3;
constexpr float kCorrectionDivisor = 4.0f;

int16_t action_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::action);
}
// The timing comes from the play record the participant holds at the moment of the call, so the
// jump's animation has to be loaded before the aim or the flight window is read.
uint8_t play_timing(const uint8_t* rdram, uint32_t r, uint32_t k) {
    return xlate::read(rdram, R::play.at(r), AnimPlayRecord::timing, k);
}

int16_t flight_frames(const uint8_t* rdram, uint32_t i) {
    return xlate::read(rdram, kFlightFramesLeft.at(i), HalfEntry::value);
}

// ---- The aim --------------------------------------------------------------

// What the aim measures: the offsets, length and heading toward the target.
struct Aim {
    // dx and dz stay as measured while bend changes d and h, which lets side_length work from the
    // true offsets.
    float dx, dz, d;
    int32_t h;
};

// The unsigned angle between two headings. folded gives the signed difference, so only its size is
// kept and the order of a and b does not matter to the callers.
int32_t distance_between(uint8_t* rdram, xlate_context* ctx, int32_t a, int32_t b) {
    const int32_t e = folded(rdram, ctx, a, b);
    return e < 0 ? -e : e;
}
float magnitude(float v) {
    return v < 0.0f ? -v : v;
}
// The way along the side's axis: x for the odd sides, z for the even ones.
float side_length(const Aim& a, int16_t side) {
    // With dx -120 and dz 30, side 1 gives 120 and side 2 gives 30.
    return (side & 1) != 0 ? magnitude(a.dx) : magnitude(a.dz);
}

// h kept within base ± w, the bounds inclusive.
int32_t clamped(uint8_t* rdram, xlate_context* ctx, int32_t h, int32_t base, int32_t w) {
    const int32_t e = folded(rdram, ctx, base, h);
    if ((e < 0 ? -e : e) < w + 1) {
        return h;
    }
    // folded takes base first, so a negative e means h lies above base and the upper bound
    // applies. With base 1000, w 455 and h 1600, e is -600 and the result is 1455; with h 400, e
    // is 600 and the result is 545.
    return wrapped_sum(rdram, ctx, base, e < 0 ? w : -w);
}

// Move 177: toward the arena side's point, at most 512 past it on the side
// away from the side bit.
int32_t toward_side_point(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t m, int32_t h) {
    const bool side_bit = has_flag(rdram, m, FlagsA::turn_side);
    // Each table entry holds two floats, the x and z of a point, and the row is the mover's own
    // arena side. The height is filled in as 0, because the heading is taken in the plane.
    const rom::RomData& table = side_bit ? rom::kAimPointsSideBit : rom::kAimPoints;
    const auto side = static_cast<uint32_t>(xlate::read(rdram, m, R::arena_side));
    const uint32_t entry = table.address + table.element_size * side;
    const uint32_t q = stack.at(kPoint);
    engine::write_vec3f(rdram, q, {xlate::rd_f32(rdram, entry), 0.0f, xlate::rd_f32(rdram, entry + 4)});
    const uint32_t relation = stack.at(kRelation);
    // This reuses the relation record of the aim. That is harmless because aim has already copied
    // its measurements into the Aim before it calls bend.
    call(func_8009FB94, rdram, ctx, R::body_points.at(m, kReferencePoint), q, relation);
    const int32_t toward = xlate::read(rdram, relation, PlanarRelation::heading);
    const int32_t e = folded(rdram, ctx, toward, h);
    constexpr int32_t kPast = 512;
    // With the side bit, the heading is kept from toward up to toward + 512; without it, from
    // toward - 512 up to toward. For toward 1000 and the bit set, 900 becomes 1000, 1300 stays and
    // 1700 becomes 1512. With the bit clear, 1300 becomes 1000, 700 stays and 300 becomes 488.
    if (side_bit) {
        if (e > 0) {
            return toward;
        }
        return e < -kPast ? wrapped_sum(rdram, ctx, toward, kPast) : h;
    }
    if (e < 0) {
        return toward;
    }
    return e > kPast ? wrapped_sum(rdram, ctx, toward, -kPast) : h;
}

// The heading and length bent by the move.
void bend(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t m, Aim& a) {
    const int16_t side = xlate::read(rdram, m, R::arena_side);
    const int16_t target = xlate::read(rdram, m, R::target_side);
    const int32_t heading = xlate::read(rdram, m, R::heading);
    switch (xlate::read(rdram, m, R::move_index)) {
        case 167:
        case 168:
        case 169:
            // Moves 167 to 169, and 171 below, differ from the others in their group only by this
            // bit. It selects the counterable contact test and landing in the flying attack, and
            // it may be added here because aim cleared flight_bits earlier.
            moves::add_flight(rdram, m, FlightBits::counterable);
            [[fallthrough]];
        case 166:
        case 181:
            a.h = clamped(rdram, ctx, a.h, handlers::heading_of(rdram, rom::kThrowTurns, target), 455);
            return;
        case 171:
            moves::add_flight(rdram, m, FlightBits::counterable);
            [[fallthrough]];
        case 170:
        case 182:
            a.h = clamped(rdram, ctx, a.h, handlers::heading_of(rdram, rom::kThrowHeadings, target), 1479);
            return;
        case 176:
            // The length must be chosen before a.h is replaced, as the test needs the measured
            // heading. A target a quarter turn or more off the diagonal gets a fixed 50; otherwise
            // the jump covers the target's offset along the side's axis.
            a.d = distance_between(rdram, ctx, a.h, handlers::heading_of(rdram, rom::kDiagonalHeadings, side)) >= 1024
                      ? 50.0f
                      : side_length(a, side);
            // The mover leaves backwards, half a turn from the way it faces.
            a.h = wrapped_sum(rdram, ctx, heading, kHalfTurn);
            return;
        case 177:
            a.h = toward_side_point(rdram, ctx, stack, m, a.h);
            return;
        case 178:
        case 179:
            // Same scheme as move 176, but measured against the side heading, with 100 as the
            // fixed length, and the mover keeps the heading it already has.
            a.d = distance_between(rdram, ctx, a.h, handlers::heading_of(rdram, rom::kSideHeadings, side)) >= 1024
                      ? 100.0f
                      : side_length(a, side);
            a.h = heading;
            return;
        case 180:
            // Here the choice is the other way round: the offset along the axis is used when the
            // measured heading is more than 1024 off the target side's diagonal, and 50 when it is
            // 1024 or less.
            a.d = distance_between(rdram, ctx, a.h, handlers::heading_of(rdram, rom::kDiagonalHeadings, target)) >= 1025
                      ? side_length(a, target)
                      : 50.0f;
            a.h = handlers::heading_of(rdram, rom::kSideHeadings, target);
            return;
        default:
            return;
    }
}

// The zone the jump lands in, and the shortest jump, by action. The high
// jumps also rise by a share of the whole rise each frame.
float landing_zone(uint8_t* rdram, uint32_t m, int16_t frames) {
    constexpr uint32_t kEdge = xlate::bits(FlagsB::edge_zone);
    constexpr uint32_t kInside = xlate::bits(FlagsB::inside);
    constexpr uint32_t kOutside = xlate::bits(FlagsB::outside);
    static bool reported = false;
    const int16_t action = action_of(rdram, m);
    switch (action) {
        case 0x57:
        case 0x58:
            return 0.0f;
        case 0x5C:
            return 50.0f;
        case 0x59:
            change_flags_b(rdram, m, kEdge, kOutside);
            return 50.0f;
        case 0x5A:
            change_flags_b(rdram, m, kEdge, kOutside);
            return 90.0f;
        case 0x5B:
            change_flags_b(rdram, m, kEdge, kInside);
            return 100.0f;
        case 0x5D:
        case 0x5F:
        case 0x60:
            change_flags_b(rdram, m, kEdge, kInside);
            return 0.0f;
        case 0x5E:
        case 0x61: {
            change_flags_b(rdram, m, kInside, kEdge | kOutside);
            const double rise = xlate::rd_f64(rdram, rom::kHighJumpRise.address);
            // fly adds this once for each window frame, so the shares sum to the whole rise. A
            // window from frame 10 to 19 counts 10 frames and each adds a tenth.
            xlate::write(rdram, m, R::shift_y,
                         static_cast<float>(rise / static_cast<double>(static_cast<float>(frames))));
            return 0.0f;
        }
        default:
            // An action outside the list leaves the zone flags as they were and sets no lower
            // bound, so the jump goes on with the length the reach allows.
            moves::report_once(reported, "[brx] flight: aim in action 0x%X: no landing zone, shortest jump 0\n",
                               action);
            return 0.0f;
    }
}

// Returns the launch heading and leaves the landing point, the frame count and the flight bits for
// the steps that follow. The flying attack turns the mover to this heading before take-off, adding
// half a turn for some moves.
int32_t aim(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t m, uint32_t o) {
    const uint32_t i = index_of(rdram, m);
    // The bits of an earlier flight have to go first, since bend and the reach test below only add
    // to them.
    xlate::write(rdram, m, R::flight_bits, uint8_t{0});
    // A window whose last frame lies before its first still flies one frame,
    // and the high jumps' rise is shared over that count.
    const int32_t window =
        play_timing(rdram, m, AnimPlayRecord::flight_last) - play_timing(rdram, m, AnimPlayRecord::flight_first) + 1;
    const auto frames = static_cast<int16_t>(window < 1 ? 1 : window);
    xlate::write(rdram, kFlightFramesLeft.at(i), HalfEntry::value, frames);
    const float shortest = landing_zone(rdram, m, frames);

    const uint32_t relation = stack.at(kRelation);
    // The move names which body point of the opponent is aimed at. The mover's end is its
    // reference point, and the same point is the origin of the landing point below.
    const uint8_t target = xlate::read(rdram, R::move.at(m), P::target_point);
    const uint32_t from = R::body_points.at(m, kReferencePoint);
    call(func_8009FB94, rdram, ctx, from, R::body_points.at(o, target), relation);
    Aim a{xlate::read(rdram, relation, PlanarRelation::dx), xlate::read(rdram, relation, PlanarRelation::dz),
          xlate::read(rdram, relation, PlanarRelation::distance),
          xlate::read(rdram, relation, PlanarRelation::heading)};
    bend(rdram, ctx, stack, m, a);

    const auto factor = xlate::read(rdram, xlate::read(rdram, m, R::profile), ProfileBlock::reach_factor);
    const uint8_t reach = xlate::read(rdram, R::move.at(m), P::parameter_b);
    // The limit is a tenth of the profile's factor times twice the move's reach parameter: a
    // factor of 10 and a parameter of 60 give 1.0 * 120 = 120.
    const auto limit = static_cast<float>((static_cast<double>(factor) / 10.0) * (static_cast<double>(reach) * 2.0));
    // A distance equal to the limit counts as cut too, although its length does not change. The
    // bit matters later: a cut flight cannot be countered by a downed target, and action 0x5F
    // shoves the one it touched instead of forming a hold.
    if (a.d >= limit) {
        a.d = limit;
        moves::add_flight(rdram, m, FlightBits::reach_cut);
    }
    // This comes after the reach cut, so the shortest jump wins over the reach. In action 0x5A, a
    // limit of 80 cuts the length to 80 and this raises it to 90, with the reach_cut bit still
    // set.
    if (a.d <= shortest) {
        a.d = shortest;
    }

    const uint32_t v = stack.at(kVector);
    call(func_8009FA94, rdram, ctx, static_cast<uint32_t>(a.h), float_word(a.d), v);
    // Only x and z are stored; the height of the high jumps comes from shift_y.
    const uint32_t landing = kLandingPoints.at(i);
    xlate::write(rdram, landing, LandingPoint::x,
                 xlate::read(rdram, from, BodyPoint::x) + xlate::read(rdram, v, engine::Vec3f::axis, 0));
    xlate::write(rdram, landing, LandingPoint::z,
                 xlate::read(rdram, from, BodyPoint::z) + xlate::read(rdram, v, engine::Vec3f::axis, 2));
    return a.h;
}

// ---- The flight step ------------------------------------------------------

bool in_flight_window(const uint8_t* rdram, uint32_t m, int16_t f) {
    // Both ends belong to the window, which matches the + 1 in aim's count. A negative frame fails
    // the first test, because the timings are unsigned bytes.
    return play_timing(rdram, m, AnimPlayRecord::flight_first) <= f &&
           static_cast<uint16_t>(f) <= play_timing(rdram, m, AnimPlayRecord::flight_last);
}

// A share of the remaining way. A count of 0 or less (an animation that
// does not advance a frame per call) is taken as 1: the mover lands.
void fly(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t m) {
    const uint32_t i = index_of(rdram, m);
    const uint32_t relation = stack.at(kRelation);
    // The way is measured from the move's first contact part, not from the reference point the aim
    // used, so it is this part that is brought to the landing point.
    const uint8_t part = xlate::read(rdram, R::move.at(m), P::contact_parts, 0);
    call(func_8009FB94, rdram, ctx, R::body_points.at(m, part), kLandingPoints.at(i), relation);
    const int16_t left = flight_frames(rdram, i);
    // Measuring again each frame absorbs whatever the animation does to the part. With 120 to go
    // and 4 frames left the step is 30, then 90 / 3, 60 / 2 and 30 / 1. If the part drifts, the
    // later steps change to make up for it.
    const float step = xlate::read(rdram, relation, PlanarRelation::distance) / static_cast<float>(left > 0 ? left : 1);
    const uint32_t shift = xlate::address_of(m, R::shift_x);
    call(func_8009FA94, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, relation, PlanarRelation::heading)),
         float_word(step), shift);
    call(func_800A2490, rdram, ctx, m, shift);
    // Only the two high jumps gain height here; landing_zone computed their shift_y at the aim.
    if (one_of(action_of(rdram, m), {0x5E, 0x61})) {
        xlate::write(rdram, m, R::y, xlate::read(rdram, m, R::y) + xlate::read(rdram, m, R::shift_y));
    }
    // The count drops once for each call inside the window and may pass below 0, which the
    // division above treats as 1.
    xlate::write(rdram, kFlightFramesLeft.at(i), HalfEntry::value, static_cast<int16_t>(left - 1));
}

// Called for every frame of the flight, not just the window. The flying attack calls it before its
// landing branches, so the countered bit they read has been brought up to date for that frame.
void flight_step(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t m, uint32_t o) {
    change_flags_a(rdram, m, 0, xlate::bits(FlagsA::not_nearby));
    const int16_t f = xlate::read(rdram, m, R::frame);
    if (in_flight_window(rdram, m, f)) {
        fly(rdram, ctx, stack, m);
    }
    // A counter holds only while the opponent stays in action 0x28 at step 3. Once it leaves that
    // state the mark set by func_800BC460 is dropped, and the flyer lands as if it had not been
    // countered.
    if (moves::has_flight(rdram, m, FlightBits::counterable) &&
        !(action_of(rdram, o) == kDownAction && xlate::read(rdram, o, R::step) == kWaitingToRise)) {
        moves::clear_flight(rdram, m, FlightBits::countered);
    }
    // From the marked frame on, this repeats on each call: not_nearby is switched back from its
    // setting at the top of the step, and the box correction pulls at the mover a share at a time.
    if (f >= play_timing(rdram, m, AnimPlayRecord::marked_frame)) {
        change_flags_a(rdram, m, xlate::bits(FlagsA::not_nearby), 0);
        change_flags_b(rdram, m, xlate::bits(FlagsB::edge_zone), 0);
        handlers::correct_box(rdram, ctx, m, kCorrectionDivisor, handlers::kAllPoints);
    }
}

} // namespace

// Takes the mover and its opponent and returns the launch heading in r2.
extern "C" void func_800BC888(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kAimFrame);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(aim(rdram, ctx, stack, arg(ctx, 0), arg(ctx, 1))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BC888, 0x9BC, func_800BC888);

extern "C" void func_800BD244(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kStepFrame);
    flight_step(rdram, ctx, stack, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BD244, 0x240, func_800BD244);

namespace {

constexpr int16_t kMissMove = 35;

} // namespace

// The miss: common move 35 hurts the participant itself, its meter moves by
// that move's parameter when it lies in a high stance, and it falls.
extern "C" void func_800BD484(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    // The move has to be in place before the parameter is read below, as R::move.at(p) must give
    // move 35's value and not that of the move that missed.
    call(func_800A649C, rdram, ctx, p, kMissMove);
    // The participant stands in every role of this call, because it is the one hurt by its own
    // miss.
    call(func_8009DF20, rdram, ctx, p, p, p);
    if (call(func_800A1E30, rdram, ctx, p) != 0) {
        call(func_800A0860, rdram, ctx, p, widened(xlate::read(rdram, R::move.at(p), P::parameter_a)));
    }
    call(func_800A7944, rdram, ctx, p);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BD484, 0x84, func_800BD484);

namespace {

constexpr int16_t kCatchAction = 0x39;
constexpr int16_t kCaughtStep = 3;
constexpr int16_t kBracing = 0x29;
constexpr uint32_t kBracingSituation = 15;
constexpr uint32_t kCatchSound = 279;

// The touched one's contact selector by the mover's action, -1 for an
// action without one.
int16_t contact_mode(const uint8_t* rdram, uint32_t p) {
    // The selector tells func_800C98B8 which contact test to run. Actions 0x5D to 0x61 have none
    // here, as the flying attack passes its own selectors.
    switch (action_of(rdram, p)) {
        case 0x57:
            return 10;
        case 0x58:
            return 5;
        case 0x59:
        case 0x5A:
            return 6;
        case 0x5B:
            return xlate::read(rdram, p, R::move_index) == 178 ? 8 : 9;
        case 0x5C:
            return 7;
        default:
            return -1;
    }
}

bool ready_to_catch(uint8_t* rdram, xlate_context* ctx, uint32_t t) {
    const int16_t action = action_of(rdram, t);
    if (action == kCatchAction) {
        return true;
    }
    // Action 0x39 is ready at once. Action 0x29 also needs its may_reverse signal, and only then
    // is func_8009EBF0 asked about situation 15.
    return action == kBracing && moves::has_signal(rdram, t, HitMark::may_reverse) &&
           call(func_8009EBF0, rdram, ctx, t, 0, kBracingSituation) != 0;
}

// Within the catch time of the touched one's profile, the limit itself
// still in time.
bool in_catch_time(const uint8_t* rdram, uint32_t t) {
    const auto k = xlate::read(rdram, xlate::read(rdram, t, R::profile), ProfileBlock::catch_time_index);
    const rom::RomData& limits = rom::kGuardCountLimits;
    // The profile holds an index into the limit table, not the limit itself. With a limit of 20, a
    // step counter of 20 still catches and 21 is too late.
    const uint32_t limit = limits.address + limits.element_size * static_cast<uint32_t>(int32_t{k});
    return xlate::read(rdram, t, R::step_counter) <= xlate::rd_s16(rdram, limit);
}

// On success both records are linked to each other and the touched one starts the catch. On a
// refusal no link, action or step is changed here, so the caller can go on to react.
bool catches(uint8_t* rdram, xlate_context* ctx, uint32_t t, uint32_t m) {
    // This runs before quarter_turn_off is read, the same order as in react.
    call(func_800CBB88, rdram, ctx, t, m);
    if (has_flag(rdram, t, FlagsB::quarter_turn_off) || moves::team_mates(rdram, m, t)) {
        return false;
    }
    if (!ready_to_catch(rdram, ctx, t) || !in_catch_time(rdram, t)) {
        return false;
    }
    call(func_8000DE1C, rdram, ctx, index_of(rdram, t), kCatchSound);
    xlate::write(rdram, t, R::opponent, static_cast<int8_t>(moves::index_byte(rdram, m)));
    xlate::write(rdram, m, R::first_link, moves::index_byte(rdram, t));
    xlate::write(rdram, m, R::opponent, static_cast<int8_t>(moves::index_byte(rdram, t)));
    call(func_800A553C, rdram, ctx, t, kCatchAction);
    // The step is set after the action is started, so the catch begins at step 3 whatever step the
    // start leaves behind.
    moves::set_step(rdram, t, kCaughtStep);
    return true;
}

constexpr int16_t kTakenAction = 0x50;
constexpr int16_t kMeterAction = 0x16;
constexpr int16_t kMeterLoss = -10;
constexpr int16_t kKnockedOver = 0x56;
constexpr int16_t kMarkedAction = 0x66;
constexpr int16_t kMarkingAction = 0x67;
constexpr int16_t kHitReaction = 0x24;
constexpr uint32_t kBaseHit = xlate::bits(HitDescriptor::by_move_index);

// The touched one in action 0x67 passes the mark to the first participant
// in action 0x66 and takes it as its opponent.
void pass_mark(uint8_t* rdram, xlate_context* ctx, uint32_t m, uint32_t t) {
    static bool reported = false;
    uint32_t k = 0;
    while (k < kParticipants && action_of(rdram, record_of(k)) != kMarkedAction) {
        k++;
    }
    // The search ran past the last record. No flag, signal or link is changed in that case.
    if (k == kParticipants) {
        moves::report_once(reported, "[brx] flight: contact in action 0x%X with nobody in action 0x66: no mark\n",
                           action_of(rdram, m));
        return;
    }
    const uint32_t marked = record_of(k);
    const uint32_t off = xlate::bits(FlagsB::quarter_turn_off);
    // The flag is first put the same way on both participants, then turned the other way on both
    // when the mover is behind the touched one. The two thus leave with the same setting.
    change_flags_b(rdram, marked, off, 0);
    change_flags_b(rdram, t, off, 0);
    if ((call(func_8009FEEC, rdram, ctx, t, m) & xlate::bits(Facing::b_behind_a)) != 0) {
        change_flags_b(rdram, marked, 0, off);
        change_flags_b(rdram, t, 0, off);
    }
    moves::raise_signal(rdram, marked, HitMark::struck_paired);
    // This replaces the opponent that react has just written. The mover stays reachable through
    // the touched one's first_link, and now through second_link as well.
    xlate::write(rdram, t, R::opponent, static_cast<int8_t>(k));
    xlate::write(rdram, t, R::second_link, moves::index_byte(rdram, m));
}

void react(uint8_t* rdram, xlate_context* ctx, uint32_t m, uint32_t t) {
    // The mover's streak ends even when the touched one is only marked and nothing else happens.
    xlate::write(rdram, m, R::hit_streak, uint8_t{0});
    if (moves::only_marked(rdram, t)) {
        return;
    }
    xlate::write(rdram, t, R::first_link, moves::index_byte(rdram, m));
    // A team mate is linked as touched but keeps its own opponent, so a stray contact does not
    // turn partners on each other.
    if (!moves::team_mates(rdram, m, t)) {
        xlate::write(rdram, t, R::opponent, static_cast<int8_t>(moves::index_byte(rdram, m)));
    }
    call(func_800D8094, rdram, ctx, t);
    call(func_800A6F54, rdram, ctx, m);
    // One that can be taken goes straight to action 0x50, and its hit_descriptor is left alone.
    if (has_flag(rdram, t, FlagsB::can_be_taken)) {
        call(func_800A553C, rdram, ctx, t, kTakenAction);
        return;
    }
    // The descriptor is written whole, which drops the bits of an earlier hit. The second write
    // adds from_outside_front to the same base.
    xlate::write(rdram, t, R::hit_descriptor, kBaseHit);
    call(func_800CBB88, rdram, ctx, t, m);
    if (has_flag(rdram, t, FlagsB::quarter_turn_off)) {
        xlate::write(rdram, t, R::hit_descriptor, kBaseHit | xlate::bits(HitDescriptor::from_outside_front));
    }
    const int16_t action = action_of(rdram, t);
    if (action == kMeterAction) {
        // The meter loss does not end the reaction; a participant in action 0x16 still goes
        // through the chain below.
        call(func_800A0860, rdram, ctx, t, widened(kMeterLoss));
    }
    // The order sets the priority. One in the edge zone is knocked over even in action 0x66 or
    // 0x67, so no signal is raised and no mark is passed. For the rest, reaction 0x24 starts only
    // when func_800CBC94 returns 0.
    if (has_flag(rdram, t, FlagsB::edge_zone)) {
        call(func_800A5600, rdram, ctx, t, kKnockedOver);
    } else if (action == kMarkedAction) {
        moves::raise_signal(rdram, t, HitMark::struck_in_66);
    } else if (action == kMarkingAction) {
        pass_mark(rdram, ctx, m, t);
    } else if (call(func_800CBC94, rdram, ctx, m, t, 0) == 0) {
        call(func_800A5600, rdram, ctx, t, kHitReaction);
    }
}

} // namespace

// The contact check of the edge moves: the touched one catches the mover,
// or takes its reaction.
extern "C" void func_800BD508(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    static bool reported = false;
    const uint32_t p = arg(ctx, 0);
    const int16_t mode = contact_mode(rdram, p);
    if (mode < 0) {
        moves::report_once(reported, "[brx] flight: contact check in action 0x%X: no contact mode, no contact\n",
                           action_of(rdram, p));
        ctx->r2 = 0;
        return;
    }
    const auto t = static_cast<int8_t>(call(func_800C98B8, rdram, ctx, moves::current(rdram), widened(mode)));
    if (t == -1 || catches(rdram, ctx, record_of(static_cast<uint8_t>(t)), p)) {
        ctx->r2 = 0;
        return;
    }
    react(rdram, ctx, p, record_of(static_cast<uint8_t>(t)));
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BD508, 0x17C, func_800BD508);

// The touched one comes first here and the mover second, the reverse of func_800BD810. Swapping
// them would make the flyer catch its target.
extern "C" void func_800BD684(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = catches(rdram, ctx, arg(ctx, 0), arg(ctx, 1)) ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BD684, 0x18C, func_800BD684);

// The mover comes first and the touched one second. No catch is tried here, so a caller that
// allows one has to ask func_800BD684 beforehand.
extern "C" void func_800BD810(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    react(rdram, ctx, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BD810, 0x450, func_800BD810);

namespace {

// A flyer in the air at the participant, on a flight it may counter whose
// reach was not cut.
bool counterable_at(const uint8_t* rdram, uint32_t r, uint8_t target) {
    // In the flying attack, step 2 is the flight before a contact and step 3 the flight after it;
    // the turn before take-off and the landing steps are not open to a counter.
    const int16_t step = xlate::read(rdram, r, R::step);
    return xlate::read(rdram, r, R::slot_code) != -1 &&
           static_cast<uint8_t>(xlate::read(rdram, r, R::opponent)) == target &&
           one_of(action_of(rdram, r), {0x5D, 0x5E, 0x5F}) && moves::has_flight(rdram, r, FlightBits::counterable) &&
           (step == 2 || step == 3) && !moves::has_flight(rdram, r, FlightBits::reach_cut);
}

} // namespace

// The counter of a downed participant: the first flyer at it is marked.
extern "C" void func_800BC460(uint8_t* rdram, xlate_context* ctx) {
    const uint8_t target = moves::index_byte(rdram, arg(ctx, 0));
    for (uint32_t k = 0; k < kParticipants; k++) {
        if (counterable_at(rdram, record_of(k), target)) {
            moves::add_flight(rdram, record_of(k), FlightBits::countered);
            ctx->r2 = 1;
            return;
        }
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BC460, 0x1DC, func_800BC460);
