// After a finishing blow: is the defender out, by the move (reason 0x2) or
// by low health (reason 0x1)? The attacker's move allows each reason, the
// defender's flags block them, a situation roll decides, or with the manual
// variant choice the defender's pad does. An out defender records why in its
// result byte and goes to action 0x26 (by the move) or 0x25 at once.
#include "game/match/moves/knock_out.h"
#include "game/match/contest_ratings.h"

#include "../participant_state.h"
#include "../pending_routines.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/dispatcher.h"
#include "game/match/health_meter.h"
#include "game/match/participant_records.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::MatchTypeA;
using engine::MatchTypeB;
using R = ParticipantRecord;

namespace {

// Result bits of the defender's +0x2D.
enum class OutReason : uint8_t {
    // The values are single bits collected in one byte, so several can stand together: out by the
    // move and by low health while lying gives 0x7.
    low_health = 0x1,
    by_move = 0x2,
    was_lying = 0x4,
    heavy_fall = 0x8,
    by_team_mate = 0x20,
};

constexpr uint32_t kMoveSituation = 4;
constexpr uint32_t kHealthSituation = 5;
constexpr int16_t kLowHealth = 25;
constexpr int16_t kLyingAction = 0x13;
// Posture codes of 7 and above count as a heavy fall.
constexpr int8_t kHeaviestLightFall = 6;
constexpr int16_t kOutByMove = 0x26;
constexpr int16_t kOutByHealth = 0x25;
constexpr uint16_t kManualChoice = 0x1;
constexpr uint16_t kManualButton = xlate::bits(engine::PadButtons::z);
constexpr int32_t kFirstPort = 1;
constexpr int32_t kLastPort = 4;

void add_reason(uint8_t* rdram, uint32_t defender, OutReason reason) {
    const uint8_t bits = xlate::read(rdram, defender, R::hit_reaction_bits);
    xlate::write(rdram, defender, R::hit_reaction_bits, static_cast<uint8_t>(bits | xlate::bits(reason)));
}

bool has_reason(const uint8_t* rdram, uint32_t defender, OutReason reason) {
    return (xlate::read(rdram, defender, R::hit_reaction_bits) & xlate::bits(reason)) != 0;
}

// The defender's pad holds the manual button. A defender whose controller
// word names no port (a computer's 0 among them) holds no buttons.
bool pad_says_out(const uint8_t* rdram, uint32_t defender) {
    // The controller word counts ports from 1 while the pad records count from 0, so port 1 reads
    // record 0 and port 4 reads record 3. The range test must come first, or a word of 0 would
    // wrap to a huge index.
    const int32_t w =
        xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::controller, index_of(rdram, defender));
    if (w < kFirstPort || w > kLastPort) {
        return false;
    }
    const uint32_t pad = engine::kPadRecordBlock.at(static_cast<uint32_t>(w - kFirstPort));
    return (xlate::read(rdram, pad, engine::PadRecord::held) & kManualButton) != 0;
}

// The flag and the move's level are checked before the roll, so a blocked or unsuitable move never
// calls it. With the manual choice the pad replaces the roll but not these two checks.
void test_by_move(uint8_t* rdram, xlate_context* ctx, uint32_t attacker, uint32_t defender, bool manual) {
    if (has_flag(rdram, defender, FlagsB::special_condition)) {
        return;
    }
    const uint32_t move = xlate::address_of(attacker, R::move);
    if (xlate::read(rdram, move, MoveParameters::situation_level_1) == 0) {
        return;
    }
    if (manual ? pad_says_out(rdram, defender)
               : call(func_8009EBF0, rdram, ctx, attacker, defender, kMoveSituation) != 0) {
        add_reason(rdram, defender, OutReason::by_move);
    }
}

// A full meter or the edge zone blocks this reason in both modes. The manual path ignores the
// defender's health and does not record a team mate; the automatic path needs low health, a move
// that allows it and a successful roll.
void test_low_health(uint8_t* rdram, xlate_context* ctx, uint32_t attacker, uint32_t defender, bool manual) {
    const uint32_t blocking = xlate::bits(FlagsB::meter_full) | xlate::bits(FlagsB::edge_zone);
    const uint32_t move = xlate::address_of(attacker, R::move);
    if ((xlate::read(rdram, defender, R::flags_b) & blocking) != 0) {
        return;
    }
    if (manual) {
        if (pad_says_out(rdram, defender) && xlate::read(rdram, move, MoveParameters::situation_level_2) != 0) {
            add_reason(rdram, defender, OutReason::low_health);
        }
        return;
    }
    // Exactly 25 still counts as low. The conditions are tested left to right, so the roll is
    // called only when health and move both allow it.
    if (static_cast<int16_t>(call(func_800A0594, rdram, ctx, defender)) > kLowHealth ||
        xlate::read(rdram, move, MoveParameters::situation_level_2) == 0 ||
        call(func_8009EBF0, rdram, ctx, attacker, 0, kHealthSituation) == 0) {
        return;
    }
    add_reason(rdram, defender, OutReason::low_health);
    // The attacker's partner field holds a participant index, so it is compared with the
    // defender's index and not with its record address. It is consulted only under the team rule.
    if (rule_a(rdram, MatchTypeA::teams) && xlate::read(rdram, attacker, R::partner) == index_of(rdram, defender)) {
        add_reason(rdram, defender, OutReason::by_team_mate);
    }
}

// Adds how the defender fell to the reason byte; a mode other than 0, 1 or 2 adds nothing. It
// reads the defender's current action, so it must run before the out action is started.
void note_fall(uint8_t* rdram, uint32_t defender, int16_t mode) {
    switch (mode) {
        case 0:
            if (xlate::read(rdram, defender, R::action) == kLyingAction) {
                add_reason(rdram, defender, OutReason::was_lying);
            }
            return;
        case 1:
            add_reason(rdram, defender, OutReason::heavy_fall);
            return;
        case 2: {
            const uint32_t play = xlate::address_of(defender, R::play);
            // The stance is updated from the playing animation even when the fall turns out to be
            // light.
            xlate::write(rdram, defender, R::stance, xlate::read(rdram, play, engine::AnimPlayRecord::posture_code));
            const auto posture = static_cast<int8_t>(xlate::read(rdram, defender, R::stance));
            if (posture > kHeaviestLightFall) {
                add_reason(rdram, defender, OutReason::heavy_fall);
                const uint32_t parity = xlate::bits(FlagsB::stance_parity);
                // Clears the parity flag and sets it again for an even posture. Posture 8 is heavy
                // and sets it, 7 is heavy and clears it, and 6 leaves the flag untouched.
                change_flags_b(rdram, defender, parity, (posture & 1) == 0 ? parity : 0);
            }
            return;
        }
        default:
            return;
    }
}

} // namespace

// Returns 1 when the defender is out and has been sent to its out action, and 0 when the fight
// goes on. The received move code is stored in both cases.
extern "C" void func_800CBC94(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t attacker = arg(ctx, 0);
    const uint32_t defender = arg(ctx, 1);
    const auto mode = static_cast<int16_t>(arg(ctx, 2));
    const uint32_t move = xlate::address_of(attacker, R::move);
    xlate::write(rdram, defender, R::received_move_code,
                 static_cast<int16_t>(xlate::read(rdram, move, MoveParameters::given_move_code)));
    // The byte must be empty before the tests, because they only add bits and the decision below
    // reads them back. A reason left from an earlier blow would put the defender out again.
    xlate::write(rdram, defender, R::hit_reaction_bits, uint8_t{0});
    const bool manual = (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::variant_choice) & kManualChoice) != 0;
    test_by_move(rdram, ctx, attacker, defender, manual);
    // Without this rule only the move can put the defender out.
    if (rule_b(rdram, MatchTypeB::option_4)) {
        test_low_health(rdram, ctx, attacker, defender, manual);
    }
    const bool by_move = has_reason(rdram, defender, OutReason::by_move);
    if (!by_move && !has_reason(rdram, defender, OutReason::low_health)) {
        ctx->r2 = 0;
        return;
    }
    note_fall(rdram, defender, mode);
    // When both reasons are set, the move takes precedence and the action is 0x26, though the low
    // health bit stays in the byte.
    call(func_800A5600, rdram, ctx, defender, by_move ? kOutByMove : kOutByHealth);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CBC94, 0x4B8, func_800CBC94);
