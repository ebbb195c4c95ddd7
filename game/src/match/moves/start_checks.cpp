// The start checks of a standing participant and the routines they share.
// A paired start sets both actions without a run in this frame and links the
// records: the starter drives the pair and holds the other, whose stepped bit
// keeps the control loop from stepping it on its own before the starter does.
#include "game/match/moves/start_checks.h"

#include "../angle_calls.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/match/arena_positions.h"
#include "game/match/counters.h"
#include "game/match/geometry.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/moves/corner_exchange.h"
#include "game/match/moves/permission.h"
#include "game/match/placement.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;
using engine::MatchTypeB;

namespace {

// Command bits.
constexpr uint16_t kCorner = 0x0004;
// In func_800BADA4 this same bit, when held, leads to the pair 0x2B/0x2C or to the kneeling pair;
// edge_move asks for it as a fresh press.
constexpr uint16_t kEdgeMove = 0x0008;
constexpr uint16_t kGuard = 0x0010;
constexpr uint16_t kGrapple = 0x0020;
constexpr uint16_t kLowStrike = 0x4000;
constexpr uint16_t kHighStrike = 0x8000;
// Four direction bits taken together. func_800B9DA0 only asks whether one of them is held, and
// then skips its paired start.
constexpr uint16_t kDirections = 0x0F00;

// Headings count 4096 units to a full turn, so 512 is 45 degrees, 1024 is 90 and 2048 is 180.
constexpr int32_t kEighthTurn = 512;
constexpr int32_t kLinedUp = 112;
// This is kHalfTurn less kLinedUp, 2048 - 112 = 1936, so both limits leave the same slack of just
// under ten degrees, one around equal headings and one around opposite ones.
constexpr int32_t kLinedUpFacing = 1936;
constexpr int32_t kQuarterTurn = 1024;
constexpr int32_t kHalfTurn = 2048;
// Added to paired_start_variant when the pair 0x33/0x34 was begun by the grapple command rather
// than the high strike.
constexpr uint8_t kVariantOfGrapple = 0x10;
constexpr int16_t kKneeling = 0x29;
constexpr int16_t kStickMove = 0x16;
constexpr int16_t kStickMoveHeld = 0x17;
// The frame holds the area for calls first and one PlanarRelation after it, so the relation begins
// at offset kCallFrame and callees do not overwrite it.
constexpr uint32_t kRelationFrame = kCallFrame + PlanarRelation::size;
constexpr uint32_t kRelation = kCallFrame;

// Each value is a position in the table of doubles at rom::kPairReachMargins, so the numbers must
// follow the table's order and not the order in which the pairs are tried.
enum Margin : uint32_t { margin_2f = 0, margin_2d = 1, margin_4e = 2, margin_33 = 3, margin_2b = 4 };
// A bit of flag word A that the pairs 0x2F/0x30 and 0x33/0x34 clear on the starter.
constexpr uint32_t kPairCleared = 0x1000000;

bool inside(const uint8_t* rdram, uint32_t r) {
    return has_flag(rdram, r, FlagsB::inside);
}
bool on_edge(const uint8_t* rdram, uint32_t r) {
    return has_flag(rdram, r, FlagsB::edge_zone);
}
bool outside(const uint8_t* rdram, uint32_t r) {
    return has_flag(rdram, r, FlagsB::outside);
}
bool inside_or_outside(const uint8_t* rdram, uint32_t r) {
    return inside(rdram, r) || outside(rdram, r);
}
// Sharing the edge does not count: two participants who both have neither the inside nor the
// outside flag are not in the same zone, so no paired start joins them.
bool same_zone(const uint8_t* rdram, uint32_t a, uint32_t b) {
    return (inside(rdram, a) && inside(rdram, b)) || (outside(rdram, a) && outside(rdram, b));
}

// A side's or corner's mask; an index past the table's four allows nothing.
uint16_t mask(const uint8_t* rdram, const rom::RomData& table, int32_t index) {
    // The sign is tested before the cast. Callers may pass -1 or a large unsigned code turned
    // negative, and both give an empty mask, which fails every test made with it.
    if (index < 0 || static_cast<uint32_t>(index) >= table.count) {
        return 0;
    }
    return xlate::rd_u16(rdram, table.address + table.element_size * index);
}
int16_t side_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::arena_side);
}

// Starts a single action through func_800A553C. Paired starts use func_800A54B0 instead, because
// their actions must not also run in this frame.
void run_again(uint8_t* rdram, xlate_context* ctx, uint32_t r, int16_t action) {
    call(func_800A553C, rdram, ctx, r, static_cast<uint32_t>(action));
}
void start_effect(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    call(func_800D8094, rdram, ctx, r);
}
int32_t magnitude(int32_t v) {
    return v < 0 ? -v : v;
}
// Looks at the action still in the record, so it has to be asked before run_again puts a new one
// there.
bool from_stick_move(const uint8_t* rdram, uint32_t r) {
    const int16_t action = xlate::read(rdram, r, R::action);
    return action == kStickMove || action == kStickMoveHeld;
}
uint32_t reference_point(uint32_t r) {
    return R::body_points.at(r, kReferencePoint);
}
float relation_distance(const uint8_t* rdram, uint32_t relation) {
    return xlate::read(rdram, relation, PlanarRelation::distance);
}
int32_t relation_heading(const uint8_t* rdram, uint32_t relation) {
    return xlate::read(rdram, relation, PlanarRelation::heading);
}

// The starter within the other's reach radius toward it, by the pair's margin.
bool within_reach(uint8_t* rdram, xlate_context* ctx, uint32_t centre, uint32_t starter, uint32_t other, float distance,
                  Margin margin) {
    // The callee leaves its radius in f0, so it is read straight after this call, before another
    // call can replace it.
    call(func_800A0100, rdram, ctx, centre, reference_point(starter),
         static_cast<uint32_t>(xlate::read(rdram, other, R::heading)));
    const double radius = static_cast<double>(ctx->f0.fl);
    // Entries are 8 bytes wide: margin_33 is 3 and reads the double at byte 24. The sum is
    // compared in double precision, and a distance exactly equal to it is out of reach.
    const double extra = xlate::rd_f64(rdram, rom::kPairReachMargins.address + 8 * margin);
    return radius + extra > static_cast<double>(distance);
}

// What every paired start asks of the two: the other may be taken, is within
// reach, is not guarded by another start in this frame, and shares the zone.
bool may_pair(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t o, float distance, Margin margin) {
    // The flag test stands first, so the reach routine is not called for an opponent who cannot be
    // taken. Only the other's guard bit is asked here; the starter's own does not stop the start.
    return has_flag(rdram, o, FlagsB::can_be_taken) &&
           within_reach(rdram, ctx, xlate::address_of(o, R::x), p, o, distance, margin) &&
           !has_flag(rdram, o, FlagsA::guard) && same_zone(rdram, p, o);
}

// Describes one paired start: the action for each side, whether kPairCleared is taken off the
// starter, and whether the other's first_link is pointed back at the starter.
struct Pair {
    int16_t starter, other;
    bool clears_bit;
    bool links_first;
};
constexpr Pair kPair2F{0x2F, 0x30, true, true};
constexpr Pair kPair2D{0x2D, 0x2E, false, false};
constexpr Pair kPair33{0x33, 0x34, true, true};
constexpr Pair kPair2B{0x2B, 0x2C, false, true};

// Joins two records once may_pair has agreed; it tests nothing itself. Both get the guard bit, so
// a later may_pair in the same frame refuses either of them as the other, and only the starter
// gets drives_pair.
void start_pair(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t o, const Pair& pair) {
    if (pair.clears_bit) {
        change_flags_a(rdram, p, kPairCleared, 0);
    }
    change_flags_a(rdram, p, 0, xlate::bits(FlagsA::guard));
    change_flags_b(rdram, p, 0, xlate::bits(FlagsB::drives_pair) | xlate::bits(FlagsB::stepped_this_frame));
    change_flags_a(rdram, o, 0, xlate::bits(FlagsA::guard));
    change_flags_b(rdram, o, 0, xlate::bits(FlagsB::stepped_this_frame));
    call(func_800A54B0, rdram, ctx, p, static_cast<uint32_t>(pair.starter));
    call(func_800A54B0, rdram, ctx, o, static_cast<uint32_t>(pair.other));
    const auto starter = static_cast<uint8_t>(index_of(rdram, p));
    // The link runs both ways: the starter keeps the other's index in first_held, and the other
    // keeps the starter's in opponent. Both are participant indices, not record addresses.
    xlate::write(rdram, p, R::first_held, static_cast<uint8_t>(index_of(rdram, o)));
    xlate::write(rdram, o, R::opponent, static_cast<int8_t>(starter));
    // The pair 0x2D/0x2E does not ask for this, so the other's first_link keeps whatever it held
    // before.
    if (pair.links_first) {
        xlate::write(rdram, o, R::first_link, starter);
    }
}

uint32_t result(bool started) {
    return started ? 1u : 0u;
}

// Tries 0x58, then 0x59, then 0x5B, and the first that fits wins. The rule no_outside_count shuts
// off the first two but leaves 0x5B open. The relation is built in the caller's stack frame.
bool strike_from_edges(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t p, uint32_t o,
                       uint16_t held, uint16_t pressed, uint16_t edges) {
    if ((pressed & kHighStrike) == 0) {
        return false;
    }
    if (!rule_b(rdram, MatchTypeB::no_outside_count)) {
        call(func_8009FB94, rdram, ctx, reference_point(p), reference_point(o), stack.at(kRelation));
        const int32_t h = relation_heading(rdram, stack.at(kRelation));
        if (inside(rdram, p) && outside(rdram, o)) {
            const auto side = static_cast<int16_t>(call(func_800A5C08, rdram, ctx, p, edges));
            // The side is stored before the heading test, so target_side has changed even when
            // that test fails and the later choices are tried.
            xlate::write(rdram, p, R::target_side, side);
            // The mask keeps the index within four 4-byte entries whatever the side is: side 3
            // reads at byte 12, and -1 also becomes 3. The value stored in target_side stays
            // unmasked.
            const uint32_t at = rom::kDiagonalHeadings.address + 4 * (static_cast<uint32_t>(side) & 3);
            // The opponent must lie within 45 degrees of that diagonal to either side: a
            // difference of -512 passes and 513 fails.
            if (magnitude(folded(rdram, ctx, xlate::rd_s32(rdram, at), h)) <= kEighthTurn) {
                run_again(rdram, ctx, p, 0x58);
                start_effect(rdram, ctx, p);
                return true;
            }
        }
        if (on_edge(rdram, p) && has_ability(rdram, p, Abilities::edge_move_59) &&
            (mask(rdram, rom::kStartSideMasks, side_of(rdram, p)) & held) != 0) {
            run_again(rdram, ctx, p, 0x59);
            return true;
        }
    }
    // This choice reads the direction from edges, where 0x59 reads it from held. func_800DD200
    // comes last, so it is called only when all the other conditions hold, and a zero from it
    // refuses the start.
    if (on_edge(rdram, p) && has_ability(rdram, p, Abilities::edge_move_5b) &&
        (mask(rdram, rom::kStartSecondSideMasks, side_of(rdram, p)) & edges) != 0 &&
        call(func_800DD200, rdram, ctx, p) != 0) {
        run_again(rdram, ctx, p, 0x5B);
        return true;
    }
    return false;
}

// The routine called reads target_side from the record, so callers must store the wanted corner
// there first.
bool corner_free(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    return call(func_800BB194, rdram, ctx, p) == 1;
}

// Starts action 9 toward a corner, from inside or from the edge. A failed inside attempt falls
// through to the edge conditions, and target_side may have changed by then.
bool corner_start(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint16_t pressed, uint16_t held, uint16_t edges) {
    if ((pressed & kCorner) == 0) {
        return false;
    }
    if (inside(rdram, p)) {
        const auto k = static_cast<int16_t>(call(func_800A52D8, rdram, ctx, p, 0, 1));
        xlate::write(rdram, p, R::target_side, k);
        // A k of -1 means no corner was found. It has already been written to target_side, and
        // this test stops it before the mask and the occupancy check.
        if (k != -1 && (mask(rdram, rom::kCornerDirectionMasks, k) & held) != 0 && corner_free(rdram, ctx, p)) {
            run_again(rdram, ctx, p, 9);
            // The step is set after the start, so 1 is the value that stands whatever the start
            // itself left there.
            moves::set_step(rdram, p, 1);
            start_effect(rdram, ctx, p);
            return true;
        }
    }
    const uint16_t edge_mask = mask(rdram, rom::kEdgeCornerMasks, side_of(rdram, p));
    // The mask is tested against edges and held separately, so different bits of it may satisfy
    // the two. edge_move is stricter: it combines both words first and needs the same bit in each.
    if (!on_edge(rdram, p) ||
        !(has_flag(rdram, p, FlagsB::meter_full) || has_ability(rdram, p, Abilities::corner_from_edge)) ||
        (edge_mask & edges) == 0 || (edge_mask & held) == 0) {
        return false;
    }
    // Cleared first so that a bit left from an earlier start cannot survive when the call below
    // does not return 1.
    change_flags_a(rdram, p, xlate::bits(FlagsA::turn_side), 0);
    int16_t k = side_of(rdram, p);
    if (call(func_800A2830, rdram, ctx, p, edges) == 1) {
        change_flags_a(rdram, p, 0, xlate::bits(FlagsA::turn_side));
        // Steps to the previous corner and wraps: side 2 gives 1, and side 0 gives -1 & 3 = 3.
        k = static_cast<int16_t>((k - 1) & 3);
    }
    xlate::write(rdram, p, R::target_side, k);
    // On refusal turn_side and target_side keep their new values; only the action is left alone.
    if (!corner_free(rdram, ctx, p)) {
        return false;
    }
    run_again(rdram, ctx, p, 9);
    moves::set_step(rdram, p, 1);
    return true;
}

// Handles the three zones in turn, inside, edge and outside. A direction counts only if its bit is
// in both held and edges, and no action starts without a fresh press of kEdgeMove.
bool edge_move(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint16_t held, uint16_t pressed, uint16_t edges) {
    const uint16_t m = held & edges;
    const bool pressing = (pressed & kEdgeMove) != 0;
    if (inside(rdram, p) && pressing) {
        const uint32_t code = call(func_800A4010, rdram, ctx, edges);
        // The code is worked out from edges alone, but its mask is applied to the combined bits,
        // so the direction must also be held. A code beyond the table gives mask 0 and refuses.
        if ((m & mask(rdram, rom::kEightWayDirectionMasks, static_cast<int32_t>(code))) != 0) {
            xlate::write(rdram, p, R::target_side, static_cast<int16_t>(call(func_800A3FA4, rdram, ctx, m)));
            start_effect(rdram, ctx, p);
            // A nonzero result means that routine has taken the command, so 0x54 is started only
            // on zero. The caller is told of a start in both cases.
            if (call(func_800DDF9C, rdram, ctx, p) == 0) {
                run_again(rdram, ctx, p, 0x54);
            }
            return true;
        }
    }
    if (on_edge(rdram, p)) {
        const int16_t side = side_of(rdram, p);
        // Written before the press is looked at, so on the edge target_side follows arena_side
        // even when nothing starts.
        xlate::write(rdram, p, R::target_side, side);
        // func_800DD970 is asked only if func_800DDF9C returned zero. If both return zero, control
        // goes on to the other side mask below instead of giving up.
        if ((m & mask(rdram, rom::kStartSecondSideMasks, side)) != 0 && pressing &&
            (call(func_800DDF9C, rdram, ctx, p) != 0 || call(func_800DD970, rdram, ctx, p) != 0)) {
            return true;
        }
        if (pressing && (m & mask(rdram, rom::kStartSideMasks, side)) != 0 &&
            !rule_b(rdram, MatchTypeB::no_outside_count)) {
            // Replaces the arena side stored above with the one worked out from edges, before
            // action 0x54 starts and can read it.
            xlate::write(rdram, p, R::target_side, static_cast<int16_t>(call(func_800A5C08, rdram, ctx, p, edges)));
            run_again(rdram, ctx, p, 0x54);
            return true;
        }
    }
    if (outside(rdram, p) && !has_flag(rdram, p, FlagsB::eliminated) && pressing) {
        // Outside, the side is found from the participant's reference point rather than taken from
        // arena_side.
        const auto side = static_cast<int16_t>(call(func_800A5D70, rdram, ctx, reference_point(p)));
        xlate::write(rdram, p, R::target_side, side);
        if ((m & mask(rdram, rom::kStartSecondSideMasks, side)) != 0) {
            run_again(rdram, ctx, p, 0x55);
            start_effect(rdram, ctx, p);
            return true;
        }
    }
    return false;
}

// A held direction outranks the opponent's place: the second side mask gives 0x1A, the first gives
// 0x1B. With neither held, an opponent inside gives 0x1A, one outside 0x1B and one on the edge
// 0x1C. If nothing matches, action stays 0 and no start is made.
void from_the_edge(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t o, uint16_t held, uint32_t relation) {
    const int16_t side = side_of(rdram, p);
    int16_t action = 0;
    if ((mask(rdram, rom::kStartSecondSideMasks, side) & held) != 0) {
        action = 0x1A;
    } else if ((mask(rdram, rom::kStartSideMasks, side) & held) != 0) {
        action = 0x1B;
    } else if (inside(rdram, o)) {
        action = 0x1A;
    } else if (outside(rdram, o)) {
        action = 0x1B;
    } else if (on_edge(rdram, o)) {
        change_flags_a(rdram, p, xlate::bits(FlagsA::turn_side), 0);
        // A difference of exactly zero also sets turn_side; only a positive one leaves it cleared.
        if (folded(rdram, ctx, xlate::read(rdram, p, R::heading), relation_heading(rdram, relation)) <= 0) {
            change_flags_a(rdram, p, 0, xlate::bits(FlagsA::turn_side));
        }
        action = 0x1C;
    }
    if (action != 0) {
        run_again(rdram, ctx, p, action);
    }
}

bool low_strike(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t o, uint16_t held, uint32_t relation) {
    // Cleared before the command is tested, so the bit goes even when this check declines and
    // returns false.
    change_flags_a(rdram, p, xlate::bits(FlagsA::from_actions_16_17), 0);
    if ((held & kLowStrike) == 0) {
        return false;
    }
    change_flags_a(rdram, p, xlate::bits(FlagsA::pair_33_34_ability), 0);
    if (inside_or_outside(rdram, p)) {
        // The reach from the other's reference point; its guard is not asked.
        if (has_flag(rdram, o, FlagsB::can_be_taken) &&
            within_reach(rdram, ctx, reference_point(o), p, o, relation_distance(rdram, relation), margin_4e) &&
            same_zone(rdram, p, o)) {
            // Someone close enough is met with 0x4E, or 0x23 while an object is carried. Out of
            // reach the choice is 0x1D, and only that branch records that the move came out of
            // 0x16 or 0x17.
            run_again(rdram, ctx, p, has_flag(rdram, p, FlagsA::carrying_object) ? int16_t{0x23} : int16_t{0x4E});
        } else {
            if (from_stick_move(rdram, p)) {
                change_flags_a(rdram, p, 0, xlate::bits(FlagsA::from_actions_16_17));
            }
            run_again(rdram, ctx, p, 0x1D);
        }
        return true;
    }
    if (on_edge(rdram, p)) {
        // The callee reports nothing back, so the command counts as handled even if no action was
        // chosen there.
        call(func_800BA694, rdram, ctx, p, o, held, relation);
        return true;
    }
    return false;
}

// The distance travels as a word, and func_800BAA0C takes it back as a float.
bool pair_33(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t o, float distance) {
    return call(func_800BAA0C, rdram, ctx, p, o, float_word(distance)) != 0;
}

// Prefers the pair 0x33/0x34, then 0x3D. A participant with no_pair_33_34 is refused by both,
// since func_800BAA0C tests the same ability, and gets the low strike's actions with
// pair_33_34_ability set to mark the case.
bool high_strike(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t o, uint16_t held, uint32_t relation) {
    change_flags_a(rdram, p, xlate::bits(FlagsA::from_actions_16_17), 0);
    if ((held & kHighStrike) == 0) {
        return false;
    }
    change_flags_a(rdram, p, xlate::bits(FlagsA::pair_33_34_ability), 0);
    start_effect(rdram, ctx, p);
    if (pair_33(rdram, ctx, p, o, relation_distance(rdram, relation))) {
        return true;
    }
    if (from_stick_move(rdram, p)) {
        change_flags_a(rdram, p, 0, xlate::bits(FlagsA::from_actions_16_17));
    }
    if (!has_ability(rdram, p, Abilities::no_pair_33_34)) {
        run_again(rdram, ctx, p, 0x3D);
        return true;
    }
    change_flags_a(rdram, p, 0, xlate::bits(FlagsA::pair_33_34_ability));
    if (on_edge(rdram, p)) {
        call(func_800BA694, rdram, ctx, p, o, held, relation);
    } else {
        run_again(rdram, ctx, p, 0x1D);
    }
    return true;
}

// Tries the pair 0x33/0x34, then 0x18 on a moving opponent, then 0x53. On the edge the last two do
// not apply, so it can return false after start_effect has already run.
bool grapple(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t o, uint16_t held, uint32_t relation) {
    if ((held & kGrapple) == 0) {
        return false;
    }
    start_effect(rdram, ctx, p);
    if (pair_33(rdram, ctx, p, o, relation_distance(rdram, relation))) {
        // Must follow the start, because func_800BAA0C sets the variant to 0 on success. The
        // result here is therefore 0x10, which tells this start from that of the high strike.
        const uint8_t variant = xlate::read(rdram, p, R::paired_start_variant);
        xlate::write(rdram, p, R::paired_start_variant, static_cast<uint8_t>(variant | kVariantOfGrapple));
        return true;
    }
    if (inside(rdram, p) && inside(rdram, o) && has_flag(rdram, o, FlagsB::moving) &&
        has_flag(rdram, o, MovementIntent::corner_window)) {
        const int32_t d =
            magnitude(folded(rdram, ctx, xlate::read(rdram, o, R::heading), relation_heading(rdram, relation)));
        // Accepts an opponent whose heading runs nearly along the line between the two, in either
        // direction: differences of 100 and 1950 pass, while 1000 fails and leaves 0x53.
        if (d <= kLinedUp || d >= kLinedUpFacing) {
            run_again(rdram, ctx, p, 0x18);
            return true;
        }
    }
    if (inside_or_outside(rdram, p)) {
        run_again(rdram, ctx, p, 0x53);
        return true;
    }
    return false;
}

// The pair with an opponent kneeling early in action 0x29: the opponent is
// turned to face the participant's way or its opposite, whichever is nearer.
bool kneeling_pair(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t o, uint32_t relation) {
    // Steps 0 and 1 are accepted. The distance is tested as not below the limit, so a distance
    // equal to the limit is refused too.
    if (xlate::read(rdram, o, R::action) != kKneeling || xlate::read(rdram, o, R::step) >= 2 || on_edge(rdram, o) ||
        !(static_cast<double>(relation_distance(rdram, relation)) <
          xlate::rd_f64(rdram, rom::kKneelingPairLimit.address))) {
        return false;
    }
    const int32_t heading = xlate::read(rdram, p, R::heading);
    const int32_t d = magnitude(folded(rdram, ctx, heading, xlate::read(rdram, o, R::heading)));
    const int32_t target = d >= kQuarterTurn
                               ? heading
                               : static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, static_cast<uint32_t>(heading),
                                                           static_cast<uint32_t>(kHalfTurn)));
    xlate::write(rdram, o, R::path_turn, target);
    // The sign of the turn still to be made picks the animation played on the participant:
    // negative gives 0xC13, while zero and positive give 0xC14.
    const bool left = folded(rdram, ctx, target, xlate::read(rdram, o, R::heading)) < 0;
    call(func_800A0E48, rdram, ctx, p, left ? 0xC13u : 0xC14u, 3);
    // Both records are guarded and marked as stepped, as in start_pair, but drives_pair and
    // first_held are not touched here.
    for (const uint32_t r : {p, o}) {
        change_flags_a(rdram, r, 0, xlate::bits(FlagsA::guard));
        change_flags_b(rdram, r, 0, xlate::bits(FlagsB::stepped_this_frame));
    }
    const auto starter = static_cast<int8_t>(index_of(rdram, p));
    xlate::write(rdram, o, R::opponent, starter);
    xlate::write(rdram, o, R::first_link, static_cast<uint8_t>(starter));
    call(func_800A54B0, rdram, ctx, p, 0x53);
    // Each step is set after its action is started, so these values stand. The opponent restarts
    // 0x29 at step 3, which no longer meets the limit of 2 above, so this start cannot be repeated
    // on it from there.
    moves::set_step(rdram, p, 2);
    call(func_800A54B0, rdram, ctx, o, static_cast<uint32_t>(kKneeling));
    moves::set_step(rdram, o, 3);
    return true;
}

} // namespace

extern "C" void func_800B93F0(uint8_t* rdram, xlate_context* ctx) {
    // Four arguments come in registers and this fifth one on the caller's stack.
    const uint32_t edges = stack_word(rdram, ctx, 0); // before the frame lowers sp
    const StackFrame stack(ctx, kRelationFrame);
    ctx->r2 = result(strike_from_edges(rdram, ctx, stack, arg(ctx, 0), arg(ctx, 1), static_cast<uint16_t>(arg(ctx, 2)),
                                       static_cast<uint16_t>(arg(ctx, 3)), static_cast<uint16_t>(edges)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B93F0, 0x274, func_800B93F0);

extern "C" void func_800B9A94(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = result(edge_move(rdram, ctx, arg(ctx, 0), static_cast<uint16_t>(arg(ctx, 1)),
                               static_cast<uint16_t>(arg(ctx, 2)), static_cast<uint16_t>(arg(ctx, 3))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B9A94, 0x30C, func_800B9A94);

extern "C" void func_800B9DA0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t o = arg(ctx, 1);
    const auto held = static_cast<uint16_t>(arg(ctx, 2));
    const uint32_t distance = arg(ctx, 3);
    if ((held & kCorner) == 0) {
        ctx->r2 = 0;
        return;
    }
    start_effect(rdram, ctx, p);
    // A held direction skips the pair and goes straight to action 3; without one, action 3 is the
    // fallback when the pair is refused. The distance word is passed on unchanged.
    if ((held & kDirections) != 0 || call(func_800B9E44, rdram, ctx, p, o, distance) == 0) {
        run_again(rdram, ctx, p, 3);
    }
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B9DA0, 0xA4, func_800B9DA0);

extern "C" void func_800B9E44(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t o = arg(ctx, 1);
    // The shared zone test would also accept two participants outside, so both are asked to be
    // inside as well.
    const bool pairs = may_pair(rdram, ctx, p, o, arg_float(ctx, 2), margin_2f) && inside(rdram, p) && inside(rdram, o);
    if (pairs) {
        start_pair(rdram, ctx, p, o, kPair2F);
    }
    ctx->r2 = result(pairs);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B9E44, 0x1A4, func_800B9E44);

extern "C" void func_800B9FE8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t o = arg(ctx, 1);
    if ((static_cast<uint16_t>(arg(ctx, 2)) & kGuard) == 0) {
        ctx->r2 = 0;
        return;
    }
    // The edge has its own action, 8, and no paired start; the distance is not even read there.
    if (on_edge(rdram, p)) {
        run_again(rdram, ctx, p, 8);
    } else {
        // Read before start_effect, since calls pass their arguments through the same context and
        // may replace this one.
        const float distance = arg_float(ctx, 3);
        start_effect(rdram, ctx, p);
        if (may_pair(rdram, ctx, p, o, distance, margin_2d)) {
            start_pair(rdram, ctx, p, o, kPair2D);
        } else {
            run_again(rdram, ctx, p, 0x39);
        }
    }
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B9FE8, 0x200, func_800B9FE8);

extern "C" void func_800BA1E8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = result(corner_start(rdram, ctx, arg(ctx, 0), static_cast<uint16_t>(arg(ctx, 1)),
                                  static_cast<uint16_t>(arg(ctx, 2)), static_cast<uint16_t>(arg(ctx, 3))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BA1E8, 0x260, func_800BA1E8);

extern "C" void func_800BA448(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = result(low_strike(rdram, ctx, arg(ctx, 0), arg(ctx, 1), static_cast<uint16_t>(arg(ctx, 2)), arg(ctx, 3)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BA448, 0x24C, func_800BA448);

extern "C" void func_800BA694(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    from_the_edge(rdram, ctx, arg(ctx, 0), arg(ctx, 1), static_cast<uint16_t>(arg(ctx, 2)), arg(ctx, 3));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BA694, 0x1BC, func_800BA694);

extern "C" void func_800BA850(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 =
        result(high_strike(rdram, ctx, arg(ctx, 0), arg(ctx, 1), static_cast<uint16_t>(arg(ctx, 2)), arg(ctx, 3)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BA850, 0x1BC, func_800BA850);

extern "C" void func_800BAA0C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t o = arg(ctx, 1);
    const bool pairs =
        may_pair(rdram, ctx, p, o, arg_float(ctx, 2), margin_33) && !has_ability(rdram, p, Abilities::no_pair_33_34);
    if (pairs) {
        start_pair(rdram, ctx, p, o, kPair33);
        // Resets the variant for every start of this pair; grapple adds its own bit after this
        // routine returns.
        xlate::write(rdram, p, R::paired_start_variant, uint8_t{0});
    }
    ctx->r2 = result(pairs);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BAA0C, 0x1F8, func_800BAA0C);

extern "C" void func_800BAC04(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = result(grapple(rdram, ctx, arg(ctx, 0), arg(ctx, 1), static_cast<uint16_t>(arg(ctx, 2)), arg(ctx, 3)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BAC04, 0x1A0, func_800BAC04);

extern "C" void func_800BADA4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t o = arg(ctx, 1);
    const uint32_t relation = arg(ctx, 3);
    if ((static_cast<uint16_t>(arg(ctx, 2)) & kEdgeMove) == 0) {
        ctx->r2 = 0;
        return;
    }
    start_effect(rdram, ctx, p);
    // The ordinary pair goes first. The kneeling pair is the fallback and does not ask for
    // can_be_taken, the guard bit or the reach margin, only for its own distance limit.
    if (may_pair(rdram, ctx, p, o, relation_distance(rdram, relation), margin_2b)) {
        start_pair(rdram, ctx, p, o, kPair2B);
        ctx->r2 = 1;
        return;
    }
    ctx->r2 = result(kneeling_pair(rdram, ctx, p, o, relation));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BADA4, 0x390, func_800BADA4);

extern "C" void func_800BB134(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    // Only the low byte counts, so an argument of 0x100 is taken as zero and declines.
    if (static_cast<uint8_t>(arg(ctx, 1)) == 0) {
        ctx->r2 = 0;
        return;
    }
    start_effect(rdram, ctx, p);
    run_again(rdram, ctx, p, kStickMove);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BB134, 0x60, func_800BB134);

// Returns 1 if no present participant in action 0x13 or 9 has the same target_side, otherwise 0.
// The caller's own record is among those checked, so it finds itself if it is already in one of
// these actions.
extern "C" void func_800BB194(uint8_t* rdram, xlate_context* ctx) {
    const int16_t wanted = xlate::read(rdram, arg(ctx, 0), R::target_side);
    for (uint32_t k = 0; k < kParticipants; k++) {
        const uint32_t r = record_of(k);
        const int16_t action = xlate::read(rdram, r, R::action);
        // The action test is needed because edge moves also store a side in target_side: someone
        // in 0x54 with side 2 does not occupy corner 2.
        if (present(rdram, k) && xlate::read(rdram, r, R::target_side) == wanted && (action == 0x13 || action == 9)) {
            ctx->r2 = 0;
            return;
        }
    }
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BB194, 0x114, func_800BB194);
