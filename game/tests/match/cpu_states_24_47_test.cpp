// The CPU's state routines of states 24 to 36 and 38 to 47 frame by frame:
// each case puts the context in a state and phase over a scene (the own
// action, the opponent's action and situation, distances, positions),
// scripts the draws, and runs the state through the routine table once a
// frame. Every frame's commands and the state and phase after it are
// compared with the case, and every scripted draw must be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cpu_state_fixture.h"
#include "game/engine/animation_records.h"
#include "game/match/cpu.h"
#include "game/rom_data.h"
#include "participant_fixture.h"

namespace brx::match::test {
namespace {

using C = CpuContext;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;

// The cases expect this mask in `pressed` while `held` is 0, which keeps a one-frame press apart
// from a direction that is held.
constexpr uint16_t kAll = 0x0F00;
constexpr uint8_t kStick = 0x50;
// Stored squared in three of the geometry constants by SetUp. State 33 then works with the plain
// length: in situation 8 its limit is 50 + 20 = 70.
constexpr float kReach = 50.0f;

// Synthetic direction bits of sector k and toward corner k.
constexpr uint16_t dir(uint32_t k) {
    // Sectors 0 to 7 give 0x0100 to 0x0800, so no sector reads as 0, the "nothing held" value. The
    // values are numbers and not single bits: dir(2) is 0x0300. The low byte stays clear, which
    // lets a case combine a direction with 0x0004 without ambiguity.
    return static_cast<uint16_t>((k + 1) << 8);
}
constexpr uint16_t corner(uint32_t k) {
    // The shift binds before the or, so corner(2) is 0x4000 | 0x0040 = 0x4040. The 0x0040 bit
    // occurs in no dir() value, so a routine that read the sector table in place of the corner
    // table would fail its case.
    return static_cast<uint16_t>(0x1000 << k | 0x0040);
}

// A position on the floor plane. The tests leave the y of the body points alone.
struct Point {
    float x, z;
};

// What a case sets before its first frame. `noted` is the opponent's
// action at the moment the state was set: the opponent's own action unless
// a case gives another.
struct Scene {
    // The cases fill this struct with designated initializers, which must follow the declaration
    // order, so moving a field means reordering the cases that name it. The defaults describe a
    // quiet scene: both in action 1 and situation 1, 50 apart along z.
    int16_t act = 1, step = 0;
    int16_t opp_act = 1, opp_step = 0;
    // -1 stands for "same as opp_act" and is resolved in arrange(). A different value makes the
    // opponent's action look changed since the state was set, which is what ends many of the
    // holding states.
    int16_t noted = -1;
    int16_t own_sit = 1, opp_sit = 1;
    // `d` becomes the perceived distance and `t` the planar distance. They are separate so that a
    // case can show which of the two a state compares with its limit.
    float d = 100.0f, t = 100.0f;
    // Rolls against the skill pass at the skill itself, so 500 succeeds and 501 fails. The
    // scripted draws use this pair on both sides of the limit.
    int16_t skill = 500;
    int16_t mode = 0;
    int16_t countdown = 0;
    uint16_t saved = 0;
    uint32_t flags = 0x10000; // both inside
    uint32_t own_flags = 0;
    // The own index also selects the CPU context, so participant 3 as the own participant runs on
    // context 3.
    uint32_t own_index = 0, opp_index = 1;
    Point own_at{0.0f, 0.0f}, opp_at{0.0f, 50.0f};
    int32_t own_heading = 0, opp_heading = 0, heading_to_opp = 0;
    // arrange() puts `corner_distance` in slot 2 whatever this value is, so the two belong
    // together: another corner here would pair with one of the 1000-and-up fillers.
    int16_t opp_corner = 2;
    float corner_distance = 300.0f;
};

// One scripted run: the scene is set once, then as many frames are run as `frames` has entries.
// Draws are listed in the order the routines make them, across all frames of the case.
struct Case {
    const char* name;
    int16_t state, phase;
    Scene scene;
    std::vector<int16_t> draws;
    // Each entry reads held, pressed, stick, state, phase, the last two as they stand after the
    // frame. A state of 0 with phase 0 means that the routine has given up its state for a new
    // decision.
    std::vector<CpuFrame> frames;
    // The own action of each frame, where it changes from the scene's.
    std::vector<int16_t> acts = {};
};

// Turns a table of cases into runs of the state routines: arrange() writes the whole scene,
// frame() from the base runs the routine of the current state, and check() compares the collected
// frames. Participant records, statistics and animation data that arrange() does not write carry
// over from one case to the next within a test.
class CpuLaterStates : public CpuStateFixture {
protected:
    // The base must run first: it maps the memory and fills the routine table. It also sets the
    // geometry constants to 0, which are replaced here.
    void SetUp() override {
        CpuStateFixture::SetUp();
        // A reach of 50 toward every side.
        place_geometry_constants(ram, {1.0, kReach * kReach, kReach * kReach, kReach * kReach});
        // Scenes also use participants 2 and 3, as the own participant, the opponent or the
        // partner, so all four records have to be there.
        brx::test::write_four_participants(ram);
        for (uint32_t k = 0; k < 8; k++) {
            ram.set_u16(rom::kSectorDirections.address + 2 * k, dir(k));
            // Eight sectors of 512 units make a full turn of 4096, so sector 2 lies at 1024, a
            // quarter turn. State 43's heading cases rest on the same scale.
            ram.set_u32(rom::kSectorAngles.address + 4 * k, 512 * k);
        }
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u16(rom::kCornerDirections.address + 2 * k, corner(k));
        }
        // The three limits are planted here so that the cases can sit on and beside them: 300
        // against 350 in state 27, 50 + 20 against 69.5 and 70.5 in state 33, 250 against 300 in
        // state 40.
        ram.set_f64(rom::kState27DistanceLimit.address, 300.0);
        ram.set_f64(rom::kState33ReachMargin.address, 20.0);
        ram.set_f64(rom::kState40CornerDistance.address, 250.0);
        // The side points of entries 0 and 2.
        const uint32_t points = rom::kSidePoints.address;
        // Seen from an own point at the origin, entry 0 lies toward -z in sector 4 and entry 2
        // toward +z in sector 0, so state 44's held direction tells which entry was taken.
        write(ram, points, CornerPoint::z, -200.0f);
        write(ram, points + 2 * CornerPoint::size, CornerPoint::z, 200.0f);
    }

    // Both first body points where the case puts the participant.
    void place(uint32_t record, Point p) {
        // Slot 0 is overwritten too, which removes the far-off point that the base planted. With
        // both slots equal a case cannot tell which one was read; State45 checks that by moving
        // slot 0 alone.
        for (uint32_t k = 0; k < 2; k++) {
            write(ram, R::body_points.at(record, k), BodyPoint::x, p.x);
            write(ram, R::body_points.at(record, k), BodyPoint::z, p.z);
        }
    }

    // Writes the complete scene of one case, so that cases do not depend on the context the
    // previous one left behind.
    void arrange(const Case& k) {
        const Scene& s = k.scene;
        // These three members come first because the helpers below, such as own_action(),
        // put_state() and distance(), write through them. Set later, they would leave the scene in
        // the previous case's records.
        own = record(s.own_index);
        opp = record(s.opp_index);
        context = kCpuContexts.at(s.own_index);
        // The routines find their participants through the work words, so the words have to follow
        // the members whenever a case changes the indices.
        write(ram, kCpuWorkWords.address, CpuWorkWords::own, own);
        write(ram, kCpuWorkWords.address, CpuWorkWords::opponent, opp);
        write(ram, kCpuWorkWords.address, CpuWorkWords::context, context);
        own_action(s.act, s.step);
        opponent_action(s.opp_act, s.opp_step);
        write(ram, own, R::heading, s.own_heading);
        write(ram, own, R::flags_b, s.own_flags);
        write(ram, opp, R::heading, s.opp_heading);
        write(ram, opp, R::target_side, s.opp_corner);
        place(own, s.own_at);
        place(opp, s.opp_at);
        put_state(k.state, k.phase);
        situations(s.own_sit, s.opp_sit);
        distance(s.d);
        write(ram, context, C::mode_mark, s.mode);
        write(ram, context, C::saved_command, s.saved);
        write(ram, context, C::countdown, s.countdown);
        write(ram, context, C::skill, s.skill);
        // Equal to the opponent's current action unless the case sets `noted`; a difference is how
        // the routines see that the opponent has started something new.
        write(ram, context, C::opponent_action, s.noted == -1 ? s.opp_act : s.noted);
        write(ram, context, C::planar_distance, s.t);
        write(ram, context, C::heading, s.heading_to_opp);
        for (uint32_t c = 0; c < 4; c++) {
            // The other three corners get 1000, 1001 and 1003, far beyond the limits in use, so a
            // read of the wrong slot shows up as a distance that is much too large.
            write(ram, context, C::corner_distance, c, c == 2 ? s.corner_distance : 1000.0f + static_cast<float>(c));
        }
        write(ram, context, C::flags, s.flags);
        // Restarts the draw count, and first expects that the previous case used up its own
        // script.
        rolls(k.draws);
    }

    // Runs the cases in order. State and phase carry over from frame to frame, while frame()
    // clears the commands before each one, so a value in `held` was set by that very frame.
    void check(const std::vector<Case>& cases) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            arrange(k);
            std::vector<CpuFrame> got;
            for (size_t f = 0; f < k.frames.size(); f++) {
                // When `acts` is shorter than `frames`, the last action written stays in force for
                // the remaining frames.
                if (f < k.acts.size()) {
                    write(ram, own, R::action, k.acts[f]);
                }
                got.push_back(frame());
            }
            // The whole run is compared at once, so a failure prints the complete sequence and not
            // just the first frame that differs.
            EXPECT_EQ(got, k.frames);
            // Catches a draw too few or too many even when the commands come out right, since one
            // extra draw would shift all later random results.
            EXPECT_EQ(rolls_used(), k.draws.size()) << "draws made";
        }
    }
};

// Stick and state 0 are expected in the same frame: the state lasts a single frame and its command
// still goes out.
TEST_F(CpuLaterStates, State24PushesTheStickAndDecidesAgainInTheSameFrame) {
    check({{"one frame", 24, 0, {}, {}, {{0, 0, kStick, 0, 0}}}});
}

// The own situation is tested before anything is held, so leaving situation 1 gives an empty
// frame. The distance is tested after the hold: at 199.5 the direction still goes out in the frame
// that returns to state 0. On the axis path (15, 5) gives 0x0100, where the sector path would give
// dir(2), 0x0300.
TEST_F(CpuLaterStates, State25HoldsTheDirectionTowardTheOpponentUntilNearerThan200) {
    // The opponent at (60, 0): sector 2; 15 along x and 5 along z hold
    // only the x axis's bit.
    check({
        {"by sector",
         25,
         0,
         {.d = 250.0f, .opp_at = {60.0f, 0.0f}},
         {},
         {{dir(2), 0, 0, 25, 0}, {dir(2), 0, 0, 25, 0}}},
        {"outside, along the axes",
         25,
         0,
         {.d = 250.0f, .own_flags = 0x10, .opp_at = {15.0f, 5.0f}},
         {},
         {{0x0100, 0, 0, 25, 0}}},
        {"at 200.0 it goes on", 25, 0, {.d = 200.0f, .opp_at = {60.0f, 0.0f}}, {}, {{dir(2), 0, 0, 25, 0}}},
        {"nearer, one more frame", 25, 0, {.d = 199.5f, .opp_at = {60.0f, 0.0f}}, {}, {{dir(2), 0, 0, 0, 0}}},
        {"another situation", 25, 0, {.own_sit = 2, .d = 250.0f}, {}, {{0, 0, 0, 0, 0}}},
    });
}

TEST_F(CpuLaterStates, State26PressesEveryDirectionOnceAction3IsNearerThan200) {
    // In the first run the actions are 1, 3, 3, 4, 2. Phase 2 keeps pressing in action 4 as well
    // as in action 3, unlike phase 2 of states 30 and 40. In phase 1, action 4 moves on without a
    // press.
    check({
        {"the run starts near and goes on",
         26,
         0,
         {.d = 150.0f},
         {},
         {{0x0004, 0, 0, 26, 1}, {0, kAll, 0, 26, 2}, {0, kAll, 0, 26, 2}, {0, kAll, 0, 26, 2}, {0, 0, 0, 0, 0}},
         {1, 3, 3, 4, 2}},
        {"at 200.0 it waits without a press", 26, 1, {.act = 3, .d = 200.0f}, {}, {{0, 0, 0, 26, 1}, {0, 0, 0, 26, 1}}},
        {"action 4 goes on without a press", 26, 1, {.act = 4}, {}, {{0, 0, 0, 26, 2}}},
        {"another action decides again", 26, 1, {.act = 2}, {}, {{0, 0, 0, 0, 0}}},
    });
}

// Phase 0 saves a direction and a countdown and holds nothing; phase 1 holds the saved direction,
// including in the frame that ends the state. Along the side, sector 1 becomes 3 with +2, and with
// -2 wraps from -1 to 7.
TEST_F(CpuLaterStates, State27HoldsASavedDirectionThenGoesOnOrDecides) {
    // With the own point at the origin the opponent at +z is sector 0. At
    // x = 150 the own point is in sector 2 seen from the origin; an
    // opponent at (200, 50) is sector 1, a side's angle away, one at
    // (150, 60) sector 0, two sectors away.
    const Scene far_along{.own_at = {150.0f, 0.0f}, .opp_at = {200.0f, 50.0f}};
    // Beyond the 300 limit with a countdown of 0, so a phase 1 frame runs out at once and draws
    // for what follows: 400 still passes to state 7, 401 fails, and then 250 would restart phase 0
    // while 251 gives up.
    const Scene holding{.d = 350.0f, .saved = dir(5)};
    // The draw that keeps the direction must be below 400, while the roll made when the countdown
    // runs out passes at 400 itself. The cases where the situation or the opponent's action
    // changed script no draws, so those tests come before the rolls.
    check({
        {"near the centre, a draw below 400 keeps the direction",
         27,
         0,
         {},
         {399, 32},
         {{0, 0, 0, 27, 1}, {dir(0), 0, 0, 27, 1}}},
        {"near the centre, 400 turns by 2 + 7 mod 5",
         27,
         0,
         {},
         {400, 7, 32},
         {{0, 0, 0, 27, 1}, {dir(4), 0, 0, 27, 1}}},
        {"exactly 100.0 from the origin is near the centre",
         27,
         0,
         {.own_at = {100.0f, 0.0f}, .opp_at = {150.0f, 50.0f}},
         {399, 32},
         {{0, 0, 0, 27, 1}, {dir(1), 0, 0, 27, 1}}},
        {"along the side, roll 500 turns by +2",
         27,
         0,
         far_along,
         {500, 32},
         {{0, 0, 0, 27, 1}, {dir(3), 0, 0, 27, 1}}},
        {"along the side, a failed roll turns by -2",
         27,
         0,
         far_along,
         {501, 32},
         {{0, 0, 0, 27, 1}, {dir(7), 0, 0, 27, 1}}},
        {"far but across the side, as near the centre",
         27,
         0,
         {.own_at = {150.0f, 0.0f}, .opp_at = {150.0f, 60.0f}},
         {399, 32},
         {{0, 0, 0, 27, 1}, {dir(0), 0, 0, 27, 1}}},
        {"32 gives the fewest frames: 5, then state 7 beyond the distance",
         27,
         0,
         holding,
         {399, 32, 400},
         {{0, 0, 0, 27, 1},
          {dir(0), 0, 0, 27, 1},
          {dir(0), 0, 0, 27, 1},
          {dir(0), 0, 0, 27, 1},
          {dir(0), 0, 0, 27, 1},
          {dir(0), 0, 0, 27, 1},
          {dir(0), 0, 0, 7, 0}}},
        {"run out at the distance itself: roll 250 starts again",
         27,
         1,
         {.d = 300.0f, .saved = dir(5)},
         {400, 250},
         {{dir(5), 0, 0, 27, 0}}},
        {"run out, both rolls fail", 27, 1, holding, {401, 251}, {{dir(5), 0, 0, 0, 0}}},
        {"run out after the opponent's action changed",
         27,
         1,
         {.noted = 7, .saved = dir(5)},
         {},
         {{dir(5), 0, 0, 0, 0}}},
        {"another own situation ends it",
         27,
         1,
         {.own_sit = 2, .countdown = 3, .saved = dir(5)},
         {},
         {{dir(5), 0, 0, 0, 0}}},
        {"a new opponent action ends it",
         27,
         1,
         {.noted = 7, .countdown = 3, .saved = dir(5)},
         {},
         {{dir(5), 0, 0, 0, 0}}},
    });
}

// The opponent's action 61 animation: 30 frames long, at frame 26, so
// 3 frames are left on a roll of half the skill.
class CpuTimedStates : public CpuLaterStates {
protected:
    // Sets up an opponent animation near its end for the states that time their action by it. It
    // is written to participant 1, the opponent in all scenes of these tests.
    void SetUp() override {
        CpuLaterStates::SetUp();
        // With skill 500 the factor 0.5 puts the limit at 250, which is why the cases roll 250 to
        // pass and 251 to fail.
        ram.set_f64(rom::kAction61TimingFactor.address, 0.5);
        ram.set_f64(rom::kSituation6TimingFactor.address, 0.5);
        const uint32_t play = xlate::address_of(record(1), R::play);
        // Timing slot 0 holds the length. From 30 and frame 26, states 28 and 29 get 30 - 26 - 1 =
        // 3 frames, state 32 gets 30 - 26 = 4.
        write(ram, play, engine::AnimPlayRecord::timing, 0, uint8_t{30});
        write(ram, record(1), R::frame, int16_t{26});
    }
};

// With three frames left the command comes in the fourth frame, and with no time in the second,
// since phase 0 never acts itself. In the long state 28 run `acts` covers all six frames, so
// action 83 counts just in the fifth, where it keeps phase 2 alive. State 29 leaves for state 1 in
// the same frame as its 0x8000.
TEST_F(CpuTimedStates, States28And29HoldAsTheOpponentsAction61Ends) {
    check({
        {"28: three frames left",
         28,
         0,
         {.act = 83, .opp_act = 61},
         {250},
         {{0, 0, 0, 28, 1},
          {0, 0, 0, 28, 1},
          {0, 0, 0, 28, 1},
          {0x0020, 0, 0, 28, 2},
          {0, 0, 0, 28, 2},
          {0, 0, 0, 0, 0}},
         {1, 1, 1, 1, 83, 1}},
        {"28: no time on a failed roll acts on the first frame of phase 1",
         28,
         0,
         {.opp_act = 61},
         {251},
         {{0, 0, 0, 28, 1}, {0x0020, 0, 0, 28, 2}}},
        {"28: another opponent action", 28, 0, {.opp_act = 60}, {}, {{0, 0, 0, 28, 1}, {0x0020, 0, 0, 28, 2}}},
        // State 1 then waits out the own action 61 without its own A.
        {"29: ends in state 1 past its first phase",
         29,
         0,
         {.opp_act = 61},
         {250},
         {{0, 0, 0, 29, 1}, {0, 0, 0, 29, 1}, {0, 0, 0, 29, 1}, {0x8000, 0, 0, 1, 1}, {0, 0, 0, 1, 1}},
         {1, 1, 1, 1, 61}},
        {"29: no time", 29, 0, {.opp_act = 61}, {251}, {{0, 0, 0, 29, 1}, {0x8000, 0, 0, 1, 1}}},
    });
}

TEST_F(CpuLaterStates, State30HoldsCDownAwayThenPressesEveryDirection) {
    // The opponent at (100, -50) sees the own point at (150, 0) in sector
    // 1, a side's angle from the own sector 2.
    const Scene far_along{.own_at = {150.0f, 0.0f}, .opp_at = {100.0f, -50.0f}};
    // Near the centre there is one draw, for the countdown; along the side a skill roll comes
    // before it. Sector 1 turned by 2 gives 3 or, wrapped, 7. In the last case a countdown of 1
    // lasts one more frame at 0 and runs out in the second, which presses although the own action
    // is still 1.
    check({
        {"near the centre: away is sector 4, 8 + 3 frames",
         30,
         0,
         {},
         {3},
         {{static_cast<uint16_t>(dir(4) | 0x0004), 0, 0, 30, 1}}},
        {"along the side, roll 500 turns by +2",
         30,
         0,
         far_along,
         {500, 0},
         {{static_cast<uint16_t>(dir(3) | 0x0004), 0, 0, 30, 1}}},
        {"along the side, a failed roll turns by -2",
         30,
         0,
         far_along,
         {501, 0},
         {{static_cast<uint16_t>(dir(7) | 0x0004), 0, 0, 30, 1}}},
        {"the countdown runs out below 0",
         30,
         1,
         {.countdown = 1},
         {},
         {{0, 0, 0, 30, 1}, {0, kAll, 0, 30, 2}, {0, kAll, 0, 30, 2}, {0, 0, 0, 30, 2}, {0, 0, 0, 0, 0}},
         {1, 1, 3, 4, 2}},
    });
}

// Phases 0 and 1 hold 0x0010 in each frame, also in the one that moves on to phase 2. In situation
// 6 no roll is made until the opponent's animation frame is greater than the marked one.
TEST_F(CpuLaterStates, State31HoldsUntilTheOpponentsMarkedFramePasses) {
    const uint32_t play = xlate::address_of(record(1), R::play);
    // Slot `marked_frame` of the same timing table that CpuTimedStates uses for the length in slot
    // 0.
    write(ram, play, engine::AnimPlayRecord::timing, engine::AnimPlayRecord::marked_frame, uint8_t{5});
    // arrange() does not write the animation frame, so a value set here holds for all cases of the
    // following check().
    const auto at_frame = [&](int16_t f) { write(ram, record(1), R::frame, f); };
    at_frame(5);
    check({
        {"up to the marked frame it waits without a roll",
         31,
         0,
         {.opp_sit = 6},
         {},
         {{0x0010, 0, 0, 31, 1}, {0x0010, 0, 0, 31, 1}}},
        {"another situation rolls the skill", 31, 1, {.opp_sit = 1}, {500}, {{0x0010, 0, 0, 31, 2}}},
        {"a failed roll holds on", 31, 1, {.opp_sit = 1}, {501}, {{0x0010, 0, 0, 31, 1}}},
        {"then the own action 57 is watched", 31, 2, {.act = 57}, {}, {{0, 0, 0, 31, 2}, {0, 0, 0, 0, 0}}, {57, 1}},
    });
    at_frame(6);
    // Needs its own check() because the frame number changes between the two tables. Frame 6 is
    // the first one past 5, and now situation 6 rolls as well.
    check({{"past the marked frame", 31, 1, {.opp_sit = 6}, {0}, {{0x0010, 0, 0, 31, 2}}}});
}

// Here the opponent's situation 6 starts the timing and not its action, which stays at 1. On a
// failed roll the state changes to 31 in the first frame, with nothing held.
TEST_F(CpuTimedStates, State32HoldsWhenTheOpponentsSituation6Ends) {
    // 30 - 26 = 4 frames on a roll of half the skill.
    check({
        {"four frames",
         32,
         0,
         {.act = 57, .opp_sit = 6},
         {250},
         {{0, 0, 0, 32, 1},
          {0, 0, 0, 32, 1},
          {0, 0, 0, 32, 1},
          {0, 0, 0, 32, 1},
          {0x0010, 0, 0, 32, 2},
          {0, 0, 0, 0, 0}},
         {57, 57, 57, 57, 57, 1}},
        {"no time hands over to state 31", 32, 0, {.opp_sit = 6}, {251}, {{0, 0, 0, 31, 0}}},
    });
}

TEST_F(CpuLaterStates, State33HoldsTheDirectionTowardTheOpponentUntilWithinTheLimit) {
    // The opponent at (0, 60): sector 0. In situation 8 the limit is the
    // reach 50 plus the margin 20.
    const Scene approach{.t = 125.5f, .opp_at = {0.0f, 60.0f}};
    // The limits are compared with the planar distance `t`. `d` stays at 100, below 125 and above
    // 70, so a routine that used it would end the approach too early and miss the end at 69.5. On
    // the axis path (5, 60) gives 0x0800, where its sector would give dir(0), 0x0100.
    check({
        {"the saved direction, then held",
         33,
         0,
         approach,
         {},
         {{0, 0, 0, 33, 1}, {dir(0), 0, 0, 33, 1}, {dir(0), 0, 0, 33, 1}}},
        {"outside, along the axes",
         33,
         0,
         {.t = 200.0f, .own_flags = 0x10, .opp_at = {5.0f, 60.0f}},
         {},
         {{0, 0, 0, 33, 1}, {0x0800, 0, 0, 33, 1}}},
        {"the limit 125 is above the distance", 33, 1, {.t = 124.5f, .saved = dir(3)}, {}, {{dir(3), 0, 0, 0, 0}}},
        {"in situation 8 the reach with its margin",
         33,
         1,
         {.opp_sit = 8, .t = 70.5f, .saved = dir(3)},
         {},
         {{dir(3), 0, 0, 33, 1}}},
        {"in situation 8 nearer than the reach",
         33,
         1,
         {.opp_sit = 8, .t = 69.5f, .saved = dir(3)},
         {},
         {{dir(3), 0, 0, 0, 0}}},
        {"the opponent's action changed",
         33,
         1,
         {.noted = 5, .t = 200.0f, .saved = dir(3)},
         {},
         {{dir(3), 0, 0, 0, 0}}},
        {"another own situation", 33, 1, {.own_sit = 2, .t = 200.0f, .saved = dir(3)}, {}, {{dir(3), 0, 0, 0, 0}}},
    });
}

// The stick is pushed in the first frame alone; phase 1 just waits. Both a new own action and a
// new opponent action end it, the latter even while action 22 lasts.
TEST_F(CpuLaterStates, State34PushesTheStickWhileInAction22) {
    check({
        {"stick, then kept", 34, 0, {.act = 22}, {}, {{0, 0, kStick, 34, 1}, {0, 0, 0, 34, 1}}},
        {"another own action", 34, 1, {.act = 1}, {}, {{0, 0, 0, 0, 0}}},
        {"the opponent's action changed", 34, 1, {.act = 22, .noted = 5}, {}, {{0, 0, 0, 0, 0}}},
    });
}

TEST_F(CpuLaterStates, State35PressesEveryDirectionOrHoldsLAndROrBAtStep2OfAction3) {
    // Entry 4 of participant 0's statistics gives the reach that the planar distance is held
    // against: 100 is within 120, and far_reach's 130 is not.
    write(ram, ParticipantStatistics::entries.at(kStatistics.at(0), 4), StatisticsEntry::reach, 120.0f);
    // `d` = 170 counts as afar, since 160.0 itself does not. The variants below change one value
    // each, so that each case isolates one condition.
    const Scene in_action_3{.act = 3, .step = 2, .d = 170.0f, .t = 100.0f};
    Scene far_reach = in_action_3;
    far_reach.t = 130.0f;
    Scene at_160 = in_action_3;
    at_160.d = 160.0f;
    Scene cornered = in_action_3;
    cornered.opp_sit = 14;
    // From afar two rolls decide: a pass on both presses every direction, a pass on the first
    // alone holds 0x0030. Within the entry's reach but not afar one roll leads to 0x4000, and
    // situation 14 gives 0x4000 with no roll at all. Phase 2 stays through actions 3, 4, 6 and 7
    // but presses in action 3 alone.
    check({
        {"0x0004 first", 35, 0, {}, {}, {{0x0004, 0, 0, 35, 1}}},
        {"before step 2 it waits", 35, 1, {.act = 3, .step = 1}, {}, {{0, 0, 0, 35, 1}}},
        {"from afar on two rolls, every direction", 35, 1, in_action_3, {500, 500}, {{0, kAll, 0, 35, 2}}},
        {"from afar, 0x0030 without the second", 35, 1, in_action_3, {500, 501}, {{0x0030, 0, 0, 35, 2}}},
        {"at 160.0 within the reach of entry 4", 35, 1, at_160, {0}, {{0x4000, 0, 0, 35, 2}}},
        {"the opponent in situation 14 draws nothing", 35, 1, cornered, {}, {{0x4000, 0, 0, 35, 2}}},
        {"a failed skill roll beyond the reach waits", 35, 1, far_reach, {501}, {{0, 0, 0, 35, 1}}},
        {"action 4 goes on", 35, 1, {.act = 4}, {}, {{0, 0, 0, 35, 2}}},
        {"another action decides again", 35, 1, {.act = 2}, {}, {{0, 0, 0, 0, 0}}},
        {"phase 2 presses while in_action_3",
         35,
         2,
         {},
         {},
         {{0, kAll, 0, 35, 2}, {0, 0, 0, 35, 2}, {0, 0, 0, 35, 2}, {0, 0, 0, 35, 2}, {0, 0, 0, 0, 0}},
         {3, 4, 6, 7, 2}},
    });
}

// The second case uses the default scene, whose own action 1 is enough to end the state.
TEST_F(CpuLaterStates, State36Holds0x0008OnceWhileInAction43) {
    check({
        {"held once, then kept", 36, 0, {.act = 43}, {}, {{0x0008, 0, 0, 36, 1}, {0, 0, 0, 36, 1}}},
        {"another action", 36, 1, {}, {}, {{0, 0, 0, 0, 0}}},
    });
}

TEST_F(CpuLaterStates, State38InAction60HoldsRThenLOrBFacingTheOpponent) {
    // Near (150), both inside, facing the opponent (heading 0 both ways).
    const Scene early{.act = 60, .d = 150.0f};
    // Step 2 is the one step at which the state weighs the opponent: below it the state rolls for
    // 0x0010, above it phase 1 follows.
    Scene facing = early;
    facing.step = 2;
    // A noted action of 7 against the opponent's action 1 selects the "new action" path, whose
    // first roll passes up to 800. With an unchanged action it passes up to 50.
    Scene changed = facing;
    changed.noted = 7;
    // Takes the scene by value, so `changed` itself stays as it is for the cases after it.
    const auto in_situation = [](Scene s, int16_t situation) {
        s.opp_sit = situation;
        return s;
    };
    Scene turned = facing;
    turned.own_heading = 170;
    // 0x20000 is the group bit of inside against edge zone, in place of the default 0x10000 for
    // both inside.
    Scene apart = facing;
    apart.flags = 0x20000;
    Scene far = facing;
    far.d = 160.0f;
    Scene late = facing;
    late.step = 3;
    Scene ended = early;
    ended.act = 1;
    // With an unchanged action the second draw picks 0x0030 below 450, 0x4010 from 450 to 899 and
    // nothing new from 900. After a new action and a failed skill roll, the first two bands are
    // swapped: 449 gives 0x4010 and 450 gives 0x0030. In situation 2 the third draw, 51, fails
    // because the action is by then noted as old; against the limit of 800 it would have passed.
    check({
        {"before step 2, 0x0010 on a skill roll near", 38, 0, early, {500}, {{0x0010, 0, 0, 38, 0}}},
        {"before step 2, a failed roll", 38, 0, early, {501}, {{0, 0, 0, 38, 0}}},
        {"another own action decides after the step's work", 38, 0, ended, {0}, {{0x0010, 0, 0, 0, 0}}},
        {"after step 2", 38, 0, late, {}, {{0, 0, 0, 38, 1}}},
        {"at 160.0", 38, 0, far, {}, {{0, 0, 0, 38, 1}}},
        {"in different zones", 38, 0, apart, {}, {{0, 0, 0, 38, 1}}},
        {"not facing: 170 away", 38, 0, turned, {}, {{0x0010, 0, 0, 38, 0}}},
        {"same opponent action, roll 50 fails", 38, 0, facing, {51}, {{0x0010, 0, 0, 38, 0}}},
        {"same opponent action, 449", 38, 0, facing, {50, 449}, {{0x0030, 0, 0, 38, 1}}},
        {"same opponent action, 450", 38, 0, facing, {50, 450}, {{0x4010, 0, 0, 38, 2}}},
        {"same opponent action, 899", 38, 0, facing, {50, 899}, {{0x4010, 0, 0, 38, 2}}},
        {"same opponent action, 900", 38, 0, facing, {50, 900}, {{0x0010, 0, 0, 38, 1}}},
        {"a new opponent action, roll 800 fails", 38, 0, changed, {801}, {{0x0010, 0, 0, 38, 0}}},
        {"a new opponent action in situation 1", 38, 0, changed, {800, 500}, {{0x4010, 0, 0, 38, 2}}},
        {"in situation 10", 38, 0, in_situation(changed, 10), {800, 500}, {{0x4010, 0, 0, 38, 2}}},
        {"in situation 6", 38, 0, in_situation(changed, 6), {800, 500}, {{0x0030, 0, 0, 38, 1}}},
        {"in another situation the action is noted for the next frame",
         38,
         0,
         in_situation(changed, 2),
         {800, 500, 51},
         {{0x0010, 0, 0, 38, 0}, {0x0010, 0, 0, 38, 0}}},
        {"skill roll fails, 449", 38, 0, changed, {800, 501, 449}, {{0x4010, 0, 0, 38, 2}}},
        {"skill roll fails, 450", 38, 0, changed, {800, 501, 450}, {{0x0030, 0, 0, 38, 1}}},
        {"skill roll fails, 900 lets go", 38, 0, changed, {800, 501, 900}, {{0, 0, 0, 38, 1}}},
    });
}

// Phase 1 waits without a draw in action 60 and gives up without one in action 2. In actions 1 and
// 39 it rolls the skill, and the opponent's situation then picks the follow-up; situation 10 takes
// a second roll to choose between states 29 and 28.
TEST_F(CpuLaterStates, State38FollowsUpOnceAction60Ends) {
    check({
        {"still in action 60", 38, 1, {.act = 60}, {}, {{0, 0, 0, 38, 1}}},
        {"the opponent in situation 6", 38, 1, {.opp_sit = 6}, {500}, {{0x0010, 0, 0, 38, 1}}},
        {"in situation 10, roll 500: state 29", 38, 1, {.opp_sit = 10}, {500, 500}, {{0, 0, 0, 29, 0}}},
        {"in situation 10, else state 28", 38, 1, {.act = 39, .opp_sit = 10}, {500, 501}, {{0, 0, 0, 28, 0}}},
        {"in another situation", 38, 1, {.opp_sit = 2}, {500}, {{0, 0, 0, 0, 0}}},
        {"a failed skill roll", 38, 1, {.opp_sit = 6}, {501}, {{0, 0, 0, 0, 0}}},
        {"another own action", 38, 1, {.act = 2}, {}, {{0, 0, 0, 0, 0}}},
        {"phase 2 waits out action 32", 38, 2, {.act = 32}, {}, {{0, 0, 0, 38, 2}, {0, 0, 0, 0, 0}}, {32, 1}},
    });
}

TEST_F(CpuLaterStates, State39HoldsDrawnDirections) {
    // 13 mod 8 is sector 5, and 8 + 6 makes the 14 frames. Unlike state 27, phase 0 already holds
    // the direction it has drawn. When the countdown goes below 0, the frame still holds the old
    // direction and returns to phase 0, which makes the two new draws one frame later.
    check({
        {"13 gives sector 5, 6 gives 14 frames", 39, 0, {}, {13, 6}, {{dir(5), 0, 0, 39, 1}}},
        {"the countdown below 0 draws again",
         39,
         1,
         {.saved = dir(5)},
         {13, 0},
         {{dir(5), 0, 0, 39, 0}, {dir(5), 0, 0, 39, 1}}},
        {"at 0 it goes on", 39, 1, {.countdown = 1, .saved = dir(5)}, {}, {{dir(5), 0, 0, 39, 1}}},
        {"another own situation", 39, 1, {.own_sit = 2, .countdown = 3, .saved = dir(5)}, {}, {{dir(5), 0, 0, 0, 0}}},
        {"the opponent's action changed",
         39,
         1,
         {.noted = 7, .countdown = 3, .saved = dir(5)},
         {},
         {{dir(5), 0, 0, 0, 0}}},
    });
}

TEST_F(CpuLaterStates, States40To42ActOnTheCornerOnlyWithModeMark4) {
    // The opponent at corner 2, the own distance to it 300 unless a case
    // says otherwise; the corner run presses on beyond 250.
    const Scene run{.opp_sit = 17, .mode = 4};
    // 250 is not beyond the limit of 250, and the opponent is still in situation 17, so neither
    // condition for moving on is met.
    Scene run_at_limit = run;
    run_at_limit.corner_distance = 250.0f;
    // Situation 1 means that the opponent has left the corner. That is enough to move on even at a
    // corner distance of 100, well within the limit.
    Scene run_near_left = run;
    run_near_left.opp_sit = 1;
    run_near_left.corner_distance = 100.0f;
    // The saved 0x0123 matches no dir() or corner() value, so a case shows whether the saved
    // command or the corner direction was held. The corner distance 150 is below the 160 at which
    // state 41 still holds on.
    const Scene toward{.opp_act = 9, .opp_step = 3, .mode = 4, .saved = 0x0123, .corner_distance = 150.0f};
    Scene toward_at_160 = toward;
    toward_at_160.opp_step = 4;
    toward_at_160.corner_distance = 160.0f;
    // State 41 accepts the opponent's action 9 at steps 3 and 4; step 5 counts as having left,
    // which ends the state although the distance is short enough.
    Scene toward_left = toward;
    toward_left.opp_step = 5;
    // Without mark 4, phase 0 leaves the saved command unchanged, and the corner distance of 150
    // does not end the state.
    Scene unmarked_toward = toward;
    unmarked_toward.mode = 0;
    // State 42 looks for step 7 of the opponent's action 9. At a corner distance of 200 it presses
    // but stays in phase 1.
    const Scene press{.act = 3, .opp_act = 9, .opp_step = 7, .mode = 4, .corner_distance = 200.0f};
    Scene press_near = press;
    press_near.corner_distance = 150.0f;
    Scene press_left = press;
    press_left.opp_act = 1;
    // Built from press_left, so it has a reason to move on; with mark 0 it still stays in phase 1.
    Scene unmarked_press = press_left;
    unmarked_press.mode = 0;
    // corner(2) | 0x0004 is 0x4044. State 41 near the corner still holds its direction in the
    // frame that changes to state 1. Phase 2 of states 40 and 42 runs alike: press in action 3,
    // wait in action 4, give up in action 1.
    check({
        {"40: away from the opponent with 0x0004",
         40,
         0,
         run,
         {},
         {{static_cast<uint16_t>(dir(4) | 0x0004), 0, 0, 40, 1}}},
        {"40: mark 0 stays in phase 1", 40, 1, {.opp_sit = 1}, {}, {{0, 0, 0, 40, 1}, {0, 0, 0, 40, 1}}},
        {"40: beyond the distance", 40, 1, run, {}, {{0, kAll, 0, 40, 2}}},
        {"40: at the distance the opponent still there", 40, 1, run_at_limit, {}, {{0, 0, 0, 40, 1}}},
        {"40: the opponent has left the corner", 40, 1, run_near_left, {}, {{0, kAll, 0, 40, 2}}},
        {"40: phase 2", 40, 2, {}, {}, {{0, kAll, 0, 40, 2}, {0, 0, 0, 40, 2}, {0, 0, 0, 0, 0}}, {3, 4, 1}},
        {"41: toward the corner", 41, 0, toward, {}, {{corner(2), 0, 0, 41, 1}, {corner(2), 0, 0, 1, 0}}},
        {"41: mark 0 holds the saved command",
         41,
         0,
         unmarked_toward,
         {},
         {{0x0123, 0, 0, 41, 1}, {0x0123, 0, 0, 41, 1}}},
        {"41: at 160.0 from the corner it holds on", 41, 1, toward_at_160, {}, {{0x0123, 0, 0, 41, 1}}},
        {"41: the opponent past the steps", 41, 1, toward_left, {}, {{0x0123, 0, 0, 0, 0}}},
        {"41: another own action", 41, 1, toward, {}, {{0x0123, 0, 0, 0, 0}}, {2}},
        {"42: toward the corner with 0x0004",
         42,
         0,
         press,
         {},
         {{static_cast<uint16_t>(corner(2) | 0x0004), 0, 0, 42, 1}, {0, kAll, 0, 42, 1}}},
        {"42: mark 0 holds nothing", 42, 0, {.mode = 0}, {}, {{0, 0, 0, 42, 1}}},
        {"42: mark 0 presses but stays", 42, 1, unmarked_press, {}, {{0, kAll, 0, 42, 1}}},
        {"42: near the corner", 42, 1, press_near, {}, {{0, kAll, 0, 42, 2}}},
        {"42: the opponent has left", 42, 1, press_left, {}, {{0, kAll, 0, 42, 2}}},
        {"42: action 4 and another", 42, 1, press, {}, {{0, 0, 0, 42, 1}, {0, 0, 0, 0, 0}}, {4, 2}},
        {"42: phase 2", 42, 2, {}, {}, {{0, kAll, 0, 42, 2}, {0, 0, 0, 42, 2}, {0, 0, 0, 0, 0}}, {3, 4, 1}},
    });
}

TEST_F(CpuLaterStates, State43HoldsBOnAnOpponentTurnedAwayWithinTheMemorysReach) {
    // Count 5 and distance 60: a reach of 110.
    const uint32_t e = ParticipantStatistics::entries.at(kStatistics.at(0), 7);
    // Written once for the whole table, because arrange() leaves the statistics alone. With these
    // values the default distance of 100 is within reach, and 110 is just out of it.
    write(ram, e, StatisticsEntry::first_active_frame, int16_t{5});
    write(ram, e, StatisticsEntry::reach, 60.0f);
    // The own heading is 0 and a quarter turn is 1024, so 1025 is the first heading that counts as
    // turned away, while -1024 lies exactly on the limit and waits. Waiting keeps phase 0, so the
    // test is made again in the next frame.
    check({
        {"turned more than a quarter", 43, 0, {.opp_heading = 1025}, {}, {{0x4000, 0, 0, 43, 1}, {0, 0, 0, 0, 0}}},
        {"a quarter turn away waits", 43, 0, {.opp_heading = -1024}, {}, {{0, 0, 0, 43, 0}}},
        {"at the reach itself waits", 43, 0, {.d = 110.0f, .opp_heading = 2048}, {}, {{0, 0, 0, 43, 0}}},
        {"another own action", 43, 0, {.act = 2, .opp_heading = 2048}, {}, {{0, 0, 0, 0, 0}}},
        {"action 31 is kept", 43, 1, {.act = 31}, {}, {{0, 0, 0, 43, 1}}},
    });
}

TEST_F(CpuLaterStates, State44HoldsTheDirectionOfTheSidePoint) {
    // The own point is at the origin, so +z gives dir(0) and -z gives dir(4). The single draw
    // belongs to phase 0, which holds nothing; the direction goes out from the second frame on,
    // also in the frame that ends the state.
    check({
        {"participants 0 and 1 take entry 2 (+z)", 44, 0, {}, {18}, {{0, 0, 0, 44, 1}, {dir(0), 0, 0, 44, 1}}},
        {"participants 2 and 3 entry 0 (-z)",
         44,
         0,
         {.own_index = 2, .opp_index = 0},
         {0},
         {{0, 0, 0, 44, 1}, {dir(4), 0, 0, 44, 1}}},
        {"the countdown below 0", 44, 1, {.saved = dir(6)}, {}, {{dir(6), 0, 0, 0, 0}}},
        {"another own action", 44, 1, {.act = 2, .countdown = 3, .saved = dir(6)}, {}, {{dir(6), 0, 0, 0, 0}}},
    });
}

TEST_F(CpuLaterStates, State45HoldsTheDirectionOfThePartnerAndPressesBesideIt) {
    // Participant 0's partner is 1 (the opponent here is 2), 3's is 2.
    const auto partner = [&](uint32_t i, uint32_t flags, int16_t action, Point at) {
        // arrange() writes these fields for the own participant and the opponent alone, so what is
        // set here for the partner survives into the case as long as the partner is neither of
        // them.
        write(ram, record(i), R::flags_b, flags);
        write(ram, record(i), R::action, action);
        place(record(i), at);
    };
    // The opponent is 2 and not the default 1, because arrange() would otherwise overwrite partner
    // 1's action and position with the opponent's.
    const Scene own_0{.own_index = 0, .opp_index = 2};
    Scene own_0_leaving = own_0;
    own_0_leaving.act = 2;
    const Scene own_3{.own_index = 3, .opp_index = 0, .own_at = {0.0f, 0.0f}, .opp_at = {500.0f, 0.0f}};
    // A case together with the partner's record: its index, flags, action and position.
    struct Row {
        Case k;
        uint32_t partner, flags;
        int16_t action;
        Point at;
    };
    // Beside means nearer than 80: 79 presses 0x0008 and 80 does not. The flag 0x08 must be set,
    // alone or within 0x0C, and the action has to be one that waits, 1 or 115. If one of these
    // fails the state ends, but the direction is still held in that frame.
    const std::vector<Row> rows = {
        {{"beside it", 45, 0, own_0, {}, {{dir(2), 0x0008, 0, 45, 0}}}, 1, 0x08, 1, {79.0f, 0.0f}},
        {{"80.0 away is not beside", 45, 0, own_0, {}, {{dir(2), 0, 0, 45, 0}}}, 1, 0x08, 1, {80.0f, 0.0f}},
        {{"waiting in action 115", 45, 0, own_0, {}, {{dir(2), 0x0008, 0, 45, 0}}}, 1, 0x0C, 115, {40.0f, 0.0f}},
        {{"not on the edge zone", 45, 0, own_0, {}, {{dir(2), 0, 0, 0, 0}}}, 1, 0x04, 1, {40.0f, 0.0f}},
        {{"in another action", 45, 0, own_0, {}, {{dir(2), 0, 0, 0, 0}}}, 1, 0x08, 2, {40.0f, 0.0f}},
        {{"the own action ends it after the press", 45, 0, own_0_leaving, {}, {{dir(2), 0x0008, 0, 0, 0}}},
         1,
         0x08,
         1,
         {40.0f, 0.0f}},
        {{"participant 3 toward 2", 45, 0, own_3, {}, {{dir(4), 0x0008, 0, 45, 0}}}, 2, 0x08, 1, {0.0f, -40.0f}},
    };
    // Each row gets its own check(), since the partner has to be placed before the case runs.
    for (const Row& r : rows) {
        partner(r.partner, r.flags, r.action, r.at);
        check({r.k});
    }
    // The partner's point is the one at +0x5C: the array's first slot, far
    // behind, is not read.
    partner(1, 0x08, 1, {40.0f, 0.0f});
    // Must follow partner(), which writes both slots. Measured from x = -400 the partner would lie
    // the other way and too far off for the press, so the expected dir(2) and 0x0008 prove that
    // slot 0 is not used.
    write(ram, R::body_points.at(record(1), 0), BodyPoint::x, -400.0f);
    check({{"the point at +0x5C", 45, 0, own_0, {}, {{dir(2), 0x0008, 0, 45, 0}}}});
}

TEST_F(CpuLaterStates, State46HandsOverToState8PastItsFirstPhase) {
    // Action 10 lands in phase 1 of state 8, so that state's phase 0 is skipped; the second frame
    // already runs state 8's routine through the table. Action 11 waits in state 46.
    check({
        // State 8 then waits out the own action 10.
        {"action 10", 46, 0, {.act = 10}, {}, {{0, 0, 0, 8, 1}, {0, 0, 0, 8, 1}}},
        {"action 11 stays", 46, 0, {.act = 11}, {}, {{0, 0, 0, 46, 0}}},
        {"another action", 46, 0, {.act = 1}, {}, {{0, 0, 0, 0, 0}}},
    });
}

TEST_F(CpuLaterStates, State47HoldsCDownThenAOrLAndR) {
    // Two ways lead out of phase 1: action 87 to phase 2, which lasts as long as that action, and
    // action 4 to phase 3. There each own action has its own answer: 3 gives 0x0030 both held and
    // pressed, 22 gives nothing, 6 and 39 give the stick, and 2 ends the state.
    check({
        {"0x0004, then 0x8000 while in_action_3, then into 87",
         47,
         0,
         {},
         {},
         {{0x0004, 0, 0, 47, 1}, {0x8000, 0, 0, 47, 1}, {0, 0, 0, 47, 2}, {0, 0, 0, 47, 2}, {0, 0, 0, 0, 0}},
         {1, 3, 87, 87, 1}},
        {"action 4 skips to phase 3",
         47,
         1,
         {},
         {},
         {{0, 0, 0, 47, 3},
          {0x0030, 0x0030, 0, 47, 3},
          {0, 0, 0, 47, 3},
          {0, 0, kStick, 47, 3},
          {0, 0, kStick, 47, 3},
          {0, 0, 0, 0, 0}},
         {4, 3, 22, 6, 39, 2}},
        {"another action in phase 1", 47, 1, {.act = 2}, {}, {{0, 0, 0, 0, 0}}},
    });
}

} // namespace
} // namespace brx::match::test
