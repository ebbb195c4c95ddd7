// The paired hold: the leader grips and steers its partner and finishes
// with command 0x10, the partner mashes to escape into actions 0x4C/0x4D,
// and a third participant's contact (bits raised by the contact reaction)
// knocks down the leader or the partner. All signals sit in the leader's
// +0x350; a grip that fails at the start knocks the leader down.
#include "game/match/moves/paired_hold.h"

#include "../participant_state.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/contest_ratings.h"
#include "game/match/counters.h"
#include "game/match/moves/hold_outcome.h"
#include "game/match/moves/knock_out.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using R = ParticipantRecord;
using HO = HoldOutcome;

namespace {

// Situation and rating numbers handed as they stand to func_8009EBF0 in the leader's step 0 and to
// func_8009E6C4 when the partner enters the grip.
constexpr uint32_t kGripSituation = 12;
constexpr uint32_t kEscapeRating = 6;
constexpr int16_t kFallMove = 0x25;
constexpr int16_t kEscapeMove = 0x72;
constexpr int16_t kEscapedLeads = 0x4C;
constexpr int16_t kEscapedFrom = 0x4D;
constexpr uint32_t kKnockOutMode = 2;
constexpr float kFullDivisor = 4.0f;
constexpr float kOwnDivisor = 2.0f;
// Mode 3 starts the opening pair of animations, whether the grip holds or fails; each later
// animation of the hold plays in mode 1.
constexpr uint32_t kStartMode = 3;
constexpr uint32_t kMode = 1;

// The animations of each side; the interference against the partner has a
// second by flags B `quarter_turn_off`.
struct Animations {
    // The two tables run in step: the partner's id is the leader's plus one in every column, as
    // with grip 0xD4E and 0xD4F. A changed id needs its counterpart changed too, or the bodies
    // play unmatched halves.
    int16_t start, failed, grip, finish, partner_hit, partner_hit_turned, leader_hit;
};
constexpr Animations kLeader{0xD4C, 0xD5A, 0xD4E, 0xD50, 0xD56, 0xD58, 0xD52};
constexpr Animations kPartner{0xD4D, 0xD5B, 0xD4F, 0xD51, 0xD57, 0xD59, 0xD53};

// Steps 0 and 1 stay bare numbers in both handlers. Each side keeps its own step, so the two agree
// only because they react to the same signals.
enum Step : int16_t { kGrip = 2, kFinish = 3, kPartnerHit = 4, kLeaderHit = 5, kFailed = 6 };

void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int16_t id, uint32_t mode) {
    play_animation(rdram, ctx, r, id, mode);
}
int16_t partner_hit_animation(const uint8_t* rdram, uint32_t r, const Animations& a) {
    // The flag is read from the record passed in, and each side passes itself: the leader gets
    // 0xD58 or 0xD56, the partner 0xD59 or 0xD57.
    return has_flag(rdram, r, FlagsB::quarter_turn_off) ? a.partner_hit_turned : a.partner_hit;
}
uint32_t third(const uint8_t* rdram) {
    // This link is used directly as a record address, while R::second_link in partner_falls is
    // stored on as an index.
    return xlate::read(rdram, kCurrentWords.address, CurrentWords::first_link);
}
void grip_frame(uint8_t* rdram, uint32_t r) {
    // The zero is the mask to clear, so the bit is only raised. Both sides do this on every frame
    // of the grip step; permission.cpp looks for the same bit in a record's partner_flags_a.
    change_flags(rdram, r, 0, flag_a(FlagsA::query_bit_10));
}

// The leader's grip: steered by the held bits, then the first signal that
// applies; the finish press is tested before any interference.
void lead(uint8_t* rdram, xlate_context* ctx, uint32_t l, uint32_t q) {
    grip_frame(rdram, l);
    // Steering comes before the signal tests, so it also runs on the frame that ends the grip.
    call(func_800A30F8, rdram, ctx, l, q, handlers::held(rdram));
    // The order release, partner_hit, leader_hit, broke_free must match hold_on. With both hit
    // bits up, for instance, each side then picks partner_hit; a different order on one side would
    // send the two into different steps. A finish press tested here also beats a broke_free
    // already raised, because the partner looks for release first.
    if (finish_asked(rdram)) {
        // The partner learns of the finish only through this bit, which hold_on reads from the
        // leader's record.
        raise_signal(rdram, l, HO::release);
        play(rdram, ctx, l, kLeader.finish, kMode);
        set_step(rdram, l, kFinish);
    } else if (has_signal(rdram, l, HO::partner_hit)) {
        play(rdram, ctx, l, partner_hit_animation(rdram, l, kLeader), kMode);
        set_step(rdram, l, kPartnerHit);
    } else if (has_signal(rdram, l, HO::leader_hit)) {
        play(rdram, ctx, l, kLeader.leader_hit, kMode);
        set_step(rdram, l, kLeaderHit);
    } else if (has_signal(rdram, l, HO::broke_free)) {
        // The partner's escape move, in place until the partner turns the pair.
        play(rdram, ctx, l, static_cast<int16_t>(call(func_800A2400, rdram, ctx, q, 1)), kMode);
    }
}

// The hold ends for the leader in action 0x27.
void leader_rests(uint8_t* rdram, xlate_context* ctx, uint32_t l) {
    // let_go closes each of the leader's own endings, after end_move here or after knock_down in
    // the hit and failed steps. An escape ends through take_lead instead.
    end_move(rdram, ctx, l);
    let_go(rdram, l);
}

// The partner escapes: it leads the pair into action 0x4C, the leader
// receives 0x4D.
void escape(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t l) {
    // Entry 0 of the move is the escaping side's animation and entry 1, played in lead, the other
    // side's. Both rely on mash having selected move 0x72 for the partner beforehand.
    play(rdram, ctx, p, static_cast<int16_t>(call(func_800A2400, rdram, ctx, p, 0)), kMode);
    // Both actions are set from the partner's handler, so the pair changes over together without
    // waiting for the leader's handler.
    call(func_800A54B0, rdram, ctx, p, kEscapedLeads);
    call(func_800A54B0, rdram, ctx, l, kEscapedFrom);
    take_lead(rdram, p, l);
    // This runs in the partner's handler, so the current index is the partner's, and the former
    // leader now has it as its opponent.
    xlate::write(rdram, l, R::opponent, static_cast<int8_t>(current_index(rdram)));
}

void mash(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t l) {
    const uint16_t pressed = handlers::pressed(rdram);
    // A zero result means the mashing has not yet broken the hold, and nothing more happens this
    // frame.
    if (call(func_800A3DE8, rdram, ctx, p, pressed) == 0) {
        return;
    }
    // A stick that is not at rest holds the escape back: the countdown is put to zero and no
    // signal goes up. Breaking free takes a frame on which the press test passes and the stick
    // reads zero.
    if (handlers::stick(rdram) != 0) {
        xlate::write(rdram, p, R::struggle_countdown, int16_t{0});
        return;
    }
    // The bit goes on the leader's record, where both handlers look. The escape itself waits for a
    // later hold_on, which leaves the leader's handler a chance to play its half of the move.
    raise_signal(rdram, l, HO::broke_free);
    // The move has to be selected now, since lead and escape both fetch animations from the
    // partner's selection without choosing a move themselves.
    call(func_800A63F8, rdram, ctx, p, current_index(rdram), kEscapeMove);
}

void hold_on(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t p, uint32_t l) {
    grip_frame(rdram, p);
    // During the grip only the partner corrects the pair's position; during the start animation
    // only the leader does. From the finish on, both sides correct it.
    handlers::correct_pair(rdram, ctx, stack, p, l, kFullDivisor);
    // The tests follow the same order as in lead, and the partner's presses count only on a frame
    // with no signal up.
    if (has_signal(rdram, l, HO::release)) {
        play(rdram, ctx, p, kPartner.finish, kMode);
        set_step(rdram, p, kFinish);
    } else if (has_signal(rdram, l, HO::partner_hit)) {
        play(rdram, ctx, p, partner_hit_animation(rdram, p, kPartner), kMode);
        set_step(rdram, p, kPartnerHit);
    } else if (has_signal(rdram, l, HO::leader_hit)) {
        play(rdram, ctx, p, kPartner.leader_hit, kMode);
        set_step(rdram, p, kLeaderHit);
    } else if (has_signal(rdram, l, HO::broke_free)) {
        escape(rdram, ctx, p, l);
    } else {
        mash(rdram, ctx, p, l);
    }
}

// The third participant's hit knocks the partner down; the knock-out test
// follows. Its opponent becomes the one that hit it.
void partner_falls(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    const uint32_t t = third(rdram);
    // The opponent is replaced before the harm and the knock-down, so both run with the hitter,
    // not the leader, in that field.
    xlate::write(rdram, p, R::opponent, static_cast<int8_t>(xlate::read(rdram, p, R::second_link)));
    hurt_by_opponent(rdram, ctx, p, t);
    knock_down(rdram, ctx, p);
    // The hitter is passed first and the fallen partner second, after the harm has been applied.
    call(func_800CBC94, rdram, ctx, t, p, kKnockOutMode);
}

} // namespace

// Writes its own +0x350 (release, start_failed); the partner raises
// broke_free, the contact reaction leader_hit and partner_hit.
extern "C" void func_800DC4E0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t l = current(rdram);
    const uint32_t q = opponent(rdram);
    // One byte per leader, picked by its own index; the mask keeps that within entries 0 to 3.
    const uint32_t partner_entry = kPairedHoldPartner.at(current_index(rdram) & 3u);
    switch (step_of(rdram, l)) {
        case 0:
            // The partner's index is saved at the start so that the leader-hit step can find the
            // partner without relying on the leader's opponent at that time.
            xlate::write(rdram, partner_entry, ByteEntry::value, static_cast<uint8_t>(opponent_index(rdram)));
            if (call(func_8009EBF0, rdram, ctx, l, q, kGripSituation) != 0) {
                play(rdram, ctx, l, kLeader.start, kStartMode);
                set_step(rdram, l, 1);
            } else {
                // The partner tests start_failed only in its own step 0, so the bit must be up
                // before that step runs; a partner already in step 1 would carry on as if gripped.
                raise_signal(rdram, l, HO::start_failed);
                play(rdram, ctx, l, kLeader.failed, kStartMode);
                set_step(rdram, l, kFailed);
            }
            return;
        case 1:
            handlers::correct_pair(rdram, ctx, stack, l, q, kFullDivisor);
            if (run_out(rdram, l)) {
                play(rdram, ctx, l, kLeader.grip, kMode);
                set_step(rdram, l, kGrip);
            }
            return;
        case kGrip:
            lead(rdram, ctx, l, q);
            return;
        case kFinish:
            handlers::correct_pair(rdram, ctx, stack, l, q, kFullDivisor);
            if (run_out(rdram, l)) {
                leader_rests(rdram, ctx, l);
            }
            return;
        case kPartnerHit:
            // With the partner knocked away there is no pair left to align, so the leader corrects
            // its own box alone, with divisor 2 in place of 4.
            handlers::correct_box(rdram, ctx, l, kOwnDivisor, handlers::kRegionPoints);
            if (run_out(rdram, l)) {
                leader_rests(rdram, ctx, l);
            }
            return;
        case kLeaderHit: {
            // The saved byte stands in for q here, so the pair is still corrected against the held
            // partner while the third participant is the one to cause harm.
            const uint8_t partner = xlate::read(rdram, partner_entry, ByteEntry::value);
            handlers::correct_pair(rdram, ctx, stack, l, kParticipantRecords.at(partner), kFullDivisor);
            if (run_out(rdram, l)) {
                // Harm and fall wait for the animation to run out, and the harm is credited to the
                // third participant.
                hurt_by_opponent(rdram, ctx, l, third(rdram));
                knock_down(rdram, ctx, l);
                let_go(rdram, l);
            }
            return;
        }
        case kFailed:
            handlers::correct_pair(rdram, ctx, stack, l, q, kFullDivisor);
            if (run_out(rdram, l)) {
                // A failed grip turns on the leader: the partner counters with move 0x25, then the
                // leader goes down.
                countered(rdram, ctx, l, q, kFallMove);
                knock_down(rdram, ctx, l);
                let_go(rdram, l);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DC4E0, 0x6A0, func_800DC4E0);

// Writes the leader's +0x350 (broke_free).
extern "C" void func_800DCB80(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // The roles are swapped from the leader's handler: the opponent here is the leader, whose
    // record holds the signals.
    const uint32_t p = current(rdram);
    const uint32_t l = opponent(rdram);
    switch (step_of(rdram, p)) {
        case 0:
            if (has_signal(rdram, l, HO::start_failed)) {
                play(rdram, ctx, p, kPartner.failed, kStartMode);
                set_step(rdram, p, kFailed);
            } else {
                play(rdram, ctx, p, kPartner.start, kStartMode);
                set_step(rdram, p, 1);
            }
            return;
        case 1:
            if (run_out(rdram, p)) {
                play(rdram, ctx, p, kPartner.grip, kMode);
                // The countdown and the press count are set once, on entering the grip, so the
                // mashing starts afresh whatever was pressed during the start animation.
                xlate::write(rdram, p, R::struggle_countdown,
                             static_cast<int16_t>(call(func_8009E6C4, rdram, ctx, p, l, kEscapeRating)));
                call(func_800A3B40, rdram, ctx, p, 0, xlate::bits(PressMode::reset));
                set_step(rdram, p, kGrip);
            }
            return;
        case kGrip:
            hold_on(rdram, ctx, stack, p, l);
            return;
        // These three endings leave the partner on the same path, ending its move without a fall;
        // only the partner-hit step knocks it down.
        case kFinish:
        case kLeaderHit:
        case kFailed:
            handlers::correct_pair(rdram, ctx, stack, p, l, kFullDivisor);
            if (run_out(rdram, p)) {
                end_move(rdram, ctx, p);
            }
            return;
        case kPartnerHit:
            handlers::correct_box(rdram, ctx, p, kOwnDivisor, handlers::kRegionPoints);
            if (run_out(rdram, p)) {
                partner_falls(rdram, ctx, p);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DCB80, 0x680, func_800DCB80);
