// Walks to the arena's border. The two pushes walk the participant against
// an edge until the edge holds its body back, then hand over to the action
// standing there. A participant out of play walks to its side's corner from
// inside or to its side's waiting point from the floor outside, recovering
// on the way, until the permission test lets it back into play; one that
// has lost keeps walking.
#include "game/match/moves/edge_walks.h"

#include "../participant_state.h"
#include "../pending_routines.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/moves/permission.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

// The walk to the waiting point hands two records to its calls by address, so this frame must hold
// both: the target's three floats from 0x18 to 0x23 and the relation from 0x28.
constexpr uint32_t kWalkFrame = 0x48;
constexpr uint32_t kTargetSlot = 0x18;
constexpr uint32_t kRelationSlot = 0x28;

constexpr uint32_t kTurnStep = 341;
// The push toward the sector and the arrival at a waiting point end in 0x55; the push against the
// side, the arrival at a corner and standing on the edge zone end in 0x54.
constexpr int16_t kEdgeAction = 0x55;
constexpr int16_t kSideAction = 0x54;
constexpr int16_t kBackInPlay = 1;
constexpr uint32_t kWalkSituation = 0;
constexpr uint32_t kWalkMode = 3;
constexpr uint32_t kCentrePoint = 2;
constexpr int16_t kFirstSideCorner = 0;
constexpr int16_t kSecondSideCorner = 2;
constexpr uint32_t kCornerMode = 1;
constexpr double kArrival = 10.0;

// The tables read by a side the game's code does not check against their
// four entries: any halfword side stays inside RDRAM from them.
static_assert(handlers::any_index_inside_rdram(rom::kSectorDirections) &&
              handlers::any_index_inside_rdram(rom::kStartSideMasks) &&
              handlers::any_index_inside_rdram(rom::kDiagonalHeadings));

uint32_t body_point_1(uint32_t r) {
    return R::body_points.at(r, kReferencePoint);
}

// Turns toward `heading` by at most the walk's step, ORing `flags_b` once
// the heading is reached.
void turn(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t r, uint32_t heading, uint32_t flags_b) {
    // These two arguments travel on the stack, not in registers, so they must be written before
    // the call.
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, flags_b);
    call(func_800A56E0, rdram, ctx, r, heading, kTurnStep);
}

// The contact step with `direction` held; true once an edge holds it back.
bool held_back(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t r, uint32_t opp,
               uint16_t direction) {
    stack.set_argument(rdram, 0, float_word(xlate::read(rdram, kOpponentDistance)));
    // Only the low halfword of the result holds the edges, so the upper bits are masked off before
    // the test.
    const uint32_t edges = call(func_800A2964, rdram, ctx, r, opp, direction, 0);
    return (edges & 0xFFFF) != 0;
}

// The length comes back in the float register f0, not as the call's integer result, and must be
// read before another call can replace it.
float walk_step(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    call(func_800A2574, rdram, ctx, r, 0, static_cast<uint32_t>(StepKind::walk));
    return ctx->f0.fl;
}

// One walking step along `heading`, turning toward it.
void walk_along(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t r, float step, uint32_t heading) {
    // The body turns by a limited step, but the shift is worked out from the wanted heading
    // itself. The participant therefore moves straight toward its goal even while it is still
    // turning.
    turn(rdram, ctx, stack, r, heading, 0);
    const uint32_t shift = xlate::address_of(r, R::shift_x);
    call(func_8009FA94, rdram, ctx, heading, float_word(step), shift);
    call(func_800A2490, rdram, ctx, r, shift);
}

void separate(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    call(func_800A4170, rdram, ctx, r, 0, widened(int16_t{-1}), static_cast<uint32_t>(SeparationMode::away));
}

void keep_in_region(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    call(func_800A46F0, rdram, ctx, r, float_word(1.0f), 0, kCentrePoint);
}

// The animation is chosen from the walk situation and the distance to the opponent, so the choice
// follows the opponent from frame to frame.
void play_walk(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    const float distance = xlate::read(rdram, kOpponentDistance);
    call(func_800A0E48, rdram, ctx, r, call(func_800A1EEC, rdram, ctx, r, kWalkSituation, float_word(distance)),
         kWalkMode);
}

bool started(const uint8_t* rdram) {
    return (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::start_bits) & xlate::bits(StartBits::started)) != 0;
}

float waiting_coordinate(const uint8_t* rdram, uint32_t k) {
    return xlate::rd_f32(rdram, rom::kWaitingPointCoordinates.address + 4 * k);
}

// The waiting point outside side `side` of the arena, by the participant's
// side of the match. The side comes from the arena-side test (0..3).
engine::Vec3 waiting_point(const uint8_t* rdram, int16_t side, bool first) {
    // The side fixes one coordinate at 310 or -310, and the participant's side of the match picks
    // one of two places along it. On side 0, z is 310 and x is 170 for the first side or table
    // entry 2 for the other.
    switch (side) {
        case 0:
            return {first ? 170.0f : waiting_coordinate(rdram, 2), 0.0f, 310.0f};
        case 1:
            return {310.0f, 0.0f, first ? 170.0f : waiting_coordinate(rdram, 3)};
        case 2:
            return {first ? waiting_coordinate(rdram, 0) : -170.0f, 0.0f, -310.0f};
        default:
            return {-310.0f, 0.0f, first ? waiting_coordinate(rdram, 1) : -170.0f};
    }
}

// Runs one frame of the walk from inside the arena. The step is moved, corrected against the
// others and the region, and only then tested for arrival, so the test sees the final position.
void walk_to_corner(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur) {
    play_walk(rdram, ctx, cur);
    const int16_t k = has_flag(rdram, cur, FlagsB::first_side) ? kFirstSideCorner : kSecondSideCorner;
    // The length is kept in a local before the corner's heading is asked for, since that call may
    // overwrite f0.
    const float step = walk_step(rdram, ctx, cur);
    walk_along(rdram, ctx, stack, cur, step, call(func_800A28D4, rdram, ctx, cur, widened(k)));
    // Before the match starts the others are not walked around.
    if (started(rdram)) {
        separate(rdram, ctx, cur);
    }
    keep_in_region(rdram, ctx, cur);
    // The result is compared with the wanted corner, not tested for nonzero, because corner 0 is a
    // valid goal. Standing at a different corner does not end the walk.
    if (static_cast<int32_t>(call(func_800A52D8, rdram, ctx, cur, 0, kCornerMode)) == k) {
        xlate::write(rdram, cur, R::target_side, k);
        call(func_800A553C, rdram, ctx, cur, widened(kSideAction));
        call(func_800D8094, rdram, ctx, cur);
    }
}

// Runs one frame of the walk on the floor outside. The side and its target are worked out anew
// each time, so a participant that passes into another side's area heads for that side's point
// from then on.
void walk_to_waiting_point(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur) {
    play_walk(rdram, ctx, cur);
    // The side is taken from the record's own position, while the distance below is measured from
    // the reference body point.
    const auto side = static_cast<int16_t>(call(func_800A5D70, rdram, ctx, xlate::address_of(cur, R::x)));
    const uint32_t target = stack.at(kTargetSlot);
    engine::write_vec3f(rdram, target, waiting_point(rdram, side, has_flag(rdram, cur, FlagsB::first_side)));
    const uint32_t relation = stack.at(kRelationSlot);
    // One call yields both values needed: the heading is written into the relation record on the
    // stack and the distance is returned in f0.
    call(func_8009FB94, rdram, ctx, body_point_1(cur), target, relation);
    const float d = ctx->f0.fl;
    const auto heading = static_cast<uint32_t>(xlate::read(rdram, relation, PlanarRelation::heading));
    // Arrival needs a distance below 10, so 9.9 ends the walk and exactly 10 takes another step.
    // An eliminated participant never arrives and goes on walking at any distance.
    if (has_flag(rdram, cur, FlagsB::eliminated) || static_cast<double>(d) >= kArrival) {
        walk_along(rdram, ctx, stack, cur, walk_step(rdram, ctx, cur), heading);
        separate(rdram, ctx, cur);
        keep_in_region(rdram, ctx, cur);
        return;
    }
    // The side has to be stored along with the action change, as nothing else in this walk records
    // where the participant stopped.
    xlate::write(rdram, cur, R::target_side, side);
    call(func_800A553C, rdram, ctx, cur, widened(kEdgeAction));
    call(func_800D8094, rdram, ctx, cur);
}

} // namespace

// Step 0 picks the sector once from the position, and step 1 pushes in that sector's direction on
// each later frame until an edge answers. The guard flag is set again on every frame, before the
// step is looked at.
extern "C" void func_800C20E8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::guard));
    switch (moves::step_of(rdram, cur)) {
        case 0: {
            // This function takes its two floats in registers f12 and f14 and leaves an integer in
            // r2, which is passed straight on to find the sector.
            ctx->f12.fl = xlate::read(rdram, cur, R::x);
            ctx->f14.fl = xlate::read(rdram, cur, R::z);
            func_8009F988(rdram, ctx);
            const auto sector = static_cast<int16_t>(call(func_8009F7E8, rdram, ctx, static_cast<uint32_t>(ctx->r2)));
            // Until contact the target side field holds a sector number, which indexes the
            // direction table; it is not yet an arena side.
            xlate::write(rdram, cur, R::target_side, sector);
            call(func_800D8094, rdram, ctx, cur);
            moves::set_step(rdram, cur, 1);
            return;
        }
        case 1: {
            // The participant turns to face the opponent while it is pushed along the sector's
            // direction, so facing and movement can differ.
            turn(rdram, ctx, stack, cur, static_cast<uint32_t>(xlate::read(rdram, kOpponentHeading)),
                 xlate::bits(FlagsB::turn_to_opponent));
            const uint16_t direction = xlate::rd_u16(
                rdram, handlers::table_entry(rom::kSectorDirections, xlate::read(rdram, cur, R::target_side)));
            if (held_back(rdram, ctx, stack, cur, opp, direction)) {
                // On contact the sector in the field is replaced by the real arena side under the
                // body point, before the next action starts.
                const auto side = static_cast<int16_t>(call(func_800A5D70, rdram, ctx, body_point_1(cur)));
                xlate::write(rdram, cur, R::target_side, side);
                call(func_800A553C, rdram, ctx, cur, widened(kEdgeAction));
            }
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C20E8, 0x194, func_800C20E8);

// Unlike the push by sector, this one stores a true arena side in step 0 and keeps it. The same
// number then selects the heading to turn to and the direction to hold, and it is still in the
// field when the side action starts.
extern "C" void func_800C227C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::guard));
    switch (moves::step_of(rdram, cur)) {
        case 0:
            xlate::write(rdram, cur, R::target_side,
                         static_cast<int16_t>(call(func_800A5D70, rdram, ctx, body_point_1(cur))));
            moves::set_step(rdram, cur, 1);
            return;
        case 1: {
            const int16_t side = xlate::read(rdram, cur, R::target_side);
            turn(rdram, ctx, stack, cur, xlate::rd_u32(rdram, handlers::table_entry(rom::kDiagonalHeadings, side)), 0);
            if (held_back(rdram, ctx, stack, cur, opp,
                          xlate::rd_u16(rdram, handlers::table_entry(rom::kStartSideMasks, side)))) {
                call(func_800A553C, rdram, ctx, cur, widened(kSideAction));
            }
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C227C, 0x154, func_800C227C);

// There are no steps here: each frame asks for permission first, then recovers, then acts on the
// zone flags. Recovery therefore runs in whichever zone the participant is, but not on the frame
// that returns it to play.
extern "C" void func_800C23D0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kWalkFrame);
    const uint32_t cur = moves::current(rdram);
    if (call(func_800DD200, rdram, ctx, cur) != 0) {
        call(func_800A553C, rdram, ctx, cur, widened(kBackInPlay));
        return;
    }
    xlate::write(rdram, cur, R::down_counter, int16_t{0});
    call(func_800A06F8, rdram, ctx, cur, static_cast<uint32_t>(RecoveryMode::count));
    call(func_800A08D4, rdram, ctx, cur, static_cast<uint32_t>(MeterStep::standing));
    // The zones are tried in this order and the first match wins; with none of the three flags
    // set, the frame only recovers.
    if (has_flag(rdram, cur, FlagsB::inside)) {
        walk_to_corner(rdram, ctx, stack, cur);
    } else if (has_flag(rdram, cur, FlagsB::edge_zone)) {
        // On the edge zone there is nowhere left to walk, so the stored arena side becomes the
        // target and the side action starts at once.
        xlate::write(rdram, cur, R::target_side, xlate::read(rdram, cur, R::arena_side));
        call(func_800A553C, rdram, ctx, cur, widened(kSideAction));
    } else if (has_flag(rdram, cur, FlagsB::outside)) {
        walk_to_waiting_point(rdram, ctx, stack, cur);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C23D0, 0x630, func_800C23D0);
