// The knock-out test as a truth table: the two reasons with what allows and
// blocks each, the rules, the modes' extra bits, and the pad variant over
// the defender's controller words.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/moves/knock_out.h"
#include "game/match/participant_records.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::kMatchRules;
using engine::MatchRules;
using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Runs func_800CBC94 on participants 0 and 1 in emulated memory and checks what it leaves in the
// defender's record. A table row goes through check, which has run write the inputs and make the
// call, then compares the return value and the defender's fields with the row. The calls to
// kSituation and kHealthValue are answered by callbacks that read fixture fields, so run must fill
// those fields before the call. The first two tests vary reasons and modes; the third sets the
// manual choice and shows that neither callback is then reached.
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr uint32_t kHealthValue = 0x800A0594;
constexpr uint16_t kTeams = 0x200;
constexpr uint16_t kLowHealthRule = 0x1;
constexpr uint32_t kSpecial = 0x40000000;
constexpr uint32_t kMeterFull = 0x1000;
constexpr uint32_t kWaiting = 0x8;
constexpr uint32_t kParity = 0x8000;
constexpr uint32_t kRunAgain = 0x1000000;
constexpr int16_t kBefore = 0x30; // the defender's action before the test, unless a case names one

// The defaults allow both reasons but let no roll pass, so a row names only what differs from
// "nobody out". Designated initializers must follow the declaration order, so moving a field here
// breaks the tables.
struct Case {
    const char* name;
    uint16_t type_a = kTeams, type_b = kLowHealthRule;
    uint32_t flags_b = 0;
    uint8_t allow_move = 1, allow_health = 1; // attacker +0x37F, +0x380
    uint32_t roll_move = 0, roll_health = 0;  // situation kinds 4 and 5
    // 25 is the highest value that still counts as low: with the same roll, 25 knocks out and 26
    // does not.
    int16_t health = 25;
    int16_t mode = 1;
    // 0 means "use kBefore", so a row cannot ask for a real action 0.
    int16_t action = 0;
    uint8_t posture = 0;
    // The defender is participant 1, so 3 makes the two strangers and 1 makes them team-mates.
    uint8_t attacker_partner = 3;
    // Want.
    uint8_t bits = 0;
    // Also decides the expected return value and whether kRunAgain must be set.
    int16_t out_action = -1; // none: the defender stays in
    // Defaults to the row's own flags_b, so a row that leaves it out demands that the word comes
    // back unchanged, kRunAgain aside.
    uint32_t flags_b_after = flags_b;
    // The same 0x55 that run writes beforehand, so the default means the stance was not touched.
    uint8_t stance = 0x55;
};

class KnockOut : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        // The third argument, in r6, selects the roll: 4 answers for the move, 5 for low health,
        // and other kinds fail.
        on_call(kSituation, [this](uint8_t*, xlate_context* ctx) {
            ctx->r2 = ctx->r6 == 4 ? roll_move : ctx->r6 == 5 ? roll_health : 0;
        });
        on_call(kHealthValue, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(health); });
    }
    static int16_t before(const Case& c) { return c.action == 0 ? kBefore : c.action; }
    // Rewrites every input a row can name, so rows sharing one memory do not inherit from each
    // other. The manual choice and the pads are not among them and stay as the test left them.
    uint32_t run(const Case& c) {
        write(ram, kMatchRules.address, MatchRules::type_a, c.type_a);
        write(ram, kMatchRules.address, MatchRules::type_b, c.type_b);
        write(ram, defender, R::flags_b, c.flags_b);
        write(ram, defender, R::action, before(c));
        write(ram, defender, R::stance, uint8_t{0x55});
        // Starts with all bits set, so a row expecting 0 proves the routine clears the byte even
        // when nobody goes out.
        write(ram, defender, R::hit_reaction_bits, uint8_t{0xFF});
        write(ram, defender, R::received_move_code, int16_t{0});
        write(ram, xlate::address_of(defender, R::play), engine::AnimPlayRecord::posture_code, c.posture);
        const uint32_t move = xlate::address_of(attacker, R::move);
        // The top bit is set, so the defender's signed field must read back as -32477. Check
        // expects this copy in every row, knocked out or not.
        write(ram, move, MoveParameters::given_move_code, uint16_t{0x8123});
        write(ram, move, MoveParameters::situation_level_1, c.allow_move);
        write(ram, move, MoveParameters::situation_level_2, c.allow_health);
        write(ram, attacker, R::partner, c.attacker_partner);
        roll_move = c.roll_move;
        roll_health = c.roll_health;
        health = c.health;
        return xlate::test::call(func_800CBC94, ram, regs(attacker, defender, xlate::test::sx(c.mode))).v0_u32();
    }
    void check(const Case& c) {
        SCOPED_TRACE(c.name);
        const uint32_t v0 = run(c);
        const bool out = c.out_action != -1;
        EXPECT_EQ(v0, out ? 1u : 0u);
        EXPECT_EQ(read(ram, defender, R::hit_reaction_bits), c.bits);
        EXPECT_EQ(read(ram, defender, R::received_move_code), static_cast<int16_t>(0x8123));
        EXPECT_EQ(read(ram, defender, R::action), out ? c.out_action : before(c));
        // kRunAgain is masked out here and checked on its own below, so rows need not list it in
        // flags_b_after.
        EXPECT_EQ(read(ram, defender, R::flags_b) & ~kRunAgain, c.flags_b_after);
        EXPECT_EQ((read(ram, defender, R::flags_b) & kRunAgain) != 0, out);
        EXPECT_EQ(read(ram, defender, R::stance), c.stance);
    }

    const uint32_t attacker = kParticipantRecords.at(0);
    const uint32_t defender = kParticipantRecords.at(1);
    uint32_t roll_move = 0, roll_health = 0;
    int16_t health = 0;
};

// Low health gives bit 0x1 and action 0x25, the move 0x2 and 0x26; the default mode 1 adds 0x8.
// With both, the bits add up to 0xB but the action is the move's 0x26. The team-mate bit 0x20
// needs the low-health reason and the teams rule together.
TEST_F(KnockOut, TheReasonsWhatAllowsAndBlocksThem) {
    const Case cases[] = {
        {.name = "no roll passes"},
        {.name = "by the move", .roll_move = 1, .bits = 0x2 | 0x8, .out_action = 0x26},
        {.name = "by the move, not allowed", .allow_move = 0, .roll_move = 1},
        {.name = "by the move, special condition", .flags_b = kSpecial, .roll_move = 1},
        {.name = "by low health", .roll_health = 1, .bits = 0x1 | 0x8, .out_action = 0x25},
        {.name = "health 26", .roll_health = 1, .health = 26},
        {.name = "low health, not allowed", .allow_health = 0, .roll_health = 1},
        {.name = "low health, meter full", .flags_b = kMeterFull, .roll_health = 1},
        {.name = "low health, waiting", .flags_b = kWaiting, .roll_health = 1},
        {.name = "low health, rule off", .type_b = 0, .roll_health = 1},
        {.name = "both: the move wins", .roll_move = 1, .roll_health = 1, .bits = 0x1 | 0x2 | 0x8, .out_action = 0x26},
        {.name = "low health by the team-mate",
         .roll_health = 1,
         .attacker_partner = 1,
         .bits = 0x1 | 0x20 | 0x8,
         .out_action = 0x25},
        {.name = "the team-mate outside the teams rule",
         .type_a = 0,
         .roll_health = 1,
         .attacker_partner = 1,
         .bits = 0x1 | 0x8,
         .out_action = 0x25},
        {.name = "the team-mate, by the move only",
         .roll_move = 1,
         .health = 26,
         .attacker_partner = 1,
         .bits = 0x2 | 0x8,
         .out_action = 0x26},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// Mode 2 copies the posture to the stance; postures 7 and 8 also add 0x8 and flip kParity, which
// is why one row starts with it set and the other clear. The last row shows that none of this
// happens without a knock-out.
TEST_F(KnockOut, TheModesAddTheirBits) {
    const Case cases[] = {
        {.name = "mode 0 lying", .roll_move = 1, .mode = 0, .action = 0x13, .bits = 0x2 | 0x4, .out_action = 0x26},
        {.name = "mode 0 standing", .roll_move = 1, .mode = 0, .action = 0x12, .bits = 0x2, .out_action = 0x26},
        {.name = "mode 1", .roll_move = 1, .mode = 1, .bits = 0x2 | 0x8, .out_action = 0x26},
        {.name = "mode 2 posture 6",
         .flags_b = kParity,
         .roll_move = 1,
         .mode = 2,
         .posture = 6,
         .bits = 0x2,
         .out_action = 0x26,
         .stance = 6},
        {.name = "mode 2 posture 7",
         .flags_b = kParity,
         .roll_move = 1,
         .mode = 2,
         .posture = 7,
         .bits = 0x2 | 0x8,
         .out_action = 0x26,
         .flags_b_after = 0,
         .stance = 7},
        {.name = "mode 2 posture 8",
         .roll_move = 1,
         .mode = 2,
         .posture = 8,
         .bits = 0x2 | 0x8,
         .out_action = 0x26,
         .flags_b_after = kParity,
         .stance = 8},
        {.name = "mode 3", .roll_move = 1, .mode = 3, .bits = 0x2, .out_action = 0x26},
        {.name = "mode 2, nobody out", .mode = 2, .posture = 8},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST_F(KnockOut, WithTheManualChoiceTheDefendersPadDecides) {
    // Set once for the whole test, since run leaves it alone.
    write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, uint16_t{0x1});
    struct PadCase {
        int32_t controller;
        bool holds;
        bool out;
    };
    // 1 and 4 are the ends of the accepted range. For 0, 5 and -1, "holds" puts the button in no
    // real pad record, only in the memory beside the block.
    const PadCase pads[] = {{0, true, false}, {1, true, true},   {4, true, true},
                            {5, true, false}, {-1, true, false}, {1, false, false}};
    for (const PadCase& p : pads) {
        SCOPED_TRACE(testing::Message() << "controller " << p.controller << (p.holds ? " held" : " not held"));
        // Clears the button an earlier pass left held, which could otherwise let a later case pass
        // through the wrong port.
        for (uint32_t port = 0; port < 4; port++) {
            write(ram, engine::kPadRecordBlock.at(port), engine::PadRecord::held, uint16_t{0});
        }
        // The halfwords the words -1, 0 and 5 would name hold the button.
        for (const uint32_t beside :
             {engine::kPadRecordBlock.address - 2 * engine::PadRecord::size,
              engine::kPadRecordBlock.address - engine::PadRecord::size, engine::kPadRecordBlock.end}) {
            // A controller word w names record w - 1: 0 falls one record before the block, -1 two
            // before, and 5 right at its end. A missing range check would therefore find the
            // button held and knock the defender out.
            write(ram, beside, engine::PadRecord::held, uint16_t{0x2000});
        }
        if (p.holds && p.controller >= 1 && p.controller <= 4) {
            write(ram, engine::kPadRecordBlock.at(p.controller - 1), engine::PadRecord::held, uint16_t{0x2000});
        }
        // Element 1 belongs to the defender, participant 1.
        write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::controller, 1, p.controller);
        // The rolls are not asked: both fail here, the pad passes both reasons.
        Case c{.name = "pad", .health = 90};
        // Health 90 and failing rolls rule out both reasons by the usual way, so a knock-out here
        // can come only from the pad.
        if (p.out) {
            c.bits = 0x1 | 0x2 | 0x8;
            c.out_action = 0x26;
        }
        check(c);
        for (const front_end::test::TracedCall& call : front_end::test::trace()) {
            EXPECT_NE(call.address, kSituation);
            EXPECT_NE(call.address, kHealthValue);
        }
    }
    // The special condition and the meter still block with the pad.
    write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::controller, 1, 2);
    // Controller word 2 counts from one, hence record 1.
    write(ram, engine::kPadRecordBlock.at(1), engine::PadRecord::held, uint16_t{0x2000});
    // The special condition stops only the move, leaving low health with 0x25; the full meter
    // below stops only low health, leaving the move with 0x26.
    check({.name = "pad, special", .flags_b = kSpecial, .health = 90, .bits = 0x1 | 0x8, .out_action = 0x25});
    check({.name = "pad, meter full", .flags_b = kMeterFull, .health = 90, .bits = 0x2 | 0x8, .out_action = 0x26});
}

} // namespace
} // namespace brx::match::test
