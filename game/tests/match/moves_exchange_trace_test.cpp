// A strike exchange over real frames, two participants on scripted pads and
// the match's generator from its fixed seed. 0 presses A: the charged strike
// turns, swings and touches 1, whom the contact resolution leaves alone
// while 1 is open to be taken (it holds L); then 0 presses B: the chained
// strike learns its reach, touches 1 on its first active frame and hands it
// to the partner hit reaction, whose reaction word 1 plays out in action
// 0x24 until the knock-down rests it. Last, two strikes charged on the pad
// in a row read the weight rows of the streak they make.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/match/dispatcher.h"
#include "game/match/move_records.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/rom_data.h"
#include "strike_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kRest = 0x27;
constexpr int16_t kMeterLoss = 0x16;
// The strikes buttons A and B start, and the hit-reaction action.
constexpr int16_t kStrikeOnA = 0x1D, kStrikeOnB = 0x1E, kReaction = 0x24;
constexpr uint32_t kChargedStub = 0x800AD724, kChainedStub = 0x800AB198, kReactionStub = 0x800AB238;
constexpr uint32_t kPadChargedStub = 0x800AB170;
constexpr int16_t kChargedAnimation = 0xB75; // the charged swing
constexpr int16_t kChainedMove = 123, kChainedAnimation = 4123;
constexpr uint32_t kChainedKind = 0; // the strike memory's entry for move 123
constexpr int16_t kNearStrike = 118, kNearStrikeAnimation = 4118;
constexpr uint32_t kLowHeight = 0;
// Bytes from one streak's weight row to the next, and from one health level's.
constexpr uint32_t kStreakRow = 16, kLevelRow = 4;
constexpr uint8_t kPower = 20;
constexpr uint8_t kMiddleHeight = 2;
// The strike-point codes: the first part is point 2, sqrt(10) from the
// position in the plane, whose radius 0 reaches nobody; the others the centre.
constexpr uint32_t kOffCentre = 2, kCentre = 1;
// The command bits of buttons A, B and L.
constexpr uint16_t kCommandA = 0x8000, kCommandB = 0x4000, kCommandL = 0x20;

// Each participant's standing routine: A and B start their strikes, L keeps
// it open to be taken.
void stand(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cur = read(rdram, kCurrentWords.address, CurrentWords::current);
    const uint16_t held = read(rdram, kMatchGlobals.address, MatchGlobals::command_held);
    const uint32_t open = xlate::bits(FlagsB::can_be_taken);
    const uint32_t b = read(rdram, cur, ParticipantRecord::flags_b);
    write(rdram, cur, ParticipantRecord::flags_b, (held & kCommandL) != 0 ? b | open : b & ~open);
    if ((held & kCommandA) != 0) {
        call(func_800A553C, rdram, ctx, cur, kStrikeOnA);
    } else if ((held & kCommandB) != 0) {
        call(func_800A553C, rdram, ctx, cur, kStrikeOnB);
    }
}

// The reaction word +0x28 in hexadecimal.
Watched reaction_word() {
    return {"w", [](const uint8_t* rdram, uint32_t record) {
                char s[16];
                std::snprintf(s, sizeof s, "0x%X", read(rdram, record, ParticipantRecord::hit_descriptor));
                return std::string{s};
            }};
}

// Entry (i, 0) of the strike memory: reach/first active frame/samples.
Watched memory(const char* name) {
    return {name, [](const uint8_t* rdram, uint32_t record) {
                const uint32_t i = read(rdram, record, ParticipantRecord::index);
                const uint32_t e = ParticipantStatistics::entries.at(kStatistics.at(i), kChainedKind);
                return show_float(read(rdram, e, StatisticsEntry::reach)) + "/" +
                       std::to_string(read(rdram, e, StatisticsEntry::first_active_frame)) + "/" +
                       std::to_string(read(rdram, e, StatisticsEntry::samples));
            }};
}

class ExchangeTrace : public StrikeFixture {
protected:
    void SetUp() override {
        StrikeFixture::SetUp();
        use_routine(kIdle, 0, stand);
        use_routine(kRest, 1, stand);
        use_routine(kMeterLoss, 2, stand);
        write(ram, record(1), R::action, kMeterLoss);
        write(ram, kActionTable.at(kStrikeOnA), ActionEntry::function, kChargedStub);
        write(ram, kActionTable.at(kStrikeOnB), ActionEntry::function, kChainedStub);
        write(ram, kActionTable.at(kReaction), ActionEntry::function, kReactionStub);
        // The swing: six frames active from 2 to 4; the chained strike's
        // six active from 1 to 3. 1's reactions: five frames ending in
        // stance 0.
        animation_ending(kChargedAnimation, 6, 0, 2, 4);
        animation_ending(kChainedAnimation, 6, 0, 1, 3);
        for (int16_t id = 3276; id <= 3323; id++) {
            animation_ending(id, 5, 0);
        }
        own_move(kChainedMove, kChainedAnimation, kOffCentre, kMiddleHeight);
        // Reach of the centres: 30 + 50, exactly the 80 between them.
        write(ram, kBodyPointRadii.at(0), BodyPointRadii::radius, kCentre, 30.0f);
        write(ram, kBodyPointRadii.at(1), BodyPointRadii::radius, kCentre, 50.0f);
        // Health 200 is level 0; kind 2's row at that level splits the
        // draws at 500.
        const int16_t thresholds[4] = {192, 128, 64, 1};
        const int16_t weights[4] = {500, 500, 0, 0};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u16(rom::kHealthLevelThresholds.address + 2 * k, static_cast<uint16_t>(thresholds[k]));
            ram.set_u16(rom::kWeightsKind202.address + 2 * k, static_cast<uint16_t>(weights[k]));
        }
        // The strike memory as the match's set-up leaves it.
        for (uint32_t i = 0; i < 2; i++) {
            const uint32_t e = ParticipantStatistics::entries.at(kStatistics.at(i), kChainedKind);
            write(ram, e, StatisticsEntry::reach, 150.0f);
            write(ram, e, StatisticsEntry::first_active_frame, int16_t{15});
            write(ram, e, StatisticsEntry::samples, int16_t{0});
        }
    }
    // Own move `k` of participant 0: step 0 plays `a`; power 20, no knock-out,
    // the strike-point codes `first`, centre, centre, height class `height`.
    void own_move(int16_t k, int16_t a, uint32_t first, uint32_t height) {
        const uint32_t entry = MoveSet::entries.at(kMoveSets.at(0), static_cast<uint32_t>(k));
        constexpr uint32_t kNoDefence = 4u << 9;
        const uint32_t codes = first | kCentre << 5 | kCentre << 10;
        const uint32_t words[6] = {uint32_t{kPower} << 11, kNoDefence, codes, height << 22, 0, 0};
        for (uint32_t w = 0; w < 6; w++) {
            ram.set_u32(entry + 4 * w, words[w]);
        }
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * static_cast<uint32_t>(k), static_cast<uint16_t>(k));
        write(ram, kStepAnimations.at(0), StepAnimationTable::step, static_cast<uint32_t>(k),
              static_cast<int16_t>(a - kStepAnimationBase));
    }
};

TEST_F(ExchangeTrace, TheChargedStrikeLeavesTheOpenOneAndTheChainedStrikeKnocksItDown) {
    // The one draw of the exchange is the generator's first from the seed.
    ASSERT_EQ(xlate::test::call(func_800A039C, ram, regs()).v0_s32(), 504);
    seed_generator(kLibrarySeed);
    FrameRecorder recorder({0, 1}, {watch("a", R::action), watch("s", R::step), watch("n", R::animation),
                                    watch("d", R::contact_descriptor), watch("f", R::frames_left), reaction_word(),
                                    watch("hp", R::health), watch("mt", R::meter), watch("st", R::hit_streak),
                                    watch("l", R::first_link), watch_a("down", FlagsA::knocked_down), memory("m")});
    hold(0, kButtonA);
    hold(1, kButtonL);
    frames(8, &recorder);
    hold(0, 0);
    frames(6, &recorder);
    hold(1, 0);
    frames(2, &recorder);
    hold(0, kButtonB);
    frames(1, &recorder);
    hold(0, 0);
    frames(8, &recorder);
    // A shows from f2 to f9: eight charge frames (the approach step holds
    // its far stance 2929), the eighth charging the strike (+0x24 bit 0x2),
    // then the charged swing 0xB75 starts in f10.
    // Its point 43.0 ahead lies 37 from 1's centre: on the window's times
    // 2, 3 and 4 (f12..f14) the resolution takes 10 of the meter of 1,
    // which is in action 0x16, and leaves it alone, open to be taken. The
    // swing ends where +0x04 is 1, in f15.
    // B shows in f18: the chained strike selects move 123 (no direction was
    // held in the charge), plays it and learns nothing at time 0. At time 1,
    // its first active frame, it learns sqrt(10) + 15.0 as its first sample
    // (frame 1, count 1), and its second part, the centre with reach
    // 30 + 50, touches 1 exactly 80 away. The hit reaction links 1 to 0,
    // takes another 10 of its meter (action 0x16), marks the middle height
    // 0x1000000 over kind 2 and a streak of 1; the draw 504 passes the
    // first weight 500 and stops at the second, one more for kind 2 gives
    // strength 2, 0x8000. In action 0x24 the same frame 1 takes the move's
    // 20 and (50 - 10) / 20 for the meters, 22, and plays 3299 + 6, below
    // health 192. The chained strike ends on its last frame (f23), the
    // reaction once run out (f24), where the knock-down rests 1 by its
    // stance 0.
    const std::vector<std::string> want = {
        "f1 | 0: a=65 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f2 | 0: a=29 s=2 n=2929 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f3 | 0: a=29 s=2 n=2929 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f4 | 0: a=29 s=2 n=2929 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f5 | 0: a=29 s=2 n=2929 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f6 | 0: a=29 s=2 n=2929 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f7 | 0: a=29 s=2 n=2929 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f8 | 0: a=29 s=2 n=2929 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f9 | 0: a=29 s=3 n=2929 d=2 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f10 | 0: a=29 s=4 n=2933 d=2 f=5 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f11 | 0: a=29 s=4 n=2933 d=2 f=4 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=50 st=0 l=1 down=0 m=150/15/0",
        "f12 | 0: a=29 s=4 n=2933 d=2 f=3 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=40 st=0 l=1 down=0 m=150/15/0",
        "f13 | 0: a=29 s=4 n=2933 d=2 f=2 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=30 st=0 l=1 down=0 m=150/15/0",
        "f14 | 0: a=29 s=4 n=2933 d=2 f=1 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=20 st=0 l=1 down=0 m=150/15/0",
        "f15 | 0: a=39 s=0 n=2933 d=2 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=20 st=0 l=1 down=0 m=150/15/0",
        "f16 | 0: a=39 s=0 n=2933 d=2 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=20 st=0 l=1 down=0 m=150/15/0",
        "f17 | 0: a=39 s=0 n=2933 d=2 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=20 st=0 l=1 down=0 m=150/15/0",
        "f18 | 0: a=30 s=3 n=4123 d=2 f=5 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=150/15/0 | "
        "1: a=22 s=0 n=-1 d=0 f=0 w=0x0 hp=200 mt=20 st=0 l=1 down=0 m=150/15/0",
        "f19 | 0: a=30 s=4 n=4123 d=2 f=4 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=18.162277/1/1 | "
        "1: a=36 s=1 n=3305 d=0 f=4 w=0x1008002 hp=178 mt=10 st=1 l=0 down=0 m=150/15/0",
        "f20 | 0: a=30 s=4 n=4123 d=2 f=3 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=18.162277/1/1 | "
        "1: a=36 s=1 n=3305 d=0 f=3 w=0x1008002 hp=178 mt=10 st=1 l=0 down=0 m=150/15/0",
        "f21 | 0: a=30 s=4 n=4123 d=2 f=2 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=18.162277/1/1 | "
        "1: a=36 s=1 n=3305 d=0 f=2 w=0x1008002 hp=178 mt=10 st=1 l=0 down=0 m=150/15/0",
        "f22 | 0: a=30 s=4 n=4123 d=2 f=1 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=18.162277/1/1 | "
        "1: a=36 s=1 n=3305 d=0 f=1 w=0x1008002 hp=178 mt=10 st=1 l=0 down=0 m=150/15/0",
        "f23 | 0: a=39 s=0 n=4123 d=2 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=18.162277/1/1 | "
        "1: a=36 s=1 n=3305 d=0 f=0 w=0x1008002 hp=178 mt=10 st=1 l=0 down=0 m=150/15/0",
        "f24 | 0: a=39 s=0 n=4123 d=2 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=18.162277/1/1 | "
        "1: a=39 s=0 n=3305 d=0 f=0 w=0x1008002 hp=178 mt=10 st=1 l=0 down=1 m=150/15/0",
        "f25 | 0: a=39 s=0 n=4123 d=2 f=0 w=0x0 hp=200 mt=50 st=0 l=0 down=0 m=18.162277/1/1 | "
        "1: a=39 s=0 n=3305 d=0 f=0 w=0x1008002 hp=178 mt=10 st=1 l=0 down=1 m=150/15/0",
    };
    EXPECT_EQ(recorder.lines(), want);
}

// B held two frames charges the pad's strike of the own set twice, 1
// standing inside: each hit of kind 1 reads the weight row of the streak it
// makes, so the first takes strength 0 and the second strength 2.
TEST_F(ExchangeTrace, TwoChargedStrikesOnAPadReadTheRowsOfTheStreak) {
    ASSERT_EQ(xlate::test::call(func_800A039C, ram, regs()).v0_s32(), 504);
    const int32_t second_draw = xlate::test::call(func_800A039C, ram, regs()).v0_s32();
    seed_generator(kLibrarySeed);
    write(ram, record(1), R::action, kIdle);
    write(ram, kActionTable.at(kStrikeOnB), ActionEntry::function, kPadChargedStub);
    ram.set_f64(rom::kFarStrikeDistance.address, 80.0);
    animation_ending(kNearStrikeAnimation, 6, 0, 1, 3);
    own_move(kNearStrike, kNearStrikeAnimation, kCentre, kLowHeight);
    // Streak 1 at level 0 (health 200): every draw but 0 stops at the
    // first weight. Streak 2 at level 1 (health 180): the draws up to 1000
    // pass the two zero weights and stop at the third.
    const int16_t first_row[4] = {1000, 0, 0, 0};
    const int16_t second_row[4] = {0, 0, 1000, 0};
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_u16(rom::kWeightsKind1.address + kStreakRow + 2 * k, static_cast<uint16_t>(first_row[k]));
        ram.set_u16(rom::kWeightsKind1.address + 2 * kStreakRow + kLevelRow + 2 * k,
                    static_cast<uint16_t>(second_row[k]));
    }
    ASSERT_GT(second_draw, 0);
    FrameRecorder recorder({0, 1}, {watch("a", R::action), watch("s", R::step), watch("n", R::animation),
                                    watch("f", R::frames_left), reaction_word(), watch("hp", R::health),
                                    watch("st", R::hit_streak), memory("m")});
    hold(0, kButtonB);
    frames(2, &recorder);
    hold(0, 0);
    frames(7, &recorder);
    hold(0, kButtonB);
    frames(1, &recorder);
    hold(0, 0);
    frames(9, &recorder);
    // B shows in f2 and f3: two charge frames, then the release strikes in
    // f4 with move 118, the distance 80.0 not above the far-strike 80.0.
    // Its centre touches 1 at time 1 (f5): kind 1, the low height
    // 0x800000, streak 1 at health 200, the draw 504 within the first
    // weight, strength 0x2000 by height 0: 3276, 20 of health. The strike
    // ends on its last frame (f9), the reaction once run out (f10). B again
    // in f11: one charge frame, the strike in f12, the touch in f13 with
    // streak 2 at health 180, level 1: strength 0x8000, 3297 + 6 below 192.
    // This strike learns nothing.
    const std::vector<std::string> want = {
        "f1 | 0: a=65 s=0 n=-1 f=0 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=65 s=0 n=-1 f=0 w=0x0 hp=200 st=0 m=150/15/0",
        "f2 | 0: a=30 s=1 n=2929 f=0 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=65 s=0 n=-1 f=0 w=0x0 hp=200 st=0 m=150/15/0",
        "f3 | 0: a=30 s=1 n=2929 f=0 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=65 s=0 n=-1 f=0 w=0x0 hp=200 st=0 m=150/15/0",
        "f4 | 0: a=30 s=2 n=4118 f=5 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=65 s=0 n=-1 f=0 w=0x0 hp=200 st=0 m=150/15/0",
        "f5 | 0: a=30 s=3 n=4118 f=4 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=36 s=1 n=3276 f=4 w=0x802001 hp=180 st=1 m=150/15/0",
        "f6 | 0: a=30 s=3 n=4118 f=3 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=36 s=1 n=3276 f=3 w=0x802001 hp=180 st=1 m=150/15/0",
        "f7 | 0: a=30 s=3 n=4118 f=2 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=36 s=1 n=3276 f=2 w=0x802001 hp=180 st=1 m=150/15/0",
        "f8 | 0: a=30 s=3 n=4118 f=1 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=36 s=1 n=3276 f=1 w=0x802001 hp=180 st=1 m=150/15/0",
        "f9 | 0: a=39 s=0 n=4118 f=0 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=36 s=1 n=3276 f=0 w=0x802001 hp=180 st=1 m=150/15/0",
        "f10 | 0: a=39 s=0 n=4118 f=0 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=39 s=0 n=3276 f=0 w=0x802001 hp=180 st=1 m=150/15/0",
        "f11 | 0: a=30 s=1 n=2929 f=0 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=39 s=0 n=3276 f=0 w=0x802001 hp=180 st=1 m=150/15/0",
        "f12 | 0: a=30 s=2 n=4118 f=5 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=39 s=0 n=3276 f=0 w=0x802001 hp=180 st=1 m=150/15/0",
        "f13 | 0: a=30 s=3 n=4118 f=4 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=36 s=1 n=3303 f=4 w=0x808001 hp=160 st=2 m=150/15/0",
        "f14 | 0: a=30 s=3 n=4118 f=3 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=36 s=1 n=3303 f=3 w=0x808001 hp=160 st=2 m=150/15/0",
        "f15 | 0: a=30 s=3 n=4118 f=2 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=36 s=1 n=3303 f=2 w=0x808001 hp=160 st=2 m=150/15/0",
        "f16 | 0: a=30 s=3 n=4118 f=1 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=36 s=1 n=3303 f=1 w=0x808001 hp=160 st=2 m=150/15/0",
        "f17 | 0: a=39 s=0 n=4118 f=0 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=36 s=1 n=3303 f=0 w=0x808001 hp=160 st=2 m=150/15/0",
        "f18 | 0: a=39 s=0 n=4118 f=0 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=39 s=0 n=3303 f=0 w=0x808001 hp=160 st=2 m=150/15/0",
        "f19 | 0: a=39 s=0 n=4118 f=0 w=0x0 hp=200 st=0 m=150/15/0 | "
        "1: a=39 s=0 n=3303 f=0 w=0x808001 hp=160 st=2 m=150/15/0",
    };
    EXPECT_EQ(recorder.lines(), want);
}

} // namespace
} // namespace brx::match::test
