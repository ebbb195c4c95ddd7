// The climb at a corner over real frames: out to the climbing distance, up
// along the thrown path, the wait on top against the 150-frame count, the
// blow from above, the climb-down (requested, in the winner phase, by
// variant) and the launch; the failed climb and the one from the edge zone;
// and the attack code picked from the target's state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "game/calling.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/action_records.h"
#include "game/match/move_records.h"
#include "game/match/moves/climb_launch.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "serial_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_every_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kClimb = 0x6D; // its thrown path: 10 frames round the corner point
constexpr int16_t kStay = 0x10;
constexpr int16_t kRest = 0x27;
constexpr int16_t kDown = 0x28;
constexpr int16_t kOpen = 0x11; // the dispatcher clears can_be_taken each step: this sets it again
constexpr uint32_t kFlyingStub = 0x800AEE20;
constexpr uint32_t kFlyingAttack = 0x800BFD00;
constexpr uint32_t kHit = 0x8009DF20;
constexpr int16_t kStepAnimationBase = 3458;
constexpr int16_t kBlow = 3500; // own move 149's first step

constexpr uint16_t kA = xlate::bits(engine::PadButtons::a);
constexpr uint16_t kR = xlate::bits(engine::PadButtons::r);
constexpr uint16_t kB = xlate::bits(engine::PadButtons::b);
constexpr uint16_t kZ = xlate::bits(engine::PadButtons::z);

constexpr uint32_t kIn = xlate::bits(FlagsB::inside);
constexpr uint32_t kEdge = xlate::bits(FlagsB::edge_zone);
constexpr uint32_t kOut = xlate::bits(FlagsB::outside);
constexpr uint32_t kTaken = xlate::bits(FlagsB::can_be_taken);
constexpr uint32_t kParity = xlate::bits(FlagsB::stance_parity);
constexpr uint32_t kFull = xlate::bits(FlagsB::meter_full);

void stay(uint8_t*, xlate_context*) {}

struct Hit {
    uint32_t mover, attacker, defender;
    bool operator==(const Hit&) const = default;
};

class ClimbLaunch : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kStay);
        write(ram, record(0), R::action, kClimb);
        write(ram, kActionTable.at(kClimb), ActionEntry::function, 0x800A9940u);
        for (int16_t a = 0x5D; a <= 0x61; a++) {
            write(ram, kActionTable.at(static_cast<uint32_t>(a)), ActionEntry::function, kFlyingStub);
        }
        for (const int16_t a : {kStay, kRest, kDown}) {
            use_routine(a, 0, stay);
        }
        // Corner 0 at (0, 200); the climb starts 50 from it, the path ends
        // 20 past it along -z (the corner's turn 0x800), turning to 1000.
        ram.set_f32(rom::kCornerPoints.address, 0.0f);
        ram.set_f32(rom::kCornerPoints.address + 4, 200.0f);
        ram.set_f64(rom::kClimbDistance.address, 50.0);
        ram.set_f32(rom::kThrowSideDistances.address + 4, 20.0f);
        ram.set_u32(rom::kThrowHeadings.address, 1000);
        ram.set_u32(rom::kThrowTurns.address, 0x800);
        for (int16_t id = 0xBC4; id <= 0xBC8; id++) {
            animation(id, 10);
        }
        animation(0xBC9, 4);
        animation(0xBCA, 4);
        animation(0xBCC, 30);
        for (int16_t id = 0xD1C; id <= 0xD21; id++) {
            animation(id, 5);
        }
        animation(kBlow, 5);
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * 149, 20);
        write(ram, kStepAnimations.at(0), StepAnimationTable::step, 20,
              static_cast<int16_t>(kBlow - kStepAnimationBase));
        for (uint32_t k = 0; k < ProfileBlock::size; k++) {
            ram.set_u8(kProfiles.at(0) + k, 0);
        }
        const int8_t variants[6] = {1, 0, 2, 3, 4, 5};
        for (uint32_t k = 0; k < 6; k++) {
            write(ram, kProfiles.at(0), ProfileBlock::climb_approach, k, variants[k]);
        }
        // A, R, B and Z give the commands 0x8000, 0x10, 0x8 and 0x2000.
        const uint8_t buttons[4] = {1, 4, 2, 5};
        const uint16_t commands[4] = {0x8000, 0x10, 0x08, 0x2000};
        for (uint32_t k = 0; k < 4; k++) {
            write(ram, engine::kPortAssignments.at(0), engine::PortAssignment::button, k, buttons[k]);
            ram.set_u16(rom::kSlotCommandBits.address + 2 * k, commands[k]);
        }
        place(0, 0.0f, 300.0f, 0);
        place(1, 0.0f, 0.0f, -2048);
        write(ram, record(0), R::flags_b, kIn | kFull);
        write(ram, record(1), R::flags_b, kIn);
        write(ram, record(0), R::target_side, int16_t{0});
        // The full meter lasts the tests' frames.
        write(ram, kMeterFullTimer.at(0), HalfEntry::value, int16_t{900});
        on_every_call(kHit, [this](uint8_t*, xlate_context* ctx) {
            hits.push_back({arg(ctx, 0), arg(ctx, 1), arg(ctx, 2)});
        });
    }
    void place(uint32_t i, float x, float z, int32_t heading) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        write(ram, record(i), R::heading, heading);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x, x);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z, z);
        brx::test::pose_skeleton(ram, i);
    }
    static void stick(bool pushed) { brx::test::scripted_input().ports[0].x = pushed ? 1.0f : 0.0f; }
    int16_t variant() const { return read(ram, kClimbVariant.at(0), HalfEntry::value); }
    int16_t step() const { return read(ram, record(0), R::step); }
    int16_t action() const { return read(ram, record(0), R::action); }
    int16_t counter() const { return read(ram, record(0), R::step_counter); }
    int16_t animation_id() const { return read(ram, record(0), R::animation); }
    bool attacks() const { return (read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::attacking)) != 0; }
    // Straight to the wait on top: step 4 in the wait's animation.
    void on_top(int16_t k) {
        write(ram, kClimbVariant.at(0), HalfEntry::value, k);
        write(ram, record(0), R::step, int16_t{4});
        write(ram, record(0), R::step_counter, int16_t{0});
    }
    // A case of a table from a fresh start.
    void fresh() {
        front_end::test::reset_trace();
        front_end::test::record_only({kPoseUpdate});
        runs.clear();
        hits.clear();
        SetUp();
    }
    std::vector<Hit> hits;
};

TEST_F(ClimbLaunch, ACornerClimbGoesUpThePathWaitsAndLaunches) {
    const Watched k{"k", [](const uint8_t* rdram, uint32_t r) {
                        const auto i = static_cast<uint32_t>(read(rdram, r, R::index));
                        return std::to_string(read(rdram, kClimbVariant.at(i), HalfEntry::value));
                    }};
    FrameRecorder recorder({0, 1}, {watch("a", R::action), watch("s", R::step), watch("z", R::z),
                                    watch("h", R::heading), watch("n", R::step_counter), k});
    hold(0, kA);
    frames(13, &recorder);
    hold(0, 0);
    frames(2, &recorder);
    // f1: out from 300 to 50 from the corner (250), the approach of code 166
    // (variant 1) and the path's first step of -7 and +100. The path ends on
    // 180 in f10, the approach's 10 frames in f11, where the wait starts
    // facing the corner heading 1000. A, held from f2, counts the wait from
    // f12; released before f14 it reads so in f15, which launches.
    const std::vector<std::string> want = {
        "f1 | 0: a=109 s=2 z=243 h=100 n=9 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f2 | 0: a=109 s=2 z=236 h=200 n=8 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f3 | 0: a=109 s=2 z=229 h=300 n=7 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f4 | 0: a=109 s=2 z=222 h=400 n=6 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f5 | 0: a=109 s=2 z=215 h=500 n=5 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f6 | 0: a=109 s=2 z=208 h=600 n=4 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f7 | 0: a=109 s=2 z=201 h=700 n=3 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f8 | 0: a=109 s=2 z=194 h=800 n=2 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f9 | 0: a=109 s=2 z=187 h=900 n=1 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f10 | 0: a=109 s=3 z=180 h=1000 n=0 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f11 | 0: a=109 s=4 z=180 h=1000 n=0 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f12 | 0: a=109 s=4 z=180 h=1000 n=1 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f13 | 0: a=109 s=4 z=180 h=1000 n=2 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f14 | 0: a=109 s=4 z=180 h=1000 n=3 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
        "f15 | 0: a=93 s=0 z=180 h=1000 n=3 k=1 | 1: a=16 s=0 z=0 h=-2048 n=0 k=0",
    };
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(read(ram, record(0), R::move_index), 166);
    EXPECT_EQ(read(ram, kClimbAttackCode.at(0), HalfEntry::value), 166);
    ASSERT_EQ(calls_of(kFlyingAttack).size(), 1u) << "the flying attack takes over in the launch's frame";
}

// Holding a function button waits 150 frames of the counter, then launches;
// a climb-down request stops the count and climbs down at once.
TEST_F(ClimbLaunch, TheWaitOnTopLastsAtMost150CountedFrames) {
    hold(0, kA);
    frames(160);
    EXPECT_EQ(action(), kClimb);
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(counter(), 149);
    frame();
    EXPECT_EQ(action(), 0x5D);
    EXPECT_EQ(counter(), 150);
}

TEST_F(ClimbLaunch, AClimbDownRequestWhileWaitingClimbsDown) {
    // The climb-down keeps attacking up to its animation's frame 2.
    brx::test::AnimationFile down;
    down.frames = 4;
    brx::test::AnimInfoFields info;
    info.timing[engine::AnimPlayRecord::guard_window_first] = 2;
    brx::test::place_animation(ram, 0xBCA, down, info);
    hold(0, kA);
    frames(40);
    hold(0, kA | kR);
    frames(2); // the press reads in the second frame
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(animation_id(), 0xBCA) << "variant 1 climbs down in 0xBCA";
    EXPECT_EQ(counter(), 30);
    std::string attacking = attacks() ? "1" : "0";
    for (int f = 0; f < 4; f++) {
        frame();
        attacking += attacks() ? "1" : "0";
    }
    EXPECT_EQ(attacking, "11000") << "on top, then frames 1, 2, 3 and the rest";
    EXPECT_EQ(action(), kRest);
    EXPECT_TRUE(calls_of(kFlyingAttack).empty());
}

TEST_F(ClimbLaunch, TheWinnerPhaseClimbsDown) {
    hold(0, kA);
    frames(20);
    write(ram, kMatchGlobals.address, MatchGlobals::state, xlate::bits(MatchState::winner_phase));
    frame();
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(animation_id(), 0xBCA);
    EXPECT_NE(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::walking_blocked), 0u);
}

// The blow from above hits the opponent once per use, counting toward the
// wait, and the wait goes on counting after it.
TEST_F(ClimbLaunch, TheBlowFromAboveHitsOncePerUseAndTheCountGoesOn) {
    hold(0, kA);
    stick(true);
    frames(12);
    EXPECT_EQ(step(), 7) << "f12: the blow from the first frame on top";
    EXPECT_EQ(animation_id(), kBlow);
    frames(4);
    stick(false); // reads from f18 on
    frame();
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(counter(), 5);
    EXPECT_EQ(hits, (std::vector<Hit>{{record(0), record(0), record(1)}}));
    frames(2);
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(counter(), 7);
    EXPECT_EQ(hits.size(), 1u);
}

// The rules climb the waiting participant down: under teams one that may
// not act freely (not the active one) at an opponent inside, and without an
// outside count at an opponent outside.
TEST_F(ClimbLaunch, TheRulesThatClimbDownInPlaceOfTheLaunch) {
    struct Case {
        const char* name;
        uint16_t type_a, type_b;
        uint32_t climber, opponent;
        int16_t action, step;
    };
    const uint16_t teams = xlate::bits(engine::MatchTypeA::teams);
    const uint16_t no_count = xlate::bits(engine::MatchTypeB::no_outside_count);
    const uint32_t active = xlate::bits(FlagsB::active);
    const Case cases[] = {
        {"teams, waiting partner, opponent inside", teams, 0, kIn, kIn, kClimb, 5},
        {"teams, waiting partner, opponent outside", teams, 0, kIn, kOut, 0x5E, 0},
        {"teams, the active one", teams, 0, kIn | active, kIn, 0x5D, 0},
        {"no outside count, opponent outside", 0, no_count, kIn, kOut, kClimb, 5},
        {"no outside count, opponent inside", 0, no_count, kIn, kIn, 0x5D, 0},
        {"no rule, opponent outside", 0, 0, kIn, kOut, 0x5E, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, c.type_a);
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_b, c.type_b);
        on_top(1);
        write(ram, record(0), R::flags_b, c.climber);
        write(ram, record(1), R::flags_b, c.opponent);
        frame();
        EXPECT_EQ(action(), c.action);
        EXPECT_EQ(step(), c.step);
    }
}

// With a function button held, B tries the corner moves: under teams a
// waiting partner on its own corner takes the late corner action; the active
// one goes on waiting.
TEST_F(ClimbLaunch, BTriesTheCornerMovesForAWaitingPartner) {
    constexpr int16_t kCornerAction = 0x73;
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active);
        fresh();
        use_routine(kCornerAction, 0, stay);
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, xlate::bits(engine::MatchTypeA::teams));
        // The corner of its side is corner 0, the one it climbed.
        const uint32_t side = xlate::bits(FlagsB::first_side) | (active ? xlate::bits(FlagsB::active) : 0u);
        write(ram, record(0), R::flags_b, kIn | kFull | side);
        hold(0, kA);
        frames(11);
        ASSERT_EQ(step(), 4);
        hold(0, kA | kB);
        frames(2);
        EXPECT_EQ(action(), active ? kClimb : kCornerAction);
        EXPECT_EQ(step(), active ? 4 : 2);
    }
}

TEST_F(ClimbLaunch, TheClimbDownAnimationByVariant) {
    struct Case {
        int16_t k;
        int16_t animation;
    };
    // Variants 6 and up (and negative ones, read unsigned) take variant 0's.
    const Case cases[] = {{0, 0xBCA}, {1, 0xBCA}, {2, 0xBC9},  {3, 0xBC9}, {4, 0xD21},
                          {5, 0xD20}, {6, 0xBCA}, {40, 0xBCA}, {-1, 0xBCA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        on_top(c.k);
        write(ram, record(0), R::flags_b, kIn | xlate::bits(FlagsB::walking_blocked));
        frame();
        EXPECT_EQ(step(), 5);
        EXPECT_EQ(animation_id(), c.animation);
    }
}

// The launch takes the code picked now, but 169 when 168 follows 169 picked
// while climbing.
TEST_F(ClimbLaunch, TheLaunchKeeps169OverA168) {
    struct Case {
        int16_t climbing, now_meter_full;
        int16_t move, action;
    };
    const Case cases[] = {{169, 0, 169, 0x5F}, {168, 0, 168, 0x5F}, {169, 1, 169, 0x5F}, {166, 0, 168, 0x5F}};
    write(ram, kProfiles.at(0), ProfileBlock::abilities, xlate::bits(Abilities::side_on_launch));
    use_routine(kOpen, 3, [](uint8_t* rdram, xlate_context*) {
        const uint32_t r = read(rdram, kCurrentWords.address, CurrentWords::current);
        write(rdram, r, R::flags_b, read(rdram, r, R::flags_b) | kTaken);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.climbing);
        write(ram, record(0), R::action, kClimb);
        on_top(1);
        write(ram, kClimbAttackCode.at(0), HalfEntry::value, c.climbing);
        write(ram, record(0), R::flags_b, kIn | (c.now_meter_full != 0 ? kFull : 0u));
        // The opponent, open to being taken in each of its steps, stands
        // side-on to the climber.
        write(ram, record(1), R::action, kOpen);
        write(ram, record(1), R::flags_b, kIn | kTaken);
        place(1, 0.0f, 0.0f, -1048); // 1000 off the line from the climber
        frame();
        EXPECT_EQ(action(), c.action);
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
    }
}

TEST_F(ClimbLaunch, AClimbWithoutMeterOrAbilityFailsAndHurtsTheClimber) {
    write(ram, record(0), R::flags_b, kIn);
    frames(10);
    EXPECT_EQ(animation_id(), 0xBC8);
    EXPECT_EQ(step(), 6) << "the path's end without an approach";
    frame();
    EXPECT_EQ(action(), kRest);
    EXPECT_EQ(read(ram, record(0), R::move_index), 38);
    EXPECT_EQ(hits, (std::vector<Hit>{{record(0), record(0), record(0)}}));
}

// The approach's variant: the code's, or 0 by the manual choice with Z held;
// the corner ability climbs without a full meter; a downed opponent stays
// down the approach's frames longer.
TEST_F(ClimbLaunch, TheApproachVariantAndTheDownedOpponentsCountdown) {
    struct Case {
        const char* name;
        uint32_t flags_b, abilities;
        bool manual;
        uint16_t held;
        bool opponent_down;
        int16_t animation, k, countdown;
    };
    const uint32_t corner = xlate::bits(Abilities::corner_from_edge);
    const Case cases[] = {
        {"meter full, code 166's variant", kIn | kFull, 0, false, 0, false, 0xBC5, 1, 7},
        {"the corner ability", kIn, corner, false, 0, false, 0xBC5, 1, 7},
        {"manual choice with Z", kIn | kFull, 0, true, kZ, false, 0xBC4, 0, 7},
        {"Z without the manual choice", kIn | kFull, 0, false, kZ, false, 0xBC5, 1, 7},
        {"manual choice without Z", kIn | kFull, 0, true, 0, false, 0xBC5, 1, 7},
        {"a downed opponent", kIn | kFull, 0, false, 0, true, 0xBC5, 1, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        write(ram, record(0), R::action, kStay);
        write(ram, record(0), R::flags_b, c.flags_b);
        write(ram, kProfiles.at(0), ProfileBlock::abilities, c.abilities);
        write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, uint16_t{c.manual ? uint16_t{1} : uint16_t{0}});
        write(ram, record(1), R::action, c.opponent_down ? kDown : kStay);
        write(ram, record(1), R::struggle_countdown, int16_t{7});
        hold(0, c.held);
        frame(); // the buttons read from the next frame on
        write(ram, record(0), R::action, kClimb);
        frame();
        EXPECT_EQ(animation_id(), c.animation);
        EXPECT_EQ(variant(), c.k);
        EXPECT_EQ(read(ram, record(1), R::struggle_countdown), c.countdown);
    }
}

// From the edge zone the climb goes straight up, in the animation of its
// side bit, and on top faces the corner turn of variants 4 and 5.
TEST_F(ClimbLaunch, AClimbFromTheEdgeZoneGoesStraightToTheTop) {
    struct Case {
        bool side_bit;
        int16_t animation, k;
    };
    for (const Case& c : {Case{true, 0xD1E, 4}, Case{false, 0xD1F, 5}}) {
        SCOPED_TRACE(c.animation);
        fresh();
        write(ram, record(0), R::flags_b, kEdge);
        write(ram, record(0), R::flags_a, c.side_bit ? xlate::bits(FlagsA::turn_side) : 0u);
        frame();
        EXPECT_EQ(step(), 3);
        EXPECT_EQ(animation_id(), c.animation);
        EXPECT_EQ(variant(), c.k);
        EXPECT_EQ(read(ram, record(0), R::z), 300.0f) << "no step out, no path";
        frames(5);
        EXPECT_EQ(step(), 4);
        EXPECT_EQ(read(ram, record(0), R::heading), 0x800);
    }
}

TEST_F(ClimbLaunch, TheAttackCodeByTheTargetsState) {
    struct Case {
        const char* name;
        int16_t action, step;
        uint32_t flags_b;
        int32_t heading; // the target's, the climber's line to it at 0
        bool side_on_ability, meter_full;
        int16_t code;
    };
    const Case cases[] = {
        {"low target outside", 0x67, 2, kOut, 0, false, false, 182},
        {"low target inside", 0x67, 2, kIn, 0, false, false, 181},
        {"low target from its step 3 by zone", 0x67, 3, kEdge, 0, false, false, 170},
        {"inside", 0x10, 0, kIn, 0, false, false, 166},
        {"inside, taken face down", 0x10, 0, kIn | kTaken | kParity, 0, true, true, 167},
        {"inside, taken, no side-on ability", 0x10, 0, kIn | kTaken, 1000, false, false, 167},
        {"side-on at 796", 0x10, 0, kIn | kTaken, -796, true, false, 167},
        {"side-on at 797", 0x10, 0, kIn | kTaken, -797, true, false, 168},
        {"side-on at 1251", 0x10, 0, kIn | kTaken, 1251, true, false, 168},
        {"side-on at 1252", 0x10, 0, kIn | kTaken, 1252, true, false, 167},
        {"side-on with the meter full", 0x10, 0, kIn | kTaken, 1000, true, true, 169},
        {"edge zone", 0x10, 0, kEdge | kTaken, 0, false, false, 170},
        {"edge zone before outside", 0x10, 0, kEdge | kOut | kTaken, 0, false, false, 170},
        {"outside", 0x10, 0, kOut, 0, false, false, 170},
        {"outside, taken", 0x10, 0, kOut | kTaken, 0, false, false, 171},
    };
    write(ram, kOpponentHeading, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(1), R::action, c.action);
        write(ram, record(1), R::step, c.step);
        write(ram, record(1), R::flags_b, c.flags_b);
        write(ram, record(1), R::heading, c.heading);
        write(ram, record(0), R::flags_b, c.meter_full ? kIn | kFull : kIn);
        write(ram, kProfiles.at(0), ProfileBlock::abilities,
              c.side_on_ability ? xlate::bits(Abilities::side_on_launch) : 0u);
        EXPECT_EQ(xlate::test::call(func_800BC63C, ram, regs(record(0), record(1))).v0_u32(),
                  static_cast<uint32_t>(c.code));
    }
}

} // namespace
} // namespace brx::match::test
