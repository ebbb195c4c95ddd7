// The charged strike: the contact search's four reach tests at their
// distances, the choice of strike animation by the rules in order, and the
// move routine over real frames from the action table's stub: the charge of
// eight held frames, the turns, contact only in the active window, the
// end on the last frame and the countered fall.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/engine/vector_records.h"
#include "game/match/action_records.h"
#include "game/match/moves/charged_strike.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "state_handler_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_every_call;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kStrikeAction = 0x1D;
constexpr uint32_t kStub = 0x800AD724;
constexpr uint32_t kResolution = 0x800C2A00;
constexpr int16_t kRest = 0x27;
constexpr uint32_t kInside = 0x04;
constexpr uint32_t kEdge = 0x08;
constexpr uint32_t kOutside = 0x10;
constexpr uint32_t kMoving = 0x4000;
constexpr uint32_t kMeterFull = 0x1000;
constexpr uint16_t kUp = 0x0800;
constexpr int16_t kStrike = 0xB74, kChargedStrike = 0xB75, kLowStrike = 0xB8C, kEdgeStrike = 0xD25;
constexpr int16_t kCounteredFall = 0xB95;
// The hold strikes 0x4E..0x51 play step 0 of their move: 3458 + 100 + k - 0x4E.
constexpr int16_t kHoldStrikeMove = 0x4E;
constexpr int16_t kHoldStrikeAnimation = 3458 + 100;

class ChargedStrike : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        for (const int16_t id : {kStrike, kChargedStrike, kLowStrike, kEdgeStrike}) {
            animation_ending(id, 6, 0, 2, 4);
        }
        animation_ending(kCounteredFall, 3, 0);
        for (int16_t k = 0; k < 4; k++) {
            const auto move = static_cast<uint32_t>(kHoldStrikeMove + k);
            ram.set_u16(rom::kMoveFirstSteps.address + 2 * move, static_cast<uint16_t>(10 + k));
            write(ram, kStepAnimations.at(0), StepAnimationTable::step, static_cast<uint32_t>(10 + k),
                  static_cast<int16_t>(100 + k));
            animation_ending(static_cast<int16_t>(kHoldStrikeAnimation + k), 6, 0, 2, 4);
        }
        hand_over_to({kRest});
        on_every_call(kResolution, [this](uint8_t* rdram, xlate_context* ctx) {
            contacts.push_back(std::to_string(read(rdram, record(0), R::frame)) + ":" +
                               std::to_string(static_cast<int>((brx::arg(ctx, 1) - record(0)) / R::size)));
            ctx->r2 = resolution;
        });
    }
    // The striker holds `buttons` from its first frame on.
    void strike(uint16_t buttons) {
        hold(0, buttons);
        frame();
        run_handler(kStrikeAction, kStub);
    }
    uint32_t descriptor() const { return read(ram, record(0), R::contact_descriptor); }
    void set_window(int16_t frame, uint8_t first, uint8_t last) {
        write(ram, record(0), R::frame, frame);
        write(ram, R::play.at(record(0)), engine::AnimPlayRecord::timing, 0, first);
        write(ram, R::play.at(record(0)), engine::AnimPlayRecord::timing, 1, last);
    }
    void put(uint32_t i, uint32_t k, float x, float z) {
        engine::write_vec3f(ram, R::body_points.at(record(i), k), {x, 0.0f, z});
    }
    int32_t search() { return xlate::test::call(func_800C5210, ram, regs(record(0))).v0_s32(); }

    std::vector<std::string> contacts; // "animation frame:index" per call of the resolution
    uint32_t resolution = 0;
    FrameRecorder recorder{{0},
                           {watch("a", R::action), watch("s", R::step), watch("n", R::animation),
                            watch("d", R::contact_descriptor), watch("h", R::heading), watch("t", R::frame)}};
};

// ---- The contact search -----------------------------------------------------

TEST_F(ChargedStrike, TheSearchTakesOneReachTestByTheStrikeAndTheFirstCandidateInReach) {
    struct Case {
        const char* name;
        uint32_t descriptor;
        uint32_t own_b, other_b;
        uint32_t point; // the striker's point at the origin (1, 17 or 19)
        float x, z;     // where participant 1's centre stands
        int32_t want;
    };
    const Case cases[] = {
        {"hold strike at 90", 0x4, kInside, kInside | kMoving, 1, 90.0f, 0.0f, 1},
        {"hold strike beyond 90", 0x4, kInside, kInside | kMoving, 1, 90.01f, 0.0f, -1},
        {"hold strike: point 17 in reach counts for nothing", 0x4, kInside, kInside | kMoving, 17, 10.0f, 0.0f, -1},
        {"low strike, point 17 at 45", 0, kOutside, kInside, 17, 45.0f, 0.0f, 1},
        {"low strike, point 17 beyond 45", 0, kOutside, kInside, 17, 45.01f, 0.0f, -1},
        {"low strike, point 19 at 45", 0, kOutside, kInside, 19, 0.0f, -45.0f, 1},
        {"low strike, point 19 beyond 45", 0, kOutside, kInside, 19, 0.0f, -45.01f, -1},
        {"low strike: the point ahead counts for nothing", 0, kOutside, kInside, 1, 0.0f, 43.0f, -1},
        {"43.0 ahead, 56 beyond it", 0, kInside, kInside, 1, 0.0f, 99.0f, 1},
        {"43.0 ahead, beyond 56", 0, kInside, kInside, 1, 0.0f, 99.01f, -1},
        {"43.0 ahead: the centre itself is 56 behind it", 0, kInside, kInside, 1, 0.0f, -13.0f, 1},
        {"43.0 ahead, beyond 56 behind it", 0, kInside, kInside, 1, 0.0f, -13.01f, -1},
        {"special strike, point 17 at 30", 0x2000, kInside, kInside, 17, 30.0f, 0.0f, 1},
        {"special strike, point 17 beyond 30", 0x2000, kInside, kInside, 17, 30.01f, 0.0f, -1},
        {"special strike: point 19 counts for nothing", 0x2000, kInside, kInside, 19, 10.0f, 0.0f, -1},
    };
    const uint32_t p = record(0);
    set_window(3, 2, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, p, R::contact_descriptor, c.descriptor);
        write(ram, p, R::flags_b, c.own_b);
        write(ram, record(1), R::flags_b, c.other_b);
        write(ram, p, R::heading, 0);
        for (const uint32_t k : {1u, 17u, 19u}) {
            put(0, k, k == c.point ? 0.0f : -500.0f, 0.0f);
        }
        put(1, 1, c.x, c.z);
        EXPECT_EQ(search(), c.want);
    }
}

TEST_F(ChargedStrike, TheSearchRunsOnlyInTheActiveWindowAndPrefersTheLinkedParticipant) {
    write(ram, record(2), R::slot_code, int16_t{0x303});
    write(ram, record(2), R::flags_b, kInside);
    put(0, 1, 0.0f, 0.0f);
    put(1, 1, 0.0f, 60.0f);
    put(2, 1, 0.0f, 50.0f);
    struct Case {
        int16_t frame;
        int8_t linked;
        int32_t want;
    };
    const Case cases[] = {{1, -1, -1}, {2, -1, 1}, {4, -1, 1}, {5, -1, -1}, {3, 2, 2}, {3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " linked " + std::to_string(c.linked));
        set_window(c.frame, 2, 4);
        write(ram, record(0), R::opponent, c.linked);
        EXPECT_EQ(search(), c.want);
    }
}

// ---- The strike's animation -------------------------------------------------

TEST_F(ChargedStrike, TheStrikeIsChosenByTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        uint32_t own_b = kInside, other_b = kInside;
        uint16_t other_intent = 0;
        uint32_t descriptor = 0;
        uint16_t dirs = 0;
        int32_t toward = 0;
        float x = 0.0f, z = 0.0f; // the striker's centre
        // Want.
        int16_t animation;
        uint32_t descriptor_after = descriptor;
        int16_t move = -1;
    };
    const Case cases[] = {
        {.name = "the edge zone's strike",
         .own_b = kEdge,
         .descriptor = 0x2,
         .animation = kEdgeStrike,
         .descriptor_after = 0x2002},
        {.name = "the edge zone before the hold strike",
         .own_b = kEdge | kInside,
         .other_b = kInside | kMoving,
         .other_intent = 0x20,
         .animation = kEdgeStrike,
         .descriptor_after = 0x2000},
        {.name = "hold strike",
         .other_b = kInside | kMoving,
         .other_intent = 0x20,
         .animation = kHoldStrikeAnimation,
         .descriptor_after = 0x4,
         .move = 0x4E},
        {.name = "hold strike, directions",
         .other_b = kInside | kMoving,
         .other_intent = 0x100,
         .dirs = 0x0100,
         .animation = kHoldStrikeAnimation + 1,
         .descriptor_after = 0x4,
         .move = 0x4F},
        {.name = "hold strike, charged",
         .other_b = kInside | kMoving,
         .other_intent = 0x120,
         .descriptor = 0x3,
         .animation = kHoldStrikeAnimation + 2,
         .descriptor_after = 0x7,
         .move = 0x50},
        {.name = "hold strike, charged with directions",
         .other_b = kInside | kMoving,
         .other_intent = 0x20,
         .descriptor = 0x2,
         .dirs = 0x0C00,
         .animation = kHoldStrikeAnimation + 3,
         .descriptor_after = 0x6,
         .move = 0x51},
        {.name = "hold strike outside",
         .own_b = kOutside,
         .other_b = kOutside | kMoving,
         .other_intent = 0x20,
         .animation = kHoldStrikeAnimation,
         .descriptor_after = 0x4,
         .move = 0x4E},
        {.name = "not moving: no hold strike", .other_intent = 0x20, .animation = kStrike},
        {.name = "moving without 0x120",
         .other_b = kInside | kMoving,
         .other_intent = 0x40 | 0x80,
         .animation = kStrike},
        {.name = "moving in another zone", .other_b = kEdge | kMoving, .other_intent = 0x20, .animation = kStrike},
        {.name = "low strike", .own_b = kOutside, .toward = 1023, .x = 319.99f, .z = -319.99f, .animation = kLowStrike},
        {.name = "low strike, the other way", .own_b = kOutside, .toward = -1023, .animation = kLowStrike},
        {.name = "low strike turned 1024 away", .own_b = kOutside, .toward = 1024, .animation = kStrike},
        {.name = "low strike at x 320.0", .own_b = kOutside, .x = 320.0f, .animation = kStrike},
        {.name = "low strike at z -320.0", .own_b = kOutside, .z = -320.0f, .animation = kStrike},
        {.name = "low strike at an opponent on the edge zone",
         .own_b = kOutside,
         .other_b = kEdge,
         .animation = kStrike},
        {.name = "the strike, charged", .descriptor = 0x3, .animation = kChargedStrike},
        {.name = "the strike with bit 0x1 only", .descriptor = 0x1, .animation = kStrike},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t p = record(0);
        const uint32_t o = record(1);
        write(ram, p, R::animation, int16_t{-1});
        write(ram, p, R::move_index, int16_t{-1});
        write(ram, p, R::flags_b, c.own_b);
        write(ram, o, R::flags_b, c.other_b);
        write(ram, o, R::movement_intent, c.other_intent);
        write(ram, p, R::contact_descriptor, c.descriptor);
        write(ram, p, R::heading, 0);
        put(0, 1, c.x, c.z);
        xlate::test::call(func_800C5C7C, ram, regs(p, o, c.dirs, xlate::test::sx(c.toward)));
        EXPECT_EQ(read(ram, p, R::animation), c.animation);
        EXPECT_EQ(descriptor(), c.descriptor_after);
        EXPECT_EQ(read(ram, p, R::move_index), c.move);
    }
}

// ---- The move over real frames ----------------------------------------------
// Participant 1 stands 80 ahead along +z. The strikes last six frames,
// active from frame 2 to 4; the resolution is asked on each of them, its
// point 43.0 ahead being within 56 of participant 1's centre.

// Held on eight frames the strike is charged; the charge turns at most 341
// a frame. The strike starts on the next frame and falls into its first
// swing frame; the move ends where +0x04 is 1, in action 0x27 at once.
TEST_F(ChargedStrike, EightHeldFramesChargeTheStrikeWhileTheStrikerTurnsAtMost341) {
    write(ram, record(0), R::heading, -900);
    strike(kButtonA);
    frames(7, &recorder);
    hold(0, 0);
    frames(7, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=29 s=2 n=2929 d=0 h=-559 t=0",
        "f2 | 0: a=29 s=2 n=2929 d=0 h=-218 t=0",
        "f3 | 0: a=29 s=2 n=2929 d=0 h=0 t=0",
        "f4 | 0: a=29 s=2 n=2929 d=0 h=0 t=0",
        "f5 | 0: a=29 s=2 n=2929 d=0 h=0 t=0",
        "f6 | 0: a=29 s=2 n=2929 d=0 h=0 t=0",
        "f7 | 0: a=29 s=2 n=2929 d=0 h=0 t=0",
        // The eighth: charged.
        "f8 | 0: a=29 s=3 n=2929 d=2 h=0 t=0",
        "f9 | 0: a=29 s=4 n=2933 d=2 h=0 t=1",
        "f10 | 0: a=29 s=4 n=2933 d=2 h=0 t=2",
        "f11 | 0: a=29 s=4 n=2933 d=2 h=0 t=3",
        "f12 | 0: a=29 s=4 n=2933 d=2 h=0 t=4",
        "f13 | 0: a=29 s=4 n=2933 d=2 h=0 t=5",
        "f14 | 0: a=39 s=0 n=2933 d=2 h=0 t=6",
    };
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(contacts, (std::vector<std::string>{"2:1", "3:1", "4:1"}));
    EXPECT_EQ(read(ram, kHeldStanceA.at(0), HalfEntry::value), 8);
}

TEST_F(ChargedStrike, ReleasedAfterSevenFramesTheStrikeStartsUnchargedOnTheNext) {
    strike(kButtonA);
    frames(6, &recorder);
    hold(0, 0);
    frames(3, &recorder);
    const std::vector<std::string> want = {
        "f7 | 0: a=29 s=2 n=2929 d=0 h=0 t=0",
        "f8 | 0: a=29 s=3 n=2929 d=0 h=0 t=0",
        "f9 | 0: a=29 s=4 n=2932 d=0 h=0 t=1",
    };
    EXPECT_EQ(std::vector<std::string>(recorder.lines().end() - 3, recorder.lines().end()), want);
    EXPECT_EQ(read(ram, kHeldStanceA.at(0), HalfEntry::value), 7);
}

// Without the button the strike starts at once; the blow turns 22 a frame
// while the animation time is within the window's last frame.
TEST_F(ChargedStrike, TheBlowTurns22AFrameThroughTheWindowsLastFrame) {
    write(ram, record(0), R::heading, -500);
    strike(0);
    frames(7, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=29 s=3 n=2929 d=0 h=-159 t=0", "f2 | 0: a=29 s=4 n=2932 d=0 h=-137 t=1",
        "f3 | 0: a=29 s=4 n=2932 d=0 h=-115 t=2", "f4 | 0: a=29 s=4 n=2932 d=0 h=-93 t=3",
        "f5 | 0: a=29 s=4 n=2932 d=0 h=-71 t=4",  "f6 | 0: a=29 s=4 n=2932 d=0 h=-49 t=5",
        "f7 | 0: a=39 s=0 n=2932 d=0 h=-49 t=6",
    };
    EXPECT_EQ(recorder.lines(), want);
}

// A direction held on any frame of the charge makes the hold strike the
// directional one: 0x4F uncharged, 0x51 charged.
TEST_F(ChargedStrike, ADirectionHeldDuringTheChargeChoosesTheDirectionalHoldStrike) {
    use_routine(kIdle, 0, [](uint8_t* rdram, xlate_context*) {
        const uint32_t o = record(1);
        write(rdram, o, R::flags_b, read(rdram, o, R::flags_b) | kMoving);
        write(rdram, o, R::movement_intent, uint16_t{0x20});
    });
    struct Case {
        int held; // frames with the button seen
        int16_t move;
    };
    for (const Case c : {Case{7, 0x4F}, Case{8, 0x51}}) {
        SCOPED_TRACE(c.held);
        write(ram, record(0), R::action, kIdle);
        strike(kButtonA);
        frames(2);
        hold(0, kButtonA | kUp);
        frames(1);
        hold(0, kButtonA);
        frames(c.held - 4);
        hold(0, 0);
        frames(3);
        EXPECT_EQ(read(ram, kHeldDirections.at(0), HeldDirections::directions), kUp);
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
        EXPECT_EQ(read(ram, record(0), R::animation), kHoldStrikeAnimation + c.move - kHoldStrikeMove);
        EXPECT_EQ(descriptor(), c.move == 0x51 ? 0x6u : 0x4u);
    }
}

// On the edge zone the charge is skipped: the special strike starts on the
// next frame, without the blow's turn; bit 0x1 keeps the full meter.
TEST_F(ChargedStrike, OnTheEdgeZoneTheSpecialStrikeStartsWithoutChargeOrTurn) {
    write(ram, record(0), R::heading, -500);
    set_flags_b(0, kEdge | kMeterFull);
    write(ram, kMeterFullTimer.at(0), HalfEntry::value, int16_t{100});
    strike(kButtonA);
    frames(3, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=29 s=3 n=-1 d=1 h=-500 t=0",
        "f2 | 0: a=29 s=4 n=3365 d=8193 h=-500 t=1",
        "f3 | 0: a=29 s=4 n=3365 d=8193 h=-500 t=2",
    };
    EXPECT_EQ(recorder.lines(), want);
}

// A resolution that answers non-zero ends the frame before the end test:
// with the window reaching the last frame the move never ends by itself.
TEST_F(ChargedStrike, ANonZeroResolutionEndsTheFrameBeforeTheEnd) {
    animation_ending(kStrike, 6, 0, 2, 5);
    resolution = 1;
    strike(0);
    frames(9, &recorder);
    EXPECT_EQ(contacts, (std::vector<std::string>{"2:1", "3:1", "4:1", "5:1"}));
    EXPECT_EQ(recorder.lines().back(), "f9 | 0: a=29 s=4 n=2932 d=0 h=0 t=6");
}

// Countered: the resolution sets step 5. The striker falls with 0xB95 and,
// once it has run out, takes the common move 1's blow and is knocked down.
TEST_F(ChargedStrike, ACounteredStrikerFallsAndIsKnockedDown) {
    on_every_call(kResolution, [this](uint8_t* rdram, xlate_context* ctx) {
        contacts.push_back(std::to_string(read(rdram, record(0), R::frame)));
        write(rdram, record(0), R::step, int16_t{5});
        ctx->r2 = 1;
    });
    strike(0);
    frames(8, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=29 s=3 n=2929 d=0 h=0 t=0", "f2 | 0: a=29 s=4 n=2932 d=0 h=0 t=1",
        "f3 | 0: a=29 s=4 n=2932 d=0 h=0 t=2", "f4 | 0: a=29 s=5 n=2932 d=0 h=0 t=3",
        "f5 | 0: a=29 s=6 n=2965 d=0 h=0 t=1", "f6 | 0: a=29 s=6 n=2965 d=0 h=0 t=2",
        "f7 | 0: a=29 s=6 n=2965 d=0 h=0 t=3", "f8 | 0: a=39 s=0 n=2965 d=0 h=0 t=3",
    };
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(contacts, std::vector<std::string>{"2"});
    EXPECT_EQ(read(ram, record(0), R::move_index), 1);
}

// Flags A 0x80 holds the steering off until the animation playing has run
// out; then it is cleared and the charge turns.
TEST_F(ChargedStrike, FlagsA80HoldsTheSteeringOffUntilTheAnimationHasRunOut) {
    write(ram, record(0), R::heading, -900);
    strike(kButtonA);
    set_flags_a(0, 0x80);
    write(ram, record(0), R::frames_left, int16_t{2});
    FrameRecorder steering{{0},
                           {watch("s", R::step), watch("h", R::heading), watch("f", R::frames_left),
                            watch_a("g", FlagsA::from_actions_16_17)}};
    frames(4, &steering);
    const std::vector<std::string> want = {
        "f1 | 0: s=2 h=-900 f=1 g=1",
        "f2 | 0: s=2 h=-900 f=0 g=1",
        "f3 | 0: s=2 h=-559 f=0 g=0",
        "f4 | 0: s=2 h=-218 f=0 g=0",
    };
    EXPECT_EQ(steering.lines(), want);
}

} // namespace
} // namespace brx::match::test
