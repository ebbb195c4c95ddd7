// What the CPU participant sees: the situation codes by action, step and
// bits, the perceived value's spread and its bounds, the seven draws of a
// frame's perception in their order and the group bit of the two zones.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cpu_fixture.h"
#include "game/match/cpu.h"
#include "game/match/cpu_records.h"
#include "game/match/participant_records.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using C = CpuContext;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

class CpuPerception : public CpuFixture {
protected:
    void SetUp() override {
        CpuFixture::SetUp();
        work_words(0, 1);
    }
    int32_t situation(uint32_t p, uint32_t s) { return xlate::test::call(func_800DEEF0, ram, regs(p, s)).v0_s32(); }
    float perceived(float a, float b) {
        xlate_context ctx = xlate::test::make_context();
        ctx.f12.fl = a;
        ctx.f14.fl = b;
        func_800DF360(ram.base(), &ctx);
        return ctx.f0.fl;
    }
    void skill(int16_t s) { write(ram, kCpuContexts.at(0), C::skill, s); }
};

TEST_F(CpuPerception, SituationCodesByActionStepAndBits) {
    struct Case {
        int16_t action, step;
        uint16_t intent;
        uint32_t hit;
        bool itself;
        int32_t want;
    };
    const Case cases[] = {
        {1, 0, 0, 0, false, 1},    {22, 0, 0, 0, false, 1},       {23, 0, 0, 0, true, 1},
        {3, 0, 0x08, 0, false, 2}, {3, 0, 0x28, 0, true, 5},      {3, 0, 0x28, 0, false, 14},
        {3, 0, 0x20, 0, false, 5}, {3, 0, 0x20, 0, true, 5},      {4, 0, 0x20, 0, false, 5},
        {4, 0, 0x08, 0, false, 0}, {7, 0, 0, 0, false, 6},        {21, 0, 0, 0, false, 6},
        {26, 0, 0, 0, false, 6},   {34, 0, 0, 0, false, 6},       {9, 3, 0, 0, false, 17},
        {9, 4, 0, 0, false, 17},   {9, 7, 0, 0, false, 17},       {9, 5, 0, 0, false, 0},
        {9, 0, 0, 0, false, 0},    {11, 0, 0, 0, false, 19},      {19, 0, 0, 0, false, 14},
        {29, 0, 0, 0, false, 0},   {29, 1, 0, 0, false, 0},       {29, 2, 0, 0, false, 6},
        {29, 9, 0, 0, false, 6},   {36, 0, 0, 0x4000, false, 11}, {36, 0, 0, 0xBFFF, false, 0},
        {37, 0, 0, 0, false, 4},   {50, 0, 0, 0, false, 4},       {65, 0, 0, 0, false, 4},
        {40, 0, 0, 0, false, 8},   {40, 3, 0, 0, false, 8},       {40, 4, 0, 0, false, 13},
        {40, 5, 0, 0, false, 0},   {41, 0, 0, 0, false, 9},       {42, 0, 0, 0, false, 12},
        {57, 0, 0, 0, false, 18},  {60, 0, 0, 0, false, 15},      {61, 2, 0, 0, false, 0},
        {61, 3, 0, 0, false, 10},  {62, 0, 0, 0, false, 16},      {63, 1, 0, 0, false, 0},
        {63, 2, 0, 0, false, 3},   {63, 3, 0, 0, false, 0},       {69, 0, 0, 0, false, 3},
        {80, 0, 0, 0, false, 8},   {83, 0, 0, 0, false, 7},       {93, 0, 0, 0, false, 17},
        {97, 0, 0, 0, false, 17},  {0, 0, 0x28, 0, false, 0},     {2, 0, 0x28, 0, false, 0},
        {98, 0, 0, 0, false, 0},   {-1, 0, 0, 0, false, 0},       {0x7FFF, 0, 0, 0, false, 0},
    };
    const uint32_t p = record(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " step " << c.step << " intent " << c.intent
                                        << (c.itself ? " itself" : " the opponent"));
        write(ram, p, R::action, c.action);
        write(ram, p, R::step, c.step);
        write(ram, p, R::movement_intent, c.intent);
        write(ram, p, R::hit_descriptor, c.hit);
        // The same index byte makes it the CPU participant itself.
        const uint32_t s = c.itself ? p : record(0);
        EXPECT_EQ(situation(p, s), c.want);
    }
}

// K1 = K2 = 1000: the spread is the smaller of A (1 - s / 1000) and A B,
// and the roll r moves the value by (r / 1000 - 1/2) of it.
TEST_F(CpuPerception, ThePerceivedValueSpreadsByTheSmallerFractionAndStaysAtOrAboveZero) {
    struct Case {
        const char* name;
        float a, b;
        int16_t skill, roll;
        float want;
    };
    const Case cases[] = {
        {"the fraction is smaller, lowest roll", 100.0f, 0.5f, 0, 0, 75.0f},
        {"the fraction is smaller, middle roll", 100.0f, 0.5f, 0, 500, 100.0f},
        {"the fraction is smaller, highest roll", 100.0f, 0.5f, 0, 999, 124.95f},
        {"the skill is smaller", 100.0f, 0.5f, 800, 0, 90.0f},
        {"the skill is smaller, highest roll", 100.0f, 0.5f, 800, 999, 109.98f},
        {"at skill K1 the true value", 123.456f, 0.5f, 1000, 999, 123.456f},
        {"at skill K1 the true value, lowest roll", 123.456f, 0.5f, 1000, 0, 123.456f},
        {"above K1 the spread turns round", 100.0f, 0.5f, 1200, 0, 110.0f},
        {"a true value of 0", 0.0f, 0.5f, 0, 999, 0.0f},
        {"no fraction, no noise", 77.0f, 0.0f, 0, 999, 77.0f},
        {"a negative value is perceived as 0", -10.0f, 0.5f, 0, 0, 0.0f},
        {"a negative value is perceived as 0, highest roll", -10.0f, 0.5f, 0, 999, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skill(c.skill);
        rolls({c.roll});
        EXPECT_EQ(perceived(c.a, c.b), c.want);
        EXPECT_EQ(draws(), 1u);
    }
}

// The skill's share is taken in double and turned to single before it
// scales A: with K1 = 3 and skill 1, 100 times the float nearest 2/3 is
// 66.666672 where the double product rounds to 66.666664, and the lowest
// roll takes half of it off: 66.666664, not 66.666672.
TEST_F(CpuPerception, TheSkillsShareOfTheSpreadIsASingle) {
    perception(3.0, 1000.0, 1.0f);
    skill(1);
    rolls({0});
    EXPECT_EQ(perceived(100.0f, 1.0f), 66.666664f);
}

// Fractions 1 and skill 0 make the spread the value itself, so roll r gives
// A (1/2 + r / 1000); the draws go to the values in the table's order.
TEST_F(CpuPerception, SevenDrawsInTheirOrderTruncatedToHalfwords) {
    perception(1000.0, 1000.0, 1.0f);
    const uint32_t c = kCpuContexts.at(0);
    write(ram, c, C::skill, int16_t{0});
    write(ram, record(0), R::health, int16_t{100});
    write(ram, record(1), R::health, int16_t{80});
    write(ram, record(0), R::meter, int16_t{60});
    write(ram, record(1), R::meter, int16_t{40});
    write(ram, record(0), R::struggle_countdown, int16_t{20});
    write(ram, record(1), R::struggle_countdown, int16_t{-1});
    // 50 apart in x and y: the distance is taken in that plane, z left out.
    place(0, 10.0f, 90.0f, 0.0f);
    place(1, 40.0f, 130.0f, 500.0f);
    rolls({500, 0, 250, 750, 125, 999, 625});
    xlate::test::call(func_800DF548, ram, {});
    EXPECT_EQ(draws(), 7u);
    EXPECT_EQ(read(ram, c, C::own_health), 100);
    EXPECT_EQ(read(ram, c, C::opponent_health), 40);
    EXPECT_EQ(read(ram, c, C::own_meter), 45);
    EXPECT_EQ(read(ram, c, C::opponent_meter), 50);
    EXPECT_EQ(read(ram, c, C::own_struggle), 12) << "12.5 truncated";
    EXPECT_EQ(read(ram, c, C::opponent_struggle), 0) << "below zero";
    EXPECT_EQ(read(ram, c, C::perceived_distance), 56.25f);
}

TEST_F(CpuPerception, OneGroupBitForTheTwoZones) {
    const uint32_t inside = xlate::bits(FlagsB::inside);
    const uint32_t edge = xlate::bits(FlagsB::edge_zone);
    const uint32_t outside = xlate::bits(FlagsB::outside);
    struct Case {
        uint32_t own, opponent, want;
    };
    const Case cases[] = {
        {inside, inside, 0x10000},
        {inside, edge, 0x20000},
        {inside, outside, 0x40000},
        {edge, inside, 0x80000},
        {edge, edge, 0x100000},
        {edge, 0, 0x200000},
        {outside, inside, 0x400000},
        {0, edge, 0x800000},
        {outside, outside, 0x1000000},
        {inside | edge, edge | inside, 0x10000},
        {edge | outside, inside | outside, 0x80000},
    };
    const uint32_t c = kCpuContexts.at(0);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.own << " against " << k.opponent);
        write(ram, record(0), R::flags_b, k.own);
        write(ram, record(1), R::flags_b, k.opponent);
        // Last frame's group and the state flags: the group goes, the rest stays.
        write(ram, c, C::flags, 0x1FF0005u);
        rolls({});
        xlate::test::call(func_800DF548, ram, {});
        EXPECT_EQ(read(ram, c, C::flags), 0x5u | k.want);
    }
}

} // namespace
} // namespace brx::match::test
