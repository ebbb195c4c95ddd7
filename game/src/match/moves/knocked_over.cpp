// Knocked over by somebody else's flying or edge move, as the attacker's
// hit descriptor says: along the edge zone, facing the side's heading, or
// thrown off along a path. Then the common move's damage with the opponent
// as the attacker; still on the edge zone the participant goes on at once
// with half its contest rating in +0x14, off it it is knocked down, after a
// weak landing that keeps the full rating when its health is low.
#include "game/match/moves/knocked_over.h"

#include "../participant_state.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/contest_ratings.h"
#include "game/match/counters.h"
#include "game/match/dispatcher.h"
#include "game/match/health_meter.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/outcomes.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "reaction_word.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using H = HitDescriptor;
using R = ParticipantRecord;

namespace {

constexpr uint32_t kHeld = 2;
constexpr uint32_t kOnce = 1;
constexpr int32_t kLowHealth = 25;
constexpr int16_t kEdgeMove = 18;

constexpr int16_t kEdgeAirborne = 0xD3C;
constexpr int16_t kEdgeKnock = 0xD35;
constexpr int16_t kWeakLanding = 0xBEC;
constexpr int16_t kWeakLandingFaceDown = 0xBED;

// The side's heading, indexed by the arena side as the game's code does; a
// signed halfword side stays inside RDRAM from this table.
int32_t side_heading(const uint8_t* rdram, uint32_t r) {
    return handlers::heading_of(rdram, rom::kSideHeadings, xlate::read(rdram, r, R::arena_side));
}
static_assert(handlers::any_index_inside_rdram(rom::kSideHeadings));

int16_t thrown_animation(const uint8_t* rdram, uint32_t r) {
    const bool strong = moves::has_reaction(rdram, r, H::strength_1);
    const bool front = moves::has_reaction(rdram, r, H::from_outside_front);
    if (strong) {
        return front ? int16_t{0xBE1} : int16_t{0xBE2};
    }
    return front ? int16_t{0xBDE} : int16_t{0xBE0};
}

// The common move whose damage the landing takes, by the animation played.
int16_t landing_move(int16_t animation) {
    if (animation == kEdgeKnock) {
        return 34;
    }
    return animation == kEdgeAirborne ? int16_t{33} : int16_t{17};
}

void store_rating(uint8_t* rdram, xlate_context* ctx, uint32_t r, int32_t divisor) {
    const auto rating = static_cast<int32_t>(call(func_8009E6C4, rdram, ctx, r, 0, 0));
    xlate::write(rdram, r, R::step_counter, static_cast<int16_t>(rating / divisor));
    call(func_800A3B40, rdram, ctx, r, 0, xlate::bits(PressMode::reset));
}

void land(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    call(func_800A1C98, rdram, ctx, cur);
    if (has_flag(rdram, cur, FlagsB::edge_zone)) {
        moves::countered(rdram, ctx, cur, opp, kEdgeMove);
        call(func_800A553C, rdram, ctx, cur, moves::kRestAction);
        store_rating(rdram, ctx, cur, 2);
        return;
    }
    moves::countered(rdram, ctx, cur, opp, landing_move(moves::animation_of(rdram, cur)));
    if (static_cast<int32_t>(call(func_800A0594, rdram, ctx, cur)) >= kLowHealth) {
        call(func_800A7944, rdram, ctx, cur);
        return;
    }
    call(func_800A1E30, rdram, ctx, cur);
    play_animation(rdram, ctx, cur, moves::face_down(rdram, cur) ? kWeakLandingFaceDown : kWeakLanding, kOnce);
    moves::set_step(rdram, cur, 2);
}

} // namespace

extern "C" void func_800C1030(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            if (has_flag(rdram, cur, FlagsB::edge_zone)) {
                xlate::write(rdram, cur, R::heading, side_heading(rdram, cur));
                const bool airborne = moves::has_reaction(rdram, cur, H::airborne_1);
                play_animation(rdram, ctx, cur, airborne ? kEdgeAirborne : kEdgeKnock, kHeld);
            } else {
                play_animation(rdram, ctx, cur, thrown_animation(rdram, cur), kHeld);
                call(func_800D6EA0, rdram, ctx, cur, 0);
            }
            moves::set_step(rdram, cur, 1);
            return;
        case 1:
            if (!has_flag(rdram, cur, FlagsB::edge_zone)) {
                call(func_800D7CD4, rdram, ctx, cur, 0);
            }
            if (moves::run_out(rdram, cur)) {
                land(rdram, ctx, cur, opp);
            }
            return;
        case 2:
            if (moves::run_out(rdram, cur)) {
                store_rating(rdram, ctx, cur, 1);
                moves::knock_down(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C1030, 0x4CC, func_800C1030);
