// The CPU's state routines of states 1 to 23 and 37 and the routines the
// states share: per state the commands of each frame and the phase or state
// it leaves, from the own action, the opponent's situation and the draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cpu_state_fixture.h"
#include "game/match/cpu.h"
#include "game/rom_data.h"
#include "xlate/rdram.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;

// Addresses of the shared routines, which call_routine enters directly. These tests therefore
// check the value a routine returns, while the state tests further down check the commands and the
// state a whole frame leaves behind.
constexpr uint32_t kValuePick = 0x800DF948;
constexpr uint32_t kHeadingCode = 0x800E0710;
constexpr uint32_t kAction61Timing = 0x800E2E80;
constexpr uint32_t kSituation6Timing = 0x800E3608;
constexpr uint32_t kSectorDirection = 0x800E55E8;
constexpr uint32_t kAxisDirection = 0x800E5644;

// Adds nothing to the base fixture. Unlike CpuStates it leaves the sector table unplanted, so a
// test that needs a ROM table writes it itself.
class CpuHelpers : public CpuStateFixture {};

// The routine walks the list from its start and stops at the first entry whose threshold is not
// below the draw. The comparison includes equality: a draw of 100 still takes the entry with
// threshold 100, and 101 moves on to the one with 500.
TEST_F(CpuHelpers, AValuePickTakesTheFirstEntryReachingTheDraw) {
    const uint32_t list = rom::kHeldDirectionPicks.address;
    // Thresholds have to rise along the list, since the first match wins. The -1 marks the end and
    // carries a value of its own, so a draw of 501 or 999 still gets a result, 0x0400.
    const std::initializer_list<std::pair<int16_t, uint16_t>> entries = {{100, 0x0100}, {500, 0x0200}, {-1, 0x0400}};
    uint32_t e = list;
    for (const auto& [threshold, value] : entries) {
        write(ram, e, ValueEntry::threshold, threshold);
        write(ram, e, ValueEntry::value, value);
        // Entries lie back to back, so the next one starts a full entry size further on.
        e += ValueEntry::size;
    }
    struct Case {
        int16_t draw;
        int32_t value;
    };
    // Past every threshold the list's -1 entry gives its value.
    for (const Case c : {Case{0, 0x0100}, Case{100, 0x0100}, Case{101, 0x0200}, Case{500, 0x0200}, Case{501, 0x0400},
                         Case{999, 0x0400}}) {
        SCOPED_TRACE(c.draw);
        rolls({c.draw});
        EXPECT_EQ(call_routine(kValuePick, list), c.value);
    }
}

// Two entries in the last bytes of RDRAM, both below the draw, and no end
// entry: the pick stops at the last one.
TEST_F(CpuHelpers, AValueListWithoutAnEndStopsAtTheEndOfRdram) {
    // Two entry sizes before the end of RDRAM, so the second entry finishes exactly on the last
    // byte and reading a third would leave memory.
    const uint32_t list = xlate::kRdramWindowStart + xlate::kConsoleRdramSize - 2 * ValueEntry::size;
    write(ram, list, ValueEntry::threshold, int16_t{10});
    write(ram, list, ValueEntry::value, uint16_t{0x0100});
    write(ram, list + ValueEntry::size, ValueEntry::threshold, int16_t{20});
    write(ram, list + ValueEntry::size, ValueEntry::value, uint16_t{0x0200});
    // 900 is above both thresholds, 10 and 20, so neither entry ends the walk by its own rule.
    rolls({900});
    // The capture has to start before the call, because the routine reports the missing end entry
    // on stderr during the pick. Both the value and the message are checked: the pick must return
    // the last entry's value and also say why it stopped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(call_routine(kValuePick, list), 0x0200);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("runs to the end of RDRAM"), std::string::npos);
}

TEST_F(CpuHelpers, TheAxisDirectionHasADeadZoneOf12PerAxis) {
    struct Case {
        float x, z;
        int32_t bits;
    };
    for (const Case c :
         {Case{12.0f, -12.0f, 0}, Case{0.0f, 0.0f, 0}, Case{12.5f, 0.0f, 0x0100}, Case{-12.5f, 3.0f, 0x0200},
          Case{5.0f, 40.0f, 0x0800}, Case{-5.0f, -40.0f, 0x0400}, Case{-30.0f, 30.0f, 0x0A00}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        // The own point lies off the origin, so a routine that used the opponent's absolute
        // position instead of the difference would fail.
        body_point(own, 100.0f, -50.0f);
        body_point(opp, 100.0f + c.x, -50.0f + c.z);
        EXPECT_EQ(call_routine(kAxisDirection), c.bits);
    }
}

// The direction comes in two steps: the offset to the opponent picks one of eight sectors, and the
// sector indexes a table of command bits. Planting the table makes the expected bits depend on
// values known here.
TEST_F(CpuHelpers, TheSectorDirectionReadsTheSectorsTable) {
    // Even sectors carry one direction bit and odd sectors the two of their neighbours. Sector 1,
    // between +z and +x, is 0x0800 | 0x0100 = 0x0900.
    const uint16_t table[8] = {0x0800, 0x0900, 0x0100, 0x0500, 0x0400, 0x0600, 0x0200, 0x0A00};
    for (uint32_t k = 0; k < 8; k++) {
        // The table holds 16-bit values, hence the step of 2 bytes per sector.
        ram.set_u16(rom::kSectorDirections.address + 2 * k, table[k]);
    }
    struct Case {
        float x, z;
        int32_t bits;
    };
    // Sector 0 along +z, 2 along +x, 4 along -z, 6 along -x.
    for (const Case c : {Case{0.0f, 80.0f, 0x0800}, Case{80.0f, 0.0f, 0x0100}, Case{0.0f, -80.0f, 0x0400},
                         Case{-80.0f, 0.0f, 0x0200}, Case{60.0f, 60.0f, 0x0900}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        // Both points are shifted by 10 on each axis, so again only the difference can give the
        // expected sector.
        body_point(own, 10.0f, 10.0f);
        body_point(opp, 10.0f + c.x, 10.0f + c.z);
        EXPECT_EQ(call_routine(kSectorDirection), c.bits);
    }
}

// Compares the context's heading with four fixed headings first and with the directions to the
// four corners second, and returns a code for the first near one or -1. In these cases fixed
// heading 1 gives 2, fixed heading 2 gives 4 and corner 1 gives 3. Near means a difference of at
// most 169.
TEST_F(CpuHelpers, TheHeadingCodeTriesTheFixedHeadingsBeforeTheCorners) {
    // Corner 1 lies at heading 512 from the own point, the others far from it.
    const float corners[4][2] = {{-100.0f, -100.0f}, {100.0f, 100.0f}, {-100.0f, 100.0f}, {100.0f, -100.0f}};
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_f32(rom::kCornerPoints.address + CornerPoint::size * k, corners[k][0]);
        ram.set_f32(rom::kCornerPoints.address + CornerPoint::size * k + 4, corners[k][1]);
    }
    // The corner directions are taken from the own point. From the origin, corner 1 at 100, 100
    // lies on the diagonal, which is heading 512 of 4096 units per turn.
    body_point(own, 0.0f, 0.0f);
    struct Case {
        int32_t heading;
        std::vector<int32_t> fixed;
        int32_t code;
    };
    // In the wrap case, 4000 and 50 are 3950 apart as plain numbers but only 4096 - 4000 + 50 =
    // 146 around the circle, so fixed heading 1 is near. In the last case 1100 is 588 away from
    // corner 1 and 900 away from the closest fixed heading, so no code fits.
    for (const Case& c : {
             Case{512, {2000, 2000, 600, 2000}, 4},  // a fixed heading 88 away beats corner 1
             Case{512, {2000, 2000, 2000, 3000}, 3}, // corner 1
             Case{512, {682, 2000, 343, 2000}, 4},   // 170 away is not near, 169 is
             Case{4000, {2000, 50, 2000, 2000}, 2},  // the difference folds across the wrap
             Case{1100, {2000, 2000, 2000, 3000}, -1},
         }) {
        SCOPED_TRACE(c.heading);
        // The heading is planted in the CPU's context, which is where the routine reads it from,
        // and not in the participant record.
        write(ram, context, CpuContext::heading, c.heading);
        uint32_t i = 0;
        for (const int32_t h : c.fixed) {
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * i++, static_cast<uint32_t>(h));
        }
        EXPECT_EQ(call_routine(kHeadingCode), c.code);
    }
}

// The opponent's animation: 30 frames long, at frame 10.
TEST_F(CpuHelpers, TheTimingsGiveTheOpponentsFramesLeftOnASkillRoll) {
    // The factors scale the skill to the largest draw that still passes: 501 * 0.5 = 250.5 becomes
    // 250, and 501 * 0.25 = 125.25 becomes 125. The odd skill makes the dropped fraction part of
    // the check.
    ram.set_f64(rom::kAction61TimingFactor.address, 0.5);
    ram.set_f64(rom::kSituation6TimingFactor.address, 0.25);
    write(ram, context, CpuContext::skill, int16_t{501}); // shares 250 and 125
    // The animation's length is stored in the play record inside the opponent's record, while the
    // current frame is a field of the record itself.
    const uint32_t play = xlate::address_of(opp, R::play);
    struct Case {
        uint32_t routine;
        int16_t opponent_action, opponent_situation, frame;
        std::vector<int16_t> draws;
        int32_t frames;
    };
    // The two routines count differently. For action 61 the result is 30 - 10 - 1 = 19, for
    // situation 6 it is 30 - 10 = 20. Either way a negative result becomes 0, reached at frame 30
    // in the first and frame 31 in the second. A failed roll also gives 0.
    for (const Case& c : {
             Case{kAction61Timing, 61, 0, 10, {250}, 19},
             Case{kAction61Timing, 61, 0, 10, {251}, 0},
             Case{kAction61Timing, 61, 0, 30, {0}, 0}, // one frame past the end is 0, not -1
             Case{kAction61Timing, 60, 6, 10, {}, 0},
             Case{kSituation6Timing, 61, 6, 10, {125}, 20},
             Case{kSituation6Timing, 61, 6, 10, {126}, 0},
             Case{kSituation6Timing, 61, 6, 31, {0}, 0},
             Case{kSituation6Timing, 61, 5, 10, {}, 0},
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << std::dec << " frame " << c.frame);
        write(ram, play, engine::AnimPlayRecord::timing, 0, uint8_t{30});
        write(ram, opp, R::frame, c.frame);
        opponent_action(c.opponent_action);
        situations(0, c.opponent_situation);
        rolls(c.draws);
        EXPECT_EQ(call_routine(c.routine), c.frames);
        // An opponent in another action or situation must be turned away before the roll. Those
        // cases list no draws, and a draw taken anyway would shift each later draw of the frame.
        EXPECT_EQ(rolls_used(), c.draws.size());
    }
}

// The sector table gives each sector a distinct value.
constexpr uint16_t kSectorBits[8] = {0x0800, 0x0900, 0x0100, 0x0500, 0x0400, 0x0600, 0x0200, 0x0A00};

// The base of the state tests. It plants the sector table and the two profile addresses, and its
// helpers write the inputs a case varies. Most tests list cases for run_cases: the phase and
// situation at the start, the draws in the order they are used, and the commands, state and phase
// expected after one frame.
class CpuStates : public CpuStateFixture {
protected:
    // The writes below go through the ram and the record addresses inherited from the base
    // fixture, so its SetUp comes first.
    void SetUp() override {
        CpuStateFixture::SetUp();
        for (uint32_t k = 0; k < 8; k++) {
            ram.set_u16(rom::kSectorDirections.address + 2 * k, kSectorBits[k]);
        }
        // The two participants get separate profile blocks, so own and opponent ability bits can
        // differ. CpuState14 relies on this pairing of 0 with own and 1 with the opponent.
        write(ram, own, R::profile, kProfiles.at(0));
        write(ram, opp, R::profile, kProfiles.at(1));
    }
    // These three replace the whole flag word instead of adding bits, so a call also clears what
    // an earlier case in the same test had set.
    void own_flags_b(uint32_t bits) { write(ram, own, R::flags_b, bits); }
    void opponent_flags_b(uint32_t bits) { write(ram, opp, R::flags_b, bits); }
    void cpu_flags(uint32_t bits) { write(ram, context, CpuContext::flags, bits); }
    // Sets the first active frame of the entries named and leaves the others as they are, so
    // values from an earlier call in the same test stay in force.
    void statistics_counts(std::initializer_list<std::pair<uint32_t, int16_t>> counts) {
        for (const auto& [k, n] : counts) {
            write(ram, kStatistics.at(0) + StatisticsEntry::size * k, StatisticsEntry::first_active_frame, n);
        }
    }
    void reach(uint32_t k, float v) {
        write(ram, kStatistics.at(0) + StatisticsEntry::size * k, StatisticsEntry::reach, v);
    }
    // The countdown and the saved command live in the context and are not part of a CpuFrame, so
    // tests read them separately after the frame.
    int16_t countdown() const { return read(ram, context, CpuContext::countdown); }
    uint16_t saved() const { return read(ram, context, CpuContext::saved_command); }
};

// Each command is one bit of a 16-bit word, so commands combine with |. kAll is the four direction
// bits together: 0x0800 | 0x0400 | 0x0200 | 0x0100.
constexpr uint16_t kA = 0x8000;
constexpr uint16_t kB = 0x4000;
constexpr uint16_t kL = 0x0020;
constexpr uint16_t kR = 0x0010;
constexpr uint16_t kCUp = 0x0008;
constexpr uint16_t kCDown = 0x0004;
constexpr uint16_t kAll = 0x0F00;

// Phase 0 holds A once; phase 1 then waits through action 61 and decides on action 1 or 39. A
// follow-up needs an opponent nearer than 160 and a first draw of at most 500. Situation 6 then
// leads to state 31, while situation 10 takes a second draw, up to 750 for state 11 and above it
// for state 29. Situation 3 uses up the first draw and still ends in state 0.
TEST_F(CpuStates, State1HoldsAThenFollowsUpOnANearOpponent) {
    run_cases(1, {
                     {.phase = 0, .want = {.held = kA, .state = 1, .phase = 1}},
                     {.phase = 1,
                      .action = 1,
                      .opponent_situation = 6,
                      .distance = 150.0f,
                      .draws = {500},
                      .want = {.state = 31}},
                     {.phase = 1,
                      .action = 39,
                      .opponent_situation = 10,
                      .distance = 150.0f,
                      .draws = {500, 750},
                      .want = {.state = 11}},
                     {.phase = 1,
                      .action = 1,
                      .opponent_situation = 10,
                      .distance = 150.0f,
                      .draws = {500, 751},
                      .want = {.state = 29}},
                     {.phase = 1,
                      .action = 1,
                      .opponent_situation = 3,
                      .distance = 150.0f,
                      .draws = {500},
                      .want = {.state = 0}},
                     {.phase = 1,
                      .action = 1,
                      .opponent_situation = 6,
                      .distance = 150.0f,
                      .draws = {501},
                      .want = {.state = 0}},
                     // 160.0 is not near: no roll.
                     {.phase = 1, .action = 1, .opponent_situation = 6, .distance = 160.0f, .want = {.state = 0}},
                     {.phase = 1, .action = 61, .want = {.state = 1, .phase = 1}},
                     {.phase = 1, .action = 5, .want = {.state = 0}},
                 });
}

// State 1 is entered at phase 1, not 0, so its waiting and follow-up rules are reused without
// holding A afresh. The hand-over frame itself carries no command. Until then, action 61 keeps A
// held here, which state 1 does not do in the same action.
TEST_F(CpuStates, State2HoldsAAndHandsOverToState1AtPhase1) {
    run_cases(2, {
                     {.phase = 0, .want = {.held = kA, .state = 2, .phase = 1}},
                     {.phase = 1, .action = 39, .want = {.state = 1, .phase = 1}},
                     {.phase = 1, .action = 1, .want = {.state = 1, .phase = 1}},
                     {.phase = 1, .action = 61, .want = {.held = kA, .state = 2, .phase = 1}},
                     {.phase = 1, .action = 7, .want = {.state = 0}},
                 });
}

// Phase 0 holds B, with every direction added on a draw of at most 500. Phase 1 waits for action
// 29 and phase 2 for the return to action 1. With a near opponent, phase 2 draws up to three times
// in a fixed order: up to 250 repeats the state, then up to 500 allows a follow-up, and in
// situation 10 a last draw chooses between A and L. A reordered draw would change the outcome of
// these cases.
TEST_F(CpuStates, State3HoldsBThenFollowsUpByTheOpponent) {
    run_cases(
        3,
        {
            {.phase = 0, .draws = {501}, .want = {.held = kB, .state = 3, .phase = 1}},
            {.phase = 0, .draws = {500}, .want = {.held = kB | kAll, .state = 3, .phase = 1}},
            {.phase = 1, .action = 29, .want = {.state = 3, .phase = 2}},
            {.phase = 1, .action = 1, .want = {.state = 0}},
            // Phase 2 waits for action 1.
            {.phase = 2, .action = 29, .want = {.state = 3, .phase = 2}},
            {.phase = 2, .action = 1, .distance = 160.0f, .want = {.state = 0}},
            {.phase = 2, .action = 1, .draws = {250}, .want = {.state = 3, .phase = 0}},
            {.phase = 2, .action = 1, .opponent_action = 57, .draws = {251, 500}, .want = {.state = 1}},
            {.phase = 2, .action = 1, .opponent_action = 1, .draws = {251, 500}, .want = {.state = 1}},
            {.phase = 2, .action = 1, .opponent_situation = 6, .draws = {251, 500}, .want = {.held = kR, .state = 0}},
            {.phase = 2,
             .action = 1,
             .opponent_situation = 10,
             .draws = {251, 500, 500},
             .want = {.held = kA, .state = 0}},
            {.phase = 2,
             .action = 1,
             .opponent_situation = 10,
             .draws = {251, 500, 501},
             .want = {.held = kL, .state = 0}},
            {.phase = 2, .action = 1, .opponent_situation = 3, .draws = {251, 500}, .want = {.state = 0}},
            {.phase = 2, .action = 1, .opponent_situation = 6, .draws = {251, 501}, .want = {.state = 0}},
        });
}

// The countdown takes bits 2 and 3 of the draw: R is held for the first
// frame and then until the countdown drops below 0.
TEST_F(CpuStates, State4HoldsRForTheDrawnFrames) {
    // The countdown is draw & 12, and R is held for two frames more than that: the frame that
    // draws, and the one where the countdown falls below 0. A draw of 13 gives 12 and so 14
    // frames; 995 has neither bit set and gives the minimum of 2.
    struct Case {
        int16_t draw;
        int frames;
    };
    for (const Case c : {Case{3, 2}, Case{995, 2}, Case{4, 6}, Case{8, 10}, Case{13, 14}}) {
        SCOPED_TRACE(c.draw);
        put_state(4, 0);
        rolls({c.draw});
        int held = 0;
        // The state is read before each frame, so the frame that ends the state is still counted,
        // since it holds R too. The bound of 20 lies above the longest case, 14, so a state that
        // never ended would fail the count instead of looping forever.
        for (int f = 0; f < 20 && read(ram, context, CpuContext::state) == 4; f++) {
            const CpuFrame got = frame();
            EXPECT_EQ(got.held, kR);
            held++;
        }
        EXPECT_EQ(held, c.frames);
        EXPECT_EQ(now().state, 0);
    }
}

// The opponent's flag alone decides, frame by frame. The phase plays no part: started at 3 the
// state stays at 3.
TEST_F(CpuStates, State5HoldsCDownWhileTheOpponentCanBeTaken) {
    opponent_flags_b(xlate::bits(FlagsB::can_be_taken));
    run_cases(5, {{.phase = 0, .want = {.held = kCDown, .state = 5}},
                  {.phase = 3, .want = {.held = kCDown, .state = 5, .phase = 3}}});
    // Setting another flag replaces the word, which takes can_be_taken away, and the state ends
    // without a command.
    opponent_flags_b(xlate::bits(FlagsB::outside));
    run_cases(5, {{.phase = 0, .want = {.state = 0}}});
}

// With the context's state_2 flag set, the first active frames of statistics entries 0 and 1
// decide. A larger first count adds every direction and a smaller one leaves B alone, both without
// a draw; a tie is settled by a roll of at most 500. Without the flag the roll decides even when
// the counts differ, as 3 against 2 shows.
TEST_F(CpuStates, State6AddsEveryDirectionByTheStrikeMemory) {
    struct Case {
        bool flag;
        int16_t first, second;
        std::vector<int16_t> draws;
        uint16_t held;
    };
    for (const Case& c :
         {Case{true, 3, 2, {}, kB | kAll}, Case{true, 2, 2, {500}, kB | kAll}, Case{true, 2, 2, {501}, kB},
          Case{true, 1, 2, {}, kB}, Case{false, 3, 2, {500}, kB | kAll}, Case{false, 3, 2, {501}, kB}}) {
        SCOPED_TRACE(testing::Message() << c.flag << " " << c.first << " " << c.second);
        cpu_flags(c.flag ? xlate::bits(CpuFlags::state_2) : 0);
        statistics_counts({{0, c.first}, {1, c.second}});
        // The choice belongs to phase 1 in action 29 and leaves the phase unchanged.
        run_cases(6, {{.phase = 1, .action = 29, .draws = c.draws, .want = {.held = c.held, .state = 6, .phase = 1}}});
    }
    // Phase 0 holds plain B without a draw. In phase 1, action 30 keeps the state but gives no
    // command, and action 2 ends it.
    run_cases(6, {
                     {.phase = 0, .want = {.held = kB, .state = 6, .phase = 1}},
                     {.phase = 1, .action = 30, .want = {.state = 6, .phase = 1}},
                     {.phase = 1, .action = 2, .want = {.state = 0}},
                 });
}

// The first half covers phase 0, where the heading code may add a direction to C-down. The second
// half covers phases 1 and 2, where step 2 of action 3 chooses between L with R, B, and waiting.
TEST_F(CpuStates, State7HoldsCDownTowardAHeadingThenLAndROrB) {
    // Fixed heading 1 is the context's: code 2; every corner lies far off.
    for (uint32_t i = 0; i < 4; i++) {
        // The fixed headings are 0, 1024, 2048 and 3072. A context heading of 1024 matches entry 1
        // exactly, while 512 lies halfway between two of them and is near neither.
        ram.set_u32(rom::kDiagonalHeadings.address + 4 * i, 1024 * i);
        ram.set_f32(rom::kCornerPoints.address + CornerPoint::size * i, -100.0f);
        ram.set_f32(rom::kCornerPoints.address + CornerPoint::size * i + 4, -100.0f);
    }
    body_point(own, 0.0f, 0.0f);
    struct First {
        int32_t heading;
        bool flag;
        int16_t second, third;
        std::vector<int16_t> draws;
        uint16_t held;
    };
    // With the flag set, entry 2 must be greater than entry 3 for the direction to be added; a tie
    // of 2 and 2 adds none and takes no draw, unlike in state 6. Without the flag a roll of at
    // most 500 decides. Heading 512 has no code, so there is no direction to add and no roll
    // either.
    for (const First& c : {First{1024, true, 3, 2, {}, kCDown | kSectorBits[2]}, First{1024, true, 2, 2, {}, kCDown},
                           First{1024, false, 2, 2, {500}, kCDown | kSectorBits[2]},
                           First{1024, false, 2, 2, {501}, kCDown}, First{512, false, 2, 2, {}, kCDown}}) {
        SCOPED_TRACE(c.heading);
        write(ram, context, CpuContext::heading, c.heading);
        cpu_flags(c.flag ? xlate::bits(CpuFlags::state_2) : 0);
        statistics_counts({{2, c.second}, {3, c.third}});
        run_cases(7, {{.phase = 0, .draws = c.draws, .want = {.held = c.held, .state = 7, .phase = 1}}});
    }

    // The first term is the distance the opponent must be under, so a distance of exactly 120 does
    // nothing. The second is multiplied by the skill of 500 and gives the largest draw, 250, that
    // passes.
    ram.set_f64(rom::kState7Terms.address, 120.0);
    ram.set_f64(rom::kState7Terms.address + 8, 0.5); // a share of 250
    // The two reaches lie on either side of the cases' default distance: 110 covers it and 90 does
    // not. The result therefore shows which of the two entries was consulted.
    reach(2, 110.0f);
    reach(3, 90.0f);
    // L with R needs both a passed roll and an opponent in situation 6 or 10. If either is
    // missing, B is held instead, provided the reach covers the distance. Step 1 only waits.
    // Action 4 moves on to phase 2 without a command, and there action 3 presses every direction.
    run_cases(7, {
                     {.phase = 1, .action = 3, .step = 1, .want = {.state = 7, .phase = 1}},
                     {.phase = 1,
                      .action = 3,
                      .step = 2,
                      .opponent_situation = 6,
                      .draws = {250},
                      .want = {.held = kL | kR, .state = 7, .phase = 2}},
                     {.phase = 1,
                      .action = 3,
                      .step = 2,
                      .opponent_situation = 10,
                      .draws = {250},
                      .want = {.held = kL | kR, .state = 7, .phase = 2}},
                     // The strike fails: the reach of entry 2 is beyond d.
                     {.phase = 1,
                      .action = 3,
                      .step = 2,
                      .opponent_situation = 10,
                      .draws = {251},
                      .want = {.held = kB, .state = 7, .phase = 2}},
                     {.phase = 1,
                      .action = 3,
                      .step = 2,
                      .opponent_situation = 3,
                      .draws = {250},
                      .want = {.held = kB, .state = 7, .phase = 2}},
                     {.phase = 1,
                      .action = 3,
                      .step = 2,
                      .opponent_situation = 6,
                      .distance = 120.0f,
                      .want = {.state = 7, .phase = 1}},
                     {.phase = 1, .action = 4, .want = {.state = 7, .phase = 2}},
                     {.phase = 1, .action = 9, .want = {.state = 0}},
                     {.phase = 2, .action = 3, .want = {.pressed = kAll, .state = 7, .phase = 2}},
                     {.phase = 2, .action = 6, .want = {.state = 7, .phase = 2}},
                     {.phase = 2, .action = 8, .want = {.state = 0}},
                 });
    // With bit 0x0001 of +0x20 the reach of entry 3 counts.
    write(ram, own, R::movement_intent, uint16_t{0x0001});
    // Same draw and situation as the case above that held B. Only the entry consulted has changed:
    // its reach of 90 falls short, so nothing is held and phase 1 goes on.
    run_cases(7, {{.phase = 1,
                   .action = 3,
                   .step = 2,
                   .opponent_situation = 3,
                   .draws = {250},
                   .want = {.state = 7, .phase = 1}}});
}

// The low three bits of the draw choose the sector: 13 & 7 = 5. Phase 1 waits through action 62,
// then through the opponent's action 11 while that opponent is in situation 5. The last draw is
// compared strictly, unlike the skill rolls: 299 leads to state 43, and 300 already to state 9.
TEST_F(CpuStates, State8PressesTowardADrawnSectorThenState43Or9) {
    run_cases(
        8,
        {
            {.phase = 0,
             .draws = {13}, // sector 5
             .want = {.held = kSectorBits[5] | kCDown, .pressed = kSectorBits[5] | kCDown, .state = 8, .phase = 1}},
            {.phase = 1, .action = 1, .opponent_action = 11, .opponent_situation = 5, .want = {.state = 8, .phase = 1}},
            {.phase = 1, .action = 1, .opponent_situation = 5, .want = {.state = 8, .phase = 2}},
            {.phase = 1, .action = 1, .opponent_situation = 3, .want = {.state = 0}},
            {.phase = 1, .action = 62, .want = {.state = 8, .phase = 1}},
            {.phase = 1, .action = 2, .want = {.state = 0}},
            {.phase = 2, .draws = {299}, .want = {.state = 43}},
            {.phase = 2, .draws = {300}, .want = {.state = 9}},
        });
}

// Phase 0 looks at the size of the heading difference, whatever its sign. Up to 1792 there is no
// turn: the state ends, or waits if the opponent is in situation 5. Beyond it a draw of at most
// 700 chooses phase 1, a larger one phase 2.
TEST_F(CpuStates, State9TurnsOnlyPastAHeadingDifferenceOf1792) {
    struct Case {
        int32_t opponent_heading;
        int16_t opponent_situation;
        std::vector<int16_t> draws;
        CpuFrame want;
    };
    for (const Case& c :
         {Case{1792, 3, {}, {.state = 0}}, Case{1792, 5, {}, {.state = 9}}, Case{-1792, 3, {}, {.state = 0}},
          Case{1793, 3, {700}, {.state = 9, .phase = 1}}, Case{-1793, 3, {701}, {.state = 9, .phase = 2}}}) {
        SCOPED_TRACE(c.opponent_heading);
        // With the own heading at 0, the opponent's heading is itself the difference under test.
        write(ram, own, R::heading, 0);
        write(ram, opp, R::heading, c.opponent_heading);
        run_cases(9, {{.phase = 0, .opponent_situation = c.opponent_situation, .draws = c.draws, .want = c.want}});
    }
}

// Phases 1 and 2 are two ways into phase 3. Phase 1 uses the planted limit of 90 and a countdown
// of 15, phase 2 a limit of 100 that is not planted here and a countdown of 10. Both limits
// exclude equality. A draw of at most 500 saves every direction as the turn, a larger one saves
// none.
TEST_F(CpuStates, State9HoldsAWithinItsLimitUntilAction61) {
    ram.set_f64(rom::kState9DistanceLimit.address, 90.0);
    struct Case {
        int16_t phase;
        float d;
        int16_t opponent_situation;
        std::vector<int16_t> draws;
        CpuFrame want;
        int16_t countdown;
        uint16_t saved;
    };
    for (const Case& c : {
             Case{1, 80.0f, 3, {500}, {.state = 9, .phase = 3}, 15, kAll},
             Case{1, 80.0f, 3, {501}, {.state = 9, .phase = 3}, 15, 0},
             Case{1, 90.0f, 3, {}, {.state = 0}, 0, 0},
             Case{1, 90.0f, 5, {}, {.state = 9, .phase = 1}, 0, 0},
             Case{2, 99.5f, 3, {500}, {.state = 9, .phase = 3}, 10, kAll},
             Case{2, 100.0f, 3, {}, {.state = 0}, 0, 0},
         }) {
        SCOPED_TRACE(testing::Message() << c.phase << " " << c.d);
        // Cleared for each case, because those beyond the limit expect 0 in both fields and would
        // otherwise find the 15 and kAll of an earlier case.
        write(ram, context, CpuContext::countdown, int16_t{0});
        write(ram, context, CpuContext::saved_command, uint16_t{0});
        run_cases(9, {{.phase = c.phase,
                       .opponent_situation = c.opponent_situation,
                       .distance = c.d,
                       .draws = c.draws,
                       .want = c.want}});
        EXPECT_EQ(countdown(), c.countdown);
        EXPECT_EQ(saved(), c.saved);
    }
    // Phase 3 holds the saved turn with A while the countdown is above 0.
    write(ram, context, CpuContext::countdown, int16_t{2});
    // Phase 3 adds A to whatever turn was saved, here 0x0F00 | 0x8000. Action 61 is the sign that
    // the command took effect: it moves to phase 4, which gives no command and ends the state on
    // action 1.
    write(ram, context, CpuContext::saved_command, kAll);
    run_cases(9, {
                     {.phase = 3, .action = 1, .want = {.held = kAll | kA, .state = 9, .phase = 3}},
                     {.phase = 3, .action = 61, .want = {.state = 9, .phase = 4}},
                     {.phase = 3, .action = 2, .want = {.state = 0}},
                     {.phase = 4, .action = 72, .want = {.state = 9, .phase = 4}},
                     {.phase = 4, .action = 1, .want = {.state = 0}},
                 });
}

// R is held for the first frame only. After that the state lasts as long as action 45 and gives no
// further command.
TEST_F(CpuStates, State10PressesRAndWatchesForAction45) {
    run_cases(10, {
                      {.phase = 0, .want = {.held = kR, .state = 10, .phase = 1}},
                      {.phase = 1, .action = 45, .want = {.state = 10, .phase = 1}},
                      {.phase = 1, .action = 1, .want = {.state = 0}},
                  });
}

// After L, action 1 or 39 opens the follow-up for an opponent in situation 10 nearer than the
// planted 150. The first draw passes up to and including 500. The second is compared strictly:
// below 500 repeats the state, below 750 gives state 28, and 750 or more gives state 29. At
// exactly 150 no draw is taken.
TEST_F(CpuStates, State11RepeatsOrHandsOverOnAnOpponentInSituation10) {
    ram.set_f64(rom::kState11DistanceLimit.address, 150.0);
    run_cases(11, {
                      {.phase = 0, .want = {.held = kL, .state = 11, .phase = 1}},
                      {.phase = 1, .action = 1, .opponent_situation = 10, .draws = {500, 499}, .want = {.state = 11}},
                      {.phase = 1, .action = 39, .opponent_situation = 10, .draws = {500, 500}, .want = {.state = 28}},
                      {.phase = 1, .action = 1, .opponent_situation = 10, .draws = {500, 749}, .want = {.state = 28}},
                      {.phase = 1, .action = 1, .opponent_situation = 10, .draws = {500, 750}, .want = {.state = 29}},
                      {.phase = 1, .action = 1, .opponent_situation = 6, .draws = {500}, .want = {.state = 0}},
                      {.phase = 1, .action = 1, .opponent_situation = 10, .draws = {501}, .want = {.state = 0}},
                      {.phase = 1, .action = 1, .opponent_situation = 10, .distance = 150.0f, .want = {.state = 0}},
                      {.phase = 1, .action = 83, .want = {.state = 11, .phase = 1}},
                      {.phase = 1, .action = 2, .want = {.state = 0}},
                  });
}

// The opponent's value must exceed a limit that depends on the stance bit, and a draw of at most
// 500 must pass as well; otherwise the state holds B and goes on. Without the bit 36 passes and 35
// does not. With it 36 is too low and 46 passes. Entries 5 and 6 get different counts so that the
// shift shows.
TEST_F(CpuStates, State12TakesState10WhenTheOpponentsValueIsHigh) {
    statistics_counts({{5, 10}, {6, 20}});
    struct Case {
        bool parity;
        int16_t value;
        int16_t draw;
        CpuFrame want;
    };
    for (const Case& c :
         {Case{false, 36, 500, {.state = 10}}, Case{false, 35, 500, {.held = kB, .state = 12, .phase = 1}},
          Case{true, 36, 500, {.held = kB, .state = 12, .phase = 1}}, Case{true, 46, 500, {.state = 10}},
          Case{false, 36, 501, {.held = kB, .state = 12, .phase = 1}}}) {
        SCOPED_TRACE(testing::Message() << c.parity << " " << c.value);
        opponent_flags_b(c.parity ? xlate::bits(FlagsB::stance_parity) : 0);
        write(ram, context, CpuContext::opponent_struggle, c.value);
        run_cases(12, {{.phase = 0, .draws = {c.draw}, .want = c.want}});
    }
    run_cases(12, {{.phase = 1, .action = 78, .want = {.state = 12, .phase = 1}},
                   {.phase = 1, .action = 1, .want = {.state = 0}}});
}

// Only actions 51 and 53 keep phase 1 going; 52 ends it even when the other conditions for R hold.
// R needs the own outside flag and a count of at most 3: a count of 4 gives no press, and neither
// does a count of 0 without the flag.
TEST_F(CpuStates, State13PressesROutsideWhileCountsRemain) {
    struct Case {
        bool outside;
        int8_t counts;
        int16_t action;
        CpuFrame want;
    };
    for (const Case& c :
         {Case{true, 3, 51, {.pressed = kR, .state = 13, .phase = 1}},
          Case{true, 3, 53, {.pressed = kR, .state = 13, .phase = 1}}, Case{true, 4, 51, {.state = 13, .phase = 1}},
          Case{false, 0, 51, {.state = 13, .phase = 1}}, Case{true, 0, 52, {.state = 0}}}) {
        SCOPED_TRACE(testing::Message() << c.outside << " " << int{c.counts} << " " << c.action);
        own_flags_b(c.outside ? xlate::bits(FlagsB::outside) : 0);
        write(ram, kMatchGlobals.address, MatchGlobals::outside_counts_left, c.counts);
        run_cases(13, {{.phase = 1, .action = c.action, .want = c.want}});
    }
    // Entering the state holds A, whatever the flag and the count left by the cases above.
    run_cases(13, {{.phase = 0, .want = {.held = kA, .state = 13, .phase = 1}}});
}

// Adds what state 14 reads beyond the shared setup: the list for the held direction, the own word
// and both ability words. kPicked combines 0x0100 and 0x0200, a pair found in no sector value, so
// a direction from the list cannot be mistaken for one from the sector table.
class CpuState14 : public CpuStates {
protected:
    static constexpr uint16_t kPicked = 0x0300;
    void SetUp() override {
        CpuStates::SetUp();
        // The list consists of its end entry alone, so any draw yields kPicked. The pick still
        // uses up a draw, which is why the cases below contain an extra 0.
        write(ram, rom::kHeldDirectionPicks.address, ValueEntry::threshold, kChoiceListEnd);
        write(ram, rom::kHeldDirectionPicks.address, ValueEntry::value, kPicked);
        write(ram, kCurrentWords.address, CurrentWords::opponent, opp);
    }
    // The cases treat this field as plain bits, and 0x01, 0x02 and 0x08 are the ones that matter
    // here.
    void word(uint32_t a) { write(ram, own, R::contact_descriptor, a); }
    void profile_bits(uint32_t own_bits, uint32_t opponent_bits) {
        write(ram, kProfiles.at(0), ProfileBlock::abilities, own_bits);
        write(ram, kProfiles.at(1), ProfileBlock::abilities, opponent_bits);
    }
    // Phase 1 chooses on the frame that finds the countdown at 0, so this skips the wait.
    void countdown_ends() { write(ram, context, CpuContext::countdown, int16_t{0}); }
};

// One draw decides both the band and the length. Below 10 the wait is 30 plus the draw: 9 gives
// 39. From 10 on it is 5 plus the low four bits: 10 gives 15, 15 gives 20, 16 starts again at 5,
// and 999, whose low bits are 7, gives 12.
TEST_F(CpuState14, TheWaitIs30To45FramesOnASmallDrawElse5To20) {
    struct Case {
        int16_t draw;
        int16_t wait;
    };
    for (const Case c :
         {Case{0, 30}, Case{5, 35}, Case{9, 39}, Case{10, 15}, Case{15, 20}, Case{16, 5}, Case{999, 12}}) {
        SCOPED_TRACE(c.draw);
        run_cases(14, {{.phase = 0, .draws = {c.draw}, .want = {.state = 14, .phase = 1}}});
        EXPECT_EQ(countdown(), c.wait);
    }
}

// A draw of 5 gives a countdown of 35: 35 quiet frames of phase 1, the
// choice on the 36th.
TEST_F(CpuState14, ACountdownOf35ChoosesOnThe36thFrame) {
    // With 0x08 set the chance of state 8 is skipped, so the choosing frame needs just two draws,
    // one for the direction and one for the button.
    word(0x08);
    put_state(14, 0);
    own_action(62);
    // Only the frame of phase 0 gets a draw. The quiet frames are expected to take none, and new
    // draws are supplied just before the choice.
    rolls({5});
    frame();
    for (int f = 1; f <= 35; f++) {
        SCOPED_TRACE(f);
        EXPECT_EQ(frame(), (CpuFrame{.state = 14, .phase = 1}));
    }
    rolls({0, 500});
    EXPECT_EQ(frame(), (CpuFrame{.held = kPicked | kA, .pressed = kA, .state = 14, .phase = 2}));
}

// For a word with 0x02 or 0x08, the first draw picks the direction and the later ones the buttons.
// For other words a chance of state 8 is drawn before both. The order of numbers in each case
// follows that sequence.
TEST_F(CpuState14, TheChoicePressesByTheOwnWordAndProfile) {
    struct Case {
        uint32_t word, own_profile, opponent_profile;
        bool meter_full;
        std::vector<int16_t> draws;
        CpuFrame want;
    };
    constexpr CpuFrame kStepped{.state = 14, .phase = 2};
    // A pressed button also counts as held, together with the picked direction.
    auto pressing = [&](uint16_t pressed) {
        CpuFrame f = kStepped;
        f.pressed = pressed;
        f.held = kPicked | pressed;
        return f;
    };
    // The third outcome presses no button: it holds the picked direction and sets the stick value.
    CpuFrame stick = kStepped;
    stick.held = kPicked;
    stick.stick = 0x50;
    // Own ability bit 0x01 lowers the limit for A to 100. With both word bits 0x03, a draw up to
    // 250 leads to the choice of A or B, a larger one to the stick or to A with B, split at 750. A
    // chance of 0 can still succeed, since a draw of 0 is not above it. An opponent with 0x80
    // first costs a skill roll: passed at 500 the chance is 0, failed at 501 it is 100.
    for (const Case& c : {
             Case{0x02, 0x01, 0, false, {0, 100}, pressing(kA)}, Case{0x02, 0x01, 0, false, {0, 101}, pressing(kB)},
             Case{0x03, 0, 0, false, {0, 250, 500}, pressing(kA)}, Case{0x03, 0, 0, false, {0, 250, 501}, pressing(kB)},
             Case{0x03, 0, 0, false, {0, 251, 750}, stick}, Case{0x03, 0, 0, false, {0, 251, 751}, pressing(kA | kB)},
             Case{0x02, 0, 0, false, {0, 501}, pressing(kB)}, Case{0x08, 0, 0, false, {0, 500}, pressing(kA)},
             // Neither 0x02 nor 0x08: a chance of state 8 first.
             Case{0x01, 0, 0, false, {250}, {.state = 8}}, Case{0x01, 0, 0, false, {251, 0, 500}, pressing(kA)},
             Case{0x01, 0x80, 0x80, true, {0}, {.state = 8}}, // own 0x80: chance 0
             Case{0x01, 0x80, 0x80, true, {1, 0, 501}, pressing(kB)},
             Case{0, 0, 0, false, {100}, {.state = 8}}, // the opponent lacks 0x80: chance 100
             Case{0, 0, 0, false, {101, 0, 500}, pressing(kA)},
             Case{0, 0, 0x80, false, {500, 0}, {.state = 8}}, // skill roll: chance 0
             Case{0, 0, 0x80, false, {500, 1, 0, 500}, pressing(kA)},
             Case{0, 0, 0x80, false, {501, 100}, {.state = 8}}, // failed skill roll: chance 100
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " " << c.own_profile << " " << c.opponent_profile);
        word(c.word);
        profile_bits(c.own_profile, c.opponent_profile);
        opponent_flags_b(c.meter_full ? xlate::bits(FlagsB::meter_full) : 0);
        // Set again for every case, so each one makes its choice on its first frame.
        countdown_ends();
        run_cases(14, {{.phase = 1, .action = 62, .draws = c.draws, .want = c.want}});
    }
    run_cases(14, {{.phase = 1, .action = 1, .want = {.state = 0}}});
}

// In phase 2 a first draw of at most 100 repeats a choice like that of phase 1, except that the
// direction is now drawn last. Above 100, B is pressed and the next draw's remainder by 5 sets the
// direction: 500 gives none, 501 0x0800, 502 0x0100, 503 0x0400 and 999, remainder 4, 0x0200. With
// a direction, held carries that bit alone.
TEST_F(CpuState14, InAction68ItPressesAOrHoldsADirectionByTheDraw) {
    struct Case {
        uint32_t word;
        std::vector<int16_t> draws;
        CpuFrame want;
    };
    constexpr CpuFrame kStay{.state = 14, .phase = 2};
    auto with = [&](uint16_t held, uint16_t pressed, uint8_t stick = 0) {
        CpuFrame f = kStay;
        f.held = held;
        f.pressed = pressed;
        f.stick = stick;
        return f;
    };
    for (const Case& c : {
             Case{0x01, {100, 250, 0}, with(kA | kPicked, kA)},
             Case{0x01, {100, 251, 500, 0}, with(kPicked, 0, 0x50)},
             Case{0x01, {100, 251, 501, 0}, with(kA | kB | kPicked, kA | kB)},
             Case{0, {100, 0}, with(kA | kPicked, kA)},
             Case{0, {101, 500}, with(kB, kB)},
             Case{0, {101, 501}, with(0x0800, kB)},
             Case{0, {101, 502}, with(0x0100, kB)},
             Case{0, {101, 503}, with(0x0400, kB)},
             Case{0, {101, 999}, with(0x0200, kB)},
         }) {
        SCOPED_TRACE(testing::Message() << c.word << " " << c.draws.back());
        word(c.word);
        run_cases(14, {{.phase = 2, .action = 68, .draws = c.draws, .want = c.want}});
    }
    // Outside action 68, action 62 keeps the state waiting in phase 2 without a draw, and action 1
    // ends it.
    run_cases(14, {{.phase = 2, .action = 62, .want = kStay}, {.phase = 2, .action = 1, .want = {.state = 0}}});
}

// Phase 0 only starts on an opponent in action 19. Phase 1 waits until the own situation is 1, and
// phase 2 then checks the opponent again: still in action 19 leads to state 2, anything else gives
// up. In phase 2 an own situation other than 1, such as 3, keeps the state waiting whatever the
// opponent does.
TEST_F(CpuStates, State15WaitsOutTheOpponentsAction19) {
    run_cases(15, {
                      {.phase = 0, .opponent_action = 19, .want = {.held = kCDown, .state = 15, .phase = 1}},
                      // Given up, the phase still advances, in state 0.
                      {.phase = 0, .opponent_action = 3, .want = {.state = 0, .phase = 1}},
                      {.phase = 1, .own_situation = 2, .want = {.state = 15, .phase = 1}},
                      {.phase = 1, .own_situation = 1, .want = {.state = 15, .phase = 2}},
                      {.phase = 2, .own_situation = 1, .opponent_action = 19, .want = {.state = 2}},
                      {.phase = 2, .own_situation = 3, .opponent_action = 19, .want = {.state = 15, .phase = 2}},
                      {.phase = 2, .own_situation = 1, .opponent_action = 5, .want = {.state = 0}},
                  });
}

// The reaction chance by health band: factors 2.0 and 0.5 around 1.0, times
// the multiplier, times the skill 500.
struct Reaction {
    int16_t state;
    int16_t situation;
    // Two floats in a row: the first applies to a health above 128, the second to 64 and below.
    // Between the two bands the factor is 1.0 and nothing is read from here.
    const rom::RomData* factors;
    const rom::RomData* multiplier; // none: 0.5
};

// Plants the factors that the four reaction states multiply into a chance, and the own health that
// selects among them.
class CpuReactions : public CpuStates {
protected:
    // The factors 2.0 and 0.5 make the three bands give clearly different chances. States without
    // a multiplier of their own in the table pass a null pointer, and their expected chances use
    // 0.5.
    void plant(const Reaction& r) {
        ram.set_f32(r.factors->address, 2.0f);
        ram.set_f32(r.factors->address + 4, 0.5f);
        if (r.multiplier != nullptr) {
            ram.set_f64(r.multiplier->address, 0.75);
        }
    }
    // The health goes into the context, where these routines read it.
    void health(int16_t h) { write(ram, context, CpuContext::own_health, h); }
};

// The chance is factor * multiplier * 500 with the fraction dropped. With multiplier 0.75, a
// health of 129 gives 2.0 * 0.75 * 500 = 750, 128 and 65 give 375, and 64 gives 187.5, so 187. The
// healths sit on both sides of each boundary.
TEST_F(CpuReactions, TheChanceFollowsTheHealthBands) {
    struct Band {
        int16_t health;
        int32_t at_075, at_05; // the chances with multiplier 0.75 and 0.5
    };
    const Reaction reactions[] = {{16, 3, &rom::kReaction16Factors, &rom::kReaction16Multiplier},
                                  {17, 5, &rom::kReaction17Factors, &rom::kReaction17Multiplier},
                                  {18, 8, &rom::kReaction18Factors, nullptr},
                                  {37, 9, &rom::kReaction37Factors, nullptr}};
    for (const Reaction& r : reactions) {
        plant(r);
        for (const Band b : {Band{129, 750, 500}, Band{128, 375, 250}, Band{65, 375, 250}, Band{64, 187, 125}}) {
            SCOPED_TRACE(testing::Message() << "state " << r.state << ", health " << b.health);
            health(b.health);
            const int32_t q = r.multiplier != nullptr ? b.at_075 : b.at_05;
            // The chance itself must still react and the next higher draw must not, which pins
            // down both the value and the inclusive comparison.
            for (const int32_t draw : {q, q + 1}) {
                put_state(r.state, 0);
                situations(r.situation, 3);
                // State 17's press takes a second draw, state 37's command two.
                std::vector<int16_t> draws{static_cast<int16_t>(draw)};
                // The extra draw is queued only when the reaction passes, because a failed roll
                // ends the drawing for that frame.
                if (draw == q && r.state == 17) {
                    draws.push_back(0);
                }
                if (draw == q && r.state == 37) {
                    draws.push_back(0);
                }
                rolls(draws);
                const CpuFrame got = frame();
                // A press is the sign of a reaction. The state stays the same either way, since
                // the own situation still belongs to it.
                EXPECT_EQ(got.pressed != 0, draw == q) << draw;
                EXPECT_EQ(got.state, r.state);
            }
        }
    }
}

// The roll comes before the check for the end: states 16 and 17 still give their press in the very
// frame that returns to state 0. 0xC030 is A, B, L and R together. State 17 presses a single
// button instead, B on a second draw of at most 500 and A above it. State 18 lasts through
// situations 4, 8 and 14.
TEST_F(CpuReactions, EachEndsWhenItsSituationIsOver) {
    struct Case {
        Reaction r;
        int16_t situation;
        std::vector<int16_t> draws;
        CpuFrame want;
        // Whether the CPU's routine is to run again after the state has ended. It is expected for
        // the endings of states 18 and 37, and not for those of 16 and 17.
        bool again;
    };
    // A health of 100 lies in the middle band with factor 1.0, so the chances are 375 with
    // multiplier 0.75 and 250 with 0.5.
    health(100);
    for (const Case& c : {
             Case{{16, 3, &rom::kReaction16Factors, &rom::kReaction16Multiplier},
                  3,
                  {375},
                  {.pressed = 0xC030, .state = 16},
                  false},
             Case{{16, 3, &rom::kReaction16Factors, &rom::kReaction16Multiplier},
                  2,
                  {375},
                  {.pressed = 0xC030, .state = 0},
                  false},
             Case{{17, 5, &rom::kReaction17Factors, &rom::kReaction17Multiplier},
                  5,
                  {0, 500},
                  {.pressed = kB, .state = 17},
                  false},
             Case{{17, 5, &rom::kReaction17Factors, &rom::kReaction17Multiplier},
                  6,
                  {0, 501},
                  {.pressed = kA, .state = 0},
                  false},
             Case{{18, 4, &rom::kReaction18Factors, nullptr}, 4, {250}, {.pressed = 0xC030, .state = 18}, false},
             Case{{18, 4, &rom::kReaction18Factors, nullptr}, 8, {251}, {.state = 18}, false},
             Case{{18, 4, &rom::kReaction18Factors, nullptr}, 14, {251}, {.state = 18}, false},
             Case{{18, 4, &rom::kReaction18Factors, nullptr}, 5, {251}, {.state = 0}, true},
             Case{{37, 9, &rom::kReaction37Factors, nullptr}, 1, {251}, {.state = 0}, true},
         }) {
        SCOPED_TRACE(testing::Message() << "state " << c.r.state << ", situation " << c.situation);
        plant(c.r);
        own_flags_b(0);
        run_cases(c.r.state, {{.own_situation = c.situation, .draws = c.draws, .want = c.want}});
        EXPECT_EQ(runs_again(), c.again);
    }
}

// The routine table's states 16, 17, 18 and 37 are the four routines the
// entry forces.
TEST_F(CpuReactions, TheForcedStatesAreTheReactionRoutines) {
    const auto table = brx::test::cpu_state_routines();
    EXPECT_EQ(table[16], 0x800E1B48u);
    EXPECT_EQ(table[17], 0x800E1C8Cu);
    EXPECT_EQ(table[18], 0x800E1DF4u);
    EXPECT_EQ(table[37], 0x800E3D18u);
}

// Once the reaction passes, a second draw of at most 750 lets the opponent's situation choose: R
// in situation 6, and in situation 10 a third draw, A up to 800 and L above. A failed second draw
// gives B whatever the situation, as does situation 3. The command is saved as well as pressed, so
// later frames can hold it.
TEST_F(CpuReactions, State37ChoosesItsCommandByTheOpponentAndSavesIt) {
    plant({37, 9, &rom::kReaction37Factors, nullptr});
    health(100); // chance 250; the second chance is 750
    struct Case {
        int16_t opponent_situation;
        std::vector<int16_t> draws;
        uint16_t command;
    };
    for (const Case& c : {Case{10, {250, 750, 800}, kA}, Case{10, {250, 750, 801}, kL}, Case{6, {0, 0}, kR},
                          Case{3, {0, 0}, kB}, Case{6, {0, 751}, kB}}) {
        SCOPED_TRACE(testing::Message() << c.opponent_situation << " " << c.draws[1]);
        run_cases(37, {{.own_situation = 9,
                        .opponent_situation = c.opponent_situation,
                        .draws = c.draws,
                        .want = {.held = c.command, .pressed = c.command, .state = 37}}});
        EXPECT_EQ(saved(), c.command);
    }
}

// State 9 saves its turn; the entry then forces state 37, whose failed roll
// holds that command.
TEST_F(CpuReactions, State37HoldsACommandSavedInAnEarlierState) {
    plant({37, 9, &rom::kReaction37Factors, nullptr});
    health(100);
    ram.set_f64(rom::kState9DistanceLimit.address, 90.0);
    // A distance of 80 is within the planted limit and a draw of 0 passes, so state 9 saves every
    // direction. The loop below depends on that value, hence the ASSERT that stops the test if it
    // is absent.
    run_cases(9, {{.phase = 1, .distance = 80.0f, .draws = {0}, .want = {.state = 9, .phase = 3}}});
    ASSERT_EQ(saved(), kAll);
    for (int f = 0; f < 3; f++) {
        SCOPED_TRACE(f);
        // 251 just misses the chance of 250. The saved command is then held but not pressed, and
        // since holding does not use it up, each of the three frames gives the same result.
        run_cases(37, {{.own_situation = 9, .draws = {251}, .want = {.held = kAll, .state = 37}}});
        EXPECT_EQ(saved(), kAll);
    }
}

// Phase 0 sets a wait of 8 to 39 frames from the low five bits of the draw: 37 gives 5 + 8 = 13
// and 999 gives 7 + 8 = 15. Phase 1 gives up early if something changes, and decides when the
// countdown has run out.
TEST_F(CpuStates, State19WaitsThenTakesState7OnAFarUnchangedOpponent) {
    // The first distance is the one the opponent must be beyond at the end of the wait, the second
    // the one below which the wait is broken off.
    ram.set_f64(rom::kState19Distances.address, 150.0);
    ram.set_f64(rom::kState19Distances.address + 8, 50.0);
    for (const int16_t draw : {int16_t{37}, int16_t{0}, int16_t{999}}) {
        run_cases(19, {{.phase = 0, .draws = {draw}, .want = {.state = 19, .phase = 1}}});
        EXPECT_EQ(countdown(), (draw & 31) + 8);
    }
    write(ram, context, CpuContext::opponent_action, int16_t{12});
    struct Case {
        int16_t countdown;
        int16_t own_situation, opponent_action;
        float d;
        std::vector<int16_t> draws;
        int16_t state;
    };
    // At the end, 151 is far enough and a draw of at most 200 leads to state 7, while exactly 150
    // ends the state without a draw. During the wait, an own situation other than 1, a distance of
    // 49 or a new opponent action ends it at once.
    for (const Case& c : {
             Case{0, 1, 12, 151.0f, {200}, 7},
             Case{0, 1, 12, 151.0f, {201}, 0},
             Case{0, 1, 12, 150.0f, {}, 0},
             Case{0, 1, 13, 151.0f, {}, 0},
             Case{5, 1, 12, 100.0f, {}, 19},
             Case{5, 1, 12, 49.0f, {}, 0},
             Case{5, 2, 12, 100.0f, {}, 0},
             Case{5, 1, 13, 100.0f, {}, 0},
         }) {
        SCOPED_TRACE(testing::Message() << c.countdown << " " << c.own_situation << " " << c.opponent_action << " "
                                        << c.d);
        write(ram, context, CpuContext::countdown, c.countdown);
        // The action remembered from before, which the routine compares with the current one: 12
        // counts as unchanged, 13 as changed.
        write(ram, context, CpuContext::opponent_action, int16_t{12});
        run_cases(19, {{.phase = 1,
                        .own_situation = c.own_situation,
                        .opponent_action = c.opponent_action,
                        .distance = c.d,
                        .draws = c.draws,
                        .want = {.state = c.state, .phase = static_cast<int16_t>(c.state == 19 ? 1 : 0)}}});
    }
}

// Phase 0 needs own situation 1 to draw the length of the walk. Phase 1 holds the direction until
// the countdown runs out, the opponent is within 100 or the own situation changes.
TEST_F(CpuStates, State20HoldsTheDirectionTowardTheOpponentForTheDrawnFrames) {
    body_point(own, 0.0f, 0.0f);
    run_cases(20, {{.phase = 0, .own_situation = 1, .draws = {21}, .want = {.state = 20, .phase = 1}},
                   {.phase = 0, .own_situation = 2, .want = {.state = 0}}});
    // The 5 comes from the draw of 21 in the first case. The second case gives up without a draw
    // and leaves the countdown alone.
    EXPECT_EQ(countdown(), 5);
    struct Case {
        float z;
        bool outside;
        int16_t countdown;
        CpuFrame want;
    };
    // The direction is set before the end is checked, so a frame that gives up at a distance of
    // 100 or a countdown of 0 still holds it. Only a changed own situation, tested below, ends the
    // state without a command.
    for (const Case& c : {
             Case{150.0f, false, 5, {.held = kSectorBits[0], .state = 20, .phase = 1}},
             Case{150.0f, true, 5, {.held = 0x0800, .state = 20, .phase = 1}}, // along the axes
             Case{100.0f, false, 5, {.held = kSectorBits[0], .state = 0}},     // within 100: given up
             Case{150.0f, false, 0, {.held = kSectorBits[0], .state = 0}},
         }) {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.outside << " " << c.countdown);
        body_point(opp, 0.0f, c.z);
        own_flags_b(c.outside ? xlate::bits(FlagsB::outside) : 0);
        write(ram, context, CpuContext::countdown, c.countdown);
        run_cases(20, {{.phase = 1, .own_situation = 1, .want = c.want}});
    }
    run_cases(20, {{.phase = 1, .own_situation = 3, .want = {.state = 0}}});
}

TEST_F(CpuStates, States21And22PressCUpUntilTheirAction) {
    // Own position straight along +z from the arena origin: heading 0,
    // sector 4 of the angle numbering; the opponent along +x: sector 2.
    write(ram, own, R::x, 0.0f);
    // The record's position and the body point differ on purpose. State 21 takes its direction
    // from the former, pointing back along -z to the origin, and state 22 from the latter, toward
    // the opponent along +x. The sector held shows which one was used.
    write(ram, own, R::z, 200.0f);
    body_point(own, 0.0f, 0.0f);
    body_point(opp, 80.0f, 0.0f);
    // Phase 0 presses C-up again each frame while action 1 lasts. Action 85 confirms it and moves
    // to phase 1; any other action tried here ends the state, with the command still given in that
    // frame. Phase 1 draws every frame and holds C-up, without pressing it, on at most 500.
    run_cases(
        21, {
                {.phase = 0, .action = 1, .want = {.held = kSectorBits[4], .pressed = kCUp, .state = 21}},
                {.phase = 0, .action = 85, .want = {.held = kSectorBits[4], .pressed = kCUp, .state = 21, .phase = 1}},
                {.phase = 0, .action = 2, .want = {.held = kSectorBits[4], .pressed = kCUp, .state = 0}},
                {.phase = 1, .action = 85, .draws = {500}, .want = {.held = kCUp, .state = 21, .phase = 1}},
                {.phase = 1, .action = 85, .draws = {501}, .want = {.state = 21, .phase = 1}},
                {.phase = 1, .action = 1, .draws = {501}, .want = {.state = 0}},
            });
    // The same course with action 84 as the confirmation. Action 85, which confirms state 21, ends
    // this state. The last case shows that the frame leaving phase 1 also draws and can still hold
    // C-up.
    run_cases(
        22, {
                {.phase = 0, .action = 1, .want = {.held = kSectorBits[2], .pressed = kCUp, .state = 22}},
                {.phase = 0, .action = 84, .want = {.held = kSectorBits[2], .pressed = kCUp, .state = 22, .phase = 1}},
                {.phase = 0, .action = 85, .want = {.held = kSectorBits[2], .pressed = kCUp, .state = 0}},
                {.phase = 1, .action = 84, .draws = {500}, .want = {.held = kCUp, .state = 22, .phase = 1}},
                {.phase = 1, .action = 85, .draws = {0}, .want = {.held = kCUp, .state = 0}},
            });
}

// The state acts only while the opponent is outside and the CPU is not. It then presses A and
// holds the direction to the opponent, here sector 4 along -z, and stays in phase 0 so the next
// frame tests both flags again. With both outside or both inside it ends without a command.
TEST_F(CpuStates, State23PressesATowardAnOpponentOutside) {
    body_point(own, 0.0f, 0.0f);
    body_point(opp, 0.0f, -80.0f);
    const uint32_t outside = xlate::bits(FlagsB::outside);
    struct Case {
        uint32_t own_b, opponent_b;
        CpuFrame want;
    };
    for (const Case& c : {Case{0, outside, {.held = kSectorBits[4], .pressed = kA, .state = 23}},
                          Case{outside, outside, {.state = 0}}, Case{0, 0, {.state = 0}}}) {
        SCOPED_TRACE(testing::Message() << c.own_b << " " << c.opponent_b);
        own_flags_b(c.own_b);
        opponent_flags_b(c.opponent_b);
        run_cases(23, {{.phase = 0, .want = c.want}});
    }
}
} // namespace
} // namespace brx::match::test
