// The catching strike over real frames from its stub: its moves by action
// and opponent, whom it catches and how (linked into action 0x50, or only
// marked in a paired action), one catch per move, and nothing outside the
// active window although its selectors measure no distance.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/engine/animation_records.h"
#include "game/match/action_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "state_handler_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_every_call;
using xlate::read;
using xlate::write;

constexpr uint32_t kStub = 0x800AE618;
constexpr uint32_t kContactTest = 0x800C98B8;
constexpr int16_t kRest = 0x27, kCaught = 0x50;
constexpr int16_t kStepAnimationBase = 3458;
constexpr int16_t kFrames = 6;
constexpr uint32_t kTakeable = 0x10000;

class CatchingStrike : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({kRest, kCaught});
        for (const int16_t k : {154, 155, 156}) {
            ram.set_u16(rom::kMoveFirstSteps.address + 2 * static_cast<uint32_t>(k), static_cast<uint16_t>(k));
            write(ram, kStepAnimations.at(0), StepAnimationTable::step, static_cast<uint32_t>(k),
                  static_cast<int16_t>(4000 + k - kStepAnimationBase));
            animation_ending(static_cast<int16_t>(4000 + k), kFrames, 0, 2, 4);
        }
        for (const int16_t a : {3251, 3259}) {
            animation_ending(a, kFrames, 0, 2, 4);
        }
    }
    // The contact test answers `n` on every frame.
    void touch(int32_t n) {
        on_every_call(kContactTest, [this, n](uint8_t* rdram, xlate_context* ctx) {
            selectors.push_back(static_cast<int16_t>(arg(ctx, 1)));
            (void)rdram;
            ctx->r2 = xlate::n64_reg(n);
        });
    }
    void present(uint32_t i, int16_t action) {
        write(ram, record(i), R::slot_code, int16_t{0x303});
        write(ram, record(i), R::action, action);
        write(ram, record(i), R::flags_b, xlate::bits(FlagsB::inside));
    }
    int16_t scratch(uint32_t i) const { return read(ram, record(i), R::action_scratch); }

    std::vector<int16_t> selectors;
};

TEST_F(CatchingStrike, TheMoveByActionObjectAndOpponent) {
    struct Case {
        const char* name;
        int16_t action;
        uint32_t flags_a, other_b;
        int16_t animation, move, owner;
        int16_t selector;
    };
    constexpr uint32_t kLight = 0x4000, kFaceDown = 0x8000;
    const Case cases[] = {
        {"with a light object", 0x23, kLight, 0, 3259, 25, 0, 4},
        {"with a heavy object", 0x23, 0, 0, 3251, 22, 0, 4},
        {"otherwise", 0x4E, 0, 0, 4154, 154, 0, 2},
        {"an opponent face down", 0x4E, 0, kFaceDown, 4155, 155, 0, 2},
        {"in action 0x4F", 0x4F, 0, 0, 4156, 156, 0, 2},
        {"in action 0x4F, an opponent face down", 0x4F, 0, kFaceDown, 4156, 156, 0, 2},
    };
    touch(-1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place_pair(0x41);
        write(ram, record(0), R::flags_a, c.flags_a);
        write(ram, record(1), R::flags_b, c.other_b);
        selectors.clear();
        run_handler(c.action, kStub);
        frames(2);
        EXPECT_EQ(read(ram, record(0), R::animation), c.animation);
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
        EXPECT_EQ(read(ram, record(0), R::step), 1);
        EXPECT_EQ(selectors, std::vector<int16_t>{c.selector}); // from the frame after the set-up
    }
}

// The first two of the own moves are learned on the way: played on, the
// animation keeps its time, here its first active frame, and both teach
// the memory (a new animation starts before its first active frame).
TEST_F(CatchingStrike, TheFirstTwoOwnMovesAreLearnedOnTheWay) {
    constexpr int16_t kGoingOn = 5154;
    for (const int16_t k : {154, 155}) {
        write(ram, kStepAnimations.at(0), StepAnimationTable::step, static_cast<uint32_t>(k),
              static_cast<int16_t>(kGoingOn - kStepAnimationBase));
    }
    animation_ending(kGoingOn, kFrames, 0, 2, 4);
    touch(-1);
    write(ram, record(0), R::animation, kGoingOn);
    write(ram, record(0), R::frame, int16_t{2});
    write(ram, R::play.at(record(0)), engine::AnimPlayRecord::timing, 0, uint8_t{2});
    run_handler(0x4E, kStub);
    frame();
    for (const uint32_t k : {5u, 6u}) {
        EXPECT_EQ(read(ram, ParticipantStatistics::entries.at(kStatistics.at(0), k), StatisticsEntry::samples), 1);
    }
    EXPECT_EQ(read(ram, ParticipantStatistics::entries.at(kStatistics.at(0), 0), StatisticsEntry::samples), 0);
}

TEST_F(CatchingStrike, TheCaughtAreLinkedOrOnlyMarkedInAPairedAction) {
    struct Case {
        int16_t caught_action;
        int16_t action_after;
        int16_t scratch_1, scratch_3; // +0x350 of the caught one and of the one it keeps
        bool linked;
    };
    const Case cases[] = {
        {0x31, 0x31, 0x10, 0, false}, {0x35, 0x35, 0x10, 0, false}, {0x37, 0x37, 0x10, 0, false},
        {0x32, 0x32, 0, 0x10, false}, {0x36, 0x36, 0, 0x10, false}, {0x38, 0x38, 0, 0x10, false},
        {0x33, kCaught, 0, 0, true},  {0x34, kCaught, 0, 0, true},  {0x41, kCaught, 0, 0, true},
    };
    touch(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caught_action);
        place_pair(0x41);
        present(3, 0x41);
        use_routine(c.caught_action, 3, [](uint8_t*, xlate_context*) {});
        write(ram, record(1), R::action, c.caught_action);
        write(ram, record(1), R::opponent, int8_t{3}); // the one a held participant keeps
        write(ram, record(0), R::hit_streak, uint8_t{3});
        run_handler(0x4E, kStub);
        frames(2);
        EXPECT_EQ(read(ram, record(1), R::action), c.action_after);
        EXPECT_EQ(scratch(1), c.scratch_1);
        EXPECT_EQ(scratch(3), c.scratch_3);
        EXPECT_EQ(read(ram, record(1), R::first_link), c.linked ? 0 : 1);
        EXPECT_EQ(read(ram, record(1), R::opponent), c.linked ? 0 : 3);
        EXPECT_EQ(read(ram, record(0), R::hit_streak), 0);
        EXPECT_EQ(read(ram, record(0), R::step), 2);
    }
}

// The step advance ends the window: a participant touched on every frame
// is caught once, and the move ends once its animation has run out.
TEST_F(CatchingStrike, OneCatchPerMove) {
    touch(1);
    run_handler(0x4E, kStub);
    frames(kFrames + 1);
    EXPECT_EQ(selectors.size(), 1u);
    EXPECT_EQ(read(ram, record(0), R::action), kRest);
}

TEST_F(CatchingStrike, WithACarriedObjectTheCatchLinksAsWell) {
    touch(1);
    run_handler(0x23, kStub);
    frames(2);
    EXPECT_EQ(read(ram, record(1), R::action), kCaught);
    EXPECT_EQ(read(ram, record(1), R::first_link), 0);
}

// The real contact test: selectors 2 and 4 take a takeable participant at
// any distance, but only inside the active window (frames 2 to 4).
TEST_F(CatchingStrike, NothingIsCaughtOutsideTheWindow) {
    for (const int16_t action : {int16_t{0x4E}, int16_t{0x23}}) {
        SCOPED_TRACE(action);
        place_pair(0x41);
        write(ram, record(1), R::z, 900.0f);
        // Its own step keeps it takeable, after the dispatcher's clear.
        use_routine(0x41, 0, [](uint8_t* rdram, xlate_context*) {
            write(rdram, record(1), R::flags_b, read(rdram, record(1), R::flags_b) | kTakeable);
        });
        brx::test::pose_skeleton(ram, 1);
        run_handler(action, kStub);
        FrameRecorder caught{{0, 1}, {watch("s", R::step), watch("t", R::frame), watch("a", R::action)}};
        frames(3, &caught);
        const std::vector<std::string> want = {
            "f1 | 0: s=1 t=1 a=" + std::to_string(action) + " | 1: s=0 t=0 a=65",
            "f2 | 0: s=1 t=2 a=" + std::to_string(action) + " | 1: s=0 t=0 a=65",
            "f3 | 0: s=2 t=3 a=" + std::to_string(action) + " | 1: s=0 t=0 a=80",
        };
        EXPECT_EQ(caught.lines(), want);
    }
}

} // namespace
} // namespace brx::match::test
