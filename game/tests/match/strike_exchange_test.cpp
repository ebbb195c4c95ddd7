// The strike exchange through the real control loop and dispatcher. In the
// traces player 0 presses A on its pad: a standing routine of the test
// starts the paired strike the way a paired start does (0 drives and holds
// 1, each plays its step of 0's move), and the exchange handlers carry it
// from there, with and without 1's reversal request.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/match/animation_play.h"
#include "game/match/dispatcher.h"
#include "game/match/move_selection.h"
#include "match/moves/move_frame.h"
#include "strike_fixture.h"
#include "testsupport/call.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using xlate::read;
using xlate::write;

constexpr int16_t kStand = 1;
constexpr int16_t kRest = 0x27;
constexpr int16_t kAttack = 0x44;
constexpr int16_t kDefend = 0x45;
constexpr int16_t kReversedAttacker = 0x43;
constexpr int16_t kReversingDefender = 0x42;
constexpr int16_t kLeadingDefender = 0x4A;
constexpr int16_t kLedAttacker = 0x4B;
constexpr uint32_t kAttacker = 0x800AD7EC, kDefender = 0x800ADA38;
constexpr uint32_t kInPlaceAttacker = 0x800AE000, kLeadingHandler = 0x800AE1FC;

// 0's strike, move 20 of its set: six frames reversible on frame 3, and
// the six frames in which 1 takes it, ending standing (stance 4). 1's
// answer, move 30 of its set: its own four frames and the five 0 plays.
// Neither move allows a knock-out.
constexpr int16_t kStrike = 20, kAnswer = 30;
constexpr int16_t kStrikeAnimation = 3100, kTaken = 3101, kReversal = 3102, kReversed = 3103;
constexpr uint16_t kStrikeCode = 0x123, kAnswerCode = 0x77;
constexpr uint8_t kPower = 20;

void select(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t owner, int16_t move) {
    call(func_800A63F8, rdram, ctx, r, owner, static_cast<uint32_t>(move));
}
void play_step(uint8_t* rdram, xlate_context* ctx, uint32_t mover, uint32_t k, uint32_t on) {
    play_animation(rdram, ctx, on, static_cast<int16_t>(call(func_800A2400, rdram, ctx, mover, k)), 1);
}

class StrikeExchange : public StrikeFixture {
protected:
    void SetUp() override {
        StrikeFixture::SetUp();
        step_animation(kStrikeAnimation, 6, 4, 3);
        step_animation(kTaken, 6, 4);
        step_animation(kReversal, 4, 4);
        step_animation(kReversed, 5, 4);
        put_move(0, kStrike, kPower, kStrikeCode, 10, {kStrikeAnimation, kTaken});
        put_move(1, kAnswer, kPower, kAnswerCode, 20, {kReversal, kReversed});
        hand_over_to({kRest, kReversedAttacker, kReversingDefender, kLeadingDefender, kLedAttacker});
        use_routine(kStand, 6, [](uint8_t* rdram, xlate_context* ctx) { start_on_a(rdram, ctx); });
        write(ram, kActionTable.at(kAttack), ActionEntry::function, kAttacker);
        write(ram, kActionTable.at(kDefend), ActionEntry::function, kDefender);
        write(ram, record(0), R::action, kStand);
        write(ram, record(1), R::action, kStand);
    }
    // Standing, A newly pressed starts the strike on the opponent, who has
    // its answer selected.
    static void start_on_a(uint8_t* rdram, xlate_context* ctx) {
        if ((read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed) & kButtonA) == 0) {
            return;
        }
        const uint32_t cur = moves::current(rdram);
        const uint32_t opp = moves::opponent(rdram);
        select(rdram, ctx, cur, 0, kStrike);
        select(rdram, ctx, opp, 1, kAnswer);
        play_step(rdram, ctx, cur, 0, cur);
        play_step(rdram, ctx, cur, 1, opp);
        call(func_800A54B0, rdram, ctx, cur, static_cast<uint32_t>(kAttack));
        call(func_800A54B0, rdram, ctx, opp, static_cast<uint32_t>(kDefend));
        moves::change_flags(rdram, cur, 0, moves::flag_b(FlagsB::drives_pair));
        write(rdram, cur, R::first_held, uint8_t{1});
        write(rdram, opp, R::first_link, uint8_t{0});
    }
    FrameRecorder recorder{
        {0, 1},
        {watch("a", R::action), watch("s", R::step), watch("l", R::frames_left), watch("hp", R::health),
         watch_b("rv", FlagsB::reversed), watch_b("rq", FlagsB::reversal_request), watch_b("dr", FlagsB::drives_pair),
         watch("held", R::first_held), watch("link", R::first_link), watch("c", R::contact_descriptor)}};
};

// A held before frame 1 shows as pressed in frame 2, where 0 steps last and
// starts the strike; both animations count a frame in its pass. From frame
// 3 the holder pass steps 0, then 1. Frame 5 is 0's reversal frame, but 1
// asks nothing. The strike lands in frame 7 with one frame left: 20 x (50 +
// 50) / 100 = 20 off 1's health. In frame 8 both have run out: the
// resolution has nothing for a move of kind 0, so 0 rests (0x27, run in
// the same frame) and lets go; 1, stepped after it in the main pass, falls
// into its end stance 4, standing, and runs that in the same frame too.
TEST_F(StrikeExchange, AStrikeLandsWithOneFrameLeftAndTheDefenderFalls) {
    hold(0, kButtonA);
    frames(9, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=1 s=0 l=0 hp=200 rv=0 rq=0 dr=0 held=255 link=0 c=0 | "
        "1: a=1 s=0 l=0 hp=200 rv=0 rq=0 dr=0 held=255 link=1 c=0",
        "f2 | 0: a=68 s=0 l=5 hp=200 rv=0 rq=0 dr=1 held=1 link=0 c=0 | "
        "1: a=69 s=0 l=5 hp=200 rv=0 rq=0 dr=0 held=255 link=0 c=0",
        "f3 | 0: a=68 s=0 l=4 hp=200 rv=0 rq=0 dr=1 held=1 link=0 c=0 | "
        "1: a=69 s=0 l=4 hp=200 rv=0 rq=0 dr=0 held=255 link=0 c=0",
        "f4 | 0: a=68 s=0 l=3 hp=200 rv=0 rq=0 dr=1 held=1 link=0 c=0 | "
        "1: a=69 s=0 l=3 hp=200 rv=0 rq=0 dr=0 held=255 link=0 c=0",
        "f5 | 0: a=68 s=0 l=2 hp=200 rv=0 rq=0 dr=1 held=1 link=0 c=0 | "
        "1: a=69 s=0 l=2 hp=200 rv=0 rq=0 dr=0 held=255 link=0 c=0",
        "f6 | 0: a=68 s=0 l=1 hp=200 rv=0 rq=0 dr=1 held=1 link=0 c=0 | "
        "1: a=69 s=0 l=1 hp=200 rv=0 rq=0 dr=0 held=255 link=0 c=0",
        "f7 | 0: a=68 s=0 l=0 hp=200 rv=0 rq=0 dr=1 held=1 link=0 c=0 | "
        "1: a=69 s=0 l=0 hp=180 rv=0 rq=0 dr=0 held=255 link=0 c=0",
        "f8 | 0: a=39 s=0 l=0 hp=200 rv=0 rq=0 dr=0 held=255 link=0 c=0 | "
        "1: a=1 s=0 l=0 hp=180 rv=0 rq=0 dr=0 held=255 link=0 c=0",
        "f9 | 0: a=39 s=0 l=0 hp=200 rv=0 rq=0 dr=0 held=255 link=0 c=0 | "
        "1: a=1 s=0 l=0 hp=180 rv=0 rq=0 dr=0 held=255 link=0 c=0",
    };
    EXPECT_EQ(recorder.lines(), want);
    const auto hits = calls_of(kHit);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].a0, record(0));
    EXPECT_EQ(hits[0].a1, record(0));
    EXPECT_EQ(hits[0].a2, record(1));
    // The follow-up took 0's move code and cleared 1's result byte; 0's move
    // allows no knock-out, so 1 stays standing.
    EXPECT_EQ(read(ram, record(1), R::received_move_code), kStrikeCode);
    EXPECT_EQ(read(ram, record(1), R::hit_reaction_bits), 0);
    EXPECT_EQ(own_runs(), (std::vector<std::string>{"f1 0:0x01", "f2 0:0x01", "f8 0:0x27", "f9 0:0x27"}));
}

// 1 asks for the reversal from the start. On frame 5, 0's reversal frame,
// 0 marks itself reversed, plays 1's answer step 1 (five frames) and takes
// 0x43 from the next frame on, linked to 1; 1, stepped right after it,
// takes the lead (the drive bit and 0 held) and plays its own step 0 (four
// frames) in 0x42. From frame 6 1 drives, so it steps first. Nobody hits.
TEST_F(StrikeExchange, AStrikeReversedOnItsFrameHandsTheLeadOver) {
    set_flags_b(1, xlate::bits(FlagsB::reversal_request));
    hold(0, kButtonA);
    frames(7, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=1 s=0 l=0 hp=200 rv=0 rq=0 dr=0 held=255 link=0 c=0 | "
        "1: a=1 s=0 l=0 hp=200 rv=0 rq=1 dr=0 held=255 link=1 c=0",
        "f2 | 0: a=68 s=0 l=5 hp=200 rv=0 rq=0 dr=1 held=1 link=0 c=0 | "
        "1: a=69 s=0 l=5 hp=200 rv=0 rq=1 dr=0 held=255 link=0 c=0",
        "f3 | 0: a=68 s=0 l=4 hp=200 rv=0 rq=0 dr=1 held=1 link=0 c=0 | "
        "1: a=69 s=0 l=4 hp=200 rv=0 rq=1 dr=0 held=255 link=0 c=0",
        "f4 | 0: a=68 s=0 l=3 hp=200 rv=0 rq=0 dr=1 held=1 link=0 c=0 | "
        "1: a=69 s=0 l=3 hp=200 rv=0 rq=1 dr=0 held=255 link=0 c=0",
        "f5 | 0: a=67 s=0 l=4 hp=200 rv=1 rq=0 dr=0 held=255 link=1 c=0 | "
        "1: a=66 s=0 l=3 hp=200 rv=0 rq=1 dr=1 held=0 link=0 c=0",
        "f6 | 0: a=67 s=0 l=3 hp=200 rv=1 rq=0 dr=0 held=255 link=1 c=0 | "
        "1: a=66 s=0 l=2 hp=200 rv=0 rq=1 dr=1 held=0 link=0 c=0",
        "f7 | 0: a=67 s=0 l=2 hp=200 rv=1 rq=0 dr=0 held=255 link=1 c=0 | "
        "1: a=66 s=0 l=1 hp=200 rv=0 rq=1 dr=1 held=0 link=0 c=0",
    };
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(read(ram, record(0), R::animation), kReversed);
    EXPECT_EQ(read(ram, record(1), R::animation), kReversal);
    EXPECT_TRUE(calls_of(kHit).empty());
    EXPECT_EQ(own_runs(), (std::vector<std::string>{"f1 0:0x01", "f2 0:0x01", "f6 0:0x43", "f7 0:0x43"}));
}

// One frame of each attacker/defender couple from a set state: 0 at an
// animation frame with a reversal frame, frames left, 1's request and mark.
// Only the exact frame with the request and without the mark reverses; the
// hit comes with one frame left unless the attacker was reversed.
TEST_F(StrikeExchange, TheReversalIsTakenOnItsExactFrameOnly) {
    struct Case {
        const char* name;
        int16_t frame, reversal_frame, left;
        bool request, mark;
        bool reverses, hits;
    };
    const Case cases[] = {
        {"on the frame with the request", 3, 3, 4, true, false, true, false},
        {"a frame early", 2, 3, 4, true, false, false, false},
        {"a frame late", 4, 3, 4, true, false, false, false},
        {"no request", 3, 3, 4, false, false, false, false},
        {"the defender is marked itself", 3, 3, 4, true, true, false, false},
        {"one frame left hits", 5, 3, 1, true, false, false, true},
        {"two frames left do not", 4, 3, 2, false, false, false, false},
        {"reversed with one frame left does not hit", 5, 5, 1, true, false, true, false},
    };
    struct Couple {
        uint32_t attacker, defender;
        int16_t attacker_after, defender_after; // reversed: the actions both take
    };
    const Couple couples[] = {{kAttacker, kDefender, kReversedAttacker, kReversingDefender},
                              {kInPlaceAttacker, kLeadingHandler, kLedAttacker, kLeadingDefender}};
    for (const Couple& couple : couples) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (couple.attacker == kAttacker ? ", to 0x43" : ", in place"));
            fresh();
            handler(0, kAttack, couple.attacker);
            handler(1, kDefend, couple.defender);
            pair_up();
            for (uint32_t i = 0; i < 2; i++) {
                write(ram, record(i), R::animation, kTaken);
                write(ram, record(i), R::frames_left, int16_t{5});
            }
            xlate::test::call(func_800A63F8, ram, xlate::test::regs(record(0), 0, kStrike));
            xlate::test::call(func_800A63F8, ram, xlate::test::regs(record(1), 1, kAnswer));
            write(ram, record(0), R::frame, c.frame);
            write(ram, record(0), R::frames_left, c.left);
            write(ram, R::play.at(record(0)), engine::AnimPlayRecord::timing, engine::AnimPlayRecord::reversal_frame,
                  static_cast<uint8_t>(c.reversal_frame));
            if (c.request) {
                set_flags_b(1, xlate::bits(FlagsB::reversal_request));
            }
            if (c.mark) {
                set_flags_b(1, xlate::bits(FlagsB::reversed));
            }
            frame();
            EXPECT_EQ(flag(0, FlagsB::reversed), c.reverses);
            EXPECT_EQ(calls_of(kHit).size(), c.hits ? 1u : 0u);
            EXPECT_EQ(read(ram, record(0), R::action), c.reverses ? couple.attacker_after : kAttack);
            EXPECT_EQ(read(ram, record(1), R::action), c.reverses ? couple.defender_after : kDefend);
            // The lead goes with the reversal, in the same frame.
            EXPECT_EQ(flag(0, FlagsB::drives_pair), !c.reverses);
            EXPECT_EQ(flag(1, FlagsB::drives_pair), c.reverses);
            EXPECT_EQ(read(ram, record(0), R::first_held), c.reverses ? 0xFF : 1);
            EXPECT_EQ(read(ram, record(1), R::first_held), c.reverses ? 0 : 0xFF);
            EXPECT_EQ(read(ram, record(0), R::first_link), c.reverses ? 1 : 0);
            if (c.reverses) {
                EXPECT_EQ(read(ram, record(0), R::animation), kReversed);
                EXPECT_EQ(read(ram, record(1), R::animation), kReversal);
            }
        }
    }
}

// A resolution that starts actions (kind 0x7B: 0x1E at step 1) leaves the
// attacker's lead bit and held byte as they were; without one the attacker
// rests and lets go.
TEST_F(StrikeExchange, TheResolutionThatStartsActionsKeepsTheLead) {
    for (const uint32_t attacker : {kAttacker, kInPlaceAttacker}) {
        for (const bool starts : {true, false}) {
            SCOPED_TRACE(std::string(attacker == kAttacker ? "to 0x43" : "in place") +
                         (starts ? ", resolved" : ", closed"));
            fresh();
            hand_over_to({0x1E, kRest});
            handler(0, kAttack, attacker);
            handler(1, kDefend, kDefender);
            pair_up();
            xlate::test::call(func_800A63F8, ram, xlate::test::regs(record(0), 0, kStrike));
            write(ram, R::move.at(record(0)), MoveParameters::kind, uint8_t{starts ? 0x7B : 0});
            write(ram, R::play.at(record(0)), engine::AnimPlayRecord::end_stance, uint8_t{4});
            write(ram, record(0), R::animation, kStrikeAnimation);
            write(ram, record(1), R::animation, kTaken);
            write(ram, record(1), R::frames_left, int16_t{3});
            frame();
            EXPECT_EQ(read(ram, record(0), R::action), starts ? 0x1E : kRest);
            EXPECT_EQ(flag(0, FlagsB::drives_pair), starts);
            EXPECT_EQ(read(ram, record(0), R::first_held), starts ? 1 : 0xFF);
        }
    }
}

// A defender whose attacker was not reversed falls when its animation runs
// out, not a frame earlier: into its end stance, then the follow-up with
// the attacker, itself and mode 2. 0's move allows the knock-out by move and
// the roll grants it (0x2, action 0x26); mode 2 copies the end stance and
// adds 0x8 for one above 6, which the other modes do not do both ways.
TEST_F(StrikeExchange, TheDefenderFallsWhenItsAnimationRunsOut) {
    struct Case {
        uint8_t stance;
        int16_t left;
        bool falls;
        uint8_t reasons;
    };
    const Case cases[] = {{8, 1, false, 0xFF}, {8, 0, true, 0xA}, {4, 0, true, 0x2}};
    for (const uint32_t defender : {kDefender, kLeadingHandler}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(defender == kDefender ? "to 0x42" : "to 0x4A") + ", stance " +
                         std::to_string(c.stance) + ", left " + std::to_string(c.left));
            fresh();
            step_animation(kTaken, 6, c.stance);
            hand_over_to({0x26, 0x28});
            use_routine(kAttack, 6, [](uint8_t*, xlate_context*) {});
            on_call(kSituation, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
            write(ram, record(0), R::action, kAttack);
            handler(1, kDefend, defender);
            xlate::test::call(func_800A63F8, ram, xlate::test::regs(record(0), 0, kStrike));
            write(ram, R::move.at(record(0)), MoveParameters::situation_level_1, uint8_t{1});
            xlate::test::call(func_800A0E48, ram, xlate::test::regs(record(1), kTaken, 1));
            write(ram, record(1), R::frames_left, c.left);
            frame();
            EXPECT_EQ(read(ram, record(1), R::action), c.falls ? 0x26 : kDefend);
            EXPECT_EQ(read(ram, record(1), R::hit_reaction_bits), c.reasons);
            const auto rolls = calls_of(kSituation);
            ASSERT_EQ(rolls.size(), c.falls ? 1u : 0u);
            if (c.falls) {
                EXPECT_EQ(rolls[0].a0, record(0));
                EXPECT_EQ(rolls[0].a1, record(1));
                EXPECT_EQ(rolls[0].a2, 4u) << "the knock-out by move";
                EXPECT_EQ(read(ram, record(1), R::stance), c.stance);
                EXPECT_EQ(read(ram, record(1), R::received_move_code), kStrikeCode);
            }
        }
    }
}

// Any of the attacker's contact bits 0x70 keeps the pair's body-box
// correction off in the first couple: read from its own word by the
// attacker, from its opponent's by the defender. The second couple always
// corrects. The inside region ends at z = 20 here, so a correction moves 0
// back from its box's 30 past z = 0.
TEST_F(StrikeExchange, TheAttackersContactBitsKeepTheCorrectionOff) {
    struct Case {
        uint32_t handler;
        uint32_t own_bits, opponent_bits;
        bool corrects;
    };
    const Case cases[] = {
        {kAttacker, 0, 0, true},           {kAttacker, 0x10, 0, false},      {kAttacker, 0x40, 0x70, false},
        {kAttacker, 0, 0x70, true},        {kDefender, 0, 0x20, false},      {kDefender, 0x70, 0, true},
        {kInPlaceAttacker, 0x70, 0, true}, {kLeadingHandler, 0, 0x70, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.handler) + " " + std::to_string(c.own_bits) + " " +
                     std::to_string(c.opponent_bits));
        fresh();
        ram.set_f32(rom::kArenaRegions.address, 20.0f);
        handler(0, kAttack, c.handler);
        write(ram, record(1), R::action, kIdle);
        write(ram, record(0), R::animation, kStrikeAnimation);
        write(ram, record(0), R::frames_left, int16_t{3});
        write(ram, record(0), R::contact_descriptor, c.own_bits);
        write(ram, record(1), R::contact_descriptor, c.opponent_bits);
        frame();
        EXPECT_EQ(read(ram, record(0), R::z) != 0.0f, c.corrects) << read(ram, record(0), R::z);
    }
}

// The lesser strike selects the own move four entries before the selected
// one (24 gives 20) and plays its step 0 from the start (mode 3); its six
// frames run out in frame 7, where it hits and, with nothing resolved, rests.
TEST_F(StrikeExchange, TheLesserStrikeIsTheMoveFourEntriesBefore) {
    handler(0, 0x46, 0x800ADCD8);
    write(ram, record(1), R::action, kIdle);
    pair_up();
    write(ram, record(0), R::move_index, int16_t{kStrike + 4});
    FrameRecorder trace{{0, 1},
                        {watch("a", R::action), watch("s", R::step), watch("l", R::frames_left), watch("hp", R::health),
                         watch_b("dr", FlagsB::drives_pair)}};
    frames(7, &trace);
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{
                                 "f1 | 0: a=70 s=1 l=5 hp=200 dr=1 | 1: a=65 s=0 l=0 hp=200 dr=0",
                                 "f2 | 0: a=70 s=1 l=4 hp=200 dr=1 | 1: a=65 s=0 l=0 hp=200 dr=0",
                                 "f3 | 0: a=70 s=1 l=3 hp=200 dr=1 | 1: a=65 s=0 l=0 hp=200 dr=0",
                                 "f4 | 0: a=70 s=1 l=2 hp=200 dr=1 | 1: a=65 s=0 l=0 hp=200 dr=0",
                                 "f5 | 0: a=70 s=1 l=1 hp=200 dr=1 | 1: a=65 s=0 l=0 hp=200 dr=0",
                                 "f6 | 0: a=70 s=1 l=0 hp=200 dr=1 | 1: a=65 s=0 l=0 hp=200 dr=0",
                                 "f7 | 0: a=39 s=0 l=0 hp=200 dr=0 | 1: a=65 s=0 l=0 hp=180 dr=0",
                             }));
    EXPECT_EQ(read(ram, record(0), R::move_index), kStrike);
    EXPECT_EQ(read(ram, record(0), R::animation), kStrikeAnimation);
    EXPECT_EQ(read(ram, kLastPlayMode.at(0), WordEntry::value), 3);
    EXPECT_EQ(calls_of(kHit).size(), 1u);
}

// Thrown aside (action 0x45) around its thrower: 0 plays 1's answer step 1
// (five frames, mode 2) and starts the six-frame path in its first frame,
// taking the path's first step at once. The animation runs out in frame 6,
// with the path's last step: 0 falls into its end stance 4 (standing) and
// the follow-up is handed 1 as the thrower.
TEST_F(StrikeExchange, TheThrownParticipantFallsWhenItsAnimationRunsOut) {
    constexpr int16_t kThrownAside = 0x45;
    handler(0, kThrownAside, 0x800ADEA8);
    write(ram, record(1), R::action, kIdle);
    xlate::test::call(func_800A63F8, ram, xlate::test::regs(record(1), 1, kAnswer));
    FrameRecorder trace{
        {0}, {watch("a", R::action), watch("s", R::step), watch("l", R::frames_left), watch("path", R::step_counter)}};
    frames(6, &trace);
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{
                                 "f1 | 0: a=69 s=1 l=4 path=5",
                                 "f2 | 0: a=69 s=1 l=3 path=4",
                                 "f3 | 0: a=69 s=1 l=2 path=3",
                                 "f4 | 0: a=69 s=1 l=1 path=2",
                                 "f5 | 0: a=69 s=1 l=0 path=1",
                                 "f6 | 0: a=1 s=0 l=0 path=0",
                             }));
    EXPECT_EQ(read(ram, record(0), R::animation), kReversed);
    EXPECT_EQ(read(ram, kLastPlayMode.at(0), WordEntry::value), 2);
    // The follow-up took 1's move code: 1 threw.
    EXPECT_EQ(read(ram, record(0), R::received_move_code), kAnswerCode);
    EXPECT_EQ(read(ram, record(0), R::hit_reaction_bits), 0);
    EXPECT_EQ(own_runs(), (std::vector<std::string>{"f6 0:0x01"}));
}

} // namespace
} // namespace brx::match::test
