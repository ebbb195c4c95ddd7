// What happens to the participant on the receiving end of a move: it reels
// from a strike, is thrown along the thrower's path or in place, or takes
// the blow of the participant linked to it. All but the blow end in the
// fall: the knock-down by end stance and the fall test of the opponent.
#include "game/match/hit_reactions.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/hit_damage.h"
#include "game/match/moves/knock_out.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/outcomes.h"
#include "game/match/participant_records.h"
#include "moves/move_frame.h"
#include "state_handler_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using handlers::kAllPoints;
using R = ParticipantRecord;

namespace {

constexpr float kCorrectionDivisor = 4.0f;
constexpr uint32_t kThrownMode = 2;
constexpr uint32_t kInPlaceMode = 3;
constexpr uint32_t kBlowMode = 6;
constexpr uint32_t kThrowersStep = 1;
constexpr int16_t kBlowAnimations[2] = {0xC70, 0xC71}; // by the stance parity
constexpr int16_t kDownAction = 0x28;
constexpr int16_t kDownStep = 1;
constexpr int16_t kStruggleLost = 15;
// The knock-down follow-up's modes: by the end stance after a fall, a
// heavy fall after the blow.
constexpr uint32_t kFollowUpLying = 2;
constexpr uint32_t kFollowUpHeavy = 1;

uint32_t linked(const uint8_t* rdram) {
    return xlate::read(rdram, kCurrentWords.address, CurrentWords::first_link_copy);
}

void fall(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    knock_down(rdram, ctx, cur);
    call(func_800CBC94, rdram, ctx, opp, cur, kFollowUpLying);
}

void play_throwers_step(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp, uint32_t mode) {
    const auto id = static_cast<int16_t>(call(func_800A2400, rdram, ctx, opp, kThrowersStep));
    handlers::play(rdram, ctx, cur, id, mode);
}

} // namespace

// Reeling from a strike whose animation has already started.
extern "C" void func_800AE524(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = handlers::own(rdram);
    const uint32_t opp = handlers::rival(rdram);
    handlers::correct_pair(rdram, ctx, stack, cur, opp, kCorrectionDivisor);
    if (run_out(rdram, cur)) {
        fall(rdram, ctx, cur, opp);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AE524, 0xF4, func_800AE524);

// The blow of the linked participant: its selected move hits at once, and
// when the reaction runs out the participant is down at action 0x28's step 1.
// Marked every frame as one a paired move can take.
extern "C" void func_800AE640(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = handlers::own(rdram);
    const uint32_t by = linked(rdram);
    change_flags(rdram, cur, 0, flag_b(FlagsB::can_be_taken));
    switch (step_of(rdram, cur)) {
        case 0:
            handlers::play(rdram, ctx, cur, kBlowAnimations[face_down(rdram, cur) ? 1 : 0], kBlowMode);
            call(func_8009DF20, rdram, ctx, by, by, cur);
            advance(rdram, cur);
            return;
        case 1:
            handlers::correct_box(rdram, ctx, cur, kCorrectionDivisor, kAllPoints);
            if (!run_out(rdram, cur)) {
                return;
            }
            call(func_800A1C98, rdram, ctx, cur);
            call(func_800A553C, rdram, ctx, cur, widened(kDownAction));
            // Nothing holds the countdown at zero here.
            xlate::write(rdram, cur, R::struggle_countdown,
                         static_cast<int16_t>(xlate::read(rdram, cur, R::struggle_countdown) - kStruggleLost));
            set_step(rdram, cur, kDownStep);
            call(func_800CBC94, rdram, ctx, by, cur, kFollowUpHeavy);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AE640, 0x1A8, func_800AE640);

// Thrown along the thrower's path: the path starts at step 0 and its first
// step runs in the next frame.
extern "C" void func_800AEB30(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = handlers::own(rdram);
    const uint32_t opp = handlers::rival(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            play_throwers_step(rdram, ctx, cur, opp, kThrownMode);
            call(func_800D6EA0, rdram, ctx, cur, opp);
            advance(rdram, cur);
            return;
        case 1:
            call(func_800D7CD4, rdram, ctx, cur, 0);
            handlers::correct_pair(rdram, ctx, stack, cur, opp, kCorrectionDivisor);
            if (run_out(rdram, cur)) {
                fall(rdram, ctx, cur, opp);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AEB30, 0x160, func_800AEB30);

// Thrown in place: the thrower's step 1 is played every frame, so a change
// of the thrower's move shows in the next frame.
extern "C" void func_800B0168(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = handlers::own(rdram);
    const uint32_t opp = handlers::rival(rdram);
    play_throwers_step(rdram, ctx, cur, opp, kInPlaceMode);
    if (run_out(rdram, cur)) {
        fall(rdram, ctx, cur, opp);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B0168, 0xA8, func_800B0168);
