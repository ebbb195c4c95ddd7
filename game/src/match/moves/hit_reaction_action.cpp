// The hit-reaction action (0x24). On its first frame the participant takes
// the damage of the move that hit it and plays the reaction animation its
// reaction word names, or goes straight on to action 0x56 when the hit
// lifted it; on the frames after, one driven against the arena edge may
// rebound and one driven into a corner falls there, and once the animation
// has run out the knock-down chooses the next action. The participant that
// hit is the one the dispatcher names by +0x341.
//
// The zone bits of flags B double as the end posture here: `inside` is a
// participant on its feet.
#include "game/match/moves/hit_reaction_action.h"

#include <cstdio>
#include <optional>

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/contest_ratings.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/hit_damage.h"
#include "game/match/moves/standing_movement.h"
#include "game/match/outcomes.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "reaction_word.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using H = HitDescriptor;
using R = ParticipantRecord;
using moves::add_reaction;
using moves::has_any_reaction;
using moves::has_reaction;
using moves::reaction_mask;
using moves::reaction_word;
using Animation = std::optional<int16_t>;

namespace {

constexpr int16_t kLiftedAction = 0x56;
constexpr int16_t kCornerAction = 0x13;
constexpr uint32_t kAtOnce = 2;
constexpr uint32_t kReactionPlay = 3;
constexpr int16_t kWeakHealth = 192;
constexpr int16_t kWeakOffset = 6;
constexpr uint8_t kHeightClasses = 6;
constexpr float kEdgeDivisor = 2.0f;
constexpr uint32_t kEdgePoints = 0xFFFFE;
constexpr uint32_t kEdgeBits = 0xFFFF;
constexpr int16_t kLongRebound = 10;
constexpr int16_t kShortRebound = 5;
constexpr int32_t kCornerGate = 768;

constexpr int16_t kStrength0ByHeight[kHeightClasses] = {3276, 3278, 3280, 3282, 3323, 3284};
constexpr int16_t kStrength1Low = 3286, kStrength1Middle = 3288, kStrength1High = 3290;
constexpr int16_t kStrength2Low = 3297, kStrength2Middle = 3299, kStrength2High = 3301;
constexpr int16_t kFrontStrike8 = 3309;
constexpr int16_t kLyingStrike10 = 3006;
constexpr int16_t kLyingHit = 3004;
constexpr int16_t kDownHit = 3380;
constexpr int16_t kContest = 3389;
constexpr int16_t kNamedLow = 3303;
constexpr int16_t kNamedMiddle = 3312;

constexpr uint32_t kFaced = reaction_mask(H::down_hit, H::contest);
constexpr uint32_t kAirborne = reaction_mask(H::airborne_1, H::airborne_2);
// Reactions whose animation has no form for a hit from outside the front half.
constexpr uint32_t kUnturned =
    reaction_mask(H::front_strike_8, H::lying_strike_10, H::lying_hit, H::down_hit, H::contest);
constexpr uint32_t kRebounds = reaction_mask(H::strength_1, H::strength_2, H::front_strike_8);
// Reactions that never test the arena edge.
constexpr uint32_t kHeldAtEdge = reaction_mask(H::lying_strike_10, H::lying_hit);

// Moves that name their reaction by index.
Animation named_by_move(uint8_t* rdram, uint32_t r, uint32_t x) {
    const int16_t m = xlate::read(rdram, x, R::move_index);
    if (one_of(m, {167, 168, 169, 171, 179})) {
        add_reaction(rdram, r, reaction_mask(H::height_0_1, H::strength_1));
        return kStrength1Low;
    }
    if (one_of(m, {172, 173})) {
        add_reaction(rdram, r, reaction_mask(H::height_2_5, H::strength_2));
        return kNamedMiddle;
    }
    if (one_of(m, {166, 170, 175, 176, 177, 178, 180})) {
        const uint32_t flags = xlate::read(rdram, R::move.at(x), MoveParameters::flags);
        const bool middle = (flags & xlate::bits(MoveFlags::middle_reaction)) != 0;
        add_reaction(rdram, r, xlate::bits(H::strength_2) | xlate::bits(middle ? H::height_2_5 : H::height_0_1));
        return middle ? kNamedMiddle : kNamedLow;
    }
    return std::nullopt;
}

Animation by_height_bit(const uint8_t* rdram, uint32_t r, Animation a, int16_t low, int16_t middle, int16_t high) {
    if (has_reaction(rdram, r, H::height_0_1)) {
        a = low;
    }
    if (has_reaction(rdram, r, H::height_2_5)) {
        a = middle;
    }
    if (has_reaction(rdram, r, H::height_3_4)) {
        a = high;
    }
    return a;
}

// The reaction bits in order, each rule on the word the rules before left
// and a later animation winning. Empty when the participant was lifted and
// has gone on to action 0x56.
std::optional<Animation> by_reaction_bits(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t x) {
    const uint32_t move = R::move.at(x);
    Animation a;
    if (has_reaction(rdram, r, H::strength_0)) {
        const uint8_t h = xlate::read(rdram, move, MoveParameters::parameter_d); // the height class
        if (h < kHeightClasses) {
            a = kStrength0ByHeight[h];
        }
    }
    if (has_reaction(rdram, r, H::strength_1)) {
        a = by_height_bit(rdram, r, a, kStrength1Low, kStrength1Middle, kStrength1High);
    }
    if (has_reaction(rdram, r, H::strength_2)) {
        a = by_height_bit(rdram, r, a, kStrength2Low, kStrength2Middle, kStrength2High);
        if (static_cast<int16_t>(call(func_800A0594, rdram, ctx, r)) < kWeakHealth && a) {
            a = static_cast<int16_t>(*a + kWeakOffset);
        }
    }
    if (has_reaction(rdram, r, H::front_strike_8)) {
        // The move's reaction animation offset.
        a = static_cast<int16_t>(kFrontStrike8 + xlate::read(rdram, move, MoveParameters::parameter_e));
    }
    if (has_reaction(rdram, r, H::lying_strike_10)) {
        a = kLyingStrike10;
    }
    if (has_reaction(rdram, r, H::lying_hit)) {
        a = kLyingHit;
    }
    if (has_any_reaction(rdram, r, kFaced)) {
        const auto side = static_cast<uint32_t>(int32_t{xlate::read(rdram, r, R::arena_side)});
        xlate::write(rdram, r, R::heading,
                     xlate::rd_s32(rdram, rom::kSideHeadings.address + rom::kSideHeadings.element_size * side));
        if (has_reaction(rdram, r, H::down_hit)) {
            a = kDownHit;
        }
        if (has_reaction(rdram, r, H::contest)) {
            a = kContest;
            xlate::write(rdram, r, R::step_counter, static_cast<int16_t>(call(func_8009E6C4, rdram, ctx, r, 0, 0)));
        }
        play_animation(rdram, ctx, r, *a, kAtOnce);
    }
    if (has_any_reaction(rdram, r, kAirborne)) {
        call(func_800A553C, rdram, ctx, r, kLiftedAction);
        return std::nullopt;
    }
    return a;
}

void first_frame(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t x) {
    if (!has_reaction(rdram, r, H::no_damage)) {
        call(func_8009DF20, rdram, ctx, x, x, r);
    }
    Animation a;
    if (has_reaction(rdram, r, H::by_move_index)) {
        a = named_by_move(rdram, r, x);
    } else {
        const std::optional<Animation> chosen = by_reaction_bits(rdram, ctx, r, x);
        if (!chosen) {
            return;
        }
        a = *chosen;
    }
    if (!has_any_reaction(rdram, r, kUnturned) && has_reaction(rdram, r, H::from_outside_front) && a) {
        a = static_cast<int16_t>(*a + 1);
    }
    if (!has_any_reaction(rdram, r, kFaced)) {
        if (a) {
            play_animation(rdram, ctx, r, *a, kReactionPlay);
        } else {
            // The game's code plays whatever id its frame slot held; the
            // animation already playing goes on instead.
            static bool reported = false;
            if (!reported) {
                reported = true;
                std::fprintf(stderr,
                             "[brx] hit reaction: reaction word 0x%X names no animation; the playing one goes on\n",
                             reaction_word(rdram, r));
            }
        }
    }
    moves::set_step(rdram, r, 1);
}

bool rebounds(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t edges) {
    if (!has_any_reaction(rdram, r, kRebounds)) {
        return false;
    }
    const int16_t time = xlate::read(rdram, r, R::frame);
    const bool in_time = (has_reaction(rdram, r, H::strength_1) && time <= kLongRebound) ||
                         (has_reaction(rdram, r, H::strength_2) && time < kShortRebound) ||
                         (has_reaction(rdram, r, H::front_strike_8) && time < kShortRebound);
    return in_time && call(func_800C0E10, rdram, ctx, r, edges) != 0;
}

// A corner within reach whose heading lies less than 768 from the
// participant's; -1 when none.
int16_t corner_faced(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    const auto n = static_cast<int32_t>(call(func_800A52D8, rdram, ctx, r, 0, 0));
    if (n == -1) {
        return -1;
    }
    const uint32_t entry = rom::kThrowTurns.address + rom::kThrowTurns.element_size * static_cast<uint32_t>(n);
    const uint32_t off = call(func_8009F8A8, rdram, ctx, xlate::rd_u32(rdram, entry),
                              static_cast<uint32_t>(xlate::read(rdram, r, R::heading)));
    return static_cast<int32_t>(call(func_8009F650, rdram, ctx, off)) < kCornerGate ? static_cast<int16_t>(n)
                                                                                    : int16_t{-1};
}

// True when the edge sent the participant on to another action.
bool at_edge(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    if (has_any_reaction(rdram, r, kHeldAtEdge)) {
        return false;
    }
    const uint32_t edges = call(func_800A46F0, rdram, ctx, r, float_word(kEdgeDivisor), 0, kEdgePoints) & kEdgeBits;
    if (edges == 0 || !has_flag(rdram, r, FlagsB::inside)) {
        return false;
    }
    if (rebounds(rdram, ctx, r, edges)) {
        call(func_800A553C, rdram, ctx, r, kLiftedAction);
        return true;
    }
    if (!has_reaction(rdram, r, H::strength_1)) {
        return false;
    }
    const int16_t corner = corner_faced(rdram, ctx, r);
    if (corner == -1) {
        return false;
    }
    xlate::write(rdram, r, R::target_side, corner);
    change_flags_a(rdram, r, 0, xlate::bits(FlagsA::corner_results_off));
    call(func_800A553C, rdram, ctx, r, kCornerAction);
    return true;
}

} // namespace

extern "C" void func_800CE4FC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t r = moves::current(rdram);
    switch (moves::step_of(rdram, r)) {
        case 0:
            first_frame(rdram, ctx, r, xlate::read(rdram, kCurrentWords.address, CurrentWords::first_link));
            return;
        case 1:
            if (at_edge(rdram, ctx, r)) {
                return;
            }
            if (moves::run_out(rdram, r)) {
                call(func_800A1C98, rdram, ctx, r);
                call(func_800A7944, rdram, ctx, r);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CE4FC, 0x8D4, func_800CE4FC);
