// The dispatcher's step: the words it publishes, the bits it clears, the
// per-step routines in their order before the action's entry, which is read
// after them; the set-action family; the action stubs' move routines; and an
// entry without a function ending the run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/match/action_records.h"
#include "game/match/dispatcher.h"
#include "game/match/participant_records.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using front_end::test::trace;
using front_end::test::TracedCall;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kStub = 0x800A9858; // calls 0x800CC6D8
constexpr uint32_t kMove = 0x800CC6D8;
constexpr uint32_t kOtherStub = 0x800AB148; // calls 0x800CCB44
constexpr uint32_t kOtherMove = 0x800CCB44;
constexpr int16_t kAction = 5;
constexpr int16_t kOtherAction = 9;

// Two actions are tied to two different stubs whose move routines are recorded, so the last traced
// call shows which action's entry the dispatcher took. Participant 1 is the one being stepped.
class Dispatcher : public MatchFixture {
protected:
    void SetUp() override {
        map();
        // The strikes behind the two stubs are noted, not run: these records hold no moves.
        front_end::test::record_only({kMove, kOtherMove});
        brx::test::write_four_participants(ram);
        write(ram, kActionTable.at(kAction), ActionEntry::function, kStub);
        write(ram, kActionTable.at(kOtherAction), ActionEntry::function, kOtherStub);
        write(ram, me, R::action, kAction);
        write(ram, me, R::first_link, uint8_t{2});
        write(ram, me, R::second_link, uint8_t{3});
        write(ram, me, R::partner, uint8_t{3});
        // The step takes no arguments: it learns from these two bytes whose turn it is and who the
        // opponent is, so they must be written before dispatch().
        write(ram, kCurrentIndex.address, CurrentIndex::index, int8_t{1});
        write(ram, kMatchGlobals.address, MatchGlobals::opponent_index, int8_t{2});
    }
    void dispatch() { xlate::test::call(func_800A7C80, ram, {}); }

    const uint32_t me = kParticipantRecords.at(1);
};

TEST_F(Dispatcher, AStepPublishesTheWordsRunsTheStepRoutinesInOrderAndThenTheEntry) {
    const uint32_t them = kParticipantRecords.at(2);
    // The answer 3 is a marker. It must turn up in the record's arena side, which shows that the
    // routine's result is stored.
    on_call(0x800A5D70, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(3); });
    dispatch();
    // Routine and a0 of each call.
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {0x800A5658, me}, {0x800A5D70, xlate::address_of(me, R::x)},
        {0x800CC14C, me}, {0x800A08D4, me},
        {0x800DD5E8, me}, {0x800DD6C4, me},
        {kMove, me},
    };
    // Address and first argument are compared as one ordered list, so a missing, extra or swapped
    // call fails the test. The other arguments are checked one by one below.
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const TracedCall& c : trace()) {
        got.emplace_back(c.address, c.a0);
    }
    EXPECT_EQ(got, want);
    // The first routine gets both records and the addresses of the heading and distance words. It
    // has to run early, because what follows in the step may read them.
    EXPECT_EQ(trace()[0].a1, them);
    EXPECT_EQ(trace()[0].a2, kOpponentHeading.address);
    EXPECT_EQ(trace()[0].a3, kOpponentDistance.address);
    EXPECT_EQ(trace()[2].a1, 1u);
    EXPECT_EQ(trace()[3].a1, 2u);
    EXPECT_EQ(read(ram, me, R::arena_side), 3);

    const uint32_t w = kCurrentWords.address;
    // Each published word has a twin that must hold the same address, so code reading either one
    // sees the same participant.
    EXPECT_EQ(read(ram, w, CurrentWords::current), me);
    EXPECT_EQ(read(ram, w, CurrentWords::current_copy), me);
    EXPECT_EQ(read(ram, w, CurrentWords::opponent), them);
    EXPECT_EQ(read(ram, w, CurrentWords::opponent_copy), them);
    EXPECT_EQ(read(ram, w, CurrentWords::first_link), kParticipantRecords.at(2));
    EXPECT_EQ(read(ram, w, CurrentWords::first_link_copy), kParticipantRecords.at(2));
    EXPECT_EQ(read(ram, w, CurrentWords::second_link), kParticipantRecords.at(3));
    EXPECT_EQ(read(ram, w, CurrentWords::second_link_copy), kParticipantRecords.at(3));
}

// The bits that live one step go, the others stay; the partner's flags are
// copied as they were before this step; the winner phase adds the guard.
// The meter's full and empty states have time left, so its timer step keeps
// their bits.
TEST_F(Dispatcher, TheStepClearsItsBitsCopiesThePartnersFlagsAndGuardsInTheWinnerPhase) {
    const uint32_t partner = kParticipantRecords.at(3);
    write(ram, kMeterFullTimer.at(1), HalfEntry::value, int16_t{900});
    write(ram, kMeterEmptyTimer.at(1), HalfEntry::value, int16_t{300});
    write(ram, partner, R::flags_a, 0x12345678u);
    write(ram, partner, R::flags_b, 0x9ABCDEF0u);
    // The flags are filled with ones again in each round, because the step before has cleared
    // some. Starting from all ones, a bit missing afterwards is one the step took away.
    for (const bool winner_phase : {false, true}) {
        SCOPED_TRACE(winner_phase);
        write(ram, me, R::flags_a, 0xFFFFFFFFu);
        write(ram, me, R::flags_b, 0xFFFFFFFFu);
        // 0x40 and 0xBF are complements. The first sets just the winner-phase bit and the second
        // each bit but that one, so the guard must depend on this bit alone.
        write(ram, kMatchGlobals.address, MatchGlobals::state, static_cast<uint8_t>(winner_phase ? 0x40 : 0xBF));
        dispatch();
        const uint32_t guard = winner_phase ? xlate::bits(FlagsA::guard) : 0;
        EXPECT_EQ(read(ram, me, R::flags_a), (0xFFFFFFFFu & ~kFlagsAClearedEachStep) | guard);
        EXPECT_EQ(read(ram, me, R::flags_b), 0xFFFFFFFFu & ~kFlagsBClearedEachStep);
        // The partner's words go into this participant's own record, where the action can read
        // them without looking up the partner.
        EXPECT_EQ(read(ram, me, R::partner_flags_a), 0x12345678u);
        EXPECT_EQ(read(ram, me, R::partner_flags_b), 0x9ABCDEF0u);
    }
}

TEST_F(Dispatcher, TheEntryIsTheOneOfTheActionTheStepRoutinesLeave) {
    // This is the last step routine before the entry. Changing the action here shows that the
    // dispatcher reads it after the routines: an action read at the start of the step would end in
    // the first stub's move.
    on_call(0x800DD6C4, [this](uint8_t*, xlate_context*) { write(ram, me, R::action, kOtherAction); });
    dispatch();
    EXPECT_EQ(trace().back().address, kOtherMove);
}

// What each member of the family leaves: the new action at step 0, the
// per-action bits cleared, the entry reset called, and the run-again and
// pair bits by member.
TEST_F(Dispatcher, TheSetActionFamilyRestartsTheActionAndSetsItsOwnBits) {
    // run_again says whether that flag is still set afterwards. leaves_pair says whether the
    // member also gives up the held participant and the pair flag. The four rows cover each
    // combination of the two.
    struct Case {
        xlate_func_t* routine;
        bool run_again;
        bool leaves_pair;
    };
    const std::pair<const char*, Case> cases[] = {
        {"func_800A54B0", {func_800A54B0, false, false}},
        {"func_800A553C", {func_800A553C, true, false}},
        {"func_800A5594", {func_800A5594, false, true}},
        {"func_800A5600", {func_800A5600, true, true}},
    };
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE(name);
        front_end::test::reset_trace();
        // Step, scratch, flags and held index start at values that differ from what a restart
        // leaves, so a field that was not touched shows up.
        write(ram, me, R::step, int16_t{4});
        write(ram, me, R::action_scratch, int16_t{-1});
        write(ram, me, R::flags_a, 0xFFFFFFFFu);
        write(ram, me, R::flags_b, 0xFFFFFFFFu);
        write(ram, me, R::first_held, uint8_t{2});
        // The action is stored as a signed half word with its top bit kept: 0x8027 reads back as
        // 0x8027 - 0x10000 = -0x7FD9.
        xlate::test::call(c.routine, ram, regs(me, xlate::test::sx(0xFFFF8027u)));
        EXPECT_EQ(read(ram, me, R::action), -0x7FD9);
        EXPECT_EQ(read(ram, me, R::step), 0);
        EXPECT_EQ(read(ram, me, R::action_scratch), 0);
        // 0xBD is 0xFF without 0x42, so exactly the bits 0x40 and 0x02 are cleared and the other
        // thirty stay.
        EXPECT_EQ(read(ram, me, R::flags_a), 0xFFFFFFBDu);
        uint32_t b = 0xFFFFFFFFu;
        // The flag starts out set, so a member that does not ask for another run has to clear it.
        // Otherwise a request from the previous action would carry over.
        if (!c.run_again) {
            b &= ~xlate::bits(FlagsB::run_again);
        }
        if (c.leaves_pair) {
            b &= ~xlate::bits(FlagsB::drives_pair);
        }
        EXPECT_EQ(read(ram, me, R::flags_b), b);
        // 0xFF stands for nobody held. Members that keep the pair must leave index 2 in place.
        EXPECT_EQ(read(ram, me, R::first_held), c.leaves_pair ? 0xFF : 2);
        ASSERT_EQ(trace().size(), 1u);
        EXPECT_EQ(trace()[0].address, 0x800B9664u);
        EXPECT_EQ(trace()[0].a0, me);
        // The three arguments are joined by OR, which is zero just when each of them is zero.
        EXPECT_EQ(trace()[0].a1 | trace()[0].a2 | trace()[0].a3, 0u);
    }
}

// Each stub calls its move routine once and nothing else.
TEST_F(Dispatcher, EachStubCallsItsMoveRoutine) {
    // Pairs of stub and expected move. Some moves serve two stubs, for example 0x800CF860 for
    // 0x800ACE2C and 0x800ACF1C, so a repeated address on the right is intended. A move added here
    // must also go into the recorded list below, or its own code would run.
    const std::pair<uint32_t, uint32_t> stubs[] = {
        {0x800A9858, 0x800CC6D8}, {0x800A9940, 0x800BDC60}, {0x800A9968, 0x800D3560}, {0x800A9990, 0x800D4514},
        {0x800A99B8, 0x800D5AF0}, {0x800A99E0, 0x800D60BC}, {0x800A9A08, 0x800D5AF0}, {0x800A9A30, 0x800D60BC},
        {0x800AA5EC, 0x800CC3A4}, {0x800AB148, 0x800CCB44}, {0x800AB170, 0x800CCE78}, {0x800AB198, 0x800CD3D4},
        {0x800AB1C0, 0x800CD688}, {0x800AB1E8, 0x800CDBB0}, {0x800AB210, 0x800CE280}, {0x800AB238, 0x800CE4FC},
        {0x800ACD3C, 0x800DAF50}, {0x800ACD64, 0x800DB46C}, {0x800ACD8C, 0x800DA440}, {0x800ACDB4, 0x800DAAF0},
        {0x800ACDDC, 0x800CEEB8}, {0x800ACE04, 0x800CF584}, {0x800ACE2C, 0x800CF860}, {0x800ACE54, 0x800CFE44},
        {0x800ACE7C, 0x800D09BC}, {0x800ACEA4, 0x800D1588}, {0x800ACECC, 0x800D1DF0}, {0x800ACEF4, 0x800D2338},
        {0x800ACF1C, 0x800CF860}, {0x800ACF44, 0x800CFE44}, {0x800AD6D4, 0x800BB410}, {0x800AD6FC, 0x800BB7D8},
        {0x800AD724, 0x800C56DC}, {0x800AD74C, 0x800C5F84}, {0x800AD774, 0x800C6668}, {0x800AD79C, 0x800C7A18},
        {0x800AD7C4, 0x800C7F8C}, {0x800ADC38, 0x800D8AB0}, {0x800ADC60, 0x800D941C}, {0x800ADC88, 0x800C83F4},
        {0x800ADCB0, 0x800C8BC4}, {0x800AE618, 0x800CDD70}, {0x800AEC90, 0x800BC2C4}, {0x800AECB8, 0x800C14FC},
        {0x800AECE0, 0x800C1A68}, {0x800AED08, 0x800C1030}, {0x800AED30, 0x800BF81C}, {0x800AED58, 0x800BEB8C},
        {0x800AED80, 0x800BEFE0}, {0x800AEDA8, 0x800BF268}, {0x800AEDD0, 0x800BF618}, {0x800AEDF8, 0x800BF43C},
        {0x800AEE20, 0x800BFD00}, {0x800AEE48, 0x800C20E8}, {0x800AF230, 0x800DB5B0}, {0x800AF258, 0x800DBA6C},
        {0x800AF280, 0x800DC4E0}, {0x800AF2A8, 0x800DCB80}, {0x800B0210, 0x800D85A8}, {0x800B0238, 0x800C23D0},
        {0x800B0260, 0x800DE938}, {0x800B0288, 0x800DEB40}, {0x800B02B0, 0x800DE680}, {0x800B02D8, 0x800E57A0},
        {0x800B0300, 0x800E5AB0}, {0x800B0328, 0x800C227C},
    };
    // Wrong stubs are collected instead of stopping at the first, so one run names them all. They
    // are printed in decimal: 0x800A9858 appears as 2148178008.
    std::vector<std::string> faults;
    for (const auto& [stub, move] : stubs) {
        front_end::test::reset_trace();
        // Landed: their records are not set up here.
        front_end::test::record_only(
            {0x800BB410, 0x800BB7D8, 0x800BC2C4, 0x800BDC60, 0x800BEB8C, 0x800BEFE0, 0x800BF268, 0x800BF43C, 0x800BF618,
             0x800BF81C, 0x800BFD00, 0x800C1030, 0x800C14FC, 0x800C1A68, 0x800C20E8, 0x800C227C, 0x800C23D0, 0x800C56DC,
             0x800C5F84, 0x800C6668, 0x800C7A18, 0x800C7F8C, 0x800C83F4, 0x800C8BC4, 0x800CC3A4, 0x800CC6D8, 0x800CCB44,
             0x800CCE78, 0x800CD3D4, 0x800CD688, 0x800CDBB0, 0x800CDD70, 0x800CE280, 0x800CE4FC, 0x800CEEB8, 0x800CF584,
             0x800CF860, 0x800CFE44, 0x800D09BC, 0x800D1588, 0x800D1DF0, 0x800D2338, 0x800D3560, 0x800D4514, 0x800D5AF0,
             0x800D60BC, 0x800D85A8, 0x800D8AB0, 0x800D941C, 0x800DA440, 0x800DAAF0, 0x800DAF50, 0x800DB46C, 0x800DB5B0,
             0x800DBA6C, 0x800DC4E0, 0x800DCB80, 0x800DE680, 0x800DE938, 0x800DEB40, 0x800E57A0, 0x800E5AB0});
        xlate::test::call(xlate::get_function(stub), ram, {});
        // The size is tested first, so a stub that called nothing is reported and the empty trace
        // is not indexed.
        if (trace().size() != 1 || trace()[0].address != move) {
            faults.push_back(std::to_string(stub));
        }
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

TEST_F(Dispatcher, AnEntryWithoutAFunctionEndsTheRun) {
    // The table entry points at an address that no function is registered for. The lookup then
    // ends the process with code 1, and the death test runs it in a child process so that the
    // remaining tests go on.
    write(ram, kActionTable.at(kAction), ActionEntry::function, 0x800A0004u);
    EXPECT_EXIT(dispatch(), testing::ExitedWithCode(1), "Failed to find function at 0x800A0004");
}

} // namespace
} // namespace brx::match::test
