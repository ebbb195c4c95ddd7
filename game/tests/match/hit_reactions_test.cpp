// The hit-reaction and thrown states through the real control loop, frame
// by frame: participant 0 on the receiving end, participant 1 the thrower
// or striker, the fall by the reaction's lying end stance into action 0x28.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/match/animation_play.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "state_handler_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kReeling = 0x50, kThrown = 0x49, kInPlace = 0x51, kBlow = 0x52;
constexpr int16_t kDown = 0x28;
constexpr uint32_t kReelingHandler = 0x800AE524, kBlowHandler = 0x800AE640;
constexpr uint32_t kThrownHandler = 0x800AEB30, kInPlaceHandler = 0x800B0168;
constexpr uint32_t kHit = 0x8009DF20;
constexpr uint8_t kLyingStance = 9;
constexpr int16_t kThrowerMoveCode = 0x1234;

class HitReactions : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({kDown});
        // The thrower's selected move 0 has step animations 3468, 3469; move
        // 1 has 3478 at its step 1.
        write(ram, record(1), R::move_owner, int8_t{1});
        write(ram, record(1), R::move_index, int16_t{0});
        ram.set_u16(rom::kMoveFirstSteps.address, 0);
        ram.set_u16(rom::kMoveFirstSteps.address + 2, 2);
        write(ram, kStepAnimations.at(1), StepAnimationTable::step, 1, int16_t{10});
        write(ram, kStepAnimations.at(1), StepAnimationTable::step, 3, int16_t{20});
        write(ram, R::move.at(record(1)), MoveParameters::given_move_code, kThrowerMoveCode);
        write(ram, record(0), R::hit_reaction_bits, uint8_t{0xFF});
        for (const int16_t id : {3468, 3478, 0xC70, 0xC71, 0xC72}) {
            animation_ending(id, 3, kLyingStance);
        }
        on_call(kHit,
                [this](uint8_t*, xlate_context*) { hits.push_back(static_cast<int>(recorder.lines().size()) + 1); });
    }
    std::vector<int> hits; // frames in which a hit was dealt
    FrameRecorder recorder{{0},
                           {watch("a", R::action), watch("s", R::step), watch("left", R::frames_left),
                            watch("anim", R::animation), watch("k", R::step_counter),
                            watch("st", R::struggle_countdown), watch_b("take", FlagsB::can_be_taken)}};
    // The fall test with the thrower as attacker leaves its move's code on
    // participant 0 and clears its knock-out bits; nobody is out here.
    void expect_fall_test() {
        EXPECT_EQ(read(ram, record(0), R::received_move_code), kThrowerMoveCode);
        EXPECT_EQ(read(ram, record(0), R::hit_reaction_bits), 0u);
    }
};

// Started by the strike with the reaction already playing; nothing more
// happens until it runs out, then the fall.
TEST_F(HitReactions, ReelingFallsWhenTheAnimationRunsOut) {
    run_handler(kReeling, kReelingHandler);
    xlate::test::call(func_800A1024, ram, regs(record(0), 0xC72, 1));
    frames(4, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=80 s=0 left=2 anim=3186 k=0 st=0 take=0",
                                    "f2 | 0: a=80 s=0 left=1 anim=3186 k=0 st=0 take=0",
                                    "f3 | 0: a=80 s=0 left=0 anim=3186 k=0 st=0 take=0",
                                    "f4 | 0: a=40 s=0 left=0 anim=3186 k=0 st=0 take=0",
                                }));
    expect_fall_test();
}

// The blow lands in the first frame, before the reaction has played a
// frame; when it runs out the participant is down at action 0x28's step 1
// and its struggle countdown goes below zero.
TEST_F(HitReactions, TheLinkedBlowHitsAtOnceAndLeavesAtStepOne) {
    run_handler(kBlow, kBlowHandler);
    write(ram, record(0), R::first_link, uint8_t{1});
    write(ram, record(0), R::struggle_countdown, int16_t{5});
    frames(5, &recorder);
    EXPECT_EQ(hits, (std::vector<int>{1}));
    const auto blows = calls_of(kHit);
    ASSERT_EQ(blows.size(), 1u);
    EXPECT_EQ(blows[0].a0, record(1));
    EXPECT_EQ(blows[0].a1, record(1));
    EXPECT_EQ(blows[0].a2, record(0));
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=82 s=1 left=2 anim=3184 k=0 st=5 take=1",
                                    "f2 | 0: a=82 s=1 left=1 anim=3184 k=0 st=5 take=1",
                                    "f3 | 0: a=82 s=1 left=0 anim=3184 k=0 st=5 take=1",
                                    "f4 | 0: a=40 s=1 left=0 anim=3184 k=0 st=-10 take=0",
                                    "f5 | 0: a=40 s=1 left=0 anim=3184 k=0 st=-10 take=0",
                                }));
    expect_fall_test();
}

TEST_F(HitReactions, TheBlowOfAParticipantFaceDownPlaysTheOtherReaction) {
    run_handler(kBlow, kBlowHandler);
    write(ram, record(0), R::first_link, uint8_t{1});
    set_flags_b(0, xlate::bits(FlagsB::stance_parity));
    frame();
    EXPECT_EQ(read(ram, record(0), R::animation), 0xC71);
}

// Step 0 plays the thrower's step 1 and sets up the path of six frames; its
// first step comes in the next frame.
TEST_F(HitReactions, TheThrownPathStepsFromTheFollowingFrame) {
    run_handler(kThrown, kThrownHandler);
    frames(5, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=73 s=1 left=2 anim=3468 k=6 st=0 take=0",
                                    "f2 | 0: a=73 s=1 left=1 anim=3468 k=5 st=0 take=0",
                                    "f3 | 0: a=73 s=1 left=0 anim=3468 k=4 st=0 take=0",
                                    "f4 | 0: a=40 s=0 left=0 anim=3468 k=3 st=0 take=0",
                                    "f5 | 0: a=40 s=0 left=0 anim=3468 k=3 st=0 take=0",
                                }));
    expect_fall_test();
}

// The thrower changes its selected move after f2: the reaction follows in
// the next frame, from the new animation's start.
TEST_F(HitReactions, ThrownInPlaceFollowsTheThrowersMove) {
    run_handler(kInPlace, kInPlaceHandler);
    frames(2, &recorder);
    write(ram, record(1), R::move_index, int16_t{1});
    frames(4, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=81 s=0 left=2 anim=3468 k=0 st=0 take=0",
                                    "f2 | 0: a=81 s=0 left=1 anim=3468 k=0 st=0 take=0",
                                    "f3 | 0: a=81 s=0 left=2 anim=3478 k=0 st=0 take=0",
                                    "f4 | 0: a=81 s=0 left=1 anim=3478 k=0 st=0 take=0",
                                    "f5 | 0: a=81 s=0 left=0 anim=3478 k=0 st=0 take=0",
                                    "f6 | 0: a=40 s=0 left=0 anim=3478 k=0 st=0 take=0",
                                }));
    expect_fall_test();
}

} // namespace
} // namespace brx::match::test
