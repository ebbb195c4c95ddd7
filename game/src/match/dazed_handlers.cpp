// The dazed participant's last chance to regain its feet, the collapse that
// leaves the special condition, and the dazed fall whose hit counts as the
// opponent's. The knock-down follow-up chose between the first two and left
// its bits in +0x2D: 4 and 8 for the posture the participant fell in, 0x10
// and 0x20 once it regains its feet.
#include "game/match/dazed_handlers.h"

#include "game/code_sections.h"
#include "game/engine/entities.h"
#include "game/match/contest_ratings.h"
#include "game/match/dispatcher.h"
#include "game/match/moves/knock_out.h"
#include "game/match/outcomes.h"
#include "moves/move_frame.h"
#include "participant_state.h"
#include "state_handler_frame.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::handlers;
using namespace brx::match::moves;
using R = ParticipantRecord;

namespace {

// These masks test separate bits of one byte, so a value can carry a posture and a regain bit
// together: 0x14 means fell standing and will regain its feet.
constexpr uint8_t kFellStanding = 0x04;
constexpr uint8_t kFellLying = 0x08;
constexpr uint8_t kRegains = 0x10;
// Either bit is enough when the struggle is settled, although struggle itself sets just 0x10.
constexpr uint8_t kRegainsEither = 0x30;
// One of the two flags suffices, because struggle tests this mask for any common bit and not for
// equality.
constexpr uint32_t kAlwaysRegains = xlate::bits(FlagsB::outside) | xlate::bits(FlagsB::eliminated);
constexpr uint32_t kStruggleSituation = 6;
constexpr int16_t kDazedFallMove = 10;
constexpr uint32_t kFollowUpLying = 2;

uint8_t reaction_bits(const uint8_t* rdram, uint32_t cur) {
    return xlate::read(rdram, cur, R::hit_reaction_bits);
}
// Reads one flag and no weight value; the handlers use it to choose between two fall animations.
bool heavier(const uint8_t* rdram, uint32_t cur) {
    return has_flag(rdram, cur, FlagsB::quarter_turn_off);
}

// One frame of the struggle: outside, eliminated or, under teams, waiting
// participants always regain their feet; otherwise a new press may roll it.
void struggle(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    const uint32_t b = xlate::read(rdram, cur, R::flags_b);
    bool regains = (b & kAlwaysRegains) != 0;
    if (rule_a(rdram, engine::MatchTypeA::teams) && (b & xlate::bits(FlagsB::active)) == 0) {
        regains = true;
    }
    // The press test stands first, so the roll in func_8009EBF0 is made only on a frame with a
    // matching press. A result other than exactly 1 leaves regains as the flags above set it.
    if ((pressed(rdram) & kStrugglePresses) != 0 && call(func_8009EBF0, rdram, ctx, cur, 0, kStruggleSituation) == 1) {
        regains = true;
    }
    if (regains) {
        // The bit is ORed in, which keeps the posture bits and makes success stick: a later frame
        // without a press can't take it back.
        xlate::write(rdram, cur, R::hit_reaction_bits, static_cast<uint8_t>(reaction_bits(rdram, cur) | kRegains));
    }
}

} // namespace

// Steps run 0, 1, 2, 3, 4 and then 5 for a failed struggle or 6 for a won one; a participant
// already lying goes from 0 straight to 2. Step 5 ends in knock_down, step 6 in end_move.
extern "C" void func_800AB260(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    correct_box(rdram, ctx, cur, 2.0f, kAllPoints);
    switch (step_of(rdram, cur)) {
        case 0:
            // Lying is tested before standing here, so a value with both bits, 0x0C, skips the
            // fall animation.
            if ((reaction_bits(rdram, cur) & kFellLying) != 0) {
                set_step(rdram, cur, 2);
                run_again(rdram, cur);
                return;
            }
            play(rdram, ctx, cur,
                 (reaction_bits(rdram, cur) & kFellStanding) != 0 ? 0xCF6
                 : heavier(rdram, cur)                            ? 0xCF3
                                                                  : 0xCF2,
                 3);
            set_step(rdram, cur, 1);
            return;
        case 1:
            // The two calls wait for the end of the fall and run once, since the step moves on
            // with them. A participant that fell lying never passes through here.
            if (run_out(rdram, cur)) {
                call(func_800A1C98, rdram, ctx, cur);
                call(func_800A1E30, rdram, ctx, cur);
                set_step(rdram, cur, 2);
                run_again(rdram, cur);
            }
            return;
        case 2:
            // Both routes meet in this step, so the guard flag is changed whichever way the
            // participant came down.
            change_flags(rdram, cur, 0, flag_a(FlagsA::guard));
            play(rdram, ctx, cur, ground_animation(rdram, xlate::read(rdram, cur, R::stance)), 1);
            set_step(rdram, cur, 3);
            return;
        case 3: {
            play(rdram, ctx, cur, face_down(rdram, cur) ? 0xCF8 : 0xCF7, 6);
            // The struggle is counted on entry, once for each pass and per participant, because
            // the next frame is already in step 4.
            const uint32_t counter = kContestCounters2.at(index_of(rdram, cur));
            xlate::write(rdram, counter, HalfEntry::value,
                         static_cast<int16_t>(xlate::read(rdram, counter, HalfEntry::value) + 1));
            set_step(rdram, cur, 4);
            return;
        }
        case 4:
            // The struggle runs before the end test, so a press on the animation's last frame
            // still counts.
            struggle(rdram, ctx, cur);
            if (!run_out(rdram, cur)) {
                return;
            }
            // The outcome is read only when the animation has run out; an early success does not
            // cut it short. With bits 0x14 the test gives 0x10 and the participant gets up, with
            // 0x04 it gives 0 and it stays down.
            if ((reaction_bits(rdram, cur) & kRegainsEither) == 0) {
                play(rdram, ctx, cur, face_down(rdram, cur) ? 0xCFE : 0xCFD, 6);
                set_step(rdram, cur, 5);
            } else {
                play(rdram, ctx, cur, face_down(rdram, cur) ? 0xD00 : 0xCFF, 6);
                set_step(rdram, cur, 6);
            }
            return;
        case 5:
            if (run_out(rdram, cur)) {
                // The flag is changed before knock_down, so that routine already runs with it in
                // place.
                change_flags(rdram, cur, 0, flag_b(FlagsB::end_request_8000));
                knock_down(rdram, ctx, cur);
            }
            return;
        case 6:
            if (run_out(rdram, cur)) {
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
// The last number is the routine's length in bytes: 0x800AB260 + 0x58C = 0x800AB7EC, where the
// next handler starts.
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AB260, 0x58C, func_800AB260);

// There is no struggle on this path: each posture leads to step 2 and from there to knock_down.
// Only a lying participant takes step 1 in between.
extern "C" void func_800AB7EC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    correct_box(rdram, ctx, cur, 2.0f, kAllPoints);
    switch (step_of(rdram, cur)) {
        case 0: {
            change_flags(rdram, cur, 0, flag_b(FlagsB::special_condition));
            call(func_8000C6A0, rdram, ctx, index_of(rdram, cur));
            const uint8_t bits = reaction_bits(rdram, cur);
            // Standing is tested first here, the reverse of func_800AB260: a value of 0x0C would
            // play 0xCF5 and not the ground animation.
            if ((bits & kFellStanding) != 0) {
                play(rdram, ctx, cur, 0xCF5, 3);
                set_step(rdram, cur, 2);
            } else if ((bits & kFellLying) != 0) {
                play(rdram, ctx, cur, ground_animation(rdram, xlate::read(rdram, cur, R::stance)), 1);
                set_step(rdram, cur, 1);
            } else {
                play(rdram, ctx, cur, heavier(rdram, cur) ? 0xCF5 : 0xCF4, 3);
                set_step(rdram, cur, 2);
            }
            return;
        }
        case 1:
            // This step does not wait for run_out, so the ground animation of step 0 is replaced
            // on the handler's next run.
            play(rdram, ctx, cur, face_down(rdram, cur) ? 0xCFA : 0xCF9, 6);
            set_step(rdram, cur, 2);
            return;
        case 2:
            if (run_out(rdram, cur)) {
                knock_down(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AB7EC, 0x26C, func_800AB7EC);

// No step machine: playing the same id again lets it go on.
extern "C" void func_800A9ED0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    play(rdram, ctx, cur, 0xCF2, 3);
    // Until the fall has run out nothing else happens; the three calls below belong to its last
    // frame.
    if (!run_out(rdram, cur)) {
        return;
    }
    countered(rdram, ctx, cur, opp, kDazedFallMove);
    knock_down(rdram, ctx, cur);
    // The opponent is the first participant passed here and the fallen one the second, the other
    // way round from countered above.
    call(func_800CBC94, rdram, ctx, opp, cur, kFollowUpLying);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A9ED0, 0xB4, func_800A9ED0);
