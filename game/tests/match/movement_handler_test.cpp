// The movement state's step machine on its own: the standing movement steps
// it sequences answer through hooks, the frames left are written between
// calls as the frame pass would count them down, and each check is of what
// the handler leaves in the record.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/movement_handler.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match/participant_state.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr uint32_t kPlanner = 0x800B7430;
constexpr uint32_t kWalkStep = 0x800B7A60;
constexpr uint32_t kRunStep = 0x800B87DC;
constexpr int16_t kMovement = 3;

class MovementHandler : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_contact_step_tables(ram, 40.0);
        place_pair(kMovement);
        brx::test::write_current(ram, 0, 1);
        write(ram, cur, R::heading, 0);
        write(ram, cur, R::flags_b, xlate::bits(FlagsB::inside));
        write(ram, kProfiles.at(0), ProfileBlock::abilities, 0u);
        for (const int16_t id : {0xB6D, 0xD18, 0xD19, 0xB6C, 0xD16, 0xD17, 0xB73, 0xB6E, 0xD1A, 0xD1B}) {
            animation(id, 4);
        }
        plan(0, 1000);
        on_call(kWalkStep, [this](uint8_t*, xlate_context* ctx) {
            walks += std::to_string(arg(ctx, 2));
            ctx->r2 = walk_result;
        });
        on_call(kRunStep, [this](uint8_t* rdram, xlate_context* ctx) {
            run_step = {arg(ctx, 0), arg(ctx, 1), arg(ctx, 2), arg(ctx, 3), xlate::stack_word(rdram, ctx, 0)};
            if (run_blocks) {
                change_flags_b(rdram, arg(ctx, 0), 0, xlate::bits(FlagsB::walking_blocked));
            }
        });
    }
    // The planner's answer, and the target heading it writes when it lets
    // the participant walk.
    void plan(uint32_t result, int32_t target) {
        on_call(kPlanner, [this, result, target](uint8_t* rdram, xlate_context* ctx) {
            planned++;
            if (result == 0) {
                xlate::write(rdram, arg(ctx, 2), WordEntry::value, target);
            }
            ctx->r2 = result;
        });
    }
    // One call; `calls` counts the traced calls it made.
    void run() {
        const size_t before = front_end::test::trace().size();
        change_flags_b(ram, cur, xlate::bits(FlagsB::run_again) | xlate::bits(FlagsB::moving), 0);
        xlate::test::call(func_800A888C, ram, {});
        calls = front_end::test::trace().size() - before;
    }
    void frames_left(int16_t n) { write(ram, cur, R::frames_left, n); }
    int16_t step() { return read(ram, cur, R::step); }
    int32_t heading() { return read(ram, cur, R::heading); }
    bool runs_again() { return has_flag(ram, cur, FlagsB::run_again); }

    const uint32_t cur = record(0);
    size_t calls = 0;
    int planned = 0;
    std::string walks;
    uint32_t walk_result = 0;
    bool run_blocks = false;
    struct RunStep {
        uint32_t p, o, held, pressed, stick;
    } run_step{};
};

TEST_F(MovementHandler, TheRefusalStandsInTheSameCallWithoutTheTurnAnimation) {
    plan(1, 1000);
    run();
    EXPECT_EQ(planned, 1);
    EXPECT_EQ(read(ram, cur, R::action), 1);
    EXPECT_EQ(read(ram, cur, R::animation), -1);
    EXPECT_FALSE(runs_again());
    EXPECT_TRUE(has_flag(ram, cur, FlagsB::moving));
    EXPECT_EQ(read(ram, cur, R::path_turn), 0);
}

// Inside, 1001 to turn over four frames: 250 a frame, and exactly the target
// when the animation has run out; the walk step in mode 0 on every turning
// frame, and the turn's end runs the handler again in this frame.
TEST_F(MovementHandler, InsideTheHeadingTurnsByTheTurnPerFrameAndEndsOnTheTarget) {
    plan(0, 1001);
    write(ram, kMatchGlobals.address, MatchGlobals::command_held, uint16_t{0x0100});
    run();
    EXPECT_EQ(read(ram, cur, R::animation), 0xB6D);
    EXPECT_EQ(read(ram, kStandingTargetHeading.at(0), WordEntry::value), 1001);
    EXPECT_EQ(read(ram, cur, R::path_turn), 250);
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(heading(), 250);
    for (const int16_t left : {3, 2, 1}) {
        frames_left(left);
        run();
        EXPECT_FALSE(runs_again());
    }
    EXPECT_EQ(heading(), 1000);
    EXPECT_EQ(walks, "0000");
    frames_left(0);
    run();
    EXPECT_EQ(heading(), 1001);
    EXPECT_EQ(step(), 2);
    EXPECT_TRUE(runs_again());
    EXPECT_EQ(walks, "0000");
}

// Outside the heading turns too; a turn the other way wraps through the
// half turn.
TEST_F(MovementHandler, OutsideTheHeadingTurnsTheShortWay) {
    write(ram, cur, R::flags_b, xlate::bits(FlagsB::outside));
    write(ram, cur, R::heading, 1900);
    plan(0, -1900); // 296 on through the half turn: 74 a frame
    run();
    EXPECT_EQ(read(ram, cur, R::path_turn), 74);
    EXPECT_EQ(heading(), 1974);
    frames_left(3);
    run();
    EXPECT_EQ(heading(), -2048);
    frames_left(2);
    run();
    EXPECT_EQ(heading(), -1974);
}

// On the edge zone the heading does not turn gradually but jumps to the
// target at the end, where the walk animation starts and the first step is
// taken in the same call, without running again.
TEST_F(MovementHandler, OnTheEdgeTheHeadingJumpsToTheTarget) {
    for (const bool side : {true, false}) {
        SCOPED_TRACE(side ? "turning side set" : "clear");
        SetUp();
        write(ram, cur, R::flags_b, xlate::bits(FlagsB::edge_zone));
        write(ram, cur, R::flags_a, side ? xlate::bits(FlagsA::turn_side) : 0u);
        write(ram, cur, R::heading, 100);
        run();
        EXPECT_EQ(read(ram, cur, R::animation), side ? 0xD18 : 0xD19);
        EXPECT_EQ(heading(), 100);
        frames_left(1);
        run();
        EXPECT_EQ(heading(), 100);
        const float x = read(ram, cur, R::x);
        write(ram, cur, R::shift_x, 3.0f);
        write(ram, cur, R::shift_z, 0.0f);
        frames_left(0);
        run();
        EXPECT_EQ(heading(), 1000);
        EXPECT_EQ(read(ram, cur, R::animation), side ? 0xD16 : 0xD17);
        EXPECT_EQ(read(ram, cur, R::x), x + 3.0f);
        EXPECT_EQ(step(), 2);
        EXPECT_FALSE(runs_again());
    }
}

// A turn animation with no frames left (an id that was already running and
// has run out) gives a turn of 0 instead of a division by zero, and the
// turn ends in the same call on the target.
TEST_F(MovementHandler, ATurnAnimationWithNoFramesLeftTurnsAtOnce) {
    for (const int16_t left : {0, -2}) {
        SCOPED_TRACE(std::to_string(left));
        SetUp();
        write(ram, cur, R::animation, int16_t{0xB6D});
        write(ram, kHeldAnimation.at(0), HalfEntry::value, int16_t{0xB6D});
        frames_left(left);
        write(ram, cur, R::path_turn, 77);
        run();
        EXPECT_EQ(read(ram, cur, R::path_turn), 0);
        EXPECT_EQ(heading(), 1000);
        EXPECT_EQ(step(), 2);
        EXPECT_TRUE(runs_again());
        EXPECT_EQ(walks, "");
    }
}

// The moving bit on every call, on steps that do nothing as well.
TEST_F(MovementHandler, TheMovingBitIsSetOnEveryCall) {
    for (const int16_t s : {4, 7, -1}) {
        SCOPED_TRACE(std::to_string(s));
        write(ram, cur, R::step, s);
        frames_left(0);
        run();
        EXPECT_TRUE(has_flag(ram, cur, FlagsB::moving));
        EXPECT_EQ(step(), s);
        EXPECT_EQ(read(ram, cur, R::action), kMovement);
        EXPECT_EQ(calls, 0u);
    }
    write(ram, cur, R::step, int16_t{1});
    frames_left(3);
    run();
    EXPECT_TRUE(has_flag(ram, cur, FlagsB::moving)) << "a turning frame";
}

TEST_F(MovementHandler, WalkingHandsOverToTheWalkAndRunSteps) {
    write(ram, cur, R::step, int16_t{2});
    write(ram, kMatchGlobals.address, MatchGlobals::command_held, uint16_t{0x0900});
    write(ram, kMatchGlobals.address, MatchGlobals::command_pressed, uint16_t{0x0010});
    write(ram, kMatchGlobals.address, MatchGlobals::command_stick, uint8_t{1});
    run();
    EXPECT_EQ(read(ram, cur, R::animation), 0xB6C);
    EXPECT_EQ(walks, "1");
    EXPECT_EQ(run_step.p, cur);
    EXPECT_EQ(run_step.o, record(1));
    EXPECT_EQ(run_step.held, 0x0900u);
    EXPECT_EQ(run_step.pressed, 0x0010u);
    EXPECT_EQ(run_step.stick, 1u);
    EXPECT_EQ(step(), 2);
    // A walk step that ended the walk leaves the run step out.
    walk_result = 1;
    run_step = {};
    run();
    EXPECT_EQ(run_step.p, 0u);
    EXPECT_EQ(step(), 2);
    // The walking-blocked bit after the run step stops.
    walk_result = 0;
    run_blocks = true;
    run();
    EXPECT_EQ(step(), 3);
}

// Out of place for too long under the teams rule: the permission test stops
// the walk before the walk animation.
TEST_F(MovementHandler, WalkingStopsWhenOutOfPlace) {
    write(ram, cur, R::step, int16_t{2});
    write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, uint16_t{0x200});
    write(ram, cur, R::flags_a, xlate::bits(FlagsA::steps_exceeded));
    run();
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(read(ram, cur, R::animation), -1);
    EXPECT_EQ(walks, "");
}

// A corner walk aims at the corner point every frame: heading toward it and
// the step vector of the run length along that heading.
TEST_F(MovementHandler, ACornerWalkAimsAtItsCornerEveryFrame) {
    write(ram, cur, R::step, int16_t{2});
    write(ram, cur, R::movement_intent, uint16_t{0x09});
    write(ram, cur, R::target_side, int16_t{1});
    // Corner 1 straight along +x from the reference point at (0, 0).
    for (const uint32_t at : {xlate::address_of(cur, R::x), R::body_points.at(cur, kReferencePoint)}) {
        write(ram, at, BodyPoint::x, 0.0f);
        write(ram, at, BodyPoint::z, 0.0f);
    }
    ram.set_f32(rom::kCornerPoints.address + CornerPoint::size, 100.0f);
    ram.set_f32(rom::kCornerPoints.address + CornerPoint::size + 4, 0.0f);
    ram.set_f32(rom::kStepRows.address + 8, 2.5f); // size class 1's toward step, doubled
    ram.set_u16(rom::kSizeClassThresholds.address, 0);
    write(ram, kProfiles.at(0), ProfileBlock::size_class, int8_t{1});
    run();
    EXPECT_EQ(heading(), 1024);
    EXPECT_NEAR(read(ram, cur, R::shift_x), 5.0f, 1e-5f);
    EXPECT_NEAR(read(ram, cur, R::shift_z), 0.0f, 1e-5f);
}

// The stop animation is chosen by the profile block's ability bits 0x42,
// not by the record's flags.
TEST_F(MovementHandler, StoppingPlaysTheProfilesStopAnimation) {
    struct Case {
        const char* name;
        uint32_t zone, flags_a, abilities;
        int16_t want;
        bool applies;
    };
    const uint32_t inside = xlate::bits(FlagsB::inside), edge = xlate::bits(FlagsB::edge_zone);
    const Case cases[] = {
        {"plain", inside, 0, 0, 0xB6E, true},
        {"ability 0x40", inside, 0, 0x40, 0xB73, true},
        {"ability 0x02", inside, 0, 0x02, 0xB73, true},
        {"the record's flags", inside | 0x42, 0x42, 0x1, 0xB6E, true},
        {"on the edge, side set", edge, xlate::bits(FlagsA::turn_side), 0x42, 0xD1A, false},
        {"on the edge", edge, 0, 0x42, 0xD1B, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        write(ram, cur, R::step, int16_t{3});
        write(ram, cur, R::flags_b, c.zone);
        write(ram, cur, R::flags_a, c.flags_a);
        write(ram, kProfiles.at(0), ProfileBlock::abilities, c.abilities);
        run();
        EXPECT_EQ(read(ram, cur, R::animation), c.want);
        EXPECT_EQ(read(ram, cur, R::action), kMovement);
        // The finished animation's posture byte shows whether it was applied.
        write(ram, R::play.at(cur), engine::AnimPlayRecord::end_stance, uint8_t{9});
        write(ram, cur, R::stance, uint8_t{0});
        frames_left(0);
        run();
        EXPECT_EQ(read(ram, cur, R::action), 0x27);
        EXPECT_TRUE(runs_again());
        EXPECT_EQ(read(ram, cur, R::stance), c.applies ? 9 : 0);
    }
}

} // namespace
} // namespace brx::match::test
