// The press counters by mode and action, the countdowns with and without
// presses and under pressure, and the direction codes of every set of pad
// directions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/match/counters.h"
#include "game/match/participant_records.h"
#include "game/match/random_records.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kLibraryRandom = 0x80011BF0;
constexpr uint16_t kPress = 0x4000;
constexpr uint16_t kAllFunctionButtons = 0xC030;
constexpr uint16_t kNotCounted = 0x0F0F; // the pad and the other function bits

class Counters : public MatchFixture {
protected:
    void SetUp() override {
        map();
        me = brx::test::write_participant(ram, {.index = 2});
    }
    uint32_t press(uint16_t bits, PressMode mode) {
        return xlate::test::call(func_800A3B40, ram, regs(me, bits, static_cast<uint32_t>(mode))).v0_u32();
    }
    int16_t presses() { return read(ram, kPressCounters.at(2), HalfEntry::value); }
    void pin_clock(int16_t seconds, int16_t ticks) {
        const uint32_t clock = MatchGlobals::pin_clocks.at(kMatchGlobals.address, 2);
        write(ram, clock, ClockRecord::seconds, seconds);
        write(ram, clock, ClockRecord::ticks, ticks);
    }
    int16_t countdown() { return read(ram, me, R::struggle_countdown); }

    uint32_t me = 0;
};

// The number of presses that reach the target, and what each earlier press
// returns, by action and pin clock.
TEST_F(Counters, ThePressTargetFollowsTheActionAndThePinClock) {
    struct Case {
        const char* name;
        int16_t action, seconds, ticks;
        int presses;
    };
    const Case cases[] = {
        {"another action", 0x10, 0, 0, 4},
        {"action 0x34", 0x34, 0, 0, 8},
        {"pin at 0 s", 0x32, 0, 29, 4},
        {"pin at 1 s", 0x38, 1, 0, 2},
        {"pin at 2 s 15 ticks", 0x32, 2, 15, 1},
        {"pin at 3 s, past the count", 0x38, 3, 0, 4},
        {"a pin clock on another action", 0x33, 2, 20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, me, R::action, c.action);
        pin_clock(c.seconds, c.ticks);
        press(0, PressMode::reset);
        for (int n = 1; n < c.presses; n++) {
            EXPECT_EQ(press(n % 2 != 0 ? kPress : 0x0010, PressMode::toward_target), 2u) << n;
            EXPECT_EQ(presses(), n);
        }
        EXPECT_EQ(press(0x8000, PressMode::toward_target), 1u);
        EXPECT_EQ(presses(), 0);
    }
}

TEST_F(Counters, APinLateInItsSecondSecondReturnsThreeOnEveryPress) {
    write(ram, me, R::action, int16_t{0x32});
    pin_clock(2, 16);
    write(ram, kPressCounters.at(2), HalfEntry::value, int16_t{5});
    // Without a function button nothing changes, even at target 0.
    EXPECT_EQ(press(kNotCounted, PressMode::toward_target), 0u);
    EXPECT_EQ(presses(), 5);
    for (int n = 0; n < 3; n++) {
        EXPECT_EQ(press(kAllFunctionButtons, PressMode::toward_target), 3u);
        EXPECT_EQ(presses(), 0);
    }
}

TEST_F(Counters, TheSecondCountCountsCallsWithAButtonAndResetsWithTheFirst) {
    write(ram, kPressCounters.at(2), HalfEntry::value, int16_t{3});
    write(ram, kSecondPressCounters.at(1), HalfEntry::value, int16_t{7}); // another participant's
    press(0, PressMode::reset);
    EXPECT_EQ(presses(), 0);
    EXPECT_EQ(press(kNotCounted, PressMode::second_count), 0u);
    EXPECT_EQ(press(0x0020, PressMode::second_count), 2u);
    EXPECT_EQ(press(kAllFunctionButtons, PressMode::second_count), 2u);
    EXPECT_EQ(press(0, PressMode::read_second), 2u);
    EXPECT_EQ(press(kPress, static_cast<PressMode>(4)), 0u);
    EXPECT_EQ(press(0, PressMode::read_second), 2u);
    EXPECT_EQ(read(ram, kSecondPressCounters.at(1), HalfEntry::value), 7);
}

// The frame on which a countdown first reports its end: n + 1 without
// presses; with a press every frame (target 4) frames 4 and 8 take one
// more, so 10 ends on frame 9 (10 - 9 - 2) and 7 on frame 7 (7 - 7 - 1).
TEST_F(Counters, ACountdownEndsAfterItsCountOrSoonerWithSteadyPresses) {
    struct Case {
        int16_t n;
        uint16_t pressed;
        int frame;
    };
    for (const Case c : {Case{0, 0, 1}, Case{5, 0, 6}, Case{10, 0, 11}, Case{10, kPress, 9}, Case{7, kPress, 7}}) {
        SCOPED_TRACE(std::to_string(c.n) + (c.pressed != 0 ? " pressed" : ""));
        write(ram, me, R::action, int16_t{0x10});
        press(0, PressMode::reset);
        write(ram, me, R::struggle_countdown, c.n);
        int frame = 0;
        uint32_t ended = 0;
        while (ended == 0 && frame < 20) {
            frame++;
            ended = xlate::test::call(func_800A3DE8, ram, regs(me, c.pressed)).v0_u32();
        }
        EXPECT_EQ(frame, c.frame);
        EXPECT_LT(countdown(), 0);
    }
}

TEST_F(Counters, AKeptCountdownRestartsAtZero) {
    struct Case {
        int16_t n;
        uint8_t keep;
        uint32_t result;
        int16_t after;
    };
    for (const Case c : {Case{0, 0, 1, -1}, Case{0, 1, 0, 0}, Case{1, 0, 0, 0}, Case{1, 1, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.n) + " keep " + std::to_string(c.keep));
        write(ram, me, R::struggle_countdown, c.n);
        EXPECT_EQ(xlate::test::call(func_800A3E8C_s3, ram, regs(me, 0, c.keep)).v0_u32(), c.result);
        EXPECT_EQ(countdown(), c.after);
    }
}

// Under pressure a count of 1 ends only when the draw gives nothing back
// (a draw above 750); a count of 0 ends whatever the draw. The library's
// values pick shuffle slots 0, 1, 2, ... whose planted values are the draws.
TEST_F(Counters, UnderPressureACountOfOneEndsOnlyWithoutTheGiveBack) {
    const std::vector<int16_t> draws = {800, 100, 751, 750, 999, 0, 751, 0, 999};
    for (uint32_t s = 0; s < draws.size(); s++) {
        write(ram, kMatchGenerator.address, MatchGenerator::slots, s, draws[s]);
    }
    uint32_t library_calls = 0;
    // The chance is a traced routine: its library calls take every-call hooks.
    front_end::test::on_every_call(kLibraryRandom, [&](uint8_t*, xlate_context* ctx) { ctx->r2 = library_calls++; });
    write(ram, me, R::action, int16_t{0x10});
    press(0, PressMode::reset);
    struct Case {
        int16_t n;
        uint8_t keep;
        uint32_t result;
        int16_t after;
    };
    const Case cases[] = {{1, 0, 1, 0}, {1, 0, 0, 1},  {1, 0, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 0},
                          {1, 0, 0, 1}, {0, 0, 1, -1}, {0, 0, 1, 0}, {0, 1, 0, 0}};
    for (uint32_t k = 0; k < draws.size(); k++) {
        SCOPED_TRACE(std::to_string(cases[k].n) + " drawing " + std::to_string(draws[k]));
        write(ram, me, R::struggle_countdown, cases[k].n);
        EXPECT_EQ(xlate::test::call(func_800A3EFC, ram, regs(me, 0, cases[k].keep)).v0_u32(), cases[k].result);
        EXPECT_EQ(countdown(), cases[k].after);
    }
    EXPECT_EQ(library_calls, draws.size());
}

TEST_F(Counters, DirectionCodesOfEveryPadCombination) {
    struct Case {
        uint16_t bits;
        int32_t four, eight, diagonal;
    };
    // Up 0x800, down 0x400, left 0x200, right 0x100.
    const Case cases[] = {
        {0x000, -1, 0, -1}, {0x100, 1, 3, -1}, {0x200, 3, 7, -1}, {0x300, 1, 0, -1},
        {0x400, 2, 5, -1},  {0x500, 1, 4, 1},  {0x600, 2, 6, 2},  {0x700, 1, 0, -1},
        {0x800, 0, 1, -1},  {0x900, 0, 2, 0},  {0xA00, 0, 8, 3},  {0xB00, 0, 0, -1},
        {0xC00, 0, 0, -1},  {0xD00, 0, 0, -1}, {0xE00, 0, 0, -1}, {0xF00, 0, 0, -1},
    };
    for (const Case& c : cases) {
        for (const uint16_t other : {uint16_t{0}, uint16_t{0xF0FF}}) {
            const uint16_t bits = c.bits | other;
            SCOPED_TRACE(std::to_string(bits));
            EXPECT_EQ(xlate::test::call(func_800A3FA4, ram, regs(bits)).v0_s32(), c.four);
            EXPECT_EQ(xlate::test::call(func_800A4010, ram, regs(bits)).v0_s32(), c.eight);
            EXPECT_EQ(xlate::test::call(func_800A40EC, ram, regs(bits)).v0_s32(), c.diagonal);
        }
    }
}

} // namespace
} // namespace brx::match::test
