// The standing movement steps: the planner fixes the intent bits, the target
// side or corner, the target heading and the step vector of a walk; the walk
// step applies the vector and resolves meetings, edges and corners; the run
// step starts what a walker may start. To stop a walk is to run action 3
// again at its stopping step 3.
#include "game/match/moves/standing_movement.h"

#include <cstdint>
#include <initializer_list>

#include "../angle_calls.h"
#include "../participant_state.h"
#include "../pending_routines.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/vector_records.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/contest_ratings.h"
#include "game/match/counters.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/moves/start_checks.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;
using engine::Vec3f;

namespace {

// The four direction bits together: 0x800, 0x400, 0x200 and 0x100, which kSingleSides pairs with
// the sides 0, 2, 3 and 1.
constexpr uint16_t kDirections = 0xF00;
constexpr uint16_t kLowHalf = 0xFFFF;
constexpr int16_t kMovementAction = 3;
constexpr int16_t kStoppingStep = 3;
constexpr uint32_t kX = 0, kZ = 2;
constexpr uint32_t kLocal = 0x18;
constexpr uint32_t kRegionPoints = 2;
// Modes of the corner in reach: the reach of one already standing at a
// corner, and that of one arriving there.
constexpr uint32_t kStandingReach = 2;
constexpr uint32_t kArrivalReach = 0;

uint16_t intent(const uint8_t* rdram, uint32_t p) {
    return xlate::read(rdram, p, R::movement_intent);
}
// Bits are merged into what is already set and none is taken away, so intents pile up over one
// plan. A walk can carry toward_opponent together with by_side or to_corner, and readers have to
// test the narrower bits first.
void add(uint8_t* rdram, uint32_t p, std::initializer_list<MovementIntent> bits) {
    uint16_t v = intent(rdram, p);
    for (const MovementIntent b : bits) {
        v |= xlate::bits(b);
    }
    xlate::write(rdram, p, R::movement_intent, v);
}

uint32_t reference(uint32_t p) {
    return R::body_points.at(p, kReferencePoint);
}
uint32_t step_vector(uint32_t p) {
    return xlate::address_of(p, R::shift_x);
}
// Reads entry k as a signed 32-bit value. The index is not checked here, so keeping it within the
// table is the caller's duty.
int32_t word(const uint8_t* rdram, const rom::RomData& table, int32_t k) {
    return static_cast<int32_t>(xlate::rd_u32(rdram, table.address + static_cast<uint32_t>(4 * k)));
}
double constant(const uint8_t* rdram, const rom::RomData& table, uint32_t k = 0) {
    return xlate::rd_f64(rdram, table.address + 8 * k);
}
int32_t opponent_heading(const uint8_t* rdram) {
    return xlate::read(rdram, kOpponentHeading);
}
// |a - b| wrapped to a half turn at most.
int32_t apart(uint8_t* rdram, xlate_context* ctx, int32_t a, int32_t b) {
    // The folded difference carries a sign, which toward_opponent uses to pick a direction of
    // turn; here the second call leaves just its size.
    const int32_t d = folded(rdram, ctx, a, b);
    return static_cast<int32_t>(call(func_8009F650, rdram, ctx, static_cast<uint32_t>(d)));
}
int32_t side_of(const uint8_t* rdram, uint32_t p) {
    return xlate::read(rdram, p, R::arena_side);
}
void set_target_side(uint8_t* rdram, uint32_t p, int32_t k) {
    xlate::write(rdram, p, R::target_side, static_cast<int16_t>(k));
}
int32_t target_side(const uint8_t* rdram, uint32_t p) {
    return xlate::read(rdram, p, R::target_side);
}
uint32_t corner_point(int32_t k) {
    return rom::kCornerPoints.address + CornerPoint::size * static_cast<uint32_t>(k);
}

// The result is true whatever the call does, so a caller can write "return started(...)" to say
// that its step has ended.
bool started(uint8_t* rdram, xlate_context* ctx, uint32_t p, int16_t action) {
    call(func_800A553C, rdram, ctx, p, static_cast<uint32_t>(action));
    return true;
}
bool stop(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    started(rdram, ctx, p, kMovementAction);
    // The step is written after the action is run, so the stopping step stands whatever the start
    // of the action leaves in that field.
    xlate::write(rdram, p, R::step, kStoppingStep);
    return true;
}

} // namespace

// ---- The step planner ----------------------------------------------------------

namespace {

// The planner's arguments, passed on to its helpers. The target is the address of the caller's
// word for the heading, not the heading itself, and the stack reference must not outlive
// func_800B7430.
struct Plan {
    uint8_t* rdram;
    xlate_context* ctx;
    const StackFrame& stack;
    uint32_t p;
    uint16_t held;
    uint32_t target;
};

// The heading goes to the caller's word and not into the participant record. probe reads it back
// from there, so on a path where no helper writes it, the value the caller left in the word is
// used.
void set_target(const Plan& s, int32_t heading) {
    xlate::write(s.rdram, s.target, WordEntry::value, heading);
}
int32_t side_heading(const Plan& s, int32_t k) {
    return word(s.rdram, rom::kDiagonalHeadings, k);
}

// The side after or before the own one; before marks the turning side.
void next_side(const Plan& s, bool before) {
    int32_t k = side_of(s.rdram, s.p);
    if (before) {
        k--;
        // The third argument of change_flags_a holds the bits to clear and the fourth the bits to
        // set, so this sets the flag that the planner cleared at its start.
        change_flags_a(s.rdram, s.p, 0, xlate::bits(FlagsA::turn_side));
    } else {
        k++;
    }
    // The mask wraps the sides into a ring: before side 0, -1 & 3 gives 3, and after side 3, 4 & 3
    // gives 0.
    set_target_side(s.rdram, s.p, k & 3);
    set_target(s, side_heading(s, k & 3));
}

// Intent from the directions; true when the participant already stands at
// the corner of the held diagonal.
bool directions(const Plan& s) {
    if ((s.held & kDirections) == 0) {
        add(s.rdram, s.p, {MovementIntent::toward_opponent});
        return false;
    }
    // Off the inside no corner is aimed at. The target side is left as it was, and by_side settles
    // it from the zone.
    if (!has_flag(s.rdram, s.p, FlagsB::inside)) {
        add(s.rdram, s.p, {MovementIntent::held, MovementIntent::by_side});
        return false;
    }
    const auto g = static_cast<int32_t>(call(func_800A40EC, s.rdram, s.ctx, s.held));
    // The held directions form no diagonal. The -1 is a placeholder: by_side runs next and, as the
    // participant is inside, replaces it with the side of the single direction.
    if (g == -1) {
        set_target_side(s.rdram, s.p, -1);
        add(s.rdram, s.p, {MovementIntent::held, MovementIntent::by_side});
        return false;
    }
    set_target_side(s.rdram, s.p, g);
    // The target side is already written, so a participant standing at that corner keeps it as its
    // target while the planner returns 1 with the intent still empty and no new step vector.
    if (static_cast<int32_t>(call(func_800A52D8, s.rdram, s.ctx, s.p, 0, kStandingReach)) == g) {
        return true;
    }
    add(s.rdram, s.p, {MovementIntent::held, MovementIntent::to_corner});
    return false;
}

// Walking by a side heading; true when the edge zone's direction matches
// neither mask of its side.
bool by_side(const Plan& s) {
    // Outside, a held diagonal is walked straight by its own heading. This path writes no target
    // side, which is why side_walk_edge sorts out outside_diagonal before it looks at the side.
    if (has_flag(s.rdram, s.p, FlagsB::outside)) {
        const auto g = static_cast<int32_t>(call(func_800A40EC, s.rdram, s.ctx, s.held));
        if (g != -1) {
            add(s.rdram, s.p, {MovementIntent::outside_diagonal});
            set_target(s, word(s.rdram, rom::kThrowHeadings, g));
            return false;
        }
    }
    if (has_flag(s.rdram, s.p, FlagsB::inside) || has_flag(s.rdram, s.p, FlagsB::outside)) {
        const auto k = static_cast<int16_t>(call(func_800A3FA4, s.rdram, s.ctx, s.held));
        set_target_side(s.rdram, s.p, k);
        set_target(s, side_heading(s, k));
        return false;
    }
    // Neither inside nor outside, the participant can go just two ways along its side. 1 selects
    // the side before, another nonzero value the side after, and 0 ends the planning with no step
    // vector.
    const uint32_t m = call(func_800A2830, s.rdram, s.ctx, s.p, s.held);
    if (m == 0) {
        return true;
    }
    next_side(s, m == 1);
    return false;
}

void toward_opponent(const Plan& s) {
    const int32_t h = opponent_heading(s.rdram);
    if (has_flag(s.rdram, s.p, FlagsB::inside)) {
        const uint32_t point = s.stack.at(kLocal);
        // The point is where the opponent's heading meets the arena's edge, found with the same
        // call that launch uses. Whether a corner lies in reach of that point decides between a
        // corner walk and a side walk.
        call(func_800A37F8, s.rdram, s.ctx, reference(s.p), static_cast<uint32_t>(h), point);
        const auto k = static_cast<int16_t>(call(func_800A52D8, s.rdram, s.ctx, s.p, point, kArrivalReach));
        // Without a corner the walk keeps the exact heading to the opponent, and the target side
        // merely tells the walk step which edges to react to. With a corner no heading is set
        // here; func_800B7430 derives it afterwards from the target side.
        if (k == -1) {
            set_target_side(s.rdram, s.p, static_cast<int16_t>(call(func_800A5D70, s.rdram, s.ctx, point)));
            set_target(s, h);
            add(s.rdram, s.p, {MovementIntent::by_side});
        } else {
            set_target_side(s.rdram, s.p, k);
            add(s.rdram, s.p, {MovementIntent::to_corner});
        }
        return;
    }
    if (has_flag(s.rdram, s.p, FlagsB::edge_zone)) {
        const int32_t k = side_of(s.rdram, s.p);
        // The sign tells on which hand the opponent lies as seen from the heading of the own side:
        // a negative difference goes to the side before, zero or more to the side after.
        const int32_t d = folded(s.rdram, s.ctx, word(s.rdram, rom::kSideHeadings, k), h);
        next_side(s, d < 0);
        add(s.rdram, s.p, {MovementIntent::by_side});
        return;
    }
    // Outside, the intent stays at toward_opponent alone, and that is what leads the walk step to
    // opponent_walk_edge.
    if (has_flag(s.rdram, s.p, FlagsB::outside)) {
        set_target(s, h);
    }
}

// The step vector along the target heading, probed against the others and
// the arena's edges.
uint32_t probe(const Plan& s) {
    const int32_t t = xlate::read(s.rdram, s.target, WordEntry::value);
    call(func_800A2574, s.rdram, s.ctx, s.p, 0, static_cast<uint32_t>(StepKind::run));
    // Float results come back in f0, so the length must be taken before the next call can
    // overwrite it.
    const float length = s.ctx->f0.fl;
    // The vector is written straight into the participant's shift fields, where func_800B7A60
    // picks it up on each walk step.
    call(func_8009FA94, s.rdram, s.ctx, static_cast<uint32_t>(t), float_word(length), step_vector(s.p));
    // Any answer but -1 means another participant is in the way, and the plan fails before the
    // edges are looked at.
    if (static_cast<int32_t>(call(func_800A45A0, s.rdram, s.ctx, s.p, step_vector(s.p))) != -1) {
        return 1;
    }
    const uint32_t e = call(func_800A4638, s.rdram, s.ctx, s.p, kRegionPoints, step_vector(s.p));
    // An edge refuses just a side walk or a walk toward the opponent that starts off the inside.
    // From the inside an edge is no obstacle to the plan, since the walk step has its own
    // reactions on reaching it, such as action 4.
    const bool no_corner_walk = (intent(s.rdram, s.p) & (xlate::bits(MovementIntent::by_side) |
                                                         xlate::bits(MovementIntent::toward_opponent))) != 0;
    const bool off_the_inside = has_flag(s.rdram, s.p, FlagsB::edge_zone) || has_flag(s.rdram, s.p, FlagsB::outside);
    return e != 0 && no_corner_walk && off_the_inside ? 1 : 0;
}

} // namespace

// Returns 1 when no walk can start and 0 when the intent, the target and the step vector are ready
// for func_800B7A60. The arguments are the participant, the held buttons and the address for the
// target heading.
extern "C" void func_800B7430(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const Plan s{rdram, ctx, stack, arg(ctx, 0), static_cast<uint16_t>(arg(ctx, 1)), arg(ctx, 2)};
    // The intent must be emptied first: add only merges bits, so those of the last walk would
    // otherwise steer this one.
    xlate::write(rdram, s.p, R::movement_intent, uint16_t{0});
    change_flags_a(rdram, s.p, xlate::bits(FlagsA::turn_side), 0);
    change_flags_b(rdram, s.p, xlate::bits(FlagsB::walking_blocked), 0);
    // by_side has to run before toward_opponent, which may set the same bit after choosing its own
    // side and heading. Run later, by_side would choose again from directions that are not held.
    if (directions(s) || (has_flag(rdram, s.p, MovementIntent::by_side) && by_side(s))) {
        ctx->r2 = 1;
        return;
    }
    if (has_flag(rdram, s.p, MovementIntent::toward_opponent)) {
        toward_opponent(s);
    }
    if (has_flag(rdram, s.p, MovementIntent::to_corner)) {
        // Both ways to a corner walk, by a held diagonal or toward the opponent, meet here with
        // the target side set and the heading still open.
        set_target(s, static_cast<int32_t>(call(func_800A28D4, rdram, ctx, s.p, widened(target_side(rdram, s.p)))));
    }
    ctx->r2 = probe(s);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B7430, 0x630, func_800B7430);

// ---- The walk step -------------------------------------------------------------

namespace {

constexpr uint32_t kFloorPoints = 4;
constexpr float kFloorPointReach = 55.0f;
constexpr int16_t kLateFrame = 19;
// This is 0x800, the same bit as kFromBehind, so the descriptor decides which heading test
// func_800C0E10 applies.
constexpr uint32_t kEdgeReactionHit = 2048;
constexpr uint16_t kCornerButton = 0x0004;
// The two limits lie equally far, by 22, from 0 and from 2048. They leave free a narrow band
// around a heading and another around its opposite.
constexpr int32_t kLeastOff = 22;
constexpr int32_t kMostOff = 2026;

// What one walk step hands to its edge and corner tests. The e field holds the edge bits found at
// the position after the shift.
struct Walk {
    uint8_t* rdram;
    xlate_context* ctx;
    const StackFrame& stack;
    uint32_t p;
    uint16_t held;
    uint32_t e;
};

// Opposite sides share a mask: 0 and 2 take the first entry, 1 and 3 the second.
uint32_t parity_mask(const Walk& w, int32_t k) {
    return xlate::rd_u32(w.rdram, rom::kParityEdgeMasks.address + 4 * static_cast<uint32_t>(k & 1));
}

bool near_floor_point(const Walk& w) {
    for (uint32_t k = 0; k < kFloorPoints; k++) {
        // The same stack slot is filled anew for each point, so the point holds good just for the
        // call that follows.
        const uint32_t point =
            planar_point_on_stack(w.rdram, w.stack, kLocal, rom::kFloorPoints.address + CornerPoint::size * k);
        if (call(func_8009FE04, w.rdram, w.ctx, reference(w.p), point, float_word(kFloorPointReach), 0) != 0) {
            return true;
        }
    }
    return false;
}

// A corner walk with the command window reaches an edge: outside it climbs
// back (0x11 at a side's edge, 0x12 by a floor point, else 0x10), elsewhere
// the edge of its corner's parity turns it (4), or pushes it back (0x56)
// early in a short walk whose side choice takes.
bool corner_window_edge(const Walk& w) {
    if (has_flag(w.rdram, w.p, FlagsB::outside)) {
        // edge_reactions is entered with a nonzero e, so an empty low half means that the bits lie
        // in the high half.
        if ((w.e & kLowHalf) == 0) {
            return started(w.rdram, w.ctx, w.p, 0x11);
        }
        return started(w.rdram, w.ctx, w.p, near_floor_point(w) ? 0x12 : 0x10);
    }
    // An edge of the other parity does not concern this walk, which goes on along it.
    if ((w.e & parity_mask(w, target_side(w.rdram, w.p))) == 0) {
        return false;
    }
    int16_t action = 4;
    if (has_flag(w.rdram, w.p, MovementIntent::short_walk_40) &&
        has_flag(w.rdram, w.p, MovementIntent::short_walk_80)) {
        // The descriptor must be written before func_800C0E10 is called, because that routine
        // reads it: with this bit set it accepts a side when the heading is less than 227 off. It
        // stays written when the action remains 4.
        xlate::write(w.rdram, w.p, R::hit_descriptor, kEdgeReactionHit);
        // The counter is tested first, since func_800C0E10 changes the target side when it
        // accepts. From step counter 20 on the target side is left alone and the action stays 4.
        if (xlate::read(w.rdram, w.p, R::step_counter) <= kLateFrame &&
            call(func_800C0E10, w.rdram, w.ctx, w.p, w.e) == 1) {
            action = 0x56;
        }
    }
    return started(w.rdram, w.ctx, w.p, action);
}

// On the edge zone a full meter or the corner ability with 0x0004 held takes
// the corner ahead (action 9, step 0); everything else stops.
bool edge_corner_start(const Walk& w) {
    const bool able =
        has_flag(w.rdram, w.p, FlagsB::meter_full) || has_ability(w.rdram, w.p, Abilities::corner_from_edge);
    if (able && (w.held & kCornerButton) != 0) {
        change_flags_a(w.rdram, w.p, xlate::bits(FlagsA::turn_side), 0);
        int32_t k = side_of(w.rdram, w.p);
        // Here the edge reached, not the buttons, picks the corner. On side 0 an answer of 1 gives
        // corner 3 with the turning side marked; otherwise the corner keeps the own number 0.
        if (call(func_800A2830, w.rdram, w.ctx, w.p, w.e) == 1) {
            change_flags_a(w.rdram, w.p, 0, xlate::bits(FlagsA::turn_side));
            k = (k - 1) & 3;
        }
        set_target_side(w.rdram, w.p, k);
        // The target side and the turning flag are set before this question is asked. When the
        // answer is no, both keep their new values and the walk stops.
        if (call(func_800BB194, w.rdram, w.ctx, w.p) == 1) {
            return started(w.rdram, w.ctx, w.p, 9);
        }
    }
    return stop(w.rdram, w.ctx, w.p);
}

bool side_walk_edge(const Walk& w) {
    // This walk was given no target side by the planner, so it has to be dealt with before the
    // parity test that reads one.
    if (has_flag(w.rdram, w.p, MovementIntent::outside_diagonal)) {
        return stop(w.rdram, w.ctx, w.p);
    }
    if ((w.e & parity_mask(w, target_side(w.rdram, w.p))) == 0) {
        return false;
    }
    if (has_flag(w.rdram, w.p, FlagsB::inside)) {
        return started(w.rdram, w.ctx, w.p, 4);
    }
    if (has_flag(w.rdram, w.p, FlagsB::outside)) {
        return stop(w.rdram, w.ctx, w.p);
    }
    return edge_corner_start(w);
}

// Walking toward the opponent outside: an edge of either parity stops a walk
// that heads more than a little off that parity's stop heading.
bool opponent_walk_edge(const Walk& w) {
    const int32_t heading = xlate::read(w.rdram, w.p, R::heading);
    // Both parities are tried because e may hold edges of both at once, and passing the first says
    // nothing about the second.
    for (int32_t k = 0; k < 2; k++) {
        if ((w.e & parity_mask(w, k)) == 0) {
            continue;
        }
        const int32_t off = apart(w.rdram, w.ctx, heading, word(w.rdram, rom::kParityStopHeadings, k));
        // Walking nearly along the stop heading or its opposite is let through. A difference of 10
        // or 2040 goes on, while one of 500 stops the walk.
        if (off > kLeastOff && off < kMostOff) {
            return stop(w.rdram, w.ctx, w.p);
        }
    }
    return false;
}

bool edge_reactions(const Walk& w) {
    const bool side = has_flag(w.rdram, w.p, MovementIntent::by_side);
    // The by_side bit is looked at before toward_opponent because a walk toward the opponent may
    // carry both, and then it has a target side to react by.
    if (side && has_flag(w.rdram, w.p, MovementIntent::corner_window)) {
        return corner_window_edge(w);
    }
    if (side) {
        return side_walk_edge(w);
    }
    if (has_flag(w.rdram, w.p, MovementIntent::toward_opponent) && !has_flag(w.rdram, w.p, MovementIntent::to_corner)) {
        return opponent_walk_edge(w);
    }
    return false;
}

bool corner_arrivals(const Walk& w) {
    if (!has_flag(w.rdram, w.p, MovementIntent::to_corner)) {
        return false;
    }
    if (!has_flag(w.rdram, w.p, MovementIntent::corner_window)) {
        const auto k = static_cast<int16_t>(call(func_800A52D8, w.rdram, w.ctx, w.p, 0, kStandingReach));
        // With the button held at the target corner, action 9 begins at step 1, past the step 0
        // that edge_corner_start leaves it at. This wider test comes before the arrival test,
        // which could stop the walk first.
        if (k != -1 && k == target_side(w.rdram, w.p) && (w.held & kCornerButton) != 0 &&
            call(func_800BB194, w.rdram, w.ctx, w.p) == 1) {
            started(w.rdram, w.ctx, w.p, 9);
            xlate::write(w.rdram, w.p, R::step, int16_t{1});
            return true;
        }
    }
    const auto k = static_cast<int16_t>(call(func_800A52D8, w.rdram, w.ctx, w.p, 0, kArrivalReach));
    if (k == -1) {
        return false;
    }
    if (has_flag(w.rdram, w.p, MovementIntent::corner_window) ||
        has_flag(w.rdram, w.p, MovementIntent::short_walk_40)) {
        // A walk with the command window or a short walk takes whichever corner it reached, so the
        // target side is moved to that corner before the action starts.
        set_target_side(w.rdram, w.p, k);
        // The variant bits come from func_800B9058: 19 without one, 20 for other_variant, which is
        // asked first, and 21 for a_variant.
        int16_t action = 19;
        if (has_flag(w.rdram, w.p, MovementIntent::other_variant)) {
            action = 20;
        } else if (has_flag(w.rdram, w.p, MovementIntent::a_variant)) {
            action = 21;
        }
        return started(w.rdram, w.ctx, w.p, action);
    }
    // A plain walk stops just at its own target corner; passing through the reach of another one
    // does not end it.
    return k == target_side(w.rdram, w.p) && stop(w.rdram, w.ctx, w.p);
}

} // namespace

// Returns 1 when the walk has ended or turned into something else, and 0 when it goes on. In mode
// 1 edges are reacted to; in other modes they are passed over, while meetings and corners still
// count.
extern "C" void func_800B7A60(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t p = arg(ctx, 0);
    const auto held = static_cast<uint16_t>(arg(ctx, 1));
    const auto mode = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 2)));
    // The shift is applied first, so the meeting, edge and corner tests below judge the new
    // position.
    call(func_800A2490, rdram, ctx, p, step_vector(p));
    if (call(func_800B8214, rdram, ctx, p, mode) == 1) {
        ctx->r2 = 1;
        return;
    }
    if ((xlate::read(rdram, kMatchGlobals.address, MatchGlobals::state) & xlate::bits(MatchState::winner_phase)) != 0) {
        ctx->r2 = stop(rdram, ctx, p) ? 1 : 0;
        return;
    }
    const uint32_t e = call(func_800A46F0, rdram, ctx, p, float_word(1.0f), 0, kRegionPoints);
    const Walk w{rdram, ctx, stack, p, held, e};
    // An edge reaction that ends the walk shuts out the corner test, so two actions are not
    // started in one step. An edge that leads to no reaction still lets a corner be reached.
    const bool ended = (e != 0 && mode == 1 && edge_reactions(w)) || corner_arrivals(w);
    ctx->r2 = ended ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B7A60, 0x7B4, func_800B7A60);

// ---- The meeting test ----------------------------------------------------------

namespace {

constexpr uint32_t kWalkersMeet = 0x4100000;
constexpr uint32_t kEdgeShove = 0x4080000;
constexpr uint32_t kCornerShove = 0x40000;
constexpr uint32_t kHeldBack = xlate::bits(FlagsA::guard) | xlate::bits(FlagsA::above_corner);

void next_step(uint8_t* rdram, xlate_context* ctx, uint32_t r, int16_t action) {
    call(func_800A54B0, rdram, ctx, r, static_cast<uint32_t>(action));
}
void hit(uint8_t* rdram, uint32_t r, uint32_t descriptor) {
    xlate::write(rdram, r, R::hit_descriptor, descriptor);
}

// Returns 1 when the meeting ended the walk and 0 when the walker may carry on. The order of the
// cases matters, as a later one counts on the earlier ones not having applied.
uint32_t meet(uint8_t* rdram, xlate_context* ctx, uint32_t p, int8_t j, uint32_t mode) {
    const uint32_t q = record_of(static_cast<uint32_t>(j));
    const uint32_t behind = xlate::bits(FlagsB::quarter_turn_off);
    // The flag is cleared on both before the facing is measured, so that it describes this meeting
    // and not an earlier one; the action 0x39 and 0x3A case below reads it.
    change_flags_b(rdram, p, behind, 0);
    change_flags_b(rdram, q, behind, 0);
    const uint32_t f = call(func_8009FEEC, rdram, ctx, p, q);
    if ((f & xlate::bits(Facing::b_behind_a)) != 0) {
        change_flags_b(rdram, p, 0, behind);
    }
    if ((f & xlate::bits(Facing::a_behind_b)) != 0) {
        change_flags_b(rdram, q, 0, behind);
    }
    const bool on_edge = has_flag(rdram, p, FlagsB::edge_zone);
    if (has_flag(rdram, q, FlagsB::moving)) {
        // The walker's own zone decides for both: on the edge zone each gets 0x24 with a
        // descriptor, elsewhere each gets 5.
        const int16_t action = on_edge ? 0x24 : 5;
        next_step(rdram, ctx, p, action);
        next_step(rdram, ctx, q, action);
        if (on_edge) {
            hit(rdram, p, kWalkersMeet);
            hit(rdram, q, kWalkersMeet);
        }
        return 1;
    }
    const int16_t q_action = xlate::read(rdram, q, R::action);
    if ((q_action == 0x39 || q_action == 0x3A) && !has_flag(rdram, q, FlagsB::quarter_turn_off)) {
        next_step(rdram, ctx, p, 5);
        next_step(rdram, ctx, q, 0x3A);
        xlate::write(rdram, q, R::step, int16_t{2});
        return 1;
    }
    // 0x13 is the action 19 that corner_arrivals starts, so a second walker with the command
    // window pushes away the one that reached a corner before it.
    if (has_flag(rdram, p, MovementIntent::corner_window) && q_action == 0x13) {
        next_step(rdram, ctx, p, 5);
        next_step(rdram, ctx, q, 0x24);
        hit(rdram, q, kCornerShove);
        return 1;
    }
    // A short walk passes through its first linked participant. This stands after the earlier
    // cases, so a linked participant that is moving still leads to a meeting.
    if (has_flag(rdram, p, MovementIntent::short_walk_40) &&
        static_cast<uint8_t>(j) == xlate::read(rdram, p, R::first_link)) {
        return 0;
    }
    if (on_edge) {
        if ((xlate::read(rdram, q, R::flags_a) & kHeldBack) == 0) {
            next_step(rdram, ctx, p, 0x24);
            hit(rdram, p, kEdgeShove);
            call(func_800A5594, rdram, ctx, q, 0x24);
            hit(rdram, q, kWalkersMeet);
            return 1;
        }
        // In mode 0 the walk is held in place and not ended: the zeroed shift makes the next walk
        // step move nothing, and the planner clears the blocked flag when it runs again. Any other
        // mode falls through to the stop.
        if (mode == 0) {
            change_flags_b(rdram, p, 0, xlate::bits(FlagsB::walking_blocked));
            xlate::write(rdram, p, R::shift_x, 0.0f);
            xlate::write(rdram, p, R::shift_z, 0.0f);
            return 0;
        }
    }
    stop(rdram, ctx, p);
    return 1;
}

} // namespace

extern "C" void func_800B8214(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const auto mode = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 1)));
    // The answer is cut to a signed byte before it is compared, so -1 means nobody was met and
    // other values number the participant's record.
    const auto j = static_cast<int8_t>(
        call(func_800A4170, rdram, ctx, p, 0, widened(-1), static_cast<uint32_t>(SeparationMode::report)));
    ctx->r2 = j == -1 ? 0 : meet(rdram, ctx, p, j, mode);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B8214, 0x5C8, func_800B8214);

// ---- The run step --------------------------------------------------------------

namespace {

constexpr uint16_t kA = 0x8000;
constexpr uint16_t kB = 0x4000;
constexpr uint16_t kShoulders = 0x0030;
constexpr uint32_t kLaunchers = xlate::bits(Abilities::launch_short) | xlate::bits(Abilities::launch_long);
constexpr int32_t kLaunchGate = 512;
constexpr int32_t kSideGate = 171;
constexpr float kLongLaunchDistance = 390.0f;
constexpr float kLaunchDistance = 180.0f;
constexpr double kLaunchTolerance = 12.0;
// The relation and the point lie one after the other in the frame and must not overlap.
// func_800B87DC sizes its frame from the second of them.
constexpr uint32_t kRelationSlot = kLocal;
constexpr uint32_t kPointSlot = kLocal + PlanarRelation::size;

// Arguments of one run step: p is the walker, o the opponent, held the buttons down, pressed the
// newly pressed ones, and stick the low byte of the fifth argument.
struct Run {
    uint8_t* rdram;
    xlate_context* ctx;
    const StackFrame& stack;
    uint32_t p, o;
    uint16_t held, pressed;
    uint32_t stick;
};

int32_t heading_of(const Run& r) {
    return xlate::read(r.rdram, r.p, R::heading);
}

// The launch: the arena's edge ahead lies just within the launch distance.
void launch(const Run& r) {
    // The long distance wins when both launch abilities are present.
    const float limit = has_ability(r.rdram, r.p, Abilities::launch_long) ? kLongLaunchDistance : kLaunchDistance;
    const uint32_t point = r.stack.at(kPointSlot);
    call(func_800A37F8, r.rdram, r.ctx, reference(r.p), static_cast<uint32_t>(heading_of(r)), point);
    call(func_8009FB94, r.rdram, r.ctx, reference(r.p), point, 0);
    const float d = r.ctx->f0.fl;
    // The edge must lie in a band of 12 below the limit. With the limit 180, distances from 168 to
    // 180 start the action, while 185 is too far and 160 too near.
    if (d <= limit && static_cast<double>(limit - d) <= kLaunchTolerance) {
        started(r.rdram, r.ctx, r.p, 0x57);
    }
}

bool near_a_side_heading(const Run& r) {
    for (int32_t k = 0; k < 4; k++) {
        if (apart(r.rdram, r.ctx, word(r.rdram, rom::kDiagonalHeadings, k), heading_of(r)) < kSideGate) {
            return true;
        }
    }
    return false;
}

// The edge run and the launch toward an opponent outside; true when the
// step ends here.
bool edge_moves(const Run& r) {
    const uint32_t ab = abilities(r.rdram, r.p);
    if (has_flag(r.rdram, r.p, FlagsB::edge_zone) && (r.held & kA) != 0 &&
        (ab & xlate::bits(Abilities::edge_run)) != 0) {
        return started(r.rdram, r.ctx, r.p, 0x5A);
    }
    if (!has_flag(r.rdram, r.p, FlagsB::inside) || (ab & kLaunchers) == 0 || !has_flag(r.rdram, r.o, FlagsB::outside)) {
        return false;
    }
    const uint32_t relation = r.stack.at(kRelationSlot);
    call(func_8009FB94, r.rdram, r.ctx, reference(r.p), reference(r.o), relation);
    const int32_t toward = xlate::read(r.rdram, relation, PlanarRelation::heading);
    // The walker must head within 512 of the opponent, and either the button or the stick must ask
    // for the launch.
    if (apart(r.rdram, r.ctx, heading_of(r), toward) > kLaunchGate || ((r.held & kA) == 0 && r.stick == 0)) {
        return false;
    }
    bool takes = (r.held & kA) != 0;
    // The stick alone needs its own ability and a heading less than 171 off one of the four side
    // headings; the button needs neither.
    if (r.stick != 0 && (ab & xlate::bits(Abilities::stick_launch)) != 0 && near_a_side_heading(r)) {
        takes = true;
    }
    if (!takes) {
        return false;
    }
    // The step ends here even if the edge is not yet at the launch distance, so no walking move
    // and no direction press is looked at while the launch is being asked for.
    launch(r);
    return true;
}

bool walking_moves(const Run& r) {
    // func_800B8DD0 in mode 0 just tests the position, and it relies on the target side the
    // planner chose. That is why a side walk by held directions is required and a corner walk is
    // shut out.
    if (has_flag(r.rdram, r.p, FlagsB::inside) && has_ability(r.rdram, r.p, Abilities::side_start) &&
        has_flag(r.rdram, r.p, MovementIntent::held) && !has_flag(r.rdram, r.p, MovementIntent::to_corner) &&
        (r.pressed & kA) != 0 && call(func_800B8DD0, r.rdram, r.ctx, r.p, 0) == 1) {
        call(func_800A54B0, r.rdram, r.ctx, r.p, 0x5C);
        return true;
    }
    // From here on a walker on the edge zone starts nothing.
    if (!has_flag(r.rdram, r.p, FlagsB::inside) && !has_flag(r.rdram, r.p, FlagsB::outside)) {
        return false;
    }
    if ((r.held & kB) != 0) {
        // The 0x4000 button is looked at before the 0x0030 ones and wins if both are held. It
        // gives 0x4F against an opponent who can be taken, is near and lies less than 512 off the
        // heading, and 7 in other cases.
        const bool close =
            static_cast<double>(xlate::read(r.rdram, kOpponentDistance)) < constant(r.rdram, rom::kWalkStrikeLimit);
        if (has_flag(r.rdram, r.o, FlagsB::can_be_taken) && close &&
            apart(r.rdram, r.ctx, opponent_heading(r.rdram), heading_of(r)) < kLaunchGate) {
            return started(r.rdram, r.ctx, r.p, 0x4F);
        }
        return started(r.rdram, r.ctx, r.p, 7);
    }
    if ((r.held & kShoulders) != 0) {
        return started(r.rdram, r.ctx, r.p, 6);
    }
    return false;
}

} // namespace

extern "C" void func_800B87DC(uint8_t* rdram, xlate_context* ctx) {
    // The fifth argument lies on the caller's stack, so it is fetched before StackFrame takes its
    // room from the same stack.
    const uint32_t stick = xlate::stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kPointSlot + 0x10);
    const Run r{rdram,
                ctx,
                stack,
                arg(ctx, 0),
                arg(ctx, 1),
                static_cast<uint16_t>(arg(ctx, 2)),
                static_cast<uint16_t>(arg(ctx, 3)),
                stick & 0xFF};
    // A walk with the command window takes corner commands and nothing else, so even a new
    // direction press does not stop it.
    if (has_flag(rdram, r.p, MovementIntent::corner_window)) {
        call(func_800B9058, rdram, ctx, r.p, r.o, r.pressed);
        return;
    }
    if (!rule_b(rdram, engine::MatchTypeB::no_outside_count) && edge_moves(r)) {
        return;
    }
    if (walking_moves(r)) {
        return;
    }
    if ((r.pressed & kDirections) != 0) {
        // The step alone is written; unlike stop, this does not run the action again.
        xlate::write(rdram, r.p, R::step, kStoppingStep);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B87DC, 0x5F4, func_800B87DC);

// ---- The side position and the corner command window --------------------------

namespace {

// The participant's coordinate toward its target side: +z, +x, -z, -x.
bool toward_side(const uint8_t* rdram, uint32_t p, float& u) {
    const uint32_t ref = reference(p);
    // The sign is turned for sides 2 and 3 so that the value grows toward the target side in every
    // case, and one pair of limits serves all four.
    switch (target_side(rdram, p)) {
        case 0:
            u = xlate::read(rdram, ref, BodyPoint::z);
            return true;
        case 1:
            u = xlate::read(rdram, ref, BodyPoint::x);
            return true;
        case 2:
            u = -xlate::read(rdram, ref, BodyPoint::z);
            return true;
        case 3:
            u = -xlate::read(rdram, ref, BodyPoint::x);
            return true;
        default:
            return false;
    }
}

} // namespace

// Mode 0 answers whether the participant is inside the side window and changes nothing. Any other
// mode moves a participant past the threshold onto the side's line and returns 1, or returns 0
// without a move.
extern "C" void func_800B8DD0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t p = arg(ctx, 0);
    const auto mode = static_cast<int16_t>(arg(ctx, 1));
    ctx->r2 = 0;
    float u = 0.0f;
    // A target side outside 0..3 has no coordinate: not in the window, not moved.
    if (!toward_side(rdram, p, u)) {
        return;
    }
    const double v = u;
    if (mode == 0) {
        // The lower limit belongs to the window, the upper one does not.
        ctx->r2 = constant(rdram, rom::kSideWindow, 0) <= v && v < constant(rdram, rom::kSideWindow, 1) ? 1 : 0;
        return;
    }
    if (v < constant(rdram, rom::kSideThreshold)) {
        return;
    }
    const int32_t side = target_side(rdram, p);
    const double line = constant(rdram, rom::kSideLineValues, static_cast<uint32_t>(side));
    // The difference is turned back into arena coordinates. For a line of 100 and a value of 90,
    // side 0 moves z from 90 by +10 to 100, and side 2 moves z from -90 by -10 to -100.
    const auto d = static_cast<float>(side < 2 ? line - v : v - line);
    const uint32_t shift = stack.at(kLocal);
    // Odd sides lie along x and even ones along z, so the other of the two components stays zero.
    xlate::write(rdram, shift, Vec3f::axis, kX, side % 2 == 1 ? d : 0.0f);
    xlate::write(rdram, shift, Vec3f::axis, kZ, side % 2 == 0 ? d : 0.0f);
    call(func_800A2490, rdram, ctx, p, shift);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B8DD0, 0x288, func_800B8DD0);

namespace {
// The 0x8000, 0x4000 and 0x0030 buttons of the run step in one mask.
constexpr uint16_t kCornerCommands = 0xC030;
constexpr uint32_t kCornerSituation = 3;
} // namespace

// The result is 0 on every path. What the command achieved is left in the intent bits, which
// corner_arrivals reads when the corner is reached.
extern "C" void func_800B9058(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t p = arg(ctx, 0);
    const uint32_t o = arg(ctx, 1);
    const auto pressed = static_cast<uint16_t>(arg(ctx, 2));
    ctx->r2 = 0;
    if (!has_flag(rdram, p, FlagsB::inside)) {
        return;
    }
    const uint32_t corner = planar_point_on_stack(rdram, stack, kLocal, corner_point(target_side(rdram, p)));
    call(func_8009FB94, rdram, ctx, reference(p), corner, 0);
    const double d = ctx->f0.fl;
    // This fails just when the opponent's meter is full and the own one is not.
    const bool meter = has_flag(rdram, p, FlagsB::meter_full) || !has_flag(rdram, o, FlagsB::meter_full);
    // Either bit closes the window, so one walk gets a single attempt and a short walk gets none.
    const uint16_t taken = xlate::bits(MovementIntent::short_walk_40) | xlate::bits(MovementIntent::corner_command);
    // Both ends of the distance window count as inside it.
    if (has_flag(rdram, p, MovementIntent::corner_window) && meter && has_flag(rdram, p, MovementIntent::to_corner) &&
        (intent(rdram, p) & taken) == 0 && (pressed & kCornerCommands) != 0 &&
        constant(rdram, rom::kCornerCommandWindow, 0) <= d && d <= constant(rdram, rom::kCornerCommandWindow, 1)) {
        // corner_command is set even when this check refuses, so the attempt is used up and the
        // arrival keeps the plain action 19. With several buttons pressed at once, 0x8000 decides
        // the variant.
        if (call(func_8009EBF0, rdram, ctx, p, 0, kCornerSituation) != 0) {
            add(rdram, p, {(pressed & kA) != 0 ? MovementIntent::a_variant : MovementIntent::other_variant});
        }
        add(rdram, p, {MovementIntent::corner_command});
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B9058, 0x214, func_800B9058);

// ---- Two steps of the move routines --------------------------------------------

extern "C" void func_800B926C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    // The walk runs in mode 1 with no buttons held, so edges are reacted to but the moves that
    // need 0x0004 cannot start. A walk that ended gives 0, and the participant is not placed on a
    // line.
    if (call(func_800B7A60, rdram, ctx, p, 0, 1) == 1) {
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = call(func_800B8DD0, rdram, ctx, p, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B926C, 0x68, func_800B926C);

namespace {
// The relation, the corner and the shift each get their own part of the frame, which func_800B92D4
// sizes to hold all three.
constexpr uint32_t kCornerSlot = kLocal + PlanarRelation::size;
constexpr uint32_t kShiftSlot = kCornerSlot + 0x10;
} // namespace

extern "C" void func_800B92D4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kShiftSlot + 0x10);
    const uint32_t p = arg(ctx, 0);
    ctx->r2 = 0;
    if (call(func_800B7A60, rdram, ctx, p, 0, 1) == 1) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t corner = planar_point_on_stack(rdram, stack, kCornerSlot, corner_point(target_side(rdram, p)));
    const uint32_t relation = stack.at(kLocal);
    // The corner is passed first, so the heading runs from the corner to the participant and a
    // positive shift along it leads away from the corner.
    call(func_8009FB94, rdram, ctx, corner, reference(p), relation);
    const float d = xlate::read(rdram, relation, PlanarRelation::distance);
    if (static_cast<double>(d) > constant(rdram, rom::kCornerClearance, 0)) {
        ctx->r2 = 0;
        return;
    }
    // The shift brings the distance to exactly the second value. If that were 100, a participant
    // 90 away would move out by 10, and one farther away than 100 would be drawn in.
    const auto by = static_cast<float>(constant(rdram, rom::kCornerClearance, 1) - static_cast<double>(d));
    const uint32_t shift = stack.at(kShiftSlot);
    call(func_8009FA94, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, relation, PlanarRelation::heading)),
         float_word(by), shift);
    call(func_800A2490, rdram, ctx, p, shift);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B92D4, 0x11C, func_800B92D4);

// ---- The side chosen with a direction command ------------------------------------

namespace {

// A diagonal stands for two neighbouring sides, and a heading strictly between these limits from
// the first selects the second.
constexpr int32_t kNextSideLow = 512;
constexpr int32_t kNextSideHigh = 1536;
// 227 lies as far above 0 as 1821 lies below 2048, so the two limits ask for nearly the same
// heading and nearly the opposite one.
constexpr int32_t kBehindLimit = 227;
constexpr int32_t kFacingLimit = 1821;
constexpr uint32_t kFromBehind = 0x800;

struct SingleSide {
    uint16_t bits;
    int32_t side;
};
constexpr SingleSide kSingleSides[] = {{0x800, 0}, {0x100, 1}, {0x400, 2}, {0x200, 3}};

} // namespace

// A code other than the four single and the four diagonal directions sets
// no side and gives 0.
extern "C" void func_800C0E10(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const auto bits = static_cast<uint16_t>(arg(ctx, 1));
    const int32_t heading = xlate::read(rdram, p, R::heading);
    const auto c = static_cast<int32_t>(call(func_800A40EC, rdram, ctx, bits));
    int32_t k = -1;
    if (c == -1) {
        for (const SingleSide& s : kSingleSides) {
            // The code must match exactly, so a single side is found for 0x800 but none for two
            // directions at once or for a code with other bits set.
            if (s.bits == bits) {
                k = s.side;
            }
        }
        if (k == -1) {
            ctx->r2 = 0;
            return;
        }
    } else {
        k = c;
        const int32_t e = apart(rdram, ctx, word(rdram, rom::kDiagonalHeadings, k), heading);
        if (e > kNextSideLow && e < kNextSideHigh) {
            // The second side of diagonal c is the next in the ring: c = 3 with the heading 1000
            // off gives side 0.
            k = (k + 1) & 3;
        }
    }
    // The difference is measured again because k may have moved on to the next side.
    const int32_t e = apart(rdram, ctx, word(rdram, rom::kDiagonalHeadings, k), heading);
    const bool from_behind = (xlate::read(rdram, p, R::hit_descriptor) & kFromBehind) != 0;
    // With the 0x800 bit in the descriptor the participant must already head toward the side, less
    // than 227 off; without it, it must face away from it, at least 1821 off. In between the side
    // is refused and the old target side stays.
    const bool accepted = from_behind ? e < kBehindLimit : e >= kFacingLimit;
    if (accepted) {
        set_target_side(rdram, p, k);
    }
    ctx->r2 = accepted ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C0E10, 0x220, func_800C0E10);
