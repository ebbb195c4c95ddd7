// Attributes, health and its ceiling, the recovery timer, the meter and its
// full and empty states over frames, and what the HUD's poll shows.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/match/health_meter.h"
#include "game/match/participant_records.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;

// A participant other than 0, so a routine that ignored the index and used the first table entry
// would fail here.
constexpr uint32_t kIndex = 2;
// Guest addresses that receive the two halfwords of the HUD's poll, two bytes apart so that
// neither overwrites the other.
constexpr uint32_t kMeterOut = 0x80300000;
constexpr uint32_t kTimeOut = 0x80300002;

// Signed arguments become a 32-bit pattern modulo 2^32 before they go into a register, so -7 is
// passed as 0xFFFFFFF9.
uint32_t word(int32_t v) {
    return static_cast<uint32_t>(v);
}

// One participant in mapped memory, with shorthands that call the routines under test and read the
// state back. The record holds flags, health and meter, while the timers and the last hit lie in
// tables indexed by participant.
class HealthMeter : public MatchFixture {
protected:
    void SetUp() override {
        map();
        me = brx::test::write_participant(ram, {.index = static_cast<int8_t>(kIndex)});
        write(ram, me, R::flags_b, xlate::bits(FlagsB::inside));
        // The two recovery amounts differ, so the recovery test can tell from the health gained
        // which of them was used.
        write(ram, kProfiles.at(kIndex), ProfileBlock::recovery, int8_t{4});
        write(ram, kProfiles.at(kIndex), ProfileBlock::special_recovery, int8_t{9});
    }
    // Adds to the flags already set and cannot take one away; a test that needs a flag gone writes
    // the whole word.
    void set_flag(FlagsB flag) { write(ram, me, R::flags_b, read(ram, me, R::flags_b) | xlate::bits(flag)); }
    bool has(FlagsB flag) { return (read(ram, me, R::flags_b) & xlate::bits(flag)) != 0; }
    // The kinds as the tests use them: 0 reloads the timers, 1 is a standing step that drifts the
    // meter and enters the full or empty state, 2 counts those states down, 3 shortens the full
    // state after a hit, and 4 returns the full timer.
    int32_t meter_step(int32_t kind) {
        return xlate::test::call(xlate::get_function(0x800A08D4), ram, regs(me, sx(word(kind)))).v0_s32();
    }
    void meter_change(int32_t delta) { xlate::test::call(func_800A0860, ram, regs(me, sx(word(delta)))); }
    // Mode 0 restarts the period, mode 1 counts one frame of it.
    void recover(int32_t mode) { xlate::test::call(xlate::get_function(0x800A06F8), ram, regs(me, sx(word(mode)))); }
    template <typename B>
    int16_t entry(B block) {
        return read(ram, block.at(kIndex), HalfEntry::value);
    }
    template <typename B>
    void set_entry(B block, int16_t v) {
        write(ram, block.at(kIndex), HalfEntry::value, v);
    }
    int16_t meter() { return read(ram, me, R::meter); }
    int16_t health() { return read(ram, me, R::health); }

    uint32_t me = 0;
};

// A sum below zero is stored as 0, and so is one that overflows a signed byte: 100 + 100 = 200
// wraps to -56, and 127 + 1 to -128.
TEST_F(HealthMeter, AttributesReadFiftyWhileFullAndNeverGoNegative) {
    struct Case {
        int8_t value, delta, want;
    };
    const Case cases[] = {{10, 5, 15}, {10, -20, 0}, {100, 100, 0}, {127, 1, 0}, {-5, 3, 0}, {20, -20, 0}};
    for (const Case& c : cases) {
        write(ram, me, R::attributes, 3, c.value);
        xlate::test::call(func_800A0544, ram, regs(me, 3, sx(word(c.delta))));
        EXPECT_EQ(read(ram, me, R::attributes, 3), c.want) << int{c.value} << " + " << int{c.delta};
    }
    // A negative value written directly is read back with its sign, so the floor at 0 belongs to
    // the change and not to the read. With the full flag up the same attribute reads 50, whatever
    // is stored.
    write(ram, me, R::attributes, 1, int8_t{-7});
    EXPECT_EQ(xlate::test::call(func_800A04F0, ram, regs(me, 1)).v0, sx(word(-7)));
    set_flag(FlagsB::meter_full);
    EXPECT_EQ(xlate::test::call(func_800A04F0, ram, regs(me, 1)).v0, 50u);
}

TEST_F(HealthMeter, HealthChangesStayWithinTheCeilingAndNoteTheLastHit) {
    struct Case {
        const char* name;
        int16_t health, ceiling, delta;
        int32_t mode;
        int16_t want_health, want_last;
    };
    // The last hit takes the size of the requested delta and not of the change that resulted: 10 -
    // 30 leaves health 0 but notes 30, and 190 + 30 stops at 200 and also notes 30. Mode 0x10002
    // acts as 2, because only its low half counts.
    const Case cases[] = {
        {"a hit past 0", 10, 200, -30, 0, 0, 30},
        {"recovery stops at the ceiling", 190, 200, 30, 1, 200, 7},
        {"a rise in mode 0 notes its delta", 190, 200, 30, 0, 200, 30},
        {"mode 2 clears the last hit", 50, 200, -5, 2, 45, 0},
        {"other modes leave it", 50, 200, -5, 3, 45, 7},
        {"a ceiling below the health pulls it down", 150, 100, 0, 1, 100, 7},
        {"the mode is a halfword", 50, 200, -5, 0x10002, 45, 0},
    };
    for (const Case& c : cases) {
        write(ram, me, R::health, c.health);
        write(ram, me, R::health_ceiling, c.ceiling);
        // Starting from 7 separates an entry left alone from one cleared to 0 or overwritten.
        set_entry(kLastHitAmount, 7);
        xlate::test::call(func_800A05E0, ram, regs(me, sx(word(c.delta)), word(c.mode)));
        EXPECT_EQ(health(), c.want_health) << c.name;
        EXPECT_EQ(entry(kLastHitAmount), c.want_last) << c.name;
    }
    write(ram, me, R::health, int16_t{40});
    write(ram, me, R::health_ceiling, int16_t{180});
    EXPECT_EQ(xlate::test::call(func_800A0594, ram, regs(me)).v0, 40u);
    // A full meter makes the health read as the ceiling, 180 in place of the stored 40.
    set_flag(FlagsB::meter_full);
    EXPECT_EQ(xlate::test::call(func_800A0594, ram, regs(me)).v0, 180u);
}

TEST_F(HealthMeter, RecoveryGivesItsAmountOnTheLastFrameOfItsPeriod) {
    struct Case {
        bool special;
        int period;
        int16_t amount;
    };
    // The special case has to come second, since its flag is set and not cleared again.
    for (const Case c : {Case{false, 60, 4}, Case{true, 90, 9}}) {
        SCOPED_TRACE(c.period);
        if (c.special) {
            set_flag(FlagsB::special_condition);
        }
        write(ram, me, R::health, int16_t{100});
        write(ram, me, R::health_ceiling, int16_t{200});
        set_entry(kLastHitAmount, 7);
        set_entry(kRecoveryCounter, 33);
        recover(0);
        EXPECT_EQ(entry(kRecoveryCounter), 0);
        // Counting from 1 makes one call fewer than the period: 59 calls leave health at 100 and
        // the counter at 59, and the 60th gives 104 and restarts it.
        for (int frame = 1; frame < c.period; frame++) {
            recover(1);
        }
        EXPECT_EQ(health(), 100);
        EXPECT_EQ(entry(kRecoveryCounter), c.period - 1);
        recover(1);
        EXPECT_EQ(health(), 100 + c.amount);
        EXPECT_EQ(entry(kRecoveryCounter), 0);
        // Recovery raises the health without touching the last hit.
        EXPECT_EQ(entry(kLastHitAmount), 7);
        recover(2);
        EXPECT_EQ(entry(kRecoveryCounter), 0) << "other modes do nothing";
    }
}

TEST_F(HealthMeter, MeterChangesAreHeldAndFrozenInTheFullAndEmptyStates) {
    write(ram, me, R::meter, int16_t{95});
    meter_change(10);
    EXPECT_EQ(meter(), 100);
    EXPECT_FALSE(has(FlagsB::meter_full)) << "not full before the next standing step";
    // Reaching 100 is not enough to freeze the meter; the standing step raises the flag, and from
    // then on changes are ignored.
    meter_step(1);
    EXPECT_TRUE(has(FlagsB::meter_full));
    meter_change(-1000);
    EXPECT_EQ(meter(), 100);

    // Clearing the flags thaws the meter, which can then fall from 100 and stop at 0.
    write(ram, me, R::flags_b, 0u);
    meter_change(-1000);
    EXPECT_EQ(meter(), 0);
    meter_step(1);
    EXPECT_TRUE(has(FlagsB::meter_empty));
    meter_change(40);
    EXPECT_EQ(meter(), 0);
}

TEST_F(HealthMeter, TheMeterDriftsTowardFiftyEveryHundredAndTwentyStandingSteps) {
    struct Case {
        int16_t start, after_one, after_two;
    };
    // Each drift adds 3 at 30 or below, adds 2 from 31 to 49 and takes 1 above 50. Nothing stops
    // it at 50, so 49 goes to 51 and only then back to 50.
    const Case cases[] = {{49, 51, 50}, {31, 33, 35}, {30, 33, 35}, {1, 4, 7}, {99, 98, 97}, {50, 50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Reloads the drift timer to 120, so each case begins a whole period.
        meter_step(0);
        write(ram, me, R::meter, c.start);
        for (int frame = 1; frame < 120; frame++) {
            meter_step(1);
        }
        EXPECT_EQ(meter(), c.start);
        EXPECT_EQ(entry(kMeterDriftTimer), 1);
        meter_step(1);
        EXPECT_EQ(meter(), c.after_one);
        EXPECT_EQ(entry(kMeterDriftTimer), 120);
        for (int frame = 0; frame < 120; frame++) {
            meter_step(1);
        }
        EXPECT_EQ(meter(), c.after_two);
    }
}

TEST_F(HealthMeter, TheFullAndEmptyStatesLastTheirTimersFromTheWholeLength) {
    meter_step(0);
    EXPECT_EQ(entry(kMeterFullTimer), 900);
    EXPECT_EQ(entry(kMeterEmptyTimer), 300);
    write(ram, me, R::meter, int16_t{100});
    meter_step(1);
    set_flag(FlagsB::meter_full_pose);
    meter_step(3); // a hit taken: 60 frames off
    EXPECT_EQ(meter_step(4), 840);
    // The standing step did not use up a frame, so 900 - 60 leaves 840, and 839 counts bring the
    // timer to 1 with the state still on.
    for (int frame = 1; frame < 840; frame++) {
        meter_step(2);
    }
    EXPECT_TRUE(has(FlagsB::meter_full));
    EXPECT_EQ(meter_step(4), 1);
    // A value other than 120 shows that the end of the full state reloads the drift timer too.
    set_entry(kMeterDriftTimer, 5);
    meter_step(2);
    EXPECT_FALSE(has(FlagsB::meter_full));
    EXPECT_FALSE(has(FlagsB::meter_full_pose));
    EXPECT_EQ(meter(), 50);
    EXPECT_EQ(entry(kMeterFullTimer), 900);
    EXPECT_EQ(entry(kMeterDriftTimer), 120);
    meter_step(3);
    EXPECT_EQ(entry(kMeterFullTimer), 900) << "only a full meter is shortened";

    write(ram, me, R::meter, int16_t{0});
    meter_step(1);
    // The empty state has its own length: 299 counts keep it and the 300th ends it at 50.
    for (int frame = 1; frame < 300; frame++) {
        meter_step(2);
    }
    EXPECT_TRUE(has(FlagsB::meter_empty));
    meter_step(2);
    EXPECT_FALSE(has(FlagsB::meter_empty));
    EXPECT_EQ(meter(), 50);
    EXPECT_EQ(entry(kMeterEmptyTimer), 300);
}

TEST_F(HealthMeter, OtherKindsDoNothing) {
    // With the meter at 0 a standing step would raise the empty flag, so a kind wrongly taken as 1
    // would show. Kind 0x10001 is such a case: the whole word is compared here, unlike the mode of
    // a health change.
    write(ram, me, R::meter, int16_t{0});
    set_entry(kMeterDriftTimer, 9);
    set_entry(kMeterFullTimer, 8);
    set_entry(kMeterEmptyTimer, 7);
    const uint32_t flags = read(ram, me, R::flags_b);
    for (const int32_t kind : {5, -1, 0x10001}) {
        EXPECT_EQ(meter_step(kind), 0) << kind;
    }
    EXPECT_EQ(read(ram, me, R::flags_b), flags);
    EXPECT_EQ(entry(kMeterDriftTimer), 9);
    EXPECT_EQ(entry(kMeterFullTimer), 8);
    EXPECT_EQ(entry(kMeterEmptyTimer), 7);
}

TEST_F(HealthMeter, TheHudShowsNinetyNineUntilTheMeterIsFull) {
    struct Case {
        const char* name;
        int16_t meter;
        bool full, flash;
        uint16_t shown, time;
    };
    const Case cases[] = {
        {"below full", 40, false, false, 40, 0},
        {"at 100, not yet full", 100, false, true, 99, 0},
        {"full with time left", 100, true, false, 100, 321},
    };
    for (const Case& c : cases) {
        write(ram, me, R::meter, c.meter);
        write(ram, me, R::flags_b, c.full ? xlate::bits(FlagsB::meter_full) : 0u);
        write(ram, me, R::flags_a, c.flash ? xlate::bits(FlagsA::took_part_in_hit) : 0u);
        set_entry(kMeterFullTimer, 321);
        // A marker that proves the poll writes the time even when it is 0. The timer holds 321 in
        // each case, but is reported only with the full flag up.
        ram.set_u16(kTimeOut, 0xFFFF);
        const auto flash = xlate::test::call(func_800A0C9C, ram, regs(kIndex, kMeterOut, kTimeOut)).v0;
        EXPECT_EQ(ram.u16(kMeterOut), c.shown) << c.name;
        EXPECT_EQ(ram.u16(kTimeOut), c.time) << c.name;
        EXPECT_EQ(flash, c.flash ? 1u : 0u) << c.name;
        EXPECT_EQ(read(ram, me, R::flags_a) != 0, c.flash) << "the poll leaves the flash";
    }
}

} // namespace
} // namespace brx::match::test
