// Walks through the real control loop and dispatcher, frame by frame on the
// synthetic arena: the pad's direction reaches a standing test routine,
// which hands over to the movement state (action 3), and the trace shows
// what the movement state and the standing movement steps make of it. The
// walk headings lie along the axes and the step is 5 (12 on the edge zone),
// so every value is worked out by hand in the comments.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/dispatcher.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match/moves/move_frame.h"
#include "standing_movement_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using xlate::read;
using xlate::write;

constexpr int16_t kStand = 1;
constexpr int16_t kMovement = 3;
constexpr uint32_t kInside = 0x4, kEdge = 0x8, kOutside = 0x10;
constexpr uint16_t kUp = 0x800, kRight = 0x100;

class WalkingTrace : public StandingMovementFixture {
protected:
    void SetUp() override {
        StandingMovementFixture::SetUp();
        // The walk headings along the axes: up, right, down, left.
        const int32_t along_axes[4] = {0, 1024, 2048, -1024};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, static_cast<uint32_t>(along_axes[k]));
        }
        write(ram, kActionTable.at(kMovement), ActionEntry::function, 0x800A888Cu);
        // Standing: a held direction starts the movement state in this frame.
        use_routine(kStand, 0, [](uint8_t* rdram, xlate_context* ctx) {
            const uint32_t cur = moves::current(rdram);
            if ((read(rdram, kMatchGlobals.address, MatchGlobals::command_held) & 0xF00) != 0) {
                call(func_800A553C, rdram, ctx, cur, static_cast<uint32_t>(kMovement));
            }
        });
        for (const int16_t a : {int16_t{4}, int16_t{moves::kRestAction}}) {
            use_routine(a, a == 4 ? 1 : 2, [](uint8_t*, xlate_context*) {});
        }
        animation(0xB6D, 3);  // turn
        animation(0xB6C, 60); // walk
        animation(0xB6E, 2);  // stop
        animation(0xD18, 2);  // edge turn, turning side set
        animation(0xD16, 60); // edge walk
        animation(0xD1A, 2);  // edge stop
        stand_at(1, -60, -60, kInside);
        write(ram, record(0), R::action, kStand);
        write(ram, record(1), R::action, kStand);
    }
    // Participant 0's runs of the test routines but standing.
    std::vector<std::string> own_runs() const {
        std::vector<std::string> out;
        for (const std::string& r : runs) {
            if (r.find(" 0:") != std::string::npos && r.find("0x01") == std::string::npos) {
                out.push_back(r);
            }
        }
        return out;
    }
    FrameRecorder recorder{{0},
                           {watch("x", R::x), watch("z", R::z), watch("h", R::heading), watch("a", R::action),
                            watch("s", R::step), watch("i", R::movement_intent), watch("t", R::target_side),
                            watch_b("m", FlagsB::moving)}};
};

// Up from (0, 40) facing right (1024): side 0, heading 0, a turn of three
// frames at -341 a frame, the step of 5 taken in each. The turn's last
// frame (f5) sets the target and runs again, so the walk's first step comes
// in the same frame. At z = 75 the reference point passes the inside's 70
// and the correction sets it back: the edge 0x800 of the even sides' mask
// turns the walk (4), whose first step clears the moving bit again.
TEST_F(WalkingTrace, InsideTheWalkTurnsWalksAndMeetsTheEdge) {
    ram.set_u32(rom::kParityEdgeMasks.address, 0x800);
    stand_at(0, 0, 40, kInside);
    write(ram, record(0), R::heading, 1024);
    hold(0, kUp);
    frames(8, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: x=0 z=40 h=1024 a=1 s=0 i=0 t=9 m=0",
                                    "f2 | 0: x=0 z=45 h=683 a=3 s=1 i=3 t=0 m=1",
                                    "f3 | 0: x=0 z=50 h=342 a=3 s=1 i=3 t=0 m=1",
                                    "f4 | 0: x=0 z=55 h=1 a=3 s=1 i=3 t=0 m=1",
                                    "f5 | 0: x=0 z=60 h=0 a=3 s=2 i=3 t=0 m=1",
                                    "f6 | 0: x=0 z=65 h=0 a=3 s=2 i=3 t=0 m=1",
                                    "f7 | 0: x=0 z=70 h=0 a=3 s=2 i=3 t=0 m=1",
                                    "f8 | 0: x=0 z=70 h=0 a=4 s=0 i=3 t=0 m=0",
                                }));
    EXPECT_EQ(own_runs(), (std::vector<std::string>{"f8 0:0x04"}));
}

// On the edge zone of side 1, up is the side's first mask: the side before
// (0), the turning side set, target heading 0 from 1024. The heading does
// not turn but jumps at the end of the two-frame turn, where the walk
// animation starts and the step of 12 is taken without running again. At
// z = 114 the edge zone's 110 holds it back: the even sides' mask 0x800 on
// the edge zone, with neither a full meter nor the corner ability, stops
// the walk, and the mirrored stop animation's two frames end in 0x27.
TEST_F(WalkingTrace, OnTheEdgeTheHeadingJumpsAndTheEdgeStops) {
    ram.set_u32(rom::kParityEdgeMasks.address, 0x800);
    stand_at(0, 120, 30, kEdge);
    write(ram, record(0), R::arena_side, int16_t{1});
    write(ram, record(0), R::heading, 1024);
    hold(0, kUp);
    frames(10, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: x=120 z=30 h=1024 a=1 s=0 i=0 t=9 m=0",
                                    "f2 | 0: x=120 z=42 h=1024 a=3 s=1 i=3 t=0 m=1",
                                    "f3 | 0: x=120 z=54 h=1024 a=3 s=1 i=3 t=0 m=1",
                                    "f4 | 0: x=120 z=66 h=0 a=3 s=2 i=3 t=0 m=1",
                                    "f5 | 0: x=120 z=78 h=0 a=3 s=2 i=3 t=0 m=1",
                                    "f6 | 0: x=120 z=90 h=0 a=3 s=2 i=3 t=0 m=1",
                                    "f7 | 0: x=120 z=102 h=0 a=3 s=2 i=3 t=0 m=1",
                                    "f8 | 0: x=120 z=110 h=0 a=3 s=3 i=3 t=0 m=1",
                                    "f9 | 0: x=120 z=110 h=0 a=3 s=3 i=3 t=0 m=1",
                                    "f10 | 0: x=120 z=110 h=0 a=39 s=0 i=3 t=0 m=0",
                                }));
    EXPECT_EQ(read(ram, record(0), R::animation), 0xD1A);
    EXPECT_EQ(own_runs(), (std::vector<std::string>{"f10 0:0x27"}));
}

// Outside on side 2's floor, up is side 0's heading 0, from 2048: the turn
// of three frames, -682 a frame, then up to the region's -100 - 30, whose
// edge is closed (0x800 in the high half); the even sides' mask holds it,
// and outside that stops the walk.
TEST_F(WalkingTrace, OutsideAClosedEdgeStops) {
    ram.set_u32(rom::kParityEdgeMasks.address, 0x8000000);
    stand_at(0, 0, -160, kOutside);
    write(ram, record(0), R::heading, 2048);
    hold(0, kUp);
    frames(8, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: x=0 z=-160 h=2048 a=1 s=0 i=0 t=9 m=0",
                                    "f2 | 0: x=0 z=-155 h=1366 a=3 s=1 i=3 t=0 m=1",
                                    "f3 | 0: x=0 z=-150 h=684 a=3 s=1 i=3 t=0 m=1",
                                    "f4 | 0: x=0 z=-145 h=2 a=3 s=1 i=3 t=0 m=1",
                                    "f5 | 0: x=0 z=-140 h=0 a=3 s=2 i=3 t=0 m=1",
                                    "f6 | 0: x=0 z=-135 h=0 a=3 s=2 i=3 t=0 m=1",
                                    "f7 | 0: x=0 z=-130 h=0 a=3 s=2 i=3 t=0 m=1",
                                    "f8 | 0: x=0 z=-130 h=0 a=3 s=3 i=3 t=0 m=1",
                                }));
}

// Up toward corner 0 moved to (40, 72), from (40, 30): a corner walk
// (intent 9) re-aimed every frame at heading 0, no turn to make. The
// standing reach of 30 takes the corner from z = 50 only with 0x0004 held,
// so the walk goes on until the arrival reach of 10 (z = 65, 7 away) stops
// it; the stop animation's two frames end in 0x27.
TEST_F(WalkingTrace, ACornerWalkArrivesAndStops) {
    corner(0, 40, 72);
    stand_at(0, 40, 30, kInside);
    hold(0, kUp | kRight);
    frames(10, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: x=40 z=30 h=0 a=1 s=0 i=0 t=9 m=0",
                                    "f2 | 0: x=40 z=35 h=0 a=3 s=1 i=9 t=0 m=1",
                                    "f3 | 0: x=40 z=40 h=0 a=3 s=1 i=9 t=0 m=1",
                                    "f4 | 0: x=40 z=45 h=0 a=3 s=1 i=9 t=0 m=1",
                                    "f5 | 0: x=40 z=50 h=0 a=3 s=2 i=9 t=0 m=1",
                                    "f6 | 0: x=40 z=55 h=0 a=3 s=2 i=9 t=0 m=1",
                                    "f7 | 0: x=40 z=60 h=0 a=3 s=2 i=9 t=0 m=1",
                                    "f8 | 0: x=40 z=65 h=0 a=3 s=3 i=9 t=0 m=1",
                                    "f9 | 0: x=40 z=65 h=0 a=3 s=3 i=9 t=0 m=1",
                                    "f10 | 0: x=40 z=65 h=0 a=39 s=0 i=9 t=0 m=0",
                                }));
}

// The walking-blocked bit: on the edge zone of side 1, up from z = 30 with
// 1 guarding at z = 85. The planner's probe and the first turning step reach
// 42, 43 away; the second reaches 54, 31 away, in contact: the meeting test
// in the turn's mode 0 blocks the walk and clears the step vector. 1 steps
// off to 105 on its fourth call (f4), where the turn ends without a step;
// walking on in f5 meets nobody, and the blocked bit takes step 2 to 3.
TEST_F(WalkingTrace, TheWalkingBlockedBitStopsTheWalk) {
    constexpr int16_t kGuarding = 0x44;
    int calls = 0;
    use_routine(kGuarding, 3, [&calls](uint8_t* rdram, xlate_context*) {
        const uint32_t cur = moves::current(rdram);
        moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::guard));
        if (++calls == 4) {
            for (const uint32_t at : {xlate::address_of(cur, R::x), R::body_points.at(cur, kReferencePoint)}) {
                write(rdram, at, BodyPoint::z, 105.0f);
            }
        }
    });
    stand_at(0, 120, 30, kEdge);
    stand_at(1, 120, 85, kEdge);
    write(ram, record(0), R::arena_side, int16_t{1});
    write(ram, record(1), R::action, kGuarding);
    hold(0, kUp);
    FrameRecorder both({0, 1}, {watch("z", R::z), watch("a", R::action), watch("s", R::step),
                                watch_b("b", FlagsB::walking_blocked), watch("v", R::shift_z)});
    frames(5, &both);
    EXPECT_EQ(both.lines(), (std::vector<std::string>{
                                "f1 | 0: z=30 a=1 s=0 b=0 v=0 | 1: z=85 a=68 s=0 b=0 v=0",
                                "f2 | 0: z=42 a=3 s=1 b=0 v=12 | 1: z=85 a=68 s=0 b=0 v=0",
                                "f3 | 0: z=54 a=3 s=1 b=1 v=0 | 1: z=85 a=68 s=0 b=0 v=0",
                                "f4 | 0: z=54 a=3 s=2 b=1 v=0 | 1: z=105 a=68 s=0 b=0 v=0",
                                "f5 | 0: z=54 a=3 s=3 b=1 v=0 | 1: z=105 a=68 s=0 b=0 v=0",
                            }));
}

// The launch while walking: inside, up from (0, 57) toward 1 outside at
// (0, 200), with the launch ability. After the three-frame turn of 0 the
// first walking step (f5) reaches 62: the ray ahead meets the arena square
// at 230, 168 away, and 180 - 168 = 12 takes the launch (0x57) with A held
// (the pad's A, code 1, in the first button slot, whose command is 0x8000).
TEST_F(WalkingTrace, TheLaunchStartsAtTheLaunchDistance) {
    write(ram, engine::kPortAssignments.at(0), engine::PortAssignment::button, 0, uint8_t{1});
    ram.set_u16(rom::kSlotCommandBits.address, 0x8000);
    write_profile(0, 0x100);
    use_routine(0x57, 3, [](uint8_t*, xlate_context*) {});
    stand_at(0, 0, 42, kInside);
    stand_at(1, 0, 200, kOutside);
    hold(0, kUp | 0x8000);
    frames(5, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: x=0 z=42 h=0 a=1 s=0 i=0 t=9 m=0",
                                    "f2 | 0: x=0 z=47 h=0 a=3 s=1 i=3 t=0 m=1",
                                    "f3 | 0: x=0 z=52 h=0 a=3 s=1 i=3 t=0 m=1",
                                    "f4 | 0: x=0 z=57 h=0 a=3 s=1 i=3 t=0 m=1",
                                    "f5 | 0: x=0 z=62 h=0 a=87 s=0 i=3 t=0 m=0",
                                }));
    EXPECT_EQ(own_runs(), (std::vector<std::string>{"f5 0:0x57"}));
}

} // namespace
} // namespace brx::match::test
