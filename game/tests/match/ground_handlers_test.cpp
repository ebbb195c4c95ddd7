// The posture settle, down and kneeling handlers through the real control
// loop and dispatcher, frame by frame: the struggle countdown is the real
// one (each new press of A counts), the stay-down and catch answers come
// from the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "match/participant_state.h"
#include "state_handler_fixture.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using xlate::read;
using xlate::write;

constexpr int16_t kSettle = 0x2B;
constexpr int16_t kDown = 0x28;
constexpr int16_t kKneel = 0x29;
constexpr int16_t kGetUp = 0x3C;
constexpr uint32_t kSettleHandler = 0x800ABA58;
constexpr uint32_t kDownHandler = 0x800ABEB4;
constexpr uint32_t kKneelHandler = 0x800AC57C;
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr uint32_t kCatch = 0x800BC460;
constexpr uint8_t kLyingStance = 9;
constexpr int16_t kLying = 0xC50;

class GroundHandlers : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({1, 0x27, kGetUp, 0x3B, 0x2A, kKneelStandIn});
        ram.set_u16(rom::kGroundAnimations.address + 2 * kLyingStance, static_cast<uint16_t>(kLying));
        ram.set_u16(rom::kGroundAnimations.address + 2 * (kLyingStance + 1), static_cast<uint16_t>(kLying + 1));
        animation_ending(kLying, 30, kLyingStance);
        animation_ending(kLying + 1, 30, kLyingStance + 1);
        animation_ending(0xBEC, 2, kLyingStance);
        on_call(kSituation, [this](uint8_t*, xlate_context* ctx) {
            rolls++;
            ctx->r2 = stays_down ? 1 : 0;
        });
        on_call(kCatch, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = caught ? 1 : 0; });
        // Rating kind 0: 200 - (270 + 0) / 2 - 60 × one time down = 5.
        write(ram, record(0), R::health, int16_t{270});
        write(ram, record(0), R::meter, int16_t{0});
        write(ram, record(0), R::stance, kLyingStance);
    }
    static constexpr int16_t kKneelStandIn = 0x2C;
    bool stays_down = false;
    bool caught = false;
    int rolls = 0;
    FrameRecorder recorder{{0},
                           {watch("a", R::action), watch("s", R::step), watch("n", R::step_counter),
                            watch("c", R::struggle_countdown), watch("x", R::action_scratch),
                            watch_b("e", FlagsB::down_eliminated)}};
};

// Down at f1 with a countdown of 5 (steps 0 and 1 in one call), waiting
// from f3; one less a frame, up (0x3C) in f8 when it drops below 0.
TEST_F(GroundHandlers, TheDownCountdownRunsOut) {
    run_handler(kDown, kDownHandler);
    frames(8, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=40 s=2 n=0 c=5 x=0 e=0",
                                    "f2 | 0: a=40 s=3 n=0 c=5 x=0 e=0",
                                    "f3 | 0: a=40 s=3 n=0 c=4 x=0 e=0",
                                    "f4 | 0: a=40 s=3 n=0 c=3 x=0 e=0",
                                    "f5 | 0: a=40 s=3 n=0 c=2 x=0 e=0",
                                    "f6 | 0: a=40 s=3 n=0 c=1 x=0 e=0",
                                    "f7 | 0: a=40 s=3 n=0 c=0 x=0 e=0",
                                    "f8 | 0: a=60 s=0 n=0 c=-1 x=0 e=0",
                                }));
    EXPECT_EQ(read(ram, record(0), R::down_counter), 1);
    EXPECT_EQ(rolls, 1) << "the stay-down roll, once";
}

// The stick, or a caught flyer, restarts the countdown at 0 each frame it
// would have let the participant up; let go, it gets up the next frame.
TEST_F(GroundHandlers, TheStickAndTheCatchKeepItDown) {
    for (const bool by_stick : {true, false}) {
        SCOPED_TRACE(by_stick ? "stick" : "catch");
        FrameRecorder r{{0}, {watch("a", R::action), watch("c", R::struggle_countdown)}};
        write(ram, record(0), R::down_counter, int16_t{0});
        run_handler(kDown, kDownHandler);
        push_stick(0, by_stick);
        caught = !by_stick;
        frames(10, &r);
        push_stick(0, false);
        caught = false;
        frames(3, &r);
        EXPECT_EQ(r.lines()[7], "f8 | 0: a=40 c=0");
        EXPECT_EQ(r.lines()[9], "f10 | 0: a=40 c=0");
        // The pad's stick is read a frame late, the catch at once.
        EXPECT_EQ(r.lines()[10], by_stick ? "f11 | 0: a=40 c=0" : "f11 | 0: a=60 c=-1");
        EXPECT_EQ(r.lines()[12], "f13 | 0: a=60 c=-1");
    }
}

// A decided match raises the winner at once; an eliminated participant gets
// 0x200 and stays down; the stay-down roll is ignored once decided.
TEST_F(GroundHandlers, ADecidedMatch) {
    decide_match();
    stays_down = true;
    set_flags_b(0, xlate::bits(FlagsB::last_winner));
    run_handler(kDown, kDownHandler);
    frames(3, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=40 s=2 n=0 c=5 x=0 e=0",
                                    "f2 | 0: a=40 s=3 n=0 c=5 x=0 e=0",
                                    "f3 | 0: a=60 s=0 n=0 c=4 x=0 e=0",
                                }));
}

TEST_F(GroundHandlers, AnEliminatedParticipantStaysDown) {
    decide_match();
    set_flags_b(0, xlate::bits(FlagsB::eliminated));
    run_handler(kDown, kDownHandler);
    frames(12, &recorder);
    EXPECT_EQ(recorder.lines()[0], "f1 | 0: a=40 s=2 n=0 c=5 x=0 e=1");
    EXPECT_EQ(recorder.lines()[11], "f12 | 0: a=40 s=3 n=0 c=5 x=0 e=1");
}

// The stay-down roll: the knock-down animation and the knock-down, no
// countdown wait; the lying end stance starts the down state again in the
// same frame, now down twice (a rating of 0).
TEST_F(GroundHandlers, StayingDown) {
    stays_down = true;
    run_handler(kDown, kDownHandler);
    frames(4, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=40 s=2 n=0 c=5 x=0 e=0",
                                    "f2 | 0: a=40 s=4 n=0 c=5 x=0 e=0",
                                    "f3 | 0: a=40 s=4 n=0 c=5 x=0 e=0",
                                    "f4 | 0: a=40 s=2 n=0 c=0 x=0 e=0",
                                }));
    EXPECT_EQ(read(ram, record(0), R::down_counter), 2);
}

// Kneeling: A pressed in f3 and held, R added in f5 (a new press restarts
// the count, R named), all let go in f7 (nothing named), L pressed in f9.
TEST_F(GroundHandlers, TheKneelingCounterCountsHeldPresses) {
    animation_ending(0xC0F, 30, 3);
    run_handler(kKneel, kKneelHandler);
    write(ram, record(0), R::struggle_countdown, int16_t{30});
    frames(1, &recorder);
    hold(0, kButtonA);
    frames(2, &recorder);
    hold(0, kButtonA | kButtonR);
    frames(2, &recorder);
    hold(0, 0);
    frames(2, &recorder);
    hold(0, kButtonL);
    frames(3, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=41 s=1 n=0 c=30 x=0 e=0",
                                    "f2 | 0: a=41 s=1 n=0 c=29 x=0 e=0",
                                    "f3 | 0: a=41 s=1 n=1 c=28 x=1 e=0",
                                    "f4 | 0: a=41 s=1 n=2 c=27 x=1 e=0",
                                    "f5 | 0: a=41 s=1 n=1 c=26 x=2 e=0",
                                    "f6 | 0: a=41 s=1 n=2 c=25 x=2 e=0",
                                    "f7 | 0: a=41 s=1 n=2 c=24 x=0 e=0",
                                    "f8 | 0: a=41 s=1 n=2 c=23 x=0 e=0",
                                    "f9 | 0: a=41 s=1 n=1 c=22 x=4 e=0",
                                    "f10 | 0: a=41 s=1 n=2 c=21 x=4 e=0",
                                }));
}

// The countdown run out gets the kneeling participant up unless the stick
// is held, which restarts it at 0.
TEST_F(GroundHandlers, TheStickKeepsAKneelingParticipantDown) {
    animation_ending(0xC0F, 30, 3);
    animation_ending(0xC10, 2, 4);
    run_handler(kKneel, kKneelHandler);
    write(ram, record(0), R::struggle_countdown, int16_t{1});
    push_stick(0, true);
    frames(5, &recorder);
    push_stick(0, false);
    frames(6, &recorder);
    const std::vector<std::string>& l = recorder.lines();
    EXPECT_EQ(l[2], "f3 | 0: a=41 s=1 n=0 c=0 x=0 e=0");
    EXPECT_EQ(l[5], "f6 | 0: a=41 s=1 n=0 c=0 x=0 e=0");
    // The stick let go after f5 is read in f7: up, the get-up's two frames
    // run out in f9.
    EXPECT_EQ(std::vector<std::string>(l.begin() + 6, l.end()), (std::vector<std::string>{
                                                                    "f7 | 0: a=41 s=2 n=0 c=-1 x=0 e=0",
                                                                    "f8 | 0: a=41 s=2 n=0 c=-1 x=0 e=0",

                                                                    "f9 | 0: a=39 s=0 n=0 c=-1 x=0 e=0",
                                                                    "f10 | 0: a=39 s=0 n=0 c=-1 x=0 e=0",
                                                                    "f11 | 0: a=39 s=0 n=0 c=-1 x=0 e=0",
                                                                }));
}

// The posture settle: step 0 plays by the end posture, step 1 in the next
// frame starts the action.
TEST_F(GroundHandlers, ThePostureSettleHandsOnInTheNextFrame) {
    struct Case {
        uint8_t posture;
        uint32_t flags_a;
        int16_t animation;
        const char* run; // the action started in the second frame, "" none
        bool parity;
    };
    animation_ending(0xBEE, 30, 0);
    animation_ending(0xD7F, 30, 0);
    const Case cases[] = {
        {1, 0, 0xBEE, "0x3B", false},
        {2, 0, 0xD7F, "0x2A", false},
        {4, 0, 0xD7F, "0x01", false},
        {kLyingStance, 0, kLying, "0x3B", false},
        {kLyingStance + 1, 0, kLying + 1, "0x3B", true},
        {kLyingStance, xlate::bits(FlagsA::knocked_down), kLying, "0x3C", false},
        {6, 0, -1, "", false},
        {0x1D, 0, -1, "", false},
    };
    int frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.posture));
        runs.clear();
        frame += 2;
        write(ram, record(0), R::animation, int16_t{-1});
        write(ram, record(0), R::flags_a, c.flags_a);
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::inside));
        write(ram, R::play.at(record(0)), engine::AnimPlayRecord::posture_code, c.posture);
        run_handler(kSettle, kSettleHandler);
        frames(2);
        EXPECT_EQ(read(ram, record(0), R::animation), c.animation);
        const std::string want = "f" + std::to_string(frame) + " 0:" + c.run;
        EXPECT_EQ(own_runs(), c.run[0] == 0 ? std::vector<std::string>{} : std::vector<std::string>{want});
        EXPECT_EQ(has_flag(ram, record(0), FlagsB::stance_parity), c.parity);
        EXPECT_FALSE(has_flag(ram, record(0), FlagsA::knocked_down));
        if (c.run[0] == 0) {
            EXPECT_EQ(read(ram, record(0), R::step), 1) << "no action, the settle waits";
        }
    }
}

} // namespace
} // namespace brx::match::test
