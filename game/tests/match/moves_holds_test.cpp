// The holder's routines of a hold: which outcome bits in its +0x350 end the
// hold and which follow-up they choose, for the plain hold in its short form
// and the drag hold in its move-set form; the release that waits for nothing
// else to have happened; the forced end before the animation has run out;
// and the drag holder's meter points and knock-down at its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/match/moves/holds.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr int16_t kShortHold = 0x31;
constexpr int16_t kDragHold = 0x36;
constexpr int16_t kRest = 0x27;
// The short form plays the holder's own animation + k.
constexpr int16_t kHoldAnimation = 0xC29;
// The move-set form: move 190 + 0, whose step k is animation 3458 + 100 + k.
constexpr int16_t kHoldMove = 190;
// The second part, 100, has to match the entries that SetUp writes to the step table: entry 10 + k
// holds 100 + k, so k = 2 plays 3458 + 102 = 3560.
constexpr int16_t kStepBase = 3458 + 100;
constexpr int16_t kNone = -1;
constexpr uint16_t kRelease = 0x10;
constexpr uint16_t kForce = 0x2000;

// Calls the two holder routines directly, one frame at a time, on a holder whose state each test
// writes by hand. What a routine decided is then read back from the step, the animation and the
// outcome bits.
class Holds : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kShortHold);
        // The tests expect the even offsets 0 to 6: 0 or 2 for the start of the hold, and 2, 4 or
        // 6 for the follow-up. Each offset is needed in both forms.
        for (int16_t k = 0; k <= 6; k += 2) {
            animation(static_cast<int16_t>(kHoldAnimation + k), 5);
            animation(static_cast<int16_t>(kStepBase + k), 5);
        }
        // Halfword table of first steps: move 190 starts at step 10, which is where the loop below
        // begins to fill the step table.
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * kHoldMove, 10);
        for (int16_t k = 0; k <= 7; k++) {
            write(ram, kStepAnimations.at(0), StepAnimationTable::step, static_cast<uint32_t>(10 + k),
                  static_cast<int16_t>(100 + k));
        }
        // The dispatcher does not run in these tests, and run passes no arguments. The routines
        // have to find the pair through these words, so they are set here by hand.
        write(ram, kCurrentWords.address, CurrentWords::current, record(0));
        write(ram, kCurrentWords.address, CurrentWords::opponent, record(1));
        write(ram, kCurrentIndex.address, CurrentIndex::index, int8_t{0});
        write(ram, kMatchGlobals.address, MatchGlobals::opponent_index, int8_t{1});
    }
    // The holder in step 1 with outcome bits `bits`; its animation has run
    // out when `run_out`.
    void holding(int16_t action, int16_t bits, bool run_out) {
        const uint32_t h = record(0);
        write(ram, h, R::action, action);
        write(ram, h, R::step, int16_t{1});
        // The whole word is replaced, so the 0x20 that an earlier run added does not leak into the
        // next case.
        write(ram, h, R::action_scratch, bits);
        // Back to the base animation, from which the short form counts its follow-up and chosen
        // measures the offset.
        write(ram, h, R::animation, kHoldAnimation);
        write(ram, h, R::frames_left, static_cast<int16_t>(run_out ? 0 : 3));
        write(ram, h, R::move_owner, int8_t{0});
        // In step 1 the record holds the full move number already, while the start test below
        // begins with index 0.
        write(ram, h, R::move_index, kHoldMove);
    }
    // The value stays until it is written again, so a test that pressed something has to release
    // it itself.
    void press(uint16_t pressed) { write(ram, kMatchGlobals.address, MatchGlobals::command_pressed, pressed); }
    void run(void (*routine)(uint8_t*, xlate_context*)) { xlate::test::call(routine, ram, {}); }
    // The follow-up k the holder chose, kNone while it still holds.
    int16_t chosen(int16_t base) {
        // Step 2 is the follow-up, so its animation minus the base gives k: 0xC2B - 0xC29 = 2. In
        // the move-set form the base is kStepBase.
        if (read(ram, record(0), R::step) != 2) {
            return kNone;
        }
        return static_cast<int16_t>(read(ram, record(0), R::animation) - base);
    }
};

TEST_F(Holds, TheHeldOnesSignalsAloneAndInPairsChooseTheFollowUp) {
    struct Case {
        int16_t bits;
        int16_t plain_k, drag_k; // kNone: the hold goes on
    };
    // Where two signals meet, the stronger one wins: 0x10 chooses 6 over anything, 0x08 chooses 4
    // over the group 0x01, 0x02 and 0x04, which chooses 2. 0x100 ends neither hold. 0x200 counts
    // for the drag hold alone, where it ranks with 0x08: 0x201 gives 4 there but 2 in the plain
    // hold.
    const Case cases[] = {
        {0x001, 2, 2},     {0x002, 2, 2}, {0x004, 2, 2}, {0x008, 4, 4},     {0x010, 6, 6}, {0x100, kNone, kNone},
        {0x200, kNone, 4}, {0x003, 2, 2}, {0x005, 2, 2}, {0x009, 4, 4},     {0x011, 6, 6}, {0x101, 2, 2},
        {0x201, 2, 4},     {0x006, 2, 2}, {0x00A, 4, 4}, {0x012, 6, 6},     {0x102, 2, 2}, {0x202, 2, 4},
        {0x00C, 4, 4},     {0x014, 6, 6}, {0x104, 2, 2}, {0x204, 2, 4},     {0x018, 6, 6}, {0x108, 4, 4},
        {0x208, 4, 4},     {0x110, 6, 6}, {0x210, 6, 6}, {0x300, kNone, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        for (const bool run_out : {true, false}) {
            SCOPED_TRACE(run_out ? "run out" : "playing");
            // Before the animation has run out only the forced bit ends it.
            const bool ends = run_out || (c.bits & 0x10) != 0;
            holding(kShortHold, c.bits, run_out);
            run(func_800CF860);
            EXPECT_EQ(chosen(kHoldAnimation), ends ? c.plain_k : kNone);
            // Ending the hold adds 0x20 to the outcome bits: 0x002 becomes 0x022. While the hold
            // goes on the word stays as it was.
            EXPECT_EQ(read(ram, record(0), R::action_scratch),
                      static_cast<int16_t>(ends && c.plain_k != kNone ? c.bits | 0x20 : c.bits));

            // The first routine may have moved the record to step 2, so the holder is set up
            // afresh for the second.
            holding(kDragHold, c.bits, run_out);
            run(func_800D1DF0);
            // The stick is at rest: its bit is cleared every frame.
            const auto left = static_cast<int16_t>(c.bits & ~0x100);
            EXPECT_EQ(chosen(kStepBase), ends ? c.drag_k : kNone);
            // 0x300 shows both changes: 0x100 is cleared, 0x200 chooses follow-up 4, and 0x20 is
            // added, which leaves 0x220.
            EXPECT_EQ(read(ram, record(0), R::action_scratch),
                      static_cast<int16_t>(ends && c.drag_k != kNone ? left | 0x20 : left));
        }
    }
}

TEST_F(Holds, TheReleaseIsTakenOnlyWhileNothingElseHasHappened) {
    struct Case {
        int16_t bits;
        bool plain, drag; // the release bit raised
    };
    // 0x100 does not block the drag hold's release, since the resting stick clears that bit; 0x200
    // blocks it there but means nothing to the plain hold.
    const Case cases[] = {
        {0x000, true, true},   {0x002, false, false}, {0x004, false, false}, {0x008, false, false},
        {0x010, false, false}, {0x100, true, true},   {0x200, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        for (const bool by_match : {false, true}) {
            // The release command, or the match being won.
            press(by_match ? 0 : kRelease);
            // Written on both passes, so the command pass runs with the match still open and the
            // other pass with no button pressed. Each cause is tested without the other.
            write(ram, kMatchGlobals.address, MatchGlobals::state,
                  static_cast<uint8_t>(by_match ? xlate::bits(MatchState::winner_phase) : 0));
            // The animation is still playing, so the release bit can be raised but does not end
            // the hold in this frame.
            holding(kShortHold, c.bits, false);
            run(func_800CF860);
            EXPECT_EQ((read(ram, record(0), R::action_scratch) & 0x1) != 0, c.plain);
            holding(kDragHold, c.bits, false);
            run(func_800D1DF0);
            EXPECT_EQ((read(ram, record(0), R::action_scratch) & 0x1) != 0, c.drag);
        }
    }
}

TEST_F(Holds, TheHolderCollectsTheHeldOnesStateAndTheForcedEndInTheSameFrame) {
    struct Case {
        const char* name;
        uint32_t held_flags_b;
        uint16_t forcing_mode, pressed;
        int16_t bits; // after the frame, 0x20 included when it ended
        int16_t k;
    };
    // The held one's elimination raises 0x08, but not when 0x200 is set beside it. Either outcome
    // found in the frame also keeps the release out: 0x01 is missing from both rows that press it.
    // The forced end needs the mode and the command together and gives 0x10 | 0x20 = 0x30 at once,
    // although the animation is still playing; the elimination has to wait for the animation.
    const Case cases[] = {
        {"eliminated", 0x100, 0, 0, 0x08, kNone},
        {"eliminated and down", 0x300, 0, 0, 0x00, kNone},
        {"eliminated with the release", 0x100, 0, kRelease, 0x08, kNone},
        {"forced", 0, 1, kForce, 0x30, 6},
        {"forced with the release", 0, 1, kForce | kRelease, 0x30, 6},
        {"the command without the mode", 0, 0, kForce, 0x00, kNone},
        {"the mode without the command", 0, 1, 0, 0x00, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(1), R::flags_b, c.held_flags_b);
        write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, c.forcing_mode);
        press(c.pressed);
        holding(kShortHold, 0, false);
        run(func_800CF860);
        EXPECT_EQ(read(ram, record(0), R::action_scratch), c.bits);
        EXPECT_EQ(chosen(kHoldAnimation), c.k);
        holding(kDragHold, 0, false);
        run(func_800D1DF0);
        EXPECT_EQ(read(ram, record(0), R::action_scratch), c.bits);
        EXPECT_EQ(chosen(kStepBase), c.k);
    }
}

TEST_F(Holds, AnAnimationRunOutWithoutAnOutcomeKeepsHoldingWithoutANewAnimation) {
    // The drag routine is run in action kShortHold as well: once the hold is in step 1, both
    // routines must wait in the same way.
    for (auto routine : {func_800CF860, func_800D1DF0}) {
        holding(kShortHold, 0, true);
        run(routine);
        EXPECT_EQ(read(ram, record(0), R::step), 1);
        EXPECT_EQ(read(ram, record(0), R::animation), kHoldAnimation);
        // An unchanged animation number alone would not rule out a restart of the same animation.
        // The counter that is still 0 does.
        EXPECT_EQ(read(ram, record(0), R::frames_left), 0);
        EXPECT_NE(read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::query_bit_10), 0u);
    }
}

TEST_F(Holds, TheDragHolderGainsThreeMeterPointsAtHealth48OrLessAndGoesDownByItsMove) {
    struct Case {
        int16_t health;
        uint32_t move_flags;
        int16_t meter;
        bool rests;
    };
    // 48 is the last value that earns the points: 10 + 3 = 13 at 47 and 48, and 10 at 49. The
    // move's flag 0x2 decides on its own whether the holder goes down, with or without the points.
    const Case cases[] = {
        {47, 0, 13, true}, {48, 0, 13, true}, {49, 0, 10, true}, {48, 0x2, 13, false}, {49, 0x2, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        SCOPED_TRACE(c.move_flags);
        const uint32_t h = record(0);
        write(ram, h, R::action, kDragHold);
        // Step 2 with no frames left is the end of the follow-up, where the routine gives the
        // points and lets the pair go.
        write(ram, h, R::step, int16_t{2});
        write(ram, h, R::frames_left, int16_t{0});
        write(ram, h, R::health, c.health);
        write(ram, h, R::meter, int16_t{10});
        // A holder that still drives the pair and holds participant 1, so that the checks below
        // can see both links being cut, whichever way the holder ends.
        write(ram, h, R::first_held, uint8_t{1});
        write(ram, h, R::flags_b, xlate::bits(FlagsB::drives_pair));
        write(ram, xlate::address_of(h, R::move), MoveParameters::flags, c.move_flags);
        run(func_800D1DF0);
        EXPECT_EQ(read(ram, h, R::meter), c.meter);
        // Down: the stance's action from the next call; at rest: 0x27 now.
        EXPECT_EQ(read(ram, h, R::action) == kRest, c.rests);
        EXPECT_EQ(read(ram, h, R::first_held), 0xFF);
        EXPECT_EQ(read(ram, h, R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
    }
}

TEST_F(Holds, TheDragHolderKeepsThePairApartUnlessItsMoveSaysNot) {
    // The bodies stand in one place: the correction moves the holder away.
    for (const bool apart_off : {false, true}) {
        SCOPED_TRACE(apart_off);
        write(ram, record(0), R::x, 0.0f);
        write(ram, record(0), R::z, 0.0f);
        write(ram, record(1), R::x, 0.0f);
        write(ram, record(1), R::z, 1.0f);
        for (uint32_t i = 0; i < 2; i++) {
            for (uint32_t p = 1; p < 20; p++) {
                // With radii of 10 and bodies 1 apart the two overlap, which is what the
                // correction needs in order to act.
                write(ram, kBodyPointRadii.at(i), BodyPointRadii::radius, p, 10.0f);
            }
            // Posed after the positions are written, since the correction has to see the bodies
            // where the records stand. This is repeated on each pass because the first one moves
            // the pair.
            brx::test::pose_skeleton(ram, i);
        }
        holding(kDragHold, 0, false);
        // The move's flag 0x800000 switches the correction off, and both positions must then stay
        // exactly as written.
        write(ram, xlate::address_of(record(0), R::move), MoveParameters::flags, apart_off ? 0x800000u : 0u);
        run(func_800D1DF0);
        EXPECT_EQ(read(ram, record(0), R::z) == 0.0f && read(ram, record(1), R::z) == 1.0f, apart_off);
    }
}

TEST_F(Holds, TheStartPlaysTheShortFormInAction31AndTheMoveSetFormOtherwise) {
    struct Case {
        void (*routine)(uint8_t*, xlate_context*);
        int16_t action;
        int16_t animation;
    };
    // The short form needs the plain routine and action 0x31 together and begins at the holder's
    // animation + 2. The plain routine in another action, and the drag routine even in action
    // 0x31, begin at the move set's step 0, which is kStepBase.
    const Case cases[] = {
        {func_800CF860, kShortHold, kHoldAnimation + 2},
        {func_800CF860, kDragHold, kStepBase},
        {func_800D1DF0, kShortHold, kStepBase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        write(ram, record(0), R::action, c.action);
        write(ram, record(0), R::step, int16_t{0});
        write(ram, record(0), R::animation, kHoldAnimation);
        write(ram, record(0), R::move_owner, int8_t{0});
        // With index 0 and parameter 0 the start arrives at move 190, the one whose first step
        // SetUp fills in.
        write(ram, record(0), R::move_index, int16_t{0});
        write(ram, xlate::address_of(record(0), R::move), MoveParameters::parameter_c, uint8_t{0});
        run(c.routine);
        EXPECT_EQ(read(ram, record(0), R::step), 1);
        EXPECT_EQ(read(ram, record(0), R::animation), c.animation);
        EXPECT_NE(read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::query_bit_10), 0u);
    }
}

TEST_F(Holds, StepThreeTurnsThePlainHolderBackIntoTheHoldToTheHeldOnesSide) {
    // The two animations for turning back lie outside the offsets that SetUp provides.
    animation(0xC33, 5);
    animation(0xC65, 5);
    struct Case {
        int32_t held_heading;
        int16_t side, animation;
    };
    // The holder's heading is 0, so the sign of the held one's heading alone picks the side: -100
    // gives side 1, 100 gives side 3.
    const Case cases[] = {{-100, 1, 0xC33}, {100, 3, 0xC65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held_heading);
        write(ram, record(0), R::heading, 0);
        write(ram, record(1), R::heading, c.held_heading);
        // Cleared so that the run-again bit found afterwards was raised by this call and not by
        // the case before.
        write(ram, record(0), R::flags_b, 0u);
        write(ram, record(0), R::step, int16_t{3});
        write(ram, record(0), R::frames_left, int16_t{0});
        run(func_800CF860);
        EXPECT_EQ(read(ram, record(0), R::step), 1);
        EXPECT_EQ(read(ram, record(0), R::target_side), c.side);
        EXPECT_EQ(read(ram, record(0), R::animation), c.animation);
        EXPECT_NE(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::run_again), 0u);
    }
    // Still playing: nothing yet; and the drag holder has no step 3.
    write(ram, record(0), R::step, int16_t{3});
    // Two frames are left, so the plain routine has to stay in step 3. The counter is then set to
    // 0 for the drag routine, to show that it ignores the step even when the animation has run
    // out.
    write(ram, record(0), R::frames_left, int16_t{2});
    run(func_800CF860);
    EXPECT_EQ(read(ram, record(0), R::step), 3);
    write(ram, record(0), R::frames_left, int16_t{0});
    run(func_800D1DF0);
    EXPECT_EQ(read(ram, record(0), R::step), 3);
}

} // namespace
} // namespace brx::match::test
