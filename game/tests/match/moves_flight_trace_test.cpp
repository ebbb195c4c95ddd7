// The flight over real frames: an edge move written here the way the edge
// attacks are (aim at the start, the flight step and the contact check each
// frame, the miss or the rest at the end) jumps from 0 at (0, -60) toward 1
// at (0, 60), its reach cut to 100 so that it lands at (0, 40) after the four
// frames of its flight window. The touched one misses it, takes the hit,
// catches it at its time limit or only one frame too late, or only marks the
// hold it is in; a downed one counters a flyer aimed at it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "game/engine/animation_records.h"
#include "game/match/animation_play.h"
#include "game/match/dispatcher.h"
#include "game/match/moves/flight.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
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

constexpr int16_t kEdgeMove = 0x57;
constexpr int16_t kStay = 0x10;
constexpr int16_t kHitReaction = 0x24;
constexpr int16_t kRest = 0x27;
constexpr int16_t kDown = 0x28;
constexpr int16_t kGuard = 0x39;
constexpr int16_t kHolding = 0x31;
constexpr int16_t kFlyer = 0x5D;
constexpr int16_t kJump = 0xC40;
constexpr uint32_t kContactTest = 0x800C98B8;

void stay(uint8_t*, xlate_context*) {}

// The edge move: aim and jump; in step 1 the contact check, a hit
// advancing to step 2; in both the flight; at the end the miss, or the rest
// after a hit.
void edge_move(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cur = read(rdram, kCurrentWords.address, CurrentWords::current);
    const uint32_t opp = read(rdram, kCurrentWords.address, CurrentWords::opponent);
    if (read(rdram, cur, R::step) == 0) {
        play_animation(rdram, ctx, cur, kJump, 1);
        call(func_800BC888, rdram, ctx, cur, opp);
        write(rdram, cur, R::step, int16_t{1});
    }
    if (read(rdram, cur, R::step) == 1 && call(func_800BD508, rdram, ctx, cur) == 1) {
        write(rdram, cur, R::step, int16_t{2});
    }
    call(func_800BD244, rdram, ctx, cur, opp);
    if (read(rdram, cur, R::frames_left) > 0) {
        return;
    }
    call(func_800A1C98, rdram, ctx, cur);
    if (read(rdram, cur, R::step) == 1) {
        call(func_800BD484, rdram, ctx, cur);
    } else {
        call(func_800A553C, rdram, ctx, cur, kRest);
    }
}

// A flying attack in the air from its first frame (step 2), resting when it
// lands.
void flying(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cur = read(rdram, kCurrentWords.address, CurrentWords::current);
    const uint32_t opp = read(rdram, kCurrentWords.address, CurrentWords::opponent);
    if (read(rdram, cur, R::step) == 0) {
        play_animation(rdram, ctx, cur, kJump, 1);
        call(func_800BC888, rdram, ctx, cur, opp);
        write(rdram, cur, R::step, int16_t{2});
    }
    call(func_800BD244, rdram, ctx, cur, opp);
    if (read(rdram, cur, R::frames_left) <= 0) {
        call(func_800A1C98, rdram, ctx, cur);
        call(func_800A553C, rdram, ctx, cur, kRest);
    }
}

// A guard that counts its frames.
void guard(uint8_t* rdram, xlate_context*) {
    const uint32_t cur = read(rdram, kCurrentWords.address, CurrentWords::current);
    write(rdram, cur, R::step_counter, static_cast<int16_t>(read(rdram, cur, R::step_counter) + 1));
}

// The down state waiting to rise asks the counter test every frame.
void waiting_down(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cur = read(rdram, kCurrentWords.address, CurrentWords::current);
    write(rdram, cur, R::step, int16_t{3});
    call(func_800BC460, rdram, ctx, cur);
}

class FlightTrace : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_arena_regions(ram);
        place_pair(kStay);
        use_routine(kEdgeMove, 0, edge_move);
        use_routine(kStay, 1, stay);
        use_routine(kHitReaction, 2, stay);
        use_routine(kRest, 3, stay);
        use_routine(kGuard, 4, guard);
        use_routine(kHolding, 5, stay);
        use_routine(kDown, 6, waiting_down);
        use_routine(kFlyer, 7, flying);
        // 8 frames; attack window 2..6, flight window 2..5.
        brx::test::AnimationFile file;
        file.frames = 8;
        brx::test::AnimInfoFields info;
        info.timing[0] = 2;
        info.timing[1] = 6;
        info.timing[engine::AnimPlayRecord::flight_first] = 2;
        info.timing[engine::AnimPlayRecord::flight_last] = 5;
        brx::test::place_animation(ram, kJump, file, info);
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::flags_b, xlate::bits(FlagsB::inside));
            write(ram, record(i), R::slot_code, static_cast<int16_t>(0x101 * (i + 1)));
        }
        place(0, -60.0f, 0);
        place(1, 60.0f, 2048);
        write(ram, record(0), R::action, kEdgeMove);
        write(ram, record(0), R::move_index, int16_t{172});
        const uint32_t move = R::move.at(record(0));
        write(ram, move, MoveParameters::target_point, uint8_t{1});
        write(ram, move, MoveParameters::contact_parts, 0, uint8_t{1});
        write(ram, move, MoveParameters::parameter_b, uint8_t{50});
        write(ram, move, MoveParameters::situation_level_1, uint8_t{0});
        write(ram, move, MoveParameters::situation_level_2, uint8_t{0});
        write(ram, kProfiles.at(0), ProfileBlock::reach_factor, int8_t{10});
        write(ram, kProfiles.at(1), ProfileBlock::catch_time_index, int8_t{0});
        on_call(kContactTest, [this](uint8_t*, xlate_context* ctx) {
            ctx->r2 = xlate::n64_reg(contact_frame == frame_number ? 1u : 0xFFFFFFFFu);
        });
    }
    void place(uint32_t i, float z, int32_t heading) {
        write(ram, record(i), R::x, 0.0f);
        write(ram, record(i), R::z, z);
        write(ram, record(i), R::heading, heading);
        brx::test::pose_skeleton(ram, i);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x, 0.0f);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z, z);
    }
    std::vector<std::string> run(int count) {
        FrameRecorder recorder({0, 1}, {watch("a", R::action), watch("s", R::step), watch("f", R::frame),
                                        watch("z", R::z), watch("b", R::flight_bits), watch_a("n", FlagsA::not_nearby),
                                        watch("x", R::action_scratch), watch("c", R::step_counter)});
        for (int k = 0; k < count; k++) {
            frame_number = k + 1;
            if (frame_number == stand_up_frame) {
                write(ram, record(1), R::action, kStay);
            }
            frame();
            recorder.record(ram);
        }
        return recorder.lines();
    }
    int16_t flight_frames() { return read(ram, kFlightFramesLeft.at(0), HalfEntry::value); }
    float landing_z() { return read(ram, kLandingPoints.at(0), LandingPoint::z); }

    int contact_frame = 0;
    int stand_up_frame = 0; // the downed one stands before this frame
    int frame_number = 0;
};

// The routine runs at animation frame k - 1 in frame k: the window's frames
// 2..5 are game frames 3..6, each a quarter of the cut length 100 (120 away,
// reach 10 / 10 x 2 x 50), so 25 a frame to z = 40; from animation frame 6 on
// the mover is nearby again. The animation runs out in frame 8; in frame 9
// the miss knocks it down by its end stance 0 into action 0x27.
TEST_F(FlightTrace, AFlightThatTouchesNobodyMissesAndFalls) {
    const std::vector<std::string> want = {
        "f1 | 0: a=87 s=1 f=1 z=-60 b=1 n=1 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f2 | 0: a=87 s=1 f=2 z=-60 b=1 n=1 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f3 | 0: a=87 s=1 f=3 z=-35 b=1 n=1 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f4 | 0: a=87 s=1 f=4 z=-10 b=1 n=1 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f5 | 0: a=87 s=1 f=5 z=15 b=1 n=1 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f6 | 0: a=87 s=1 f=6 z=40 b=1 n=1 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f7 | 0: a=87 s=1 f=7 z=40 b=1 n=0 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f8 | 0: a=87 s=1 f=8 z=40 b=1 n=0 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f9 | 0: a=39 s=0 f=8 z=40 b=1 n=0 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
    };
    EXPECT_EQ(run(9), want);
    EXPECT_EQ(landing_z(), 40.0f);
    EXPECT_EQ(flight_frames(), 0);
}

// Touched in frame 4: the standing one takes the hit reaction (0x24) at
// once, the mover flies on in step 2 and rests at its end.
TEST_F(FlightTrace, AHitGoesOnFlyingAndRests) {
    contact_frame = 4;
    const std::vector<std::string> want = {
        "f1 | 0: a=87 s=1 f=1 z=-60 b=1 n=1 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f2 | 0: a=87 s=1 f=2 z=-60 b=1 n=1 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f3 | 0: a=87 s=1 f=3 z=-35 b=1 n=1 x=0 c=0 | 1: a=16 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f4 | 0: a=87 s=2 f=4 z=-10 b=1 n=1 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f5 | 0: a=87 s=2 f=5 z=15 b=1 n=1 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f6 | 0: a=87 s=2 f=6 z=40 b=1 n=1 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f7 | 0: a=87 s=2 f=7 z=40 b=1 n=0 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f8 | 0: a=87 s=2 f=8 z=40 b=1 n=0 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f9 | 0: a=39 s=0 f=8 z=40 b=1 n=0 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
    };
    EXPECT_EQ(run(9), want);
    EXPECT_EQ(read(ram, record(1), R::hit_descriptor), 0x400u);
    EXPECT_EQ(read(ram, record(1), R::first_link), 0);
}

// The guard counts its frames after the mover's step: in frame 4 the
// contact finds it at 3, its limit, and it catches: action 0x39 at step 3.
// The mover, caught, stays in step 1 and misses.
TEST_F(FlightTrace, TheGuardCatchesAtItsLimitFrame) {
    write(ram, record(1), R::action, kGuard);
    ram.set_u16(rom::kGuardCountLimits.address, 3);
    contact_frame = 4;
    const std::vector<std::string> want = {
        "f1 | 0: a=87 s=1 f=1 z=-60 b=1 n=1 x=0 c=0 | 1: a=57 s=0 f=0 z=60 b=0 n=0 x=0 c=1",
        "f2 | 0: a=87 s=1 f=2 z=-60 b=1 n=1 x=0 c=0 | 1: a=57 s=0 f=0 z=60 b=0 n=0 x=0 c=2",
        "f3 | 0: a=87 s=1 f=3 z=-35 b=1 n=1 x=0 c=0 | 1: a=57 s=0 f=0 z=60 b=0 n=0 x=0 c=3",
        "f4 | 0: a=87 s=1 f=4 z=-10 b=1 n=1 x=0 c=0 | 1: a=57 s=3 f=0 z=60 b=0 n=0 x=0 c=4",
        "f5 | 0: a=87 s=1 f=5 z=15 b=1 n=1 x=0 c=0 | 1: a=57 s=3 f=0 z=60 b=0 n=0 x=0 c=5",
        "f6 | 0: a=87 s=1 f=6 z=40 b=1 n=1 x=0 c=0 | 1: a=57 s=3 f=0 z=60 b=0 n=0 x=0 c=6",
        "f7 | 0: a=87 s=1 f=7 z=40 b=1 n=0 x=0 c=0 | 1: a=57 s=3 f=0 z=60 b=0 n=0 x=0 c=7",
        "f8 | 0: a=87 s=1 f=8 z=40 b=1 n=0 x=0 c=0 | 1: a=57 s=3 f=0 z=60 b=0 n=0 x=0 c=8",
        "f9 | 0: a=39 s=0 f=8 z=40 b=1 n=0 x=0 c=0 | 1: a=57 s=3 f=0 z=60 b=0 n=0 x=0 c=9",
    };
    EXPECT_EQ(run(9), want);
    EXPECT_EQ(read(ram, record(0), R::first_link), 1);
    EXPECT_EQ(read(ram, record(0), R::opponent), 1);
    EXPECT_EQ(read(ram, record(1), R::opponent), 0);
}

// In frame 5 the count is 4, past the limit: the guard is hit.
TEST_F(FlightTrace, OneFrameLateTheGuardIsHit) {
    write(ram, record(1), R::action, kGuard);
    ram.set_u16(rom::kGuardCountLimits.address, 3);
    contact_frame = 5;
    const std::vector<std::string> want = {
        "f1 | 0: a=87 s=1 f=1 z=-60 b=1 n=1 x=0 c=0 | 1: a=57 s=0 f=0 z=60 b=0 n=0 x=0 c=1",
        "f2 | 0: a=87 s=1 f=2 z=-60 b=1 n=1 x=0 c=0 | 1: a=57 s=0 f=0 z=60 b=0 n=0 x=0 c=2",
        "f3 | 0: a=87 s=1 f=3 z=-35 b=1 n=1 x=0 c=0 | 1: a=57 s=0 f=0 z=60 b=0 n=0 x=0 c=3",
        "f4 | 0: a=87 s=1 f=4 z=-10 b=1 n=1 x=0 c=0 | 1: a=57 s=0 f=0 z=60 b=0 n=0 x=0 c=4",
        "f5 | 0: a=87 s=2 f=5 z=15 b=1 n=1 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=4",
        "f6 | 0: a=87 s=2 f=6 z=40 b=1 n=1 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=4",
        "f7 | 0: a=87 s=2 f=7 z=40 b=1 n=0 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=4",
        "f8 | 0: a=87 s=2 f=8 z=40 b=1 n=0 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=4",
        "f9 | 0: a=39 s=0 f=8 z=40 b=1 n=0 x=0 c=0 | 1: a=36 s=0 f=0 z=60 b=0 n=0 x=0 c=4",
    };
    EXPECT_EQ(run(9), want);
}

// The holder of a paired hold is marked (0x10) and holds on; the mover
// counts it a hit.
TEST_F(FlightTrace, AHolderTouchedIsOnlyMarked) {
    write(ram, record(1), R::action, kHolding);
    contact_frame = 4;
    const std::vector<std::string> want = {
        "f1 | 0: a=87 s=1 f=1 z=-60 b=1 n=1 x=0 c=0 | 1: a=49 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f2 | 0: a=87 s=1 f=2 z=-60 b=1 n=1 x=0 c=0 | 1: a=49 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f3 | 0: a=87 s=1 f=3 z=-35 b=1 n=1 x=0 c=0 | 1: a=49 s=0 f=0 z=60 b=0 n=0 x=0 c=0",
        "f4 | 0: a=87 s=2 f=4 z=-10 b=1 n=1 x=0 c=0 | 1: a=49 s=0 f=0 z=60 b=0 n=0 x=16 c=0",
        "f5 | 0: a=87 s=2 f=5 z=15 b=1 n=1 x=0 c=0 | 1: a=49 s=0 f=0 z=60 b=0 n=0 x=16 c=0",
        "f6 | 0: a=87 s=2 f=6 z=40 b=1 n=1 x=0 c=0 | 1: a=49 s=0 f=0 z=60 b=0 n=0 x=16 c=0",
        "f7 | 0: a=87 s=2 f=7 z=40 b=1 n=0 x=0 c=0 | 1: a=49 s=0 f=0 z=60 b=0 n=0 x=16 c=0",
        "f8 | 0: a=87 s=2 f=8 z=40 b=1 n=0 x=0 c=0 | 1: a=49 s=0 f=0 z=60 b=0 n=0 x=16 c=0",
        "f9 | 0: a=39 s=0 f=8 z=40 b=1 n=0 x=0 c=0 | 1: a=49 s=0 f=0 z=60 b=0 n=0 x=16 c=0",
    };
    EXPECT_EQ(run(9), want);
}

// Move 167 makes the flight counterable (2); the downed one waiting to rise
// marks the flyer countered (0x10) in frame 1, after the flyer's aim, and
// once it stands (before frame 5) the flight step withdraws the mark. Not a
// flyer of 0x60, nor one whose reach was cut (1; 25 a frame to z = 40).
TEST_F(FlightTrace, ADownedTargetCountersAFlyerWhileItWaits) {
    struct Case {
        const char* name;
        int16_t action;
        uint8_t reach;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"0x5D",
         kFlyer,
         100,
         {
             "f1 | 0: a=93 s=2 f=1 z=-60 b=18 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f2 | 0: a=93 s=2 f=2 z=-60 b=18 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f3 | 0: a=93 s=2 f=3 z=-30 b=18 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f4 | 0: a=93 s=2 f=4 z=0 b=18 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f5 | 0: a=93 s=2 f=5 z=30 b=2 n=1 x=0 c=0 | 1: a=16 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f6 | 0: a=93 s=2 f=6 z=60 b=2 n=1 x=0 c=0 | 1: a=16 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
         }},
        {"0x60 is ignored",
         0x60,
         100,
         {
             "f1 | 0: a=96 s=2 f=1 z=-60 b=2 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f2 | 0: a=96 s=2 f=2 z=-60 b=2 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f3 | 0: a=96 s=2 f=3 z=-30 b=2 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f4 | 0: a=96 s=2 f=4 z=0 b=2 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f5 | 0: a=96 s=2 f=5 z=30 b=2 n=1 x=0 c=0 | 1: a=16 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f6 | 0: a=96 s=2 f=6 z=60 b=2 n=1 x=0 c=0 | 1: a=16 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
         }},
        {"a cut flight is ignored",
         kFlyer,
         50,
         {
             "f1 | 0: a=93 s=2 f=1 z=-60 b=3 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f2 | 0: a=93 s=2 f=2 z=-60 b=3 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f3 | 0: a=93 s=2 f=3 z=-35 b=3 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f4 | 0: a=93 s=2 f=4 z=-10 b=3 n=1 x=0 c=0 | 1: a=40 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f5 | 0: a=93 s=2 f=5 z=15 b=3 n=1 x=0 c=0 | 1: a=16 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
             "f6 | 0: a=93 s=2 f=6 z=40 b=3 n=1 x=0 c=0 | 1: a=16 s=3 f=0 z=60 b=0 n=0 x=0 c=0",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        front_end::test::reset_trace();
        runs.clear();
        SetUp();
        use_routine(0x60, 5, flying);
        ram.set_u32(rom::kThrowTurns.address, 0);
        write(ram, record(0), R::action, c.action);
        write(ram, record(0), R::move_index, int16_t{167});
        write(ram, R::move.at(record(0)), MoveParameters::parameter_b, c.reach);
        write(ram, record(1), R::action, kDown);
        stand_up_frame = 5;
        EXPECT_EQ(run(6), c.want);
    }
}

} // namespace
} // namespace brx::match::test
