// The flying attack over real frames from its stub, the aim, the flight
// step, the catch, the contact reaction and the miss answered by recording
// stand-ins: the launch and its turn (about, for move flag 0x10), the
// contact test in the air by action and counterable bit, and the landing
// branches by flight bits and action, from the jump to the action that
// follows, and a counter and a hold traced frame by frame through the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/match/move_records.h"
#include "game/match/participant_records.h"
#include "match/participant_state.h"
#include "strike_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_every_call;
using xlate::read;
using xlate::write;

constexpr uint32_t kStub = 0x800AEE20;
constexpr uint32_t kAim = 0x800BC888, kFlightStep = 0x800BD244, kMiss = 0x800BD484;
constexpr uint32_t kCatch = 0x800BD684, kReaction = 0x800BD810, kContactTest = 0x800C98B8;
// The aim's landing points, x and z 16 bytes apart per participant.
constexpr uint32_t kLandingPoints = 0x800F1988;

constexpr int16_t kRest = 0x27, kShoved = 0x50, kDowned = 0x28, kHolding = 0x31, kHeld = 0x32, kFallen = 0x13;
constexpr int16_t kMove = 167;
constexpr int16_t kJump = 4000, kHitLanding = 4001, kCounterLanding = 4002, kMissLanding = 4003, kCutLanding = 4004;
constexpr int16_t kTurning = 0xBCB;
constexpr uint8_t kCut = 0x1, kCounterable = 0x2, kReacted = 0x4, kTouched = 0x8, kCountered = 0x10, kHoldTold = 0x20;
constexpr uint32_t kTakeable = 0x10000;

class FlyingAttack : public StrikeFixture {
protected:
    void SetUp() override {
        StrikeFixture::SetUp();
        hand_over_to({kRest, kShoved, kDowned, kHolding, kHeld, kFallen});
        // The dispatcher clears the takeable bit every step; participant 1's
        // routines raise it again while a case asks for it.
        const auto stands = [this](uint8_t* rdram, xlate_context*) {
            const uint32_t r = read(rdram, kCurrentWords.address, CurrentWords::current);
            if (takeable && r == record(1)) {
                write(rdram, r, R::flags_b, read(rdram, r, R::flags_b) | kTakeable);
            }
        };
        use_routine(kIdle, 0, stands);
        use_routine(kHolding, 4, stands);
        use_routine(kHeld, 5, stands);
        put_move(0, kMove, 0, 0, 100, {kJump, kHitLanding, kCounterLanding, kMissLanding, kCutLanding});
        for (const int16_t id : {kHitLanding, kCounterLanding, kMissLanding, kCutLanding, kTurning}) {
            ending(id, 3);
        }
        ending(kJump, 6);
        write(ram, record(0), R::move_index, kMove);
        write(ram, record(0), R::move_owner, int8_t{0});
        write(ram, R::move.at(record(0)), MoveParameters::flags, 0u);
        write(ram, record(0), R::flight_bits, uint8_t{0});
        calls.clear();
        on_every_call(kAim, [this](uint8_t* rdram, xlate_context* ctx) {
            calls.push_back("aim");
            write(rdram, arg(ctx, 0), R::flight_bits, aim_bits);
            xlate::wr_f32(rdram, kLandingPoints, 12.5f);
            xlate::wr_f32(rdram, kLandingPoints + 8, -3.0f);
            ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(aim_heading));
        });
        on_every_call(kFlightStep, [this](uint8_t* rdram, xlate_context* ctx) {
            const uint32_t r = arg(ctx, 0);
            write(rdram, r, R::flight_bits, static_cast<uint8_t>(read(rdram, r, R::flight_bits) | in_flight_bits));
        });
        on_every_call(kContactTest, [this](uint8_t*, xlate_context* ctx) {
            calls.push_back("contact " + std::to_string(static_cast<int16_t>(arg(ctx, 1))));
            ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(touched));
        });
        on_every_call(kCatch, [this](uint8_t* rdram, xlate_context* ctx) {
            calls.push_back("catch " + who(rdram, arg(ctx, 0)) + "," + who(rdram, arg(ctx, 1)));
            ctx->r2 = caught ? 1 : 0;
        });
        on_every_call(kReaction, [this](uint8_t* rdram, xlate_context* ctx) {
            calls.push_back("reaction " + who(rdram, arg(ctx, 0)) + "," + who(rdram, arg(ctx, 1)));
        });
        // The miss knocks its participant down.
        on_every_call(kMiss, [this](uint8_t* rdram, xlate_context* ctx) {
            calls.push_back("miss y=" + show_float(read(rdram, arg(ctx, 0), R::y)));
            write(rdram, arg(ctx, 0), R::action, kFallen);
        });
        on_every_call(kHit, [this](uint8_t* rdram, xlate_context* ctx) {
            calls.push_back("hit " + std::to_string(read(rdram, arg(ctx, 0), R::move_index)) + " " +
                            who(rdram, arg(ctx, 0)) + "," + who(rdram, arg(ctx, 1)) + "," + who(rdram, arg(ctx, 2)));
        });
    }
    // Animation `id` of `frames` frames that ends fallen, so the knock-down
    // goes to action 0x13.
    void ending(int16_t id, int16_t frames) {
        brx::test::AnimationFile file;
        file.frames = frames;
        brx::test::AnimInfoFields info;
        info.low = 5;
        brx::test::place_animation(ram, id, file, info);
    }
    static std::string who(const uint8_t* rdram, uint32_t r) { return std::to_string(read(rdram, r, R::index)); }
    void attack(int16_t action, int16_t step = 0) { run_handler(action, kStub, step); }
    // Frames while the flyer is in its action, at most 16.
    void fly() {
        const int16_t action = read(ram, record(0), R::action);
        for (int f = 0; f < 16 && read(ram, record(0), R::action) == action; f++) {
            frame();
        }
    }
    uint8_t bits() const { return read(ram, record(0), R::flight_bits); }

    int32_t aim_heading = 0;
    uint8_t aim_bits = 0;
    uint8_t in_flight_bits = 0;
    int32_t touched = -1;
    bool caught = false;
    bool takeable = false;
    std::vector<std::string> calls;
};

// The launch heading is the aim's, or the opposite one for move flag 0x10;
// the flyer turns to it by 136 a frame in the turning animation, then jumps.
// The landing point stays where the aim put it.
TEST_F(FlyingAttack, TheLaunchTurnsToTheAimOrAbout) {
    struct Case {
        uint32_t flags;
        int32_t aim, launch;
        int turn_frames;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {0, 300, 300, 2}, {0x10, 0, -2048, 15}, {0x10, 1900, -148, 1}, {0x20, 272, 272, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launch);
        fresh();
        write(ram, R::move.at(record(0)), MoveParameters::flags, c.flags);
        aim_heading = c.aim;
        attack(0x5D);
        int frames = 0;
        while (read(ram, record(0), R::step) < 2 && frames < 20) {
            frame();
            frames++;
            if (read(ram, record(0), R::step) == 1) {
                EXPECT_EQ(read(ram, record(0), R::animation), kTurning);
            }
        }
        EXPECT_EQ(frames, c.turn_frames + 1);
        EXPECT_EQ(read(ram, kLaunchHeading.at(0), WordEntry::value), c.launch);
        EXPECT_EQ(read(ram, record(0), R::heading), c.launch);
        EXPECT_EQ(read(ram, record(0), R::animation), kJump);
        EXPECT_EQ(calls, std::vector<std::string>{"aim"});
        EXPECT_EQ(xlate::rd_f32(ram, kLandingPoints), 12.5f);
        EXPECT_EQ(xlate::rd_f32(ram, kLandingPoints + 8), -3.0f);
        EXPECT_NE(read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::attacking), 0u);
    }
}

// One frame in the air: the contact test the attack uses, what a touch
// does to the flyer's bits and to the touched one, and whether the flyer
// goes on to step 3.
TEST_F(FlyingAttack, TheContactTestInTheAir) {
    struct Case {
        const char* name;
        int16_t action;
        uint8_t bits;
        int32_t touched;
        uint32_t touched_b = 0;
        int16_t touched_action = kIdle;
        bool caught = false;
        std::vector<std::string> calls;
        uint8_t after;
        int16_t step;
        int16_t scratch_1 = 0, scratch_2 = 0, counter_1 = 0;
    };
    const Case cases[] = {
        {"counterable, nobody", 0x5D, kCounterable, -1, 0, kIdle, false, {"contact 12"}, kCounterable, 2},
        {"counterable, a plain hit",
         0x5D,
         kCounterable,
         1,
         0,
         kIdle,
         false,
         {"contact 12", "reaction 0,1"},
         kCounterable | kTouched | kReacted,
         3},
        {"counterable, a takeable one pushed on",
         0x5E,
         kCounterable,
         1,
         kTakeable,
         kIdle,
         false,
         {"contact 12"},
         kCounterable | kTouched,
         3,
         0,
         0,
         30},
        {"counterable, a holder told",
         0x5D,
         kCounterable,
         1,
         kTakeable,
         kHolding,
         false,
         {"contact 12"},
         kCounterable | kTouched | kHoldTold,
         3,
         0x10},
        {"counterable, a held one's holder told",
         0x5F,
         kCounterable,
         1,
         kTakeable,
         kHeld,
         false,
         {"contact 12"},
         kCounterable | kTouched | kHoldTold,
         3,
         0,
         0x10},
        {"high, touched", 0x60, 0, 1, 0, kIdle, false, {"contact 13", "reaction 0,1"}, kTouched, 3},
        {"high, nobody", 0x61, kCut, -1, 0, kIdle, false, {"contact 13"}, kCut, 2},
        {"plain, touched", 0x5D, 0, 1, 0, kIdle, false, {"contact 11", "catch 1,0", "reaction 0,1"}, kTouched, 3},
        {"plain, caught", 0x5F, 0, 1, 0, kIdle, true, {"contact 11", "catch 1,0"}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        touched = c.touched;
        caught = c.caught;
        aim_bits = c.bits;
        takeable = c.touched_b != 0;
        write(ram, record(1), R::flags_b, c.touched_b | xlate::bits(FlagsB::inside));
        write(ram, record(1), R::action, c.touched_action);
        write(ram, record(1), R::opponent, int8_t{2}); // a held one's holder
        write(ram, record(2), R::action_scratch, int16_t{0});
        attack(c.action);
        frames(2); // the launch arrives at once, then the first frame in the air
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()), c.calls);
        EXPECT_EQ(bits(), c.after);
        EXPECT_EQ(read(ram, record(0), R::step), c.step);
        EXPECT_EQ(read(ram, kFlightTouched.at(0), TouchedEntry::index), c.touched);
        EXPECT_EQ(read(ram, record(1), R::action_scratch), c.scratch_1);
        EXPECT_EQ(read(ram, record(2), R::action_scratch), c.scratch_2);
        EXPECT_EQ(read(ram, record(1), R::step_counter), c.counter_1);
    }
}

// From the launch to the action that follows the landing: the flyer's
// action and step, the touched one's action, step and links, and the
// calls of the landing. Participant 1 is the opponent, 2 a third party.
TEST_F(FlyingAttack, TheLandingBranches) {
    struct Case {
        const char* name;
        int16_t action;
        uint8_t aim_bits, in_flight_bits = 0;
        int32_t touched = 1;
        uint32_t touched_b = 0;
        int16_t touched_action = kIdle;
        uint32_t move_flags = 0;
        std::string flyer;                // action/step after the landing animation
        std::string target;               // the touched one: action/step opponent link
        std::vector<std::string> landing; // the calls after the contact
        int16_t last_animation = kJump;
    };
    const Case cases[] = {
        {"not counterable, a hit rests", 0x5D, 0, 0, 1, 0, kIdle, 0, "39/0", "65/0 3 1", {}},
        {"not counterable, nobody misses", 0x60, 0, 0, -1, 0, kIdle, 0, "19/2", "65/0 3 1", {"miss y=7"}},
        {"counterable, nobody misses after its landing",
         0x5D,
         kCounterable,
         0,
         -1,
         0,
         kIdle,
         0,
         "19/5",
         "65/0 3 1",
         {"miss y=7"},
         kMissLanding},
        {"counterable, a reacted hit rests",
         0x5E,
         kCounterable,
         0,
         1,
         0,
         kIdle,
         0,
         "39/0",
         "65/0 3 1",
         {},
         kHitLanding},
        {"countered, the counter landing",
         0x5D,
         kCounterable,
         kCountered,
         1,
         kTakeable,
         kIdle,
         0x20,
         "19/2",
         "40/5 0 1",
         {"hit 36 0,1,0"},
         kCounterLanding},
        {"countered, the miss landing",
         0x5D,
         kCounterable,
         kCountered,
         1,
         kTakeable,
         kIdle,
         0,
         "19/5",
         "40/5 0 1",
         {"miss y=7"},
         kMissLanding},
        {"action 0x5F holds its opponent",
         0x5F,
         kCounterable,
         0,
         1,
         kTakeable,
         kIdle,
         0,
         "49/3",
         "50/3 0 0",
         {},
         kHitLanding},
        {"action 0x5F cut short shoves",
         0x5F,
         kCounterable | kCut,
         0,
         1,
         kTakeable,
         kIdle,
         0,
         "39/0",
         "80/0 0 0",
         {},
         kCutLanding},
        {"action 0x5F on a hold's holder",
         0x5F,
         kCounterable,
         0,
         1,
         kTakeable,
         kHolding,
         0,
         "39/0",
         "49/0 3 1",
         {},
         kCutLanding},
        {"a takeable one shoved", 0x5E, kCounterable, 0, 1, kTakeable, kIdle, 0, "39/0", "80/0 0 0", {}, kHitLanding},
        {"a holder only told", 0x5D, kCounterable, 0, 1, kTakeable, kHolding, 0, "39/0", "49/0 3 1", {}, kHitLanding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        aim_bits = c.aim_bits;
        in_flight_bits = c.in_flight_bits;
        touched = c.touched;
        write(ram, R::move.at(record(0)), MoveParameters::flags, c.move_flags);
        takeable = c.touched_b != 0;
        write(ram, record(1), R::flags_b, c.touched_b | xlate::bits(FlagsB::inside));
        write(ram, record(1), R::action, c.touched_action);
        write(ram, record(1), R::opponent, int8_t{3});
        write(ram, record(0), R::y, 7.0f);
        attack(c.action);
        std::vector<int16_t> played;
        for (int f = 0; f < 16 && one_of(read(ram, record(0), R::action), {0x5D, 0x5E, 0x5F, 0x60, 0x61}); f++) {
            frame();
            played.push_back(read(ram, record(0), R::animation));
        }
        const auto state = [this](uint32_t i) {
            return std::to_string(read(ram, record(i), R::action)) + "/" +
                   std::to_string(read(ram, record(i), R::step));
        };
        EXPECT_EQ(state(0), c.flyer);
        EXPECT_EQ(state(1) + " " + std::to_string(read(ram, record(1), R::opponent)) + " " +
                      std::to_string(read(ram, record(1), R::first_link)),
                  c.target);
        // The calls after the last contact test, less the reaction or catch of a touch.
        const auto last = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& s) {
                              return s.rfind("contact", 0) == 0;
                          }).base();
        std::vector<std::string> landing;
        for (auto it = last; it != calls.end(); ++it) {
            if (it->rfind("reaction", 0) != 0 && it->rfind("catch", 0) != 0) {
                landing.push_back(*it);
            }
        }
        EXPECT_EQ(landing, c.landing);
        if (c.touched != -1) {
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                    [](const std::string& s) { return s.rfind("contact", 0) == 0; }),
                      1);
        }
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(played.back(), c.last_animation);
    }
}

// A formed hold: both partners step into their hold actions at step 3 with
// the flags of a hold, the flyer holding the opponent (whose own step
// clears its guard bit in the same frame).
TEST_F(FlyingAttack, AHoldOfTheOpponent) {
    aim_bits = kCounterable;
    touched = 1;
    takeable = true;
    attack(0x5F);
    fly();
    EXPECT_EQ(read(ram, record(0), R::first_held), 1);
    const uint32_t guard = xlate::bits(FlagsA::guard);
    EXPECT_EQ(read(ram, record(0), R::flags_a) & guard, guard);
    EXPECT_EQ(read(ram, record(0), R::flags_b) & 0x6000000u, 0x6000000u);
    EXPECT_EQ(read(ram, record(1), R::flags_b) & 0x6000000u, 0x2000000u);
}

// The counter landing takes common move 36's damage with the opponent as the
// attacker; a flyer lying in a stance of 7 or more also loses that move's
// meter change, then it is knocked down.
TEST_F(FlyingAttack, TheCounterLandingTakesCommonMove36) {
    const uint32_t entry = MoveSet::entries.at(kCommonMoveSet.address, 36);
    for (const auto& [stance, meter] : {std::pair{uint8_t{8}, 43}, std::pair{uint8_t{6}, 50}}) {
        SCOPED_TRACE(int{stance});
        fresh();
        ram.set_u32(entry + 12, uint32_t{0x3F & static_cast<uint32_t>(-7)} << 16); // parameter A
        aim_bits = kCounterable;
        in_flight_bits = kCountered;
        touched = 1;
        takeable = true;
        write(ram, R::move.at(record(0)), MoveParameters::flags, xlate::bits(MoveFlags::flying_20));
        write(ram, record(0), R::stance, stance);
        attack(0x5D);
        fly();
        EXPECT_EQ(calls.back(), "hit 36 0,1,0");
        EXPECT_EQ(read(ram, record(0), R::meter), meter);
        EXPECT_EQ(read(ram, record(0), R::action), kFallen);
    }
}

// A counter, frame by frame through the loop: two turning frames, the jump
// that touches a takeable downed target on its first frame in the air (its
// counter pushed on by 30), the counter mark during the flight, then at the
// jump's end the target back in its down state at step 5, the flyer's
// counter landing and its fall.
TEST_F(FlyingAttack, ACounterFrameByFrame) {
    aim_heading = 272;
    aim_bits = kCounterable;
    touched = 1;
    takeable = true;
    write(ram, R::move.at(record(0)), MoveParameters::flags, xlate::bits(MoveFlags::flying_20));
    attack(0x5D);
    FrameRecorder recorder({0, 1}, {watch("a", R::action), watch("s", R::step), watch("fb", R::flight_bits),
                                    watch("h", R::heading), watch("c", R::step_counter)});
    for (int f = 1; f <= 12; f++) {
        if (f == 5) {
            in_flight_bits = kCountered; // the down state's counter test marks the flyer
        }
        frame();
        recorder.record(ram);
    }
    const std::vector<std::string> want = {
        "f1 | 0: a=93 s=1 fb=2 h=136 c=0 | 1: a=65 s=0 fb=0 h=-2048 c=0",
        "f2 | 0: a=93 s=1 fb=2 h=272 c=0 | 1: a=65 s=0 fb=0 h=-2048 c=0",
        "f3 | 0: a=93 s=2 fb=2 h=272 c=0 | 1: a=65 s=0 fb=0 h=-2048 c=0",
        "f4 | 0: a=93 s=3 fb=10 h=272 c=0 | 1: a=65 s=0 fb=0 h=-2048 c=30",
        "f5 | 0: a=93 s=3 fb=26 h=272 c=0 | 1: a=65 s=0 fb=0 h=-2048 c=30",
        "f6 | 0: a=93 s=3 fb=26 h=272 c=0 | 1: a=65 s=0 fb=0 h=-2048 c=30",
        "f7 | 0: a=93 s=3 fb=26 h=272 c=0 | 1: a=65 s=0 fb=0 h=-2048 c=30",
        "f8 | 0: a=93 s=3 fb=26 h=272 c=0 | 1: a=65 s=0 fb=0 h=-2048 c=30",
        "f9 | 0: a=93 s=6 fb=26 h=272 c=0 | 1: a=40 s=5 fb=0 h=-2048 c=30",
        "f10 | 0: a=93 s=6 fb=26 h=272 c=0 | 1: a=40 s=5 fb=0 h=-2048 c=30",
        "f11 | 0: a=93 s=6 fb=26 h=272 c=0 | 1: a=40 s=5 fb=0 h=-2048 c=30",
        "f12 | 0: a=19 s=2 fb=26 h=272 c=0 | 1: a=40 s=5 fb=0 h=-2048 c=30",
    };
    EXPECT_EQ(recorder.lines(), want);
}

// A hold, frame by frame: the touch on the first frame in the air links
// nobody yet; at the jump's end the opponent is linked to the flyer and both
// go into their hold actions at step 3, the flyer driving the pair.
TEST_F(FlyingAttack, AHoldFrameByFrame) {
    aim_bits = kCounterable;
    touched = 1;
    takeable = true;
    write(ram, record(1), R::opponent, int8_t{3});
    attack(0x5F);
    FrameRecorder recorder({0, 1}, {watch("a", R::action), watch("s", R::step), watch("fb", R::flight_bits),
                                    watch("o", R::opponent), watch("l", R::first_link), watch("held", R::first_held),
                                    watch_b("d", FlagsB::drives_pair)});
    frames(9, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=95 s=2 fb=2 o=1 l=0 held=255 d=0 | 1: a=65 s=0 fb=0 o=3 l=1 held=255 d=0",
        "f2 | 0: a=95 s=3 fb=10 o=1 l=0 held=255 d=0 | 1: a=65 s=0 fb=0 o=3 l=1 held=255 d=0",
        "f3 | 0: a=95 s=3 fb=10 o=1 l=0 held=255 d=0 | 1: a=65 s=0 fb=0 o=3 l=1 held=255 d=0",
        "f4 | 0: a=95 s=3 fb=10 o=1 l=0 held=255 d=0 | 1: a=65 s=0 fb=0 o=3 l=1 held=255 d=0",
        "f5 | 0: a=95 s=3 fb=10 o=1 l=0 held=255 d=0 | 1: a=65 s=0 fb=0 o=3 l=1 held=255 d=0",
        "f6 | 0: a=95 s=3 fb=10 o=1 l=0 held=255 d=0 | 1: a=65 s=0 fb=0 o=3 l=1 held=255 d=0",
        "f7 | 0: a=49 s=3 fb=10 o=1 l=0 held=1 d=1 | 1: a=50 s=3 fb=0 o=0 l=0 held=255 d=0",
        "f8 | 0: a=49 s=3 fb=10 o=1 l=0 held=1 d=1 | 1: a=50 s=3 fb=0 o=0 l=0 held=255 d=0",
        "f9 | 0: a=49 s=3 fb=10 o=1 l=0 held=1 d=1 | 1: a=50 s=3 fb=0 o=0 l=0 held=255 d=0",
    };
    EXPECT_EQ(recorder.lines(), want);
}

// The high jumps land on the edge zone's height inside or on the edge zone,
// on the floor outside, before any landing branch: the miss sees it.
TEST_F(FlyingAttack, TheHighJumpsHeightBeforeTheLanding) {
    struct Case {
        int16_t action;
        uint32_t zones;
        const char* miss;
    };
    const Case cases[] = {
        {0x5E, xlate::bits(FlagsB::inside), "miss y=90"},
        {0x61, xlate::bits(FlagsB::edge_zone) | xlate::bits(FlagsB::outside), "miss y=90"},
        {0x61, xlate::bits(FlagsB::outside), "miss y=0"},
        {0x5D, xlate::bits(FlagsB::inside), "miss y=7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.miss);
        fresh();
        write(ram, record(0), R::flags_b, c.zones);
        write(ram, record(0), R::y, 7.0f);
        attack(c.action);
        fly();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.miss);
    }
}

} // namespace
} // namespace brx::match::test
