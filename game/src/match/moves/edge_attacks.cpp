// The edge attacks, one family: each starts its move, then in its attack step
// changes zone at the first attack frame where it leaves one, tests contact
// before it tests the animation's end (so a contact on the last frame still
// hits), does its per-frame work (the flight, or the attack window with or
// without the landing knock) and at the end rests after a hit or takes the
// miss. Two members have steps of their own around that: an approach jump
// onto the edge, and a side check with a direct blow.
#include "game/match/moves/edge_attacks.h"

#include "../participant_state.h"
#include "../pending_routines.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/hit_damage.h"
#include "game/match/move_selection.h"
#include "game/match/moves/downed_push.h"
#include "game/match/moves/flight.h"
#include "game/match/moves/standing_movement.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "strike_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

constexpr uint32_t kLooping = 1;
constexpr uint32_t kOnce = 2;
constexpr uint32_t kHeldLast = 3;
constexpr float kBoxDivisor = 4.0f;
// The landing knock: those on the edge zone without guard, near the mover.
constexpr uint32_t kKnockMaskA = 0x4;
constexpr uint32_t kKnockWord = xlate::bits(HitDescriptor::airborne_1);
constexpr uint8_t kStandingPosture = 2;

enum class Aim : uint8_t { none, heading, length_only };
enum class Work : uint8_t { flight, window, window_and_knock };

// A member's attack step, its per-frame work, the zone bit it leaves for
// the floor outside at the first attack frame (0 for none), and whether the
// window's body-box correction waits for the standing end posture.
struct Attack {
    uint16_t step;
    Work work;
    uint32_t leaves;
    bool box_when_standing;
};

void start(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp, int16_t move, uint32_t mode, Aim aim) {
    moves::select_own(rdram, ctx, cur, move);
    moves::play_first_step(rdram, ctx, cur, mode);
    moves::hud_code(rdram, ctx, cur);
    if (aim != Aim::none) {
        const auto heading = static_cast<int32_t>(call(func_800BC888, rdram, ctx, cur, opp));
        if (aim == Aim::heading) {
            xlate::write(rdram, cur, R::heading, heading);
        }
    }
    moves::advance(rdram, cur);
}

int32_t frame_of(const uint8_t* rdram, uint32_t cur) {
    return xlate::read(rdram, cur, R::frame);
}
int32_t window_frame(const uint8_t* rdram, uint32_t cur, uint32_t k) {
    return xlate::read(rdram, R::play.at(cur), engine::AnimPlayRecord::timing, k);
}

void attack_window(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, const Attack& a) {
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::not_nearby));
    if (a.work == Work::window_and_knock) {
        stack.set_argument(rdram, 0, kKnockWord);
        call(func_800CA83C, rdram, ctx, cur, 0, kKnockMaskA, 0);
    }
    if (frame_of(rdram, cur) >= window_frame(rdram, cur, 1)) {
        moves::change_flags(rdram, cur, moves::flag_a(FlagsA::not_nearby), 0);
        const bool standing =
            xlate::read(rdram, R::play.at(cur), engine::AnimPlayRecord::end_posture) == kStandingPosture;
        if (!a.box_when_standing || standing) {
            handlers::correct_box(rdram, ctx, cur, kBoxDivisor, handlers::kAllPoints);
        }
    }
}

// Steps a and a + 1 of a member: the contact only in step a, where it
// advances the step, then the work and the end of every frame.
void attack(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp, const Attack& a) {
    if (moves::step_of(rdram, cur) == a.step) {
        if (a.leaves != 0 && frame_of(rdram, cur) >= window_frame(rdram, cur, 0)) {
            moves::change_flags(rdram, cur, a.leaves, moves::flag_b(FlagsB::outside));
        }
        if (call(func_800BD508, rdram, ctx, cur) == 1) {
            moves::advance(rdram, cur);
        }
    }
    if (a.work == Work::flight) {
        call(func_800BD244, rdram, ctx, cur, opp);
    } else {
        attack_window(rdram, ctx, stack, cur, a);
    }
    if (!moves::run_out(rdram, cur)) {
        return;
    }
    if (moves::step_of(rdram, cur) == a.step) {
        call(func_800A1C98, rdram, ctx, cur);
        call(func_800BD484, rdram, ctx, cur);
        return;
    }
    moves::end_move(rdram, ctx, cur);
}

bool in_attack(const uint8_t* rdram, uint32_t cur, const Attack& a) {
    const uint16_t s = moves::step_of(rdram, cur);
    return s == a.step || s == a.step + 1;
}

} // namespace

// Move 176: off the edge zone onto the floor outside at the first attack frame.
extern "C" void func_800BEFE0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    constexpr Attack kAttack{1, Work::window, xlate::bits(FlagsB::edge_zone), false};
    if (moves::step_of(rdram, cur) == 0) {
        start(rdram, ctx, cur, opp, 176, kHeldLast, Aim::none);
    }
    if (in_attack(rdram, cur, kAttack)) {
        attack(rdram, ctx, stack, cur, opp, kAttack);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BEFE0, 0x288, func_800BEFE0);

namespace {

constexpr Attack kFlight{1, Work::flight, 0, false};

// The members that fly on their aim: the start in step 0, the flight after.
template <typename Start>
void flying_member(uint8_t* rdram, xlate_context* ctx, Start start_move) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    if (moves::step_of(rdram, cur) == 0) {
        start_move(cur, opp);
    } else if (in_attack(rdram, cur, kFlight)) {
        attack(rdram, ctx, stack, cur, opp, kFlight);
    }
}

} // namespace

// Move 177, turned to the heading of its aim.
extern "C" void func_800BF268(uint8_t* rdram, xlate_context* ctx) {
    flying_member(rdram, ctx, [rdram, ctx](uint32_t cur, uint32_t opp) {
        start(rdram, ctx, cur, opp, 177, kHeldLast, Aim::heading);
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BF268, 0x1D4, func_800BF268);

// Move 180 once the short walk has put the participant onto the side line.
extern "C" void func_800BF43C(uint8_t* rdram, xlate_context* ctx) {
    flying_member(rdram, ctx, [rdram, ctx](uint32_t cur, uint32_t opp) {
        if (call(func_800B926C, rdram, ctx, cur) == 1) {
            start(rdram, ctx, cur, opp, 180, kLooping, Aim::length_only);
        }
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BF43C, 0x1DC, func_800BF43C);

// Move 179 at an opponent that can be taken, else 178.
extern "C" void func_800BF618(uint8_t* rdram, xlate_context* ctx) {
    flying_member(rdram, ctx, [rdram, ctx](uint32_t cur, uint32_t opp) {
        const int16_t move = has_flag(rdram, opp, FlagsB::can_be_taken) ? 179 : 178;
        start(rdram, ctx, cur, opp, move, kHeldLast, Aim::length_only);
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BF618, 0x204, func_800BF618);

namespace {

constexpr Attack kJumpAttack{3, Work::window_and_knock, xlate::bits(FlagsB::inside), false};
constexpr int16_t kOwnJump = 0xBB6;
constexpr int16_t kFailedJump = 0xBB7;
constexpr uint32_t kJumpSituation = 0;
constexpr int16_t kFailedJumpMove = 14;

} // namespace

// Move 175 after an approach jump along the thrown path; without the own
// jump the landing fails and hurts the jumper.
extern "C" void func_800BEB8C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    const bool own_jump = has_ability(rdram, cur, Abilities::edge_jump);
    switch (moves::step_of(rdram, cur)) {
        case 0: {
            const float distance = xlate::read(rdram, kOpponentDistance);
            const auto jump = own_jump ? uint32_t{kOwnJump}
                                       : call(func_800A1EEC, rdram, ctx, cur, kJumpSituation, float_word(distance));
            call(func_800A0E48, rdram, ctx, cur, jump, kOnce);
            call(func_800D6EA0, rdram, ctx, cur, 0);
            moves::set_step(rdram, cur, 1);
            return;
        }
        case 1:
            if (call(func_800D7CD4, rdram, ctx, cur, 0) != 0) {
                if (own_jump) {
                    moves::set_step(rdram, cur, 2);
                } else {
                    play_animation(rdram, ctx, cur, kFailedJump, kOnce);
                    moves::set_step(rdram, cur, 5);
                }
            }
            return;
        case 2:
            if (moves::run_out(rdram, cur)) {
                start(rdram, ctx, cur, opp, 175, kLooping, Aim::none);
            }
            return;
        case 3:
        case 4:
            attack(rdram, ctx, stack, cur, opp, kJumpAttack);
            return;
        case 5:
            if (moves::run_out(rdram, cur)) {
                call(func_800A649C, rdram, ctx, cur, kFailedJumpMove);
                call(func_8009DF20, rdram, ctx, cur, cur, cur);
                moves::end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BEB8C, 0x454, func_800BEB8C);

namespace {

constexpr Attack kSideAttack{2, Work::window_and_knock, xlate::bits(FlagsB::inside), true};
constexpr int32_t kSideWithin = 171;
constexpr uint32_t kSides = 4;

// A side whose heading lies within 170 of the participant's.
bool faces_a_side(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    const auto heading = static_cast<uint32_t>(xlate::read(rdram, cur, R::heading));
    for (uint32_t s = 0; s < kSides; s++) {
        const uint32_t side =
            xlate::rd_u32(rdram, rom::kDiagonalHeadings.address + rom::kDiagonalHeadings.element_size * s);
        const uint32_t d = call(func_8009F8A8, rdram, ctx, side, heading);
        if (static_cast<int32_t>(call(func_8009F650, rdram, ctx, d)) < kSideWithin) {
            return true;
        }
    }
    return false;
}

} // namespace

// Moves 172 and 173 hit in the window of their second animation; facing a
// side with the stick pushed, a participant able to launches the direct
// blow 174 in their place.
extern "C" void func_800BF81C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            if (!faces_a_side(rdram, ctx, cur)) {
                start(rdram, ctx, cur, opp, 172, kLooping, Aim::none);
                return;
            }
            if (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_stick) != 0 &&
                has_ability(rdram, cur, Abilities::stick_launch)) {
                moves::select_own(rdram, ctx, cur, 174);
                moves::play_first_step(rdram, ctx, cur, kLooping);
                moves::set_step(rdram, cur, 4);
                return;
            }
            start(rdram, ctx, cur, opp, 173, kLooping, Aim::none);
            return;
        case 1:
            if (moves::run_out(rdram, cur)) {
                moves::play(rdram, ctx, cur, static_cast<int32_t>(call(func_800A2400, rdram, ctx, cur, 1)), kLooping);
                moves::set_step(rdram, cur, 2);
            }
            return;
        case 2:
        case 3:
            attack(rdram, ctx, stack, cur, opp, kSideAttack);
            return;
        case 4:
            if (moves::run_out(rdram, cur)) {
                moves::hit_opponent(rdram, ctx, cur, opp);
                moves::end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BF81C, 0x4E4, func_800BF81C);
