// The move-routine frame over the real control step and dispatcher: a new
// action in the same frame or the next, a step past the routine's count, the
// partner's reset when its action is set after it ran, and a paired exchange
// from a held button through the lead passing to the normal end, recorded
// frame by frame. The test routines below are written in the move routines'
// form (src/match/moves/README.md).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/match/dispatcher.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/match/random_records.h"
#include "match/moves/move_frame.h"
#include "move_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::trace;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using namespace brx::match::moves;

constexpr int16_t kStand = 0x01;
constexpr int16_t kLead = 0x0A;
constexpr int16_t kFollow = 0x0B;
constexpr int16_t kTurnLead = 0x4C;
constexpr int16_t kTurnFollow = 0x4D;
constexpr int16_t kLeadAnimation = 3000;
constexpr int16_t kFollowAnimation = 3001;
constexpr int16_t kTurnAnimation = 3002;
constexpr int16_t kTurnedAnimation = 3003;
constexpr uint16_t kUp = 0x0800;
constexpr int16_t kGripEnds = 0x1; // in the leader's +0x350
constexpr int16_t kLetGo = 0x2;    // in the follower's +0x350
constexpr uint32_t kEvenChance = 500;
constexpr uint32_t kPlayOnce = 1;

int16_t scratch(const uint8_t* rdram, uint32_t record) {
    return read(rdram, record, R::action_scratch);
}
void raise(uint8_t* rdram, uint32_t record, int16_t bits) {
    write(rdram, record, R::action_scratch, static_cast<int16_t>(scratch(rdram, record) | bits));
}
void play(uint8_t* rdram, xlate_context* ctx, uint32_t record, int16_t animation) {
    call(func_800A0E48, rdram, ctx, record, static_cast<uint32_t>(animation), kPlayOnce);
}

// Standing: up held starts the pair, this participant leading at once, its
// opponent following from its next call.
void stand(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cur = current(rdram);
    const uint32_t opp = opponent(rdram);
    if ((xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held) & kUp) == 0) {
        return;
    }
    change_flags(rdram, cur, 0, flag_b(FlagsB::drives_pair));
    write(rdram, cur, R::first_held, opponent_index(rdram));
    write(rdram, opp, R::first_link, current_index(rdram));
    call(func_800A54B0, rdram, ctx, opp, kFollow);
    call(func_800A553C, rdram, ctx, cur, kLead);
}

// The leader: set-up falling into the grip, the grip's end signalled on the
// animation's last frame, then the lead handed over once the follower lets go.
void lead(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cur = current(rdram);
    const uint32_t opp = opponent(rdram);
    change_flags(rdram, cur, 0, flag_a(FlagsA::guard));
    switch (step_of(rdram, cur)) {
        case 0:
            write(rdram, cur, R::step_counter, int16_t{0});
            play(rdram, ctx, cur, kLeadAnimation);
            advance(rdram, cur);
            [[fallthrough]];
        case 1:
            write(rdram, cur, R::step_counter, static_cast<int16_t>(read(rdram, cur, R::step_counter) + 1));
            if (last_frame(rdram, cur)) {
                raise(rdram, cur, kGripEnds);
                advance(rdram, cur);
            }
            return;
        case 2:
            if ((scratch(rdram, opp) & kLetGo) != 0) {
                call(func_800A54B0, rdram, ctx, opp, kTurnLead);
                call(func_800A54B0, rdram, ctx, cur, kTurnFollow);
            }
            return;
        default:
            return;
    }
}

// The follower: plays its half, and once the grip ends lets go on a roll.
void follow(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cur = current(rdram);
    const uint32_t opp = opponent(rdram);
    change_flags(rdram, cur, 0, flag_a(FlagsA::guard));
    switch (step_of(rdram, cur)) {
        case 0:
            play(rdram, ctx, cur, kFollowAnimation);
            advance(rdram, cur);
            return;
        case 1:
            if ((scratch(rdram, opp) & kGripEnds) != 0 && call(func_800A0410, rdram, ctx, kEvenChance) != 0) {
                raise(rdram, cur, kLetGo);
            }
            return;
        default:
            return;
    }
}

// The former follower leads: it writes the link, and ends normally once its
// animation has run out.
void turn_lead(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cur = current(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            take_lead(rdram, cur, opponent(rdram));
            play(rdram, ctx, cur, kTurnAnimation);
            advance(rdram, cur);
            return;
        case 1:
            if (run_out(rdram, cur)) {
                let_go(rdram, cur);
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}

// The former leader follows until its leader rests.
void turn_follow(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cur = current(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            play(rdram, ctx, cur, kTurnedAnimation);
            advance(rdram, cur);
            return;
        case 1:
            if (read(rdram, opponent(rdram), R::action) == kRestAction) {
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}

// Resting counts its calls in +0x14.
void rest(uint8_t* rdram, xlate_context*) {
    const uint32_t cur = current(rdram);
    write(rdram, cur, R::step_counter, static_cast<int16_t>(read(rdram, cur, R::step_counter) + 1));
}

class MoveFrame : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kStand);
        use_routine(kStand, 0, stand);
        use_routine(kRestAction, 5, rest);
        animation(kLeadAnimation, 3);
        animation(kFollowAnimation, 3);
        animation(kTurnAnimation, 2);
        animation(kTurnedAnimation, 2);
    }

    // The paired exchange: up held before frame 1 only, then ten frames
    // recorded. Each pad read collects the transfer the previous one started:
    // up reaches the command bits in frame 2, and in frame 2 only, though let
    // go before it.
    std::vector<std::string> exchange() {
        use_routine(kLead, 1, lead);
        use_routine(kFollow, 2, follow);
        use_routine(kTurnLead, 3, turn_lead);
        use_routine(kTurnFollow, 4, turn_follow);
        FrameRecorder recorder({0, 1}, {watch("a", R::action), watch("s", R::step), watch("c", R::step_counter),
                                        watch("m", R::action_scratch), watch("held", R::first_held),
                                        watch("link", R::first_link), watch_b("again", FlagsB::run_again),
                                        watch_b("drives", FlagsB::drives_pair)});
        hold(0, kUp);
        frames(1, &recorder);
        hold(0, 0);
        frames(9, &recorder);
        return recorder.lines();
    }
    int16_t slot(uint32_t k) { return read(ram, kMatchGenerator.address, MatchGenerator::slots, k); }
};

TEST_F(MoveFrame, APairedExchangeFromAHeldButtonToTheNormalEnd) {
    const std::vector<std::string> lines = exchange();
    // The frame order: from a start index that moves on each frame, the pair's
    // leader first with the participant it holds.
    const std::vector<std::string> want = {
        "f1 | 0: a=1 s=0 c=0 m=0 held=255 link=0 again=0 drives=0 | 1: a=1 s=0 c=0 m=0 held=255 link=1 again=0 "
        "drives=0",
        // 1 stands, then 0 starts the pair: 0 leads at once and falls into the
        // grip, 1 follows from its next call.
        "f2 | 0: a=10 s=1 c=1 m=0 held=1 link=0 again=0 drives=1 | 1: a=11 s=0 c=0 m=0 held=255 link=0 again=0 "
        "drives=0",
        "f3 | 0: a=10 s=1 c=2 m=0 held=1 link=0 again=0 drives=1 | 1: a=11 s=1 c=0 m=0 held=255 link=0 again=0 "
        "drives=0",
        // The lead animation's last frame: the grip ends; the roll draws 504 and fails.
        "f4 | 0: a=10 s=2 c=3 m=1 held=1 link=0 again=0 drives=1 | 1: a=11 s=1 c=0 m=0 held=255 link=0 again=0 "
        "drives=0",
        // The second draws 500 and passes: 1 lets go.
        "f5 | 0: a=10 s=2 c=3 m=1 held=1 link=0 again=0 drives=1 | 1: a=11 s=1 c=0 m=2 held=255 link=0 again=0 "
        "drives=0",
        // Both actions set, the signal words cleared; 1, held, steps after 0
        // and takes the lead.
        "f6 | 0: a=77 s=0 c=3 m=0 held=255 link=1 again=0 drives=0 | 1: a=76 s=1 c=0 m=0 held=0 link=0 again=0 "
        "drives=1",
        "f7 | 0: a=77 s=1 c=3 m=0 held=255 link=1 again=0 drives=0 | 1: a=76 s=1 c=0 m=0 held=0 link=0 again=0 "
        "drives=1",
        // 1's animation has run out: it lets go and rests in the same frame,
        // and so does 0, which sees it resting.
        "f8 | 0: a=39 s=0 c=4 m=0 held=255 link=1 again=0 drives=0 | 1: a=39 s=0 c=1 m=0 held=255 link=0 again=0 "
        "drives=0",
        "f9 | 0: a=39 s=0 c=5 m=0 held=255 link=1 again=0 drives=0 | 1: a=39 s=0 c=2 m=0 held=255 link=0 again=0 "
        "drives=0",
        "f10 | 0: a=39 s=0 c=6 m=0 held=255 link=1 again=0 drives=0 | 1: a=39 s=0 c=3 m=0 held=255 link=0 again=0 "
        "drives=0",
    };
    EXPECT_EQ(lines, want);
    const std::vector<std::string> want_runs = {
        "f1 0:0x01", "f1 1:0x01", "f2 1:0x01", "f2 0:0x01", "f2 0:0x0A", "f3 0:0x0A",  "f3 1:0x0B",  "f4 0:0x0A",
        "f4 1:0x0B", "f5 0:0x0A", "f5 1:0x0B", "f6 0:0x0A", "f6 1:0x4C", "f7 1:0x4C",  "f7 0:0x4D",  "f8 1:0x4C",
        "f8 1:0x27", "f8 0:0x4D", "f8 0:0x27", "f9 0:0x27", "f9 1:0x27", "f10 1:0x27", "f10 0:0x27",
    };
    EXPECT_EQ(runs, want_runs);
    // The follower's two rolls on the kit's generator: library seed 174325,
    // ten values skipped, state 0xD4AC1B8A and increment 0x17D76E01 fill the
    // table {31, 556, 477, 500, ..., 504 in slot 10, ...}; the next library
    // values 0x0300960A and 0x1EC1CFC3 pick slots 10 and 3, drawing 504 (above
    // 500: no) in frame 4 and 500 (at most 500: yes) in frame 5, and refill
    // them with the next steps, 145 and 100.
    std::vector<uint32_t> chances;
    for (const front_end::test::TracedCall& c : calls_of(0x800A0410)) {
        chances.push_back(c.a0);
    }
    EXPECT_EQ(chances, (std::vector<uint32_t>{kEvenChance, kEvenChance}));
    EXPECT_EQ(slot(10), 145);
    EXPECT_EQ(slot(3), 100);
}

// The first roll forced to pass: the follower lets go in frame 4, so the
// frame of the failed roll drops out and everything after comes a frame
// sooner; the counters of the two rests go on to 7 and 4 in frame 10. The
// run order of frames 9 and 10 follows the start index (0 first in 9, 1 in
// 10). The generator is not drawn from: slots 10 and 3 keep 504 and 500.
TEST_F(MoveFrame, APairedExchangeWithAForcedRollLetsGoAFrameSooner) {
    script_chances({1});
    const std::vector<std::string> want = {
        "f1 | 0: a=1 s=0 c=0 m=0 held=255 link=0 again=0 drives=0 | 1: a=1 s=0 c=0 m=0 held=255 link=1 again=0 "
        "drives=0",
        "f2 | 0: a=10 s=1 c=1 m=0 held=1 link=0 again=0 drives=1 | 1: a=11 s=0 c=0 m=0 held=255 link=0 again=0 "
        "drives=0",
        "f3 | 0: a=10 s=1 c=2 m=0 held=1 link=0 again=0 drives=1 | 1: a=11 s=1 c=0 m=0 held=255 link=0 again=0 "
        "drives=0",
        "f4 | 0: a=10 s=2 c=3 m=1 held=1 link=0 again=0 drives=1 | 1: a=11 s=1 c=0 m=2 held=255 link=0 again=0 "
        "drives=0",
        "f5 | 0: a=77 s=0 c=3 m=0 held=255 link=1 again=0 drives=0 | 1: a=76 s=1 c=0 m=0 held=0 link=0 again=0 "
        "drives=1",
        "f6 | 0: a=77 s=1 c=3 m=0 held=255 link=1 again=0 drives=0 | 1: a=76 s=1 c=0 m=0 held=0 link=0 again=0 "
        "drives=1",
        "f7 | 0: a=39 s=0 c=4 m=0 held=255 link=1 again=0 drives=0 | 1: a=39 s=0 c=1 m=0 held=255 link=0 again=0 "
        "drives=0",
        "f8 | 0: a=39 s=0 c=5 m=0 held=255 link=1 again=0 drives=0 | 1: a=39 s=0 c=2 m=0 held=255 link=0 again=0 "
        "drives=0",
        "f9 | 0: a=39 s=0 c=6 m=0 held=255 link=1 again=0 drives=0 | 1: a=39 s=0 c=3 m=0 held=255 link=0 again=0 "
        "drives=0",
        "f10 | 0: a=39 s=0 c=7 m=0 held=255 link=1 again=0 drives=0 | 1: a=39 s=0 c=4 m=0 held=255 link=0 again=0 "
        "drives=0",
    };
    EXPECT_EQ(exchange(), want);
    const std::vector<std::string> want_runs = {
        "f1 0:0x01", "f1 1:0x01", "f2 1:0x01", "f2 0:0x01", "f2 0:0x0A", "f3 0:0x0A",  "f3 1:0x0B",  "f4 0:0x0A",
        "f4 1:0x0B", "f5 0:0x0A", "f5 1:0x4C", "f6 1:0x4C", "f6 0:0x4D", "f7 1:0x4C",  "f7 1:0x27",  "f7 0:0x4D",
        "f7 0:0x27", "f8 0:0x27", "f8 1:0x27", "f9 0:0x27", "f9 1:0x27", "f10 1:0x27", "f10 0:0x27",
    };
    EXPECT_EQ(runs, want_runs);
    EXPECT_EQ(slot(10), 504);
    EXPECT_EQ(slot(3), 500);
}

// Advances and marks its signal word on every call; participant 0 sets its
// opponent's action on its second call.
void busy(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cur = current(rdram);
    advance(rdram, cur);
    write(rdram, cur, R::action_scratch, int16_t{0x55});
    if (current_index(rdram) == 0 && step_of(rdram, cur) == 2) {
        call(func_800A54B0, rdram, ctx, opponent(rdram), kFollow);
    }
}

TEST_F(MoveFrame, APartnerWhoseActionIsSetAfterItRanStartsAtStepZeroWithItsSignalWordClear) {
    std::vector<std::pair<uint16_t, int16_t>> seen;
    use_routine(kStand, 0, busy);
    use_routine(kFollow, 2, [&seen](uint8_t* rdram, xlate_context*) {
        const uint32_t cur = current(rdram);
        seen.emplace_back(step_of(rdram, cur), scratch(rdram, cur));
    });
    frames(3);
    // Frame 2 runs 1 before 0, which sets 1's action after it ran.
    EXPECT_EQ(runs,
              (std::vector<std::string>{"f1 0:0x01", "f1 1:0x01", "f2 1:0x01", "f2 0:0x01", "f3 0:0x01", "f3 1:0x0B"}));
    EXPECT_EQ(seen, (std::vector<std::pair<uint16_t, int16_t>>{{0, 0}}));
}

TEST_F(MoveFrame, AStepAtOrAboveTheCountDoesNothingFrameAfterFrame) {
    use_routine(kLead, 1, lead);
    for (const int16_t step : {int16_t{3}, int16_t{0x7FFF}, int16_t{-1}}) {
        SCOPED_TRACE(step);
        place_pair(kStand);
        const uint32_t me = kParticipantRecords.at(0);
        write(ram, me, R::action, kLead);
        write(ram, me, R::step, step);
        write(ram, me, R::step_counter, int16_t{7});
        runs.clear();
        frames(3);
        EXPECT_EQ(read(ram, me, R::action), kLead);
        EXPECT_EQ(read(ram, me, R::step), step);
        EXPECT_EQ(read(ram, me, R::step_counter), 7);
        EXPECT_EQ(read(ram, me, R::action_scratch), 0);
        EXPECT_EQ(read(ram, me, R::animation), -1);
        EXPECT_EQ(runs.size(), 6u) << "called once a frame";
    }
}

TEST_F(MoveFrame, TheThreeHitFormsNameWhoHurtsWhom) {
    use_routine(kStand, 0, [](uint8_t* rdram, xlate_context* ctx) {
        const uint32_t cur = current(rdram);
        const uint32_t opp = opponent(rdram);
        hit_opponent(rdram, ctx, cur, opp);
        hurt_by_opponent(rdram, ctx, cur, opp);
        countered(rdram, ctx, cur, opp, 7);
    });
    write(ram, kParticipantRecords.at(1), R::slot_code, int16_t{-1});
    frames(1);
    const uint32_t me = kParticipantRecords.at(0);
    const uint32_t them = kParticipantRecords.at(1);
    std::vector<std::vector<uint32_t>> hits;
    for (const front_end::test::TracedCall& c : trace()) {
        if (c.address == 0x8009DF20 || c.address == 0x800A649C) {
            hits.push_back({c.address, c.a0, c.a1, c.address == 0x8009DF20 ? c.a2 : 0});
        }
    }
    EXPECT_EQ(hits, (std::vector<std::vector<uint32_t>>{{0x8009DF20, me, me, them},
                                                        {0x8009DF20, them, them, me},
                                                        {0x800A649C, me, 7, 0},
                                                        {0x8009DF20, me, them, me}}));
}

} // namespace
} // namespace brx::match::test
