// Walking through the real control loop and dispatcher, frame by frame on
// synthetic arena tables: a test move routine runs the contact step with the
// pad's direction bits every frame, so each trace shows what the loop, the
// step, the repositioning, the body-box correction and the turning pass make
// of it together. The clamp at every region rectangle with open and closed
// edges and at an outside corner, a walk turning toward its opponent, and a
// push started, carried and ended. Every expected value is worked out by
// hand in the comments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/match/arena_positions.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "match/moves/move_frame.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using namespace brx::match::moves;

constexpr int16_t kStand = 0x01;
constexpr int16_t kWalk = 0x0C;
constexpr int16_t kBracing = 41;
constexpr uint16_t kUp = 0x800, kRight = 0x100, kDown = 0x400, kLeft = 0x200;
constexpr uint16_t kDirections = 0xF00;
constexpr int16_t kLongAnimation = 3500;
constexpr uint32_t kLargestTurn = 0x155;
constexpr uint32_t kInside = 0x4, kEdge = 0x8, kOutside = 0x10;
// The walk's frame: the home area and the stack words of its calls (two for
// the turn's flag mask, one for the contact step's distance).
constexpr uint32_t kWalkFrame = 0x20;

std::string hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%X", v);
    return s;
}

class MovementTrace : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_arena_regions(ram);
        open_edges(0x100, 0x800, 0, 0x400);
        // Contact within 40, the overlap measured from 40.
        ram.set_f64(rom::kContactDistances.address, 40.0);
        ram.set_f64(rom::kContactDistances.address + 8, 40.0);
        ram.set_f64(rom::kDiagonalStepFactors.address, 0.5);
        ram.set_f64(rom::kDiagonalStepFactors.address + 8, 0.25);
        const int32_t headings[9] = {0, 0, 512, 1024, 1536, 2048, -1536, -1024, -512};
        for (uint32_t k = 0; k < 9; k++) {
            ram.set_u32(rom::kDirectionHeadings.address + 4 * k, static_cast<uint32_t>(headings[k]));
        }
        // Size class 1 keeps row 1 from attribute 3 of 30 on.
        ram.set_u16(rom::kSizeClassThresholds.address, 30);
        ram.set_u16(rom::kSizeClassThresholds.address + 2, static_cast<uint16_t>(-1000));
        step_lengths(2.0f, 1.0f);
        for (uint32_t row = 0; row < 11; row++) {
            for (uint32_t v = 0; v < 4; v++) {
                const auto id = static_cast<int16_t>(3000 + 10 * row + v);
                ram.set_u16(rom::kSituationAnimations.address + 8 * row + 2 * v, static_cast<uint16_t>(id));
                animation(id, 20);
            }
        }
        ram.set_f64(rom::kSituationDistances.address, 10.0);
        ram.set_f64(rom::kSituationDistances.address + 8, 50.0);
        ram.set_f64(rom::kSituationDistances.address + 16, 10.0);
        ram.set_f64(rom::kSituationDistances.address + 24, 50.0);
        for (const int16_t id : {int16_t{2915}, int16_t{3335}, int16_t{3349}, kLongAnimation}) {
            animation(id, 20);
        }

        place_pair(kStand);
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::attributes, 3, int8_t{40});
            write(ram, kProfiles.at(i), ProfileBlock::size_class, int8_t{1});
            write(ram, kProfiles.at(i), ProfileBlock::abilities, 0x4u);
        }
        use_routine(kWalk, 0, [this](uint8_t* rdram, xlate_context* ctx) { walk(rdram, ctx); });
        use_routine(kStand, 1, stand);
        use_routine(kBracing, 2, brace);
        use_routine(kRestAction, 3, [](uint8_t*, xlate_context*) {});
    }

    void open_edges(uint32_t r3, uint32_t r4, uint32_t r5, uint32_t r6) {
        const uint32_t open[4] = {r3, r4, r5, r6};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kOpenEdgeMasks.address + 4 * k, open[k]);
        }
    }
    void step_lengths(float toward, float away) {
        ram.set_f32(rom::kStepRows.address + 8, toward);
        ram.set_f32(rom::kStepRows.address + 12, away);
    }
    // Participant i standing at (x, z) in the given zone, its skeleton posed
    // there, so the frame's body-point refresh keeps point 1 at the position.
    void stand_at(uint32_t i, float x, float z, uint32_t zone) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        write(ram, record(i), R::flags_b, zone);
        brx::test::pose_skeleton(ram, i);
    }

    // The walk, as the standing state walks: waits at step 1 for a direction,
    // walks at step 2 while one is held and ends normally when it is let go.
    // Every call but the last turns toward the opponent by at most 0x155,
    // marking it faced once reached, and runs the contact step in mode 0 at
    // the dispatcher's distance to the opponent.
    void walk(uint8_t* rdram, xlate_context* ctx) {
        const StackFrame stack(ctx, kWalkFrame);
        const uint32_t cur = current(rdram);
        const auto held =
            static_cast<uint16_t>(read(rdram, kMatchGlobals.address, MatchGlobals::command_held) & kDirections);
        switch (step_of(rdram, cur)) {
            case 0:
                advance(rdram, cur);
                [[fallthrough]];
            case 1:
                if (held != 0) {
                    advance(rdram, cur);
                }
                break;
            case 2:
                if (held == 0) {
                    end_move(rdram, ctx, cur);
                    return;
                }
                break;
            default:
                return;
        }
        stack.set_argument(rdram, 0, 0);
        stack.set_argument(rdram, 1, xlate::bits(FlagsB::turn_to_opponent));
        call(func_800A56E0, rdram, ctx, cur, static_cast<uint32_t>(read(rdram, kOpponentHeading)), kLargestTurn, 0u);
        stack.set_argument(rdram, 0, float_word(read(rdram, kOpponentDistance)));
        edge_bits[current_index(rdram)] = call(func_800A2964, rdram, ctx, cur, opponent(rdram), held, 0u);
    }
    // Standing still under a long animation, so the pose follows the record.
    static void stand(uint8_t* rdram, xlate_context* ctx) {
        const uint32_t cur = current(rdram);
        if (step_of(rdram, cur) == 0) {
            call(func_800A0E48, rdram, ctx, cur, static_cast<uint32_t>(kLongAnimation), 1u);
            advance(rdram, cur);
        }
    }
    // Bracing for four calls, counted in +0x14, then the normal end.
    static void brace(uint8_t* rdram, xlate_context* ctx) {
        stand(rdram, ctx);
        const uint32_t cur = current(rdram);
        const auto calls = static_cast<int16_t>(read(rdram, cur, R::step_counter) + 1);
        write(rdram, cur, R::step_counter, calls);
        if (calls == 4) {
            end_move(rdram, ctx, cur);
        }
    }

    Watched bits() {
        return {"e", [this](const uint8_t* rdram, uint32_t r) { return hex(edge_bits[read(rdram, r, R::index)]); }};
    }

    uint32_t edge_bits[kParticipants] = {};
};

// Each case walks participant 0 from its start toward one edge of its region,
// the opponent standing far off, with a step of 10 (toward and away alike)
// and 3 on the edge zone. The direction reaches the commands from frame 2;
// frame 1 only repositions and corrects. Off the edge zone the box is point
// 1 ± 30, so the centre may come within 30 of the edge (70 inside a half
// size of 100, 370 or 170 in the outside regions), on the edge zone the
// position itself is held to the rectangle. Frame 5 crosses by 5 (by 2 on the
// edge zone) and is set back onto the limit, frame 6 by 10 (by 3). An outside
// region reports a closed edge in the high half (shifted by 16); an open one
// (its mask) in the low half, the centre staying on the region's side.
TEST_F(MovementTrace, TheCorrectionHoldsEachRegionsRectangleFrameByFrame) {
    struct Case {
        const char* name;
        uint32_t zone;
        float x, z;
        uint16_t direction;
        uint32_t open4; // region 4's open edges
        float limit;    // where the walking axis is held
        uint32_t bits;  // from frame 5
        bool clamped = true;
    };
    const Case cases[] = {
        {"region 0, largest x", kInside, 35, 0, kRight, 0x800, 70, 0x100},
        {"region 0, smallest x", kInside, -35, 0, kLeft, 0x800, -70, 0x200},
        {"region 0, largest z", kInside, 0, 35, kUp, 0x800, 70, 0x800},
        {"region 0, smallest z", kInside, 0, -35, kDown, 0x800, -70, 0x400},
        {"region 3, largest z closed", kOutside, 0, 335, kUp, 0x800, 370, 0x8000000},
        {"region 4, largest x closed", kOutside, 335, 0, kRight, 0x800, 370, 0x1000000},
        {"region 4, largest z open", kOutside, 300, 135, kUp, 0x800, 170, 0x800},
        {"region 4, largest z closed", kOutside, 300, 135, kUp, 0, 170, 0x8000000},
        // From frame 4, at (160, 165), z > x: point 1 is on side 0, in region
        // 3, whose rectangle reaches z = 370, so frame 5 passes region 4's 170.
        {"region 4 into region 3", kOutside, 160, 135, kUp, 0x800, 0, 0, false},
        {"region 5, smallest z closed", kOutside, 0, -335, kDown, 0x800, -370, 0x4000000},
        {"region 6, smallest x closed", kOutside, -335, 0, kLeft, 0x800, -370, 0x2000000},
        {"region 6, smallest z open", kOutside, -300, -135, kDown, 0x800, -170, 0x400},
        {"region 7, largest z", kEdge, 0, 120, kUp, 0x800, 130, 0x800},
        {"region 8, largest x", kEdge, 120, 0, kRight, 0x800, 130, 0x100},
        {"region 9, smallest z", kEdge, 0, -120, kDown, 0x800, -130, 0x400},
        {"region 10, smallest x", kEdge, -120, 0, kLeft, 0x800, -130, 0x200},
    };
    step_lengths(10.0f, 10.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_edges(0x100, c.open4, 0, 0x400);
        place_pair(kWalk);
        write(ram, record(1), R::action, kStand);
        stand_at(0, c.x, c.z, c.zone);
        stand_at(1, 2000.0f, 2000.0f, kInside);
        edge_bits[0] = 0;
        FrameRecorder recorder({0}, {watch("x", R::x), watch("z", R::z), bits()});
        hold(0, c.direction);
        frames(6, &recorder);
        // Let go and ended, so the next case starts from a quiet pad.
        hold(0, 0);
        frames(2);

        const bool along_x = c.direction == kRight || c.direction == kLeft;
        const float sign = c.direction == kRight || c.direction == kUp ? 1.0f : -1.0f;
        const float step = c.zone == kEdge ? 3.0f : 10.0f;
        std::vector<std::string> want;
        for (int f = 1; f <= 6; f++) {
            const float moved = (along_x ? c.x : c.z) + sign * step * static_cast<float>(f - 1);
            const bool held = c.clamped && f >= 5;
            const float at = held ? c.limit : moved;
            const float x = along_x ? at : c.x;
            const float z = along_x ? c.z : at;
            want.push_back("f" + std::to_string(f) + " | 0: x=" + show_float(x) + " z=" + show_float(z) +
                           " e=" + hex(held ? c.bits : 0));
        }
        EXPECT_EQ(recorder.lines(), want);
    }
}

// Up and right together into the corner of region 3: the diagonal takes
// 10 x 0.5 = 5 in x and 10 x 0.25 = 2.5 in z a frame, from (152, 361) both
// limits (170, 370) are crossed in frame 5. Of the bits 0x900 the open 0x100
// is taken out, the closed 0x800 goes to the high half and, the centre still
// on side 0, the open one comes back in the low half: 0x8000100, both axes
// set back.
TEST_F(MovementTrace, ACornerOfAnOutsideRegionReportsItsOpenAndClosedEdgesApart) {
    step_lengths(10.0f, 10.0f);
    stand_at(0, 152.0f, 361.0f, kOutside);
    stand_at(1, 2000.0f, 2000.0f, kInside);
    write(ram, record(0), R::action, kWalk);
    FrameRecorder recorder({0}, {watch("x", R::x), watch("z", R::z), bits()});
    hold(0, kUp | kRight);
    frames(6, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: x=152 z=361 e=0",
                                    "f2 | 0: x=157 z=363.5 e=0",
                                    "f3 | 0: x=162 z=366 e=0",
                                    "f4 | 0: x=167 z=368.5 e=0",
                                    "f5 | 0: x=170 z=370 e=8000100",
                                    "f6 | 0: x=170 z=370 e=8000100",
                                }));
}

// Participant 0 walks toward 1, 100 to its right (+x), turning toward it at
// heading 1024: at most 341 a frame from heading 0, so 341, 682, 1023, then
// the remaining 1 as less than a step, which marks it faced, and from then on
// the loop's turning pass holds it there too. Right (toward 1) steps the
// toward length 2 from frame 2; left from frame 5 steps the away length 1
// back; let go, the walk ends normally in frame 7 and action 0x27 runs in the
// same frame.
TEST_F(MovementTrace, AWalkTowardTheOpponentTurnsToItAndEndsWhenLetGo) {
    stand_at(0, 0.0f, 0.0f, kInside);
    stand_at(1, 100.0f, 0.0f, kInside);
    write(ram, record(0), R::action, kWalk);
    write(ram, record(0), R::heading, 0);
    FrameRecorder recorder(
        {0}, {watch("x", R::x), watch("h", R::heading), watch("a", R::action), watch("s", R::step), bits()});
    hold(0, kRight);
    frames(3, &recorder);
    hold(0, kLeft);
    frames(2, &recorder);
    hold(0, 0);
    frames(2, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: x=0 h=341 a=12 s=1 e=0",
                                    "f2 | 0: x=2 h=682 a=12 s=2 e=0",
                                    "f3 | 0: x=4 h=1023 a=12 s=2 e=0",
                                    "f4 | 0: x=6 h=1024 a=12 s=2 e=0",
                                    "f5 | 0: x=5 h=1024 a=12 s=2 e=0",
                                    "f6 | 0: x=4 h=1024 a=12 s=2 e=0",
                                    "f7 | 0: x=4 h=1024 a=39 s=0 e=0",
                                }));
    EXPECT_EQ(read(ram, record(1), R::x), 100.0f) << "nobody pushed it";
}

// Participant 0 walks up (+z) into 1, 30 ahead, which braces (action 41) for
// its first four calls. Frame 1: no direction; the repositioning finds 1 at
// 30, within 40, and moves 0 straight away from it by (40 - 30) / 4 = 2.5.
// Frame 2: a toward step of 2 to -0.5, then (40 - 30.5) / 4 = 2.375 back to
// -2.875; 1 is the faced one, bracing, straight ahead at heading 0 and the
// direction's heading 0 is 0's own: the push starts. Frames 3 and 4 move
// both by half a step, 1; 1's fourth call ends its bracing in frame 4, so in
// frame 5 the push ends and 0 takes the whole step of 2 without
// repositioning. Frames 6 and 7 walk on and are pushed back again, by
// (40 - 28.875) / 4 = 2.78125 and (40 - 29.65625) / 4 = 2.5859375; let go,
// frame 8 ends the walk. 1's normal end applies its finished animation's
// turn of 0, which wraps its heading 2048 to -2048. The order of the two
// alternates with the start index, which changes nothing here.
TEST_F(MovementTrace, APushStartsOnTheBracingOpponentCarriesItAndEndsWhenItStops) {
    stand_at(0, 0.0f, 0.0f, kInside);
    stand_at(1, 0.0f, 30.0f, kInside);
    write(ram, record(0), R::action, kWalk);
    write(ram, record(0), R::heading, 0);
    write(ram, record(1), R::action, kBracing);
    write(ram, record(1), R::heading, 2048);
    FrameRecorder recorder({0, 1}, {watch("z", R::z), watch("h", R::heading), watch("a", R::action),
                                    watch("s", R::step), watch_a("p", FlagsA::pushing)});
    hold(0, kUp);
    frames(6, &recorder);
    hold(0, 0);
    frames(2, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: z=-2.5 h=0 a=12 s=1 p=0 | 1: z=30 h=2048 a=41 s=1 p=0",
                                    "f2 | 0: z=-2.875 h=0 a=12 s=2 p=1 | 1: z=30 h=2048 a=41 s=1 p=0",
                                    "f3 | 0: z=-1.875 h=0 a=12 s=2 p=1 | 1: z=31 h=2048 a=41 s=1 p=0",
                                    "f4 | 0: z=-0.875 h=0 a=12 s=2 p=1 | 1: z=32 h=-2048 a=39 s=0 p=0",
                                    "f5 | 0: z=1.125 h=0 a=12 s=2 p=0 | 1: z=32 h=-2048 a=39 s=0 p=0",
                                    "f6 | 0: z=0.34375 h=0 a=12 s=2 p=0 | 1: z=32 h=-2048 a=39 s=0 p=0",
                                    "f7 | 0: z=-0.2421875 h=0 a=12 s=2 p=0 | 1: z=32 h=-2048 a=39 s=0 p=0",
                                    "f8 | 0: z=-0.2421875 h=0 a=39 s=0 p=0 | 1: z=32 h=-2048 a=39 s=0 p=0",
                                }));
    EXPECT_EQ(edge_bits[0], 0u) << "inside the rectangle throughout";
}

} // namespace
} // namespace brx::match::test
