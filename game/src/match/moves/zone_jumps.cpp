// The jumps across the arena edge. From a zone below the edge zone the jump
// flies along the thrown path onto the edge zone, lands, and then either
// stays there or goes on past the edge; from the edge zone itself it crosses
// at once. Each frame on the ground repositions against the others along the
// edge and keeps the body box inside its region.
#include "game/match/moves/zone_jumps.h"

#include "../participant_state.h"
#include "../pending_routines.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/health_meter.h"
#include "game/match/moves/permission.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/participant_records.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

constexpr uint16_t kGoOn = 0x0008; // held command: carry on past the edge zone
constexpr uint32_t kSituationJump = 1;
constexpr uint32_t kOnceMode = 2;
constexpr uint32_t kFollowMode = 0;
constexpr uint32_t kAllPointsButCentre = 0xFFFFE;
constexpr int32_t kStrongHealth = 128;
constexpr int16_t kStay = 1;
constexpr int16_t kPast = 2;

constexpr int16_t kDropDown = 0xD11;
constexpr int16_t kLanding = 0xBCD;
constexpr int16_t kStrongLanding = 0xBD0;
constexpr int16_t kClimbIn = 0xD08;
constexpr int16_t kLandingIn = 0xBD3;
constexpr uint32_t kStrongOut =
    xlate::bits(Abilities::strong_crossing_400) | xlate::bits(Abilities::strong_crossing_1000);
constexpr uint32_t kStrongIn =
    xlate::bits(Abilities::strong_crossing_400) | xlate::bits(Abilities::strong_crossing_800) |
    xlate::bits(Abilities::strong_crossing_1000) | xlate::bits(Abilities::strong_crossing_2000);

uint16_t held(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held);
}

// The two directions that run along the edge being crossed.
uint32_t edge_mask(const uint8_t* rdram, uint32_t r) {
    return (xlate::read(rdram, r, R::target_side) & 1) != 0 ? 0xC00u : 0x300u;
}

void separate(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    call(func_800A4170, rdram, ctx, r, edge_mask(rdram, r), widened(int16_t{-1}),
         static_cast<uint32_t>(SeparationMode::away));
}

void reposition(uint8_t* rdram, xlate_context* ctx, uint32_t r, float divisor) {
    separate(rdram, ctx, r);
    call(func_800A46F0, rdram, ctx, r, float_word(divisor), edge_mask(rdram, r), kAllPointsButCentre);
}

bool strong(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t mask) {
    return (abilities(rdram, r) & mask) != 0 &&
           static_cast<int32_t>(call(func_800A0594, rdram, ctx, r)) >= kStrongHealth;
}

void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t animation, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, r, animation, mode);
}

// Onto the edge zone along the thrown path, in the jump's situation animation.
void take_off(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t mode) {
    moves::change_flags(rdram, r, 0, moves::flag_b(FlagsB::edge_zone));
    const float distance = xlate::read(rdram, kOpponentDistance);
    play(rdram, ctx, r, call(func_800A1EEC, rdram, ctx, r, kSituationJump, float_word(distance)), mode);
    call(func_800D6EA0, rdram, ctx, r, 0);
    moves::set_step(rdram, r, 1);
}

bool landed(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    moves::change_flags(rdram, r, 0, moves::flag_a(FlagsA::guard));
    return call(func_800D7CD4, rdram, ctx, r, 0) != 0;
}

// The landing animation's first successor stays, its second goes on.
void follow_up(uint8_t* rdram, xlate_context* ctx, uint32_t r, int16_t follow) {
    moves::set_step(rdram, r, follow == kStay ? int16_t{4} : int16_t{3});
    play(rdram, ctx, r, widened(static_cast<int16_t>(moves::animation_of(rdram, r) + follow)), kFollowMode);
}

void finish_at_end(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    if (moves::run_out(rdram, r)) {
        moves::end_move(rdram, ctx, r);
    }
}

// Inward from the edge zone: a strong participant climbs in its own way,
// the last of its set bits choosing.
int16_t climb_in(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    if (!strong(rdram, ctx, r, kStrongIn)) {
        return kClimbIn;
    }
    const uint32_t a = abilities(rdram, r);
    int16_t animation = kClimbIn;
    const struct {
        Abilities bit;
        int16_t animation;
    } ways[] = {{Abilities::strong_crossing_400, 0xD09},
                {Abilities::strong_crossing_800, 0xD0A},
                {Abilities::strong_crossing_1000, 0xD0B},
                {Abilities::strong_crossing_2000, 0xD0F}};
    for (const auto& w : ways) {
        if ((a & xlate::bits(w.bit)) != 0) {
            animation = w.animation;
        }
    }
    return animation;
}

} // namespace

extern "C" void func_800C14FC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    constexpr float kDivisor = 2.0f;
    switch (moves::step_of(rdram, cur)) {
        case 0:
            if (has_flag(rdram, cur, FlagsB::edge_zone)) {
                moves::change_flags(rdram, cur, 0, moves::flag_b(FlagsB::outside));
                play_animation(rdram, ctx, cur, kDropDown, kOnceMode);
                moves::set_step(rdram, cur, 5);
                return;
            }
            take_off(rdram, ctx, cur, kOnceMode);
            [[fallthrough]];
        case 1:
            if (landed(rdram, ctx, cur)) {
                const bool s = strong(rdram, ctx, cur, kStrongOut);
                play_animation(rdram, ctx, cur, s ? kStrongLanding : kLanding, kOnceMode);
                moves::set_step(rdram, cur, 2);
            }
            return;
        case 2:
            reposition(rdram, ctx, cur, kDivisor);
            if (moves::run_out(rdram, cur)) {
                // A participant that has lost always goes down; the rule without
                // an outside count keeps everyone else on the edge zone.
                const bool stay = !has_flag(rdram, cur, FlagsB::eliminated) &&
                                  ((held(rdram) & kGoOn) == 0 || rule_b(rdram, engine::MatchTypeB::no_outside_count));
                follow_up(rdram, ctx, cur, stay ? kStay : kPast);
            }
            return;
        case 3:
            moves::change_flags(rdram, cur, 0, moves::flag_b(FlagsB::outside));
            reposition(rdram, ctx, cur, kDivisor);
            finish_at_end(rdram, ctx, cur);
            return;
        case 4:
            reposition(rdram, ctx, cur, kDivisor);
            finish_at_end(rdram, ctx, cur);
            return;
        case 5: // the drop from the edge zone keeps no body box
            separate(rdram, ctx, cur);
            finish_at_end(rdram, ctx, cur);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C14FC, 0x56C, func_800C14FC);

extern "C" void func_800C1A68(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    constexpr float kDivisor = 6.0f;
    switch (moves::step_of(rdram, cur)) {
        case 0:
            moves::change_flags(rdram, cur, moves::flag_b(FlagsB::outside), moves::flag_b(FlagsB::inside));
            if (has_flag(rdram, cur, FlagsB::edge_zone)) {
                play_animation(rdram, ctx, cur, climb_in(rdram, ctx, cur), kOnceMode);
                moves::set_step(rdram, cur, 5);
                return;
            }
            take_off(rdram, ctx, cur, kFollowMode);
            [[fallthrough]];
        case 1:
            if (landed(rdram, ctx, cur)) {
                play_animation(rdram, ctx, cur, kLandingIn, kOnceMode);
                moves::set_step(rdram, cur, 2);
            }
            return;
        case 2:
            reposition(rdram, ctx, cur, kDivisor);
            if (moves::run_out(rdram, cur)) {
                if ((held(rdram) & kGoOn) == 0 || call(func_800DD200, rdram, ctx, cur) == 0) {
                    moves::change_flags(rdram, cur, moves::flag_b(FlagsB::inside), 0);
                    follow_up(rdram, ctx, cur, kStay);
                } else {
                    follow_up(rdram, ctx, cur, kPast);
                }
            }
            return;
        case 3:
        case 4:
        case 5:
            reposition(rdram, ctx, cur, kDivisor);
            finish_at_end(rdram, ctx, cur);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C1A68, 0x680, func_800C1A68);
