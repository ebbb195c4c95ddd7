// The strike exchange. An attacker and its defender run side by side and
// speak through two bits of flag word B: the defender's request to reverse
// and the attacker's reversed mark. The reversal is taken on the attacker's
// reversal frame alone; the lead of the pair then passes to the defender in
// the same frame. Without it the attacker's move lands with one frame left
// and the defender falls when its animation runs out.
#include "game/match/strike_exchange.h"

#include "game/code_sections.h"
#include "game/match/moves/knock_out.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/outcomes.h"
#include "moves/move_frame.h"
#include "state_handler_frame.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::handlers;
using namespace brx::match::moves;
using R = ParticipantRecord;

namespace {

constexpr int16_t kReversedAttacker = 0x43;
constexpr int16_t kReversingDefender = 0x42;
constexpr int16_t kLeadingDefender = 0x4A;
constexpr int16_t kLedAttacker = 0x4B;
// Contact descriptor bits of the attacker that keep the pair's correction off.
constexpr uint32_t kUncorrectedContact = 0x70;
constexpr float kPairDivisor = 4.0f;
constexpr float kCloseDivisor = 2.0f;
constexpr uint32_t kHeld = 1;
constexpr uint32_t kOnce = 2;
constexpr uint32_t kFromStart = 3;
constexpr int16_t kLesserMoveBack = 4;
constexpr uint32_t kByEndStance = 2;

bool uncorrected(const uint8_t* rdram, uint32_t record) {
    return (xlate::read(rdram, record, R::contact_descriptor) & kUncorrectedContact) != 0;
}

// Step k of the record's selected move, on `on`.
void play_step(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t k, uint32_t on, uint32_t mode) {
    play_animation(rdram, ctx, on, static_cast<int16_t>(call(func_800A2400, rdram, ctx, record, k)), mode);
}

// The defender asks, it is not reversed itself, and the attacker stands on
// its reversal frame exactly.
bool reversal_taken(const uint8_t* rdram, uint32_t cur, uint32_t opp) {
    const uint8_t reversal_frame = xlate::read(rdram, xlate::address_of(cur, R::play), engine::AnimPlayRecord::timing,
                                               engine::AnimPlayRecord::reversal_frame);
    return !has_flag(rdram, opp, FlagsB::reversed) && xlate::read(rdram, cur, R::frame) == reversal_frame &&
           has_flag(rdram, opp, FlagsB::reversal_request);
}

// The attacker marks itself reversed and plays the defender's answer.
void reversed(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    change_flags(rdram, cur, 0, flag_b(FlagsB::reversed));
    play_step(rdram, ctx, opp, 1, cur, kHeld);
}

// The attacker's move lands on its last frame; once run out, the pair is
// resolved or ends.
void strike_frame(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    if (last_frame(rdram, cur)) {
        hit_opponent(rdram, ctx, cur, opp);
    }
    if (run_out(rdram, cur)) {
        call(func_800A6F54, rdram, ctx, cur);
        resolve_or_end(rdram, ctx, cur, opp);
    }
}

// The defender goes down, and the attacker's follow-up decides what next.
void fall(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    knock_down(rdram, ctx, cur);
    call(func_800CBC94, rdram, ctx, opp, cur, kByEndStance);
}

} // namespace

extern "C" void func_800AD7EC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    if (!uncorrected(rdram, cur)) {
        correct_pair(rdram, ctx, stack, cur, opp, kPairDivisor);
    }
    if (reversal_taken(rdram, cur, opp)) {
        reversed(rdram, ctx, cur, opp);
        call(func_800A54B0, rdram, ctx, cur, kReversedAttacker);
        xlate::write(rdram, cur, R::first_link, opponent_index(rdram));
        return;
    }
    strike_frame(rdram, ctx, cur, opp);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AD7EC, 0x24C, func_800AD7EC);

extern "C" void func_800ADA38(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    if (!uncorrected(rdram, opp)) {
        correct_pair(rdram, ctx, stack, cur, opp, kPairDivisor);
    }
    if (!has_flag(rdram, opp, FlagsB::reversed)) {
        if (run_out(rdram, cur)) {
            fall(rdram, ctx, cur, opp);
        }
        return;
    }
    // The lead passes; the attacker has named this one as its link itself.
    change_flags(rdram, opp, flag_b(FlagsB::drives_pair), 0);
    change_flags(rdram, cur, 0, flag_b(FlagsB::drives_pair));
    xlate::write(rdram, opp, R::first_held, kHoldsNobody);
    xlate::write(rdram, cur, R::first_held, opponent_index(rdram));
    play_step(rdram, ctx, cur, 0, cur, kHeld);
    call(func_800A54B0, rdram, ctx, cur, kReversingDefender);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800ADA38, 0x250, func_800ADA38);

extern "C" void func_800ADCD8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    switch (step_of(rdram, cur)) {
        case 0: {
            // Not checked against the set, as in the game's code.
            const auto k = static_cast<int16_t>(xlate::read(rdram, cur, R::move_index) - kLesserMoveBack);
            call(func_800A63F8, rdram, ctx, cur, current_index(rdram), widened(k));
            play_step(rdram, ctx, cur, 0, cur, kFromStart);
            set_step(rdram, cur, 1);
            return;
        }
        case 1:
            correct_pair(rdram, ctx, stack, cur, opp, kCloseDivisor);
            if (run_out(rdram, cur)) {
                hit_opponent(rdram, ctx, cur, opp);
                call(func_800A6F54, rdram, ctx, named(rdram));
                resolve_or_end(rdram, ctx, cur, opp);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800ADCD8, 0x1D0, func_800ADCD8);

extern "C" void func_800ADEA8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            play_step(rdram, ctx, opp, 1, cur, kOnce);
            call(func_800D6EA0, rdram, ctx, cur, opp);
            set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            call(func_800D7CD4, rdram, ctx, cur, 0);
            correct_pair(rdram, ctx, stack, cur, opp, kCloseDivisor);
            if (run_out(rdram, cur)) {
                fall(rdram, ctx, cur, opp);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800ADEA8, 0x158, func_800ADEA8);

extern "C" void func_800AE000(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    correct_pair(rdram, ctx, stack, cur, opp, kPairDivisor);
    if (reversal_taken(rdram, cur, opp)) {
        reversed(rdram, ctx, cur, opp);
    }
    strike_frame(rdram, ctx, cur, opp);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AE000, 0x1FC, func_800AE000);

extern "C" void func_800AE1FC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    correct_pair(rdram, ctx, stack, cur, opp, kPairDivisor);
    if (has_flag(rdram, opp, FlagsB::reversed)) {
        play_step(rdram, ctx, cur, 0, cur, kHeld);
        call(func_800A54B0, rdram, ctx, cur, kLeadingDefender);
        call(func_800A54B0, rdram, ctx, opp, kLedAttacker);
        take_lead(rdram, cur, opp);
    }
    if (run_out(rdram, cur)) {
        fall(rdram, ctx, cur, opp);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AE1FC, 0x204, func_800AE1FC);
