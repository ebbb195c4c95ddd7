// The side approach moves called step by step: the side animations by side
// code and posture once placed and turned, the side turn's counter at the
// partner's health limit, and the mover's ends after its follow-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/animation_records.h"
#include "game/match/moves/side_approach.h"
#include "game/match/participant_records.h"
#include "game/match/placement_records.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// The routine stubbed in the counter test: the stub notes its first and third arguments and hands
// back the roll of the case.
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr uint8_t kFallenPosture = 5;

class SideApproach : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_contact_step_tables(ram, 10.0);
        place_pair(0x10);
        brx::test::write_current(ram, 0, 1);
        // The ids run through 0xC30 inclusive, so every animation the cases expect, from 0xBF7 up
        // to 0xC25, gets three frames. A case with an id outside the range needs the bounds
        // widened.
        for (int16_t id = 0xB7C; id <= 0xC30; id++) {
            animation(id, 3);
        }
    }
    // Placed, turned and the start animation run out: step 2 ends this call.
    void placed_and_turned(uint32_t headings) {
        // A path parameter of 1.0 means the place is reached, and the equal headings of 300 leave
        // nothing to turn. Both are needed for step 2 to move on. The handler leaves the step at
        // 3, so each case has to call this again.
        write(ram, kPathParameter.at(0), FloatEntry::value, 1.0f);
        write(ram, headings, WordEntry::value, 300);
        write(ram, record(0), R::heading, 300);
        write(ram, record(0), R::frames_left, int16_t{0});
        write(ram, record(0), R::step, int16_t{2});
    }
    // Writes the whole flag word, so any other bit in flags_b is lost.
    void face_down(bool down) { write(ram, record(1), R::flags_b, down ? xlate::bits(FlagsB::stance_parity) : 0u); }
    int16_t animation_of(uint32_t i) { return read(ram, record(i), R::animation); }
    template <typename F>
    void run(F f) {
        xlate::test::call(f, ram, regs());
    }
};

TEST_F(SideApproach, TheFourSideAnimationIsTwicePerSideAndEightLowerFaceDown) {
    for (int16_t s = 0; s < 4; s++) {
        for (const bool down : {false, true}) {
            SCOPED_TRACE(std::to_string(s) + (down ? " face down" : ""));
            placed_and_turned(kFourSideHeadings.at(0));
            write(ram, record(0), R::target_side, s);
            // Cleared for each case, so the 0x1 checked below comes from this call and not from
            // the case before.
            write(ram, record(0), R::action_scratch, int16_t{0});
            face_down(down);
            run(func_800DAF50);
            // Standing, side 0 gives 0xC1F and side 3 gives 0xC25; face down, side 1 gives 2 +
            // 0xC1F - 8 = 0xC19.
            EXPECT_EQ(animation_of(0), 2 * s + 0xC1F - (down ? 8 : 0));
            EXPECT_EQ(read(ram, record(0), R::step), 3);
            EXPECT_EQ(read(ram, record(0), R::action_scratch), 0x1);
        }
    }
}

TEST_F(SideApproach, TheSideTurnAnimationFollowsTheSignOfTheDifferenceAndThePosture) {
    struct Case {
        int32_t d;
        bool down;
        int16_t want;
    };
    // Zero counts with the positive side. Face down is no plain offset: a negative difference
    // takes the lower id of the pair when standing (0xBF7), but the higher one when face down
    // (0xC01).
    const Case cases[] = {{-1, false, 0xBF7}, {0, false, 0xBF9}, {-1, true, 0xC01}, {700, true, 0xBFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d) + (c.down ? " face down" : ""));
        placed_and_turned(kSideTurnHeadings.at(0));
        // With this heading at 0, the partner's own heading is the difference itself.
        write(ram, kOpponentHeading, 0);
        write(ram, record(1), R::heading, c.d);
        face_down(c.down);
        run(func_800DA440);
        EXPECT_EQ(animation_of(0), c.want);
        EXPECT_EQ(read(ram, record(0), R::step), 3);
    }
}

TEST_F(SideApproach, OnlyAPartnerAtHealth128OrBelowCountersAndThenTheRollDecides) {
    struct Case {
        int16_t health;
        uint32_t roll;
        int16_t signals;
        size_t rolls;
    };
    const Case cases[] = {{128, 1, 0x3, 1}, {129, 1, 0x1, 0}, {128, 0, 0x1, 1}, {12, 1, 0x3, 1}};
    // The partner takes its step here, so it becomes the current participant in place of the mover
    // set by SetUp.
    brx::test::write_current(ram, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        std::vector<std::pair<uint32_t, uint32_t>> rolls;
        // Set again in each pass, since it holds this pass's case and list by reference.
        front_end::test::on_every_call(kSituation, [&](uint8_t*, xlate_context* ctx) {
            rolls.emplace_back(arg(ctx, 0), arg(ctx, 2));
            ctx->r2 = c.roll;
        });
        // A counter adds 0x2 to the mover's signals, so they go back to 0x1 before each case.
        write(ram, record(0), R::action_scratch, int16_t{0x1});
        write(ram, record(0), R::animation, int16_t{0xBF7});
        write(ram, record(1), R::health, c.health);
        write(ram, record(1), R::step, int16_t{0});
        run(func_800DAAF0);
        EXPECT_EQ(read(ram, record(0), R::action_scratch), c.signals);
        EXPECT_EQ(animation_of(1), 0xBF8);
        EXPECT_EQ(read(ram, record(1), R::step), 1);
        // At 129 the health alone decides and no roll is made; at 128 a roll of 0 is made but
        // leaves the signals at 0x1.
        ASSERT_EQ(rolls.size(), c.rolls);
        if (!rolls.empty()) {
            EXPECT_EQ(rolls[0].first, record(1));
            EXPECT_EQ(rolls[0].second, 13u);
        }
    }
}

TEST_F(SideApproach, TheMoverEndsKnockedDownAfterACounterOnAStandingStartElseInTheRestAction) {
    struct Case {
        const char* name;
        int16_t signals;
        int16_t follow_up;
        int16_t action, step;
    };
    // The follow-up of step 3, then the end of step 4 once it has run out.
    const Case cases[] = {
        {"no counter: side animation + 4", 0x1, 0xBFB, 0x27, 0},
        {"countered standing start", 0x3, 0xC08, 0x13, 2},
        {"countered face-down start: the turn", 0x3, 0xC0E, 0x10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(0), R::action, int16_t{0x10});
        write(ram, record(0), R::step, int16_t{3});
        // The start animation selects the countered follow-up: 0xBF7 leads to 0xC08, 0xC01 to
        // 0xC0E. Without a counter, 0xBF7 + 4 gives 0xBFB.
        write(ram, record(0), R::animation, c.follow_up == 0xC0E ? int16_t{0xC01} : int16_t{0xBF7});
        write(ram, record(0), R::frames_left, int16_t{0});
        write(ram, record(0), R::action_scratch, c.signals);
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::drives_pair));
        write(ram, record(0), R::first_held, uint8_t{1});
        run(func_800DA440);
        EXPECT_EQ(animation_of(0), c.follow_up);
        EXPECT_EQ(read(ram, record(0), R::step), 4);
        // Step 3 has just started the follow-up, so its frames are cut to 0 for the next call to
        // reach the end of step 4.
        write(ram, record(0), R::frames_left, int16_t{0});
        // The same end posture in every case, so the different ends come from the signals and the
        // start animation alone.
        write(ram, R::play.at(record(0)), engine::AnimPlayRecord::end_posture, kFallenPosture);
        run(func_800DA440);
        EXPECT_EQ(read(ram, record(0), R::action), c.action);
        EXPECT_EQ(read(ram, record(0), R::step), c.step);
        // Only the turn stays in action 0x10, at step 5, and there the mover keeps both its hold
        // on participant 1 and drives_pair. The other two ends clear the flag and set first_held
        // to 0xFF, which stands for nobody held.
        const bool let_go = c.step != 5;
        EXPECT_EQ(read(ram, record(0), R::first_held), let_go ? 0xFF : 1);
        EXPECT_EQ((read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::drives_pair)) == 0, let_go);
    }
}

} // namespace
} // namespace brx::match::test
