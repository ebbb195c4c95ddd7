// The outcome routines: result codes and their counts in the match
// statistics, the paired hit resolution's branches, the move variant with
// its pad choice, the knock-down by end stance, the fall on collision with
// the match's own draws, and the camera code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "front_end_trace.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/outcomes.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/rom_data.h"
#include "match/participant_state.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using engine::AnimPlayRecord;
using engine::MatchStatsTable;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// One past the last code: the statistics rows are cleared for codes 0..57, so 58 can stand in a
// record as a result but must not be used as an index into the counts.
constexpr int16_t kNone = 58;
// The action both records start in. No case expects it as a new action, so reading it back means
// that the routine left the action alone.
constexpr int16_t kBefore = 0x44;

// Tests that walk a case table call SetUp again for each case, so everything a case may change has
// to be put back here, not just once per test.
class Outcomes : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kBefore);
        // Participant 0 is the current one and 1 the other; KnockDownByEndStance swaps them after
        // its own SetUp.
        brx::test::write_current(ram, 0, 1);
        for (uint32_t i = 0; i < 2; i++) {
            // 77 is neither a valid code nor 58, which separates "wrote no code" (58) from "did
            // not write at all" (still 77).
            write(ram, record(i), R::last_result_code, int16_t{77});
            // With no ability bits set, a test gets the plain form of a move unless it sets bits
            // itself.
            write(ram, kProfiles.at(i), ProfileBlock::abilities, 0u);
        }
        for (uint32_t i = 0; i < kParticipants; i++) {
            for (uint32_t c = 0; c < 58; c++) {
                write(ram, engine::kMatchStats.at(i), MatchStatsTable::count, c, 0u);
                write(ram, engine::kMatchStats.at(i), MatchStatsTable::successes, c, 0u);
            }
        }
    }
    // The code must be 0..57. Callers compare with kNone first, since 58 would read behind the
    // cleared row.
    uint32_t count(uint32_t i, int16_t code) {
        return read(ram, engine::kMatchStats.at(i), MatchStatsTable::count, static_cast<uint32_t>(code));
    }
    uint32_t successes(uint32_t i, int16_t code) {
        return read(ram, engine::kMatchStats.at(i), MatchStatsTable::successes, static_cast<uint32_t>(code));
    }
    // Every count and success of participant i, summed: what a routine
    // counted in all.
    uint64_t counted(uint32_t i) {
        // The sum is 64 bits wide because the saturation test holds several counters near
        // 0xFFFFFFFF, which would wrap a 32-bit total.
        uint64_t n = 0;
        for (int16_t c = 0; c < 58; c++) {
            n += count(i, c) + successes(i, c);
        }
        return n;
    }
    int16_t code_of(uint32_t i) { return read(ram, record(i), R::last_result_code); }
    // a is participant 0's record and b participant 1's; the routines take these addresses as
    // their first and second arguments.
    uint32_t a = record(0), b = record(1);
};

TEST_F(Outcomes, ResultCodes) {
    struct Case {
        const char* name;
        int16_t move;
        uint32_t profile;
        // The third argument of the routine. 0 lets the move decide, 58 lets A's action decide,
        // and 7 is taken as A's code directly, even with move 200 and action 0x40.
        int16_t forced;
        int16_t action;
        // The codes expected in A's and B's records. kNone means that 58 is written and nothing is
        // counted.
        int16_t own, other;
    };
    // The ability bits switch between two readings of the same move: move 2 gives 10 to A and 24
    // to B without bit 0x2, but 1 and no code for B with it. Move 33 does the same on bit 0x1, 11
    // and 25 against 8 alone. Moves 119 and 120 both reach code 0, one tested without bit 0x2 and
    // the other with it.
    const Case cases[] = {
        {"forced 58 outside the four actions", 2, 0, 58, 0x0B, kNone, kNone},
        {"forced 58 in 0x0A", 2, 0, 58, 0x0A, 9, kNone},
        {"forced 58 in 0x0C", 2, 0, 58, 0x0C, 9, kNone},
        {"forced 58 in 0x0E", 2, 0, 58, 0x0E, 9, kNone},
        {"forced 58 in 0x40", 2, 0, 58, 0x40, 18, 18},
        {"forced 7", 200, 0, 7, 0x40, 7, kNone},
        {"move 2 without bit 0x2", 2, 0, 0, 0, 10, 24},
        {"move 2 with bit 0x2", 2, 0x2, 0, 0, 1, kNone},
        {"move 4 with bit 0x2", 4, 0x2, 0, 0, 2, kNone},
        {"move 6 with bit 0x2", 6, 0x2, 0, 0, 3, kNone},
        {"move 119 without bit 0x2", 119, 0, 0, 0, 0, kNone},
        {"move 121 without bit 0x2", 121, 0, 0, 0, 1, kNone},
        {"move 120 with bit 0x2", 120, 0x2, 0, 0, 0, kNone},
        {"move 33 without bit 0x1", 33, 0, 0, 0, 11, 25},
        {"move 33 with bit 0x1", 33, 0x1, 0, 0, 8, kNone},
        {"move 55 with bit 0x1", 55, 0x1, 0, 0, 8, kNone},
        {"move 35 without bit 0x1", 35, 0, 0, 0, kNone, kNone},
        {"move 13", 13, 0, 0, 0, 10, 24},
        {"move 183", 183, 0, 0, 0, 12, kNone},
        {"move 64", 64, 0, 0, 0, 13, 26},
        {"move 65", 65, 0, 0, 0, 14, 27},
        {"move 98", 98, 0, 0, 0, 20, 29},
        {"move 106", 106, 0, 0, 0, 23, 40},
        {"move 159", 159, 0, 0, 0, 41, 31},
        {"move 182", 182, 0, 0, 0, 45, kNone},
        {"move 180", 180, 0, 0, 0, 51, kNone},
        {"move 127, in no list", 127, 0x3, 0, 0, kNone, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the counts and puts 77 back, otherwise the totals below would include the earlier
        // cases.
        SetUp();
        write(ram, a, R::move_index, c.move);
        write(ram, a, R::action, c.action);
        write(ram, kProfiles.at(0), ProfileBlock::abilities, c.profile);
        xlate::test::call(func_800A6808, ram, regs(a, b, static_cast<uint32_t>(c.forced)));
        EXPECT_EQ(code_of(0), c.own);
        EXPECT_EQ(code_of(1), c.other);
        // The sum covers successes as well, so a total of 1 together with the single count checked
        // below shows that exactly one counter moved and no success was recorded.
        EXPECT_EQ(counted(0), c.own == kNone ? 0u : 1u);
        EXPECT_EQ(counted(1), c.other == kNone ? 0u : 1u);
        if (c.own != kNone) {
            EXPECT_EQ(count(0, c.own), 1u);
        }
        if (c.other != kNone) {
            EXPECT_EQ(count(1, c.other), 1u);
        }
    }
}

// Move 2 would give B code 24, but with 0 as the second argument B's record and statistics must
// stay untouched while A still gets its 10.
TEST_F(Outcomes, WithoutAnOtherRecordOnlyTheOwnCodeIsWritten) {
    write(ram, a, R::move_index, int16_t{2});
    xlate::test::call(func_800A6808, ram, regs(a, 0, 0));
    EXPECT_EQ(code_of(0), 10);
    EXPECT_EQ(code_of(1), 77);
    EXPECT_EQ(counted(1), 0u);
}

// Counts and successes stop at 0xFFFFFFFF; the total of 33..35 saturates
// as a sum.
TEST_F(Outcomes, StatisticsSaturate) {
    // Starting two below the wrap, the first call reaches 0xFFFFFFFF and the second must stay
    // there instead of going to 0.
    write(ram, engine::kMatchStats.at(0), MatchStatsTable::count, 10, 0xFFFFFFFEu);
    write(ram, a, R::move_index, int16_t{2});
    for (const uint32_t want : {0xFFFFFFFFu, 0xFFFFFFFFu}) {
        xlate::test::call(func_800A6808, ram, regs(a, 0, 0));
        EXPECT_EQ(count(0, 10), want);
    }
    // The success routine takes its code from last_result_code, which the loop above left at 10,
    // so this part depends on running after it.
    write(ram, engine::kMatchStats.at(0), MatchStatsTable::successes, 10, 0xFFFFFFFEu);
    for (const uint32_t want : {0xFFFFFFFFu, 0xFFFFFFFFu}) {
        xlate::test::call(func_800A6F54, ram, regs(a));
        EXPECT_EQ(successes(0, 10), want);
    }
    const uint64_t before = counted(0);
    write(ram, a, R::last_result_code, kNone);
    xlate::test::call(func_800A6F54, ram, regs(a));
    EXPECT_EQ(counted(0), before) << "no code, no success";

    // 0x80000000 + 0x7FFFFFFF is already 0xFFFFFFFF. The success that the call adds for code 35
    // would carry a plain 32-bit sum round to 0.
    write(ram, engine::kMatchStats.at(0), MatchStatsTable::successes, 33, 0x80000000u);
    write(ram, engine::kMatchStats.at(0), MatchStatsTable::successes, 34, 0x7FFFFFFFu);
    write(ram, a, R::last_result_code, int16_t{35});
    xlate::test::call(func_800A7158, ram, regs(a));
    // The new success is counted before the total is taken: slot 35 holds 1, and the total of
    // 33..35 goes into the count of slot 36.
    EXPECT_EQ(successes(0, 35), 1u);
    EXPECT_EQ(count(0, 36), 0xFFFFFFFFu);
    // Only 33 changes; 34 still holds 0x7FFFFFFF and 35 the 1 from the call before. The expected
    // 0x80000002 is below the stored 0xFFFFFFFF, so the total is computed afresh and replaces the
    // old one rather than being added to it.
    write(ram, engine::kMatchStats.at(0), MatchStatsTable::successes, 33, 2u);
    write(ram, a, R::last_result_code, kNone);
    xlate::test::call(func_800A7158, ram, regs(a));
    EXPECT_EQ(count(0, 36), 2u + 0x7FFFFFFFu + 1u) << "the total is taken with no code too";
}

// A's move picks the code that goes to B. Moves just outside a list, such as 117 and 122 around
// 118..121, must write 58 over the 77 and not leave it. The codes 33..35 are the ones summed in
// StatisticsSaturate.
TEST_F(Outcomes, TheOthersCodeByTheMoversMove) {
    struct Case {
        int16_t move, code;
    };
    for (const Case c : {Case{117, kNone}, Case{118, 33}, Case{121, 33}, Case{122, kNone}, Case{124, 34}, Case{125, 35},
                         Case{127, kNone}, Case{128, 35}}) {
        SCOPED_TRACE(std::to_string(c.move));
        SetUp();
        write(ram, a, R::move_index, c.move);
        xlate::test::call(func_800A7018, ram, regs(a, b));
        EXPECT_EQ(code_of(1), c.code);
        EXPECT_EQ(code_of(0), 77);
        EXPECT_EQ(counted(1), c.code == kNone ? 0u : 1u);
    }
}

// Each branch of the paired hit resolution by A's end stance, kind and move
// flags: the actions and steps both end in, the animations they play.
TEST_F(Outcomes, PairedHitResolution) {
    struct Case {
        const char* name;
        uint8_t stance;
        uint8_t kind;
        uint32_t flags;
        uint32_t result;
        // The step values are compared only where the action changes; otherwise the step must keep
        // the 5 written before the call.
        int16_t a_action, a_step, b_action, b_step;
        int16_t a_animation, b_animation; // -1 unchanged
        int16_t paired_code;              // +0x30, 99 unchanged
        // Whether A's run_again flag is expected after the call. It stays clear for the mutual
        // stagger and for the case where nothing happens.
        bool again;
    };
    constexpr int16_t u = -1;
    // The stagger needs both end stance 5 and kind 0: kind 0x7B in the same stance gives 0x1E.
    // Flags 0x800 and 0x400 lead to the action pairs 0x35/0x36 and 0x37/0x38, the latter even in
    // stance 5 with kind 9. Kinds 136, 137, 138 and 144 share one action pair and differ in the
    // paired code: 0, 2, 1 and 64.
    const Case cases[] = {
        {"mutual stagger", 5, 0, 0, 1, 0x3E, 2, 0x3F, 2, 0xB7C, 0xB7D, 99, false},
        {"stance 5 with a kind is no stagger", 5, 0x7B, 0, 1, 0x1E, 1, kBefore, 0, u, u, 99, true},
        {"answered, first pair", 0, 0, 0x800, 1, 0x35, 0, 0x36, 0, u, u, 99, true},
        {"answered, second pair", 5, 9, 0x400, 1, 0x37, 0, 0x38, 0, u, u, 99, true},
        {"nothing", 0, 0, 0x10, 0, kBefore, 0, kBefore, 0, u, u, 99, false},
        {"kind 0x7C", 0, 0x7C, 0, 1, 0x1E, 1, kBefore, 0, u, u, 99, true},
        {"kind 136", 0, 136, 0, 1, 0x51, 0, 0x52, 0, u, u, 0, true},
        {"kind 137", 0, 137, 0, 1, 0x51, 0, 0x52, 0, u, u, 2, true},
        {"kind 138", 0, 138, 0, 1, 0x51, 0, 0x52, 0, u, u, 1, true},
        {"kind 144", 0, 144, 0, 1, 0x51, 0, 0x52, 0, u, u, 64, true},
        {"kind 145, a follow-up", 0, 145, 0, 1, 0x4C, 0, 0x4D, 0, 3458 + 70, 3458 + 71, 99, true},
        {"kind 20, a follow-up", 0, 20, 0, 1, 0x4C, 0, 0x4D, 0, 3458 + 70, 3458 + 71, 99, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The ids the table expects: 0xB7C and 0xB7D for the stagger, 3528 and 3529 for the
        // follow-ups.
        for (const int16_t id : {0xB7C, 0xB7D, 3458 + 70, 3458 + 71}) {
            animation(id, 9);
        }
        // Move k of set 0 starts at step 0; its steps 0 and 1 are 70 and 71.
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * c.kind, 0);
        // A plays 3458 plus the value of the move's first step, B 3458 plus that of the next: 70
        // gives 3528 and 71 gives 3529.
        write(ram, kStepAnimations.at(0), StepAnimationTable::step, 0, int16_t{70});
        write(ram, kStepAnimations.at(0), StepAnimationTable::step, 1, int16_t{71});
        // The six words of this kind's entry in move set 0 are zeroed, so that the outcome depends
        // on the case's own fields.
        for (uint32_t w = 0; w < 6; w++) {
            ram.set_u32(MoveSet::entries.at(kMoveSets.at(0), c.kind) + 4 * w, 0u);
        }
        write(ram, R::play.at(a), AnimPlayRecord::end_stance, c.stance);
        write(ram, R::move.at(a), MoveParameters::kind, c.kind);
        write(ram, R::move.at(a), MoveParameters::flags, c.flags);
        write(ram, R::move.at(a), MoveParameters::given_move_code, uint16_t{0x123});
        write(ram, a, R::paired_move_code, int16_t{99});
        // 0xFF includes bit 0x2, which selects the longer stagger checked at the end of the loop.
        write(ram, b, R::contact_descriptor, 0xFFu);
        // The bits 0x1C0000 are set on both sides because the routine must clear them in every
        // case, including the one that returns 0.
        write(ram, a, R::flags_b, 0x1C0004u);
        write(ram, b, R::flags_b, 0x1C0004u);
        // 5 and 7 appear nowhere among the expected values, so a step or counter that was not
        // written shows up as such.
        for (const uint32_t r : {a, b}) {
            write(ram, r, R::step, int16_t{5});
            write(ram, r, R::step_counter, int16_t{7});
        }
        const auto r = xlate::test::call(func_800A7300, ram, regs(a, b)).v0_u32();
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(read(ram, a, R::action), c.a_action);
        EXPECT_EQ(read(ram, b, R::action), c.b_action);
        // A keeps its step when the routine returns 0. In the 0x1E cases only A moves on, and B
        // keeps both its action and its step 5.
        EXPECT_EQ(read(ram, a, R::step), c.result == 0 || c.a_action == kBefore ? 5 : c.a_step);
        EXPECT_EQ(read(ram, b, R::step), c.b_action == kBefore ? 5 : c.b_step);
        EXPECT_EQ(read(ram, a, R::animation), c.a_animation);
        EXPECT_EQ(read(ram, b, R::animation), c.b_animation);
        EXPECT_EQ(read(ram, a, R::paired_move_code), c.paired_code);
        EXPECT_EQ(read(ram, a, R::flags_b) & 0x1C0000u, 0u);
        EXPECT_EQ(read(ram, b, R::flags_b) & 0x1C0000u, 0u);
        EXPECT_EQ((read(ram, a, R::flags_b) & xlate::bits(FlagsB::run_again)) != 0, c.again);
        // When a flag of this mask is set, the code in A's move parameters is handed to B. Of the
        // cases here, 0x800 and 0x400 fall within the mask.
        if ((c.flags & 0x3C00) != 0) {
            EXPECT_EQ(read(ram, b, R::received_move_code), 0x123);
        }
        // The stagger overwrites A's descriptor and counter and zeroes B's. The 0x2 in 0x8A and
        // the 90 frames both follow from bit 0x2 in B's descriptor before the call.
        if (c.a_action == 0x3E) {
            EXPECT_EQ(read(ram, a, R::contact_descriptor), 0x8Au);
            EXPECT_EQ(read(ram, a, R::step_counter), 90);
            EXPECT_EQ(read(ram, b, R::contact_descriptor), 0u);
            EXPECT_EQ(read(ram, b, R::step_counter), 0);
        }
    }
}

// The counterpart of the mutual stagger case: B's descriptor 0x80 lacks bit 0x2, so A ends with
// 0x88 instead of 0x8A and 60 frames instead of 90.
TEST_F(Outcomes, TheStaggerLastsSixtyFramesWithoutBitTwo) {
    write(ram, R::play.at(a), AnimPlayRecord::end_stance, uint8_t{5});
    write(ram, R::move.at(a), MoveParameters::kind, uint8_t{0});
    write(ram, b, R::contact_descriptor, 0x80u);
    xlate::test::call(func_800A7300, ram, regs(a, b));
    EXPECT_EQ(read(ram, a, R::contact_descriptor), 0x88u);
    EXPECT_EQ(read(ram, a, R::step_counter), 60);
}

// The routine under test returns a move index: A's move plus 1 plus a two-bit variant, so move 40
// can become 41..44. The variant comes from B's table row, or from B's pad under the manual
// choice.
class MoveVariant : public Outcomes {
protected:
    void SetUp() override {
        Outcomes::SetUp();
        write(ram, a, R::move_index, int16_t{40});
        // Key 5: byte 1 of B's row, bits 2 and 3 (variant 2 + 1).
        write(ram, R::move.at(a), MoveParameters::variant_key, uint16_t{5});
        // Four variants are packed per byte, lowest bits first. Only the pair for key 5 is 2; the
        // others are 3, so reading a wrong pair gives 44 instead of 43.
        write(ram, kMoveVariants.at(1), MoveVariantTable::variant, 1, uint8_t{0b11'11'10'11});
        // A's own row holds 0, so reading the row of the wrong participant would give 41.
        write(ram, kMoveVariants.at(0), MoveVariantTable::variant, 1, uint8_t{0});
    }
    // The port counts from 0 here, while the controller word in the player setup counts from 1.
    void pad(uint32_t port, uint16_t held) {
        write(ram, engine::kPadRecordBlock.at(port), engine::PadRecord::held, held);
    }
    int16_t variant() { return static_cast<int16_t>(xlate::test::call(func_800A7750, ram, regs(a, b)).v0_u32()); }
};

// Keys 4 and 7 are the first and last pair of the same byte, bits 0..1 and 6..7. Both hold 3,
// which gives 40 + 3 + 1 = 44.
TEST_F(MoveVariant, TheKeyReadsItsTwoBits) {
    EXPECT_EQ(variant(), 43);
    write(ram, R::move.at(a), MoveParameters::variant_key, uint16_t{4});
    EXPECT_EQ(variant(), 44);
    write(ram, R::move.at(a), MoveParameters::variant_key, uint16_t{7});
    EXPECT_EQ(variant(), 44);
}

// Under the manual choice B's held direction with 0x2000 picks the variant,
// a later direction overriding an earlier one.
TEST_F(MoveVariant, ThePadChoice) {
    struct Case {
        uint16_t choice;
        uint16_t held;
        int16_t want;
    };
    // The directions are applied in the order 0x800, 0x100, 0x400, 0x200 for 41 to 44, and the
    // last one held wins: 0x900 is 0x800 and 0x100 and gives 42, 0x500 is 0x400 and 0x100 and
    // gives 43. With 0x2000 or the direction missing, or without choice bit 0x1, the table's 43
    // stands.
    const Case cases[] = {
        {0x1, 0x2000 | 0x800, 41}, {0x1, 0x2000 | 0x100, 42}, {0x1, 0x2000 | 0x400, 43}, {0x1, 0x2000 | 0x200, 44},
        {0x1, 0x2000 | 0x900, 42}, {0x1, 0x2000 | 0xF00, 44}, {0x1, 0x2000 | 0x500, 43}, {0x1, 0x0800, 43},
        {0x1, 0x2000, 43},         {0x2, 0x2000 | 0x800, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " choice " + std::to_string(c.choice));
        write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, c.choice);
        pad(1, c.held); // B's controller word is 2: port 1
        EXPECT_EQ(variant(), c.want);
    }
}

// Controller words outside 1..4 hold no buttons: nothing in front of the
// pad records or behind them is read as B's pad.
TEST_F(MoveVariant, AControllerWordOutsideTheFourPortsHoldsNothing) {
    write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, uint16_t{0x1});
    // 0x2800 is 0x2000 with direction 0x800, which would return 41. A read in front of or behind
    // the pad records therefore shows up against the expected 43 from the table.
    for (uint32_t at = engine::kPadRecordBlock.address - 24; at < engine::kPadRecordBlock.address; at += 2) {
        ram.set_u16(at, 0x2800);
    }
    ram.set_u16(engine::kPadRecordBlock.end + 4, 0x2800);
    for (const int32_t word : {0, -1, 5}) {
        SCOPED_TRACE(std::to_string(word));
        write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port, 1, word);
        EXPECT_EQ(variant(), 43);
    }
    // The counter-check: with a valid word the same buttons do give 41, so the 43s above were not
    // caused by the manual choice being off.
    write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port, 1, 4);
    pad(3, 0x2800);
    EXPECT_EQ(variant(), 41) << "port 4 is read";
}

TEST_F(Outcomes, KnockDownByEndStance) {
    // The range runs past the handled stances on purpose: 6, 29 and 30 must leave action and step
    // as they were.
    for (int p = 0; p <= 30; p++) {
        SCOPED_TRACE(std::to_string(p));
        SetUp();
        // The current participant is 1: the knock-down marks the current one.
        brx::test::write_current(ram, 1, 0);
        write(ram, R::play.at(a), AnimPlayRecord::end_stance, static_cast<uint8_t>(p));
        write(ram, R::play.at(a), AnimPlayRecord::end_posture, uint8_t{0});
        // The flag starts opposite to what stances 7..28 must leave: clear for even ones, which
        // end set, and set for odd ones, which end clear. A routine that never wrote it would fail
        // for both.
        write(ram, a, R::flags_b, p % 2 == 0 ? 0u : xlate::bits(FlagsB::stance_parity));
        write(ram, a, R::step, int16_t{3});
        xlate::test::call(func_800A7944, ram, regs(a));
        int16_t want = kBefore;
        if (p <= 1) {
            want = 0x27;
        } else if (p == 2) {
            want = 0x2A;
        } else if (p == 3) {
            want = 0x29;
        } else if (p == 4 || p == 5) {
            want = 1;
        } else if (p >= 7 && p <= 28) {
            want = 0x28;
        }
        EXPECT_EQ(read(ram, a, R::action), want);
        // The end stance is copied into the record even where no new action is chosen.
        EXPECT_EQ(read(ram, a, R::stance), p);
        EXPECT_EQ(read(ram, a, R::step), want == kBefore ? 3 : 0);
        EXPECT_EQ((read(ram, a, R::flags_b) & xlate::bits(FlagsB::run_again)) != 0, want != kBefore);
        // The routine is given A's record, yet the knocked_down flag goes to the current
        // participant, B, and only for stances 0 and 1.
        EXPECT_EQ(has_flag(ram, b, FlagsA::knocked_down), p <= 1);
        EXPECT_FALSE(has_flag(ram, a, FlagsA::knocked_down));
        if (p >= 7 && p <= 28) {
            EXPECT_EQ(has_flag(ram, a, FlagsB::stance_parity), p % 2 == 0);
        }
    }
}

// Posture 5 takes precedence over the stance: end stance 2 alone would lead to action 0x2A at step
// 0 with run_again set, but here the result is 0x13 at step 2 without it.
TEST_F(Outcomes, KnockDownOnAFallenPosture) {
    write(ram, R::play.at(a), AnimPlayRecord::end_posture, uint8_t{5});
    write(ram, R::play.at(a), AnimPlayRecord::end_stance, uint8_t{2});
    write(ram, a, R::stance, uint8_t{9});
    xlate::test::call(func_800A7944, ram, regs(a));
    EXPECT_EQ(read(ram, a, R::action), 0x13);
    EXPECT_EQ(read(ram, a, R::step), 2);
    EXPECT_EQ(read(ram, a, R::stance), 9) << "the stance is not copied";
    EXPECT_FALSE(has_flag(ram, a, FlagsB::run_again));
}

// The fall rolls 300 per mille with the match's generator when both share
// the inside or the outside; B falls only when it can be taken and does not
// guard.
TEST_F(Outcomes, TheFallOnCollision) {
    // The draws the seeded generator gives, in order.
    std::vector<uint32_t> draws;
    // Taken straight after the fixture's SetUp. The list is valid for the cases below because each
    // of them runs SetUp again and so starts from the same generator state.
    for (int k = 0; k < 12; k++) {
        draws.push_back(xlate::test::call(xlate::get_function(0x800A039C), ram, {}).v0_u32());
    }
    struct Case {
        const char* name;
        uint32_t zone_a, zone_b, flags_a_b, flags_b_b;
        // Whether the roll is expected to be made at all, regardless of whether B then falls.
        bool rolls;
    };
    const uint32_t inside = 0x4, edge = 0x8, outside = 0x10, taken = 0x10000;
    // In the last two cases the roll is made although B cannot fall: the zones are compared first,
    // and B's taken and guard bits only affect what follows. Moving those checks ahead of the roll
    // would change the number of rolls.
    const Case cases[] = {
        {"both inside", inside, inside | taken, 0, 0, true},
        {"both outside", outside, outside | taken, 0, 0, true},
        {"inside and outside", inside, outside | taken, 0, 0, false},
        {"both on the edge", edge, edge | taken, 0, 0, false},
        {"not to be taken", inside, inside, 0, 0, true},
        {"guarding", inside, inside | taken, 0x4, 0, true},
    };
    for (size_t k = 0; k < std::size(cases); k++) {
        for (uint32_t d = 0; d < draws.size(); d++) {
            const Case& c = cases[k];
            SCOPED_TRACE(std::string(c.name) + " draw " + std::to_string(d));
            SetUp();
            // Uses up d draws, so that the routine's own roll meets draws[d].
            for (uint32_t skip = 0; skip < d; skip++) {
                xlate::test::call(xlate::get_function(0x800A039C), ram, {});
            }
            animation(0xBEC, 9);
            animation(0xBED, 9);
            write(ram, a, R::flags_b, c.zone_a);
            // Even draws set B's stance_parity, which must select animation 0xBED; odd ones leave
            // it clear for 0xBEC.
            write(ram, b, R::flags_b, c.zone_b | (d % 2 == 0 ? xlate::bits(FlagsB::stance_parity) : 0u));
            write(ram, b, R::flags_a, c.flags_a_b);
            write(ram, b, R::step, int16_t{1});
            // Reset just before the call, so that the trace holds only the rolls made by the
            // routine itself.
            front_end::test::reset_trace();
            xlate::test::call(func_800A5DEC, ram, regs(a, b));
            EXPECT_EQ(calls_of(0x800A0410).size(), c.rolls ? 1u : 0u);
            // The limit is inclusive: a draw of exactly 300 still makes B fall.
            const bool falls = c.rolls && draws[d] <= 300 && (c.zone_b & taken) != 0 && c.flags_a_b == 0;
            EXPECT_EQ(read(ram, b, R::action), falls ? 0x28 : kBefore);
            EXPECT_EQ(read(ram, b, R::step), falls ? 4 : 1);
            EXPECT_EQ(read(ram, b, R::animation), falls ? (d % 2 == 0 ? 0xBED : 0xBEC) : -1);
            EXPECT_EQ(read(ram, a, R::action), kBefore);
        }
    }
    // The draws cover both outcomes.
    bool low = false, high = false;
    // Without a draw on each side of the limit, the loop above would check only falls or only
    // non-falls and still pass.
    for (const uint32_t v : draws) {
        (v <= 300 ? low : high) = true;
    }
    EXPECT_TRUE(low && high);
}

TEST_F(Outcomes, TheCameraCodeByAction) {
    struct Case {
        int16_t action;
        uint32_t flags_a, flags_b;
        uint32_t want;
    };
    // Each action looks at its own condition: 0x07 at bit 0x40 of flags_a, 0x42 at the top bit of
    // flags_b, while 0x37 and 0x51 give their code with no flags set. The rows with nearly all
    // bits set show that the other flags do not matter, and 0x38 gives 0 even though 0x37, its
    // partner in the paired hit, gives 0x2.
    const Case cases[] = {
        {0x07, 0x40, 0, 0x10},
        {0x07, 0, 0xFFFFFFFF, 0},
        {0x37, 0, 0, 0x2},
        {0x42, 0, 0x80000000u, 0x1},
        {0x42, 0xFFFFFFFF, 0x7FFFFFFF, 0},
        {0x51, 0, 0, 0x4},
        {0x38, 0xFFFFFFFF, 0xFFFFFFFF, 0},
        {0x06, 0x40, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.action));
        write(ram, record(1), R::action, c.action);
        write(ram, record(1), R::flags_a, c.flags_a);
        write(ram, record(1), R::flags_b, c.flags_b);
        // This routine takes the participant's index, not the address of its record.
        EXPECT_EQ(xlate::test::call(xlate::get_function(0x800A7AD0), ram, regs(1)).v0_u32(), c.want);
    }
    // With the opponent field at -1, the second routine must return -1 as a full 32-bit word.
    write(ram, record(1), R::opponent, int8_t{-1});
    EXPECT_EQ(xlate::test::call(func_800A7C38, ram, regs(1)).v0_u32(), 0xFFFFFFFFu);
}

} // namespace
} // namespace brx::match::test
