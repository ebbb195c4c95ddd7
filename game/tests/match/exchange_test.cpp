// An exchange over the control loop: participant 0's action strikes its
// opponent every frame through the hit damage while both run the standing
// steps of recovery and meter, and participant 1 only stands. The values at
// each checkpoint follow by hand from the rules of the damage, the meter and
// the recovery, with the steppers' rotation deciding who goes first.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/control_loop.h"
#include "game/match/health_meter.h"
#include "game/match/hit_damage.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using P = MoveParameters;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kStub = 0x800A9858; // calls kMove
constexpr uint32_t kMove = 0x800CC6D8;
constexpr int16_t kAction = 5;
constexpr uint8_t kNoWeak = 0xEE;

struct Checkpoint {
    int16_t health_1, ceiling_1, meter_0, meter_1;
    bool full_0, full_1;
    uint8_t weak_1;
    int16_t standing_0, standing_1;
};

class Exchange : public MatchFixture {
protected:
    void SetUp() override {
        map();
        for (int8_t i = 0; i < 2; i++) {
            const uint32_t r = brx::test::write_participant(ram, {.index = i, .opponent = static_cast<int8_t>(1 - i)});
            write(ram, r, R::action, kAction);
            write(ram, r, R::flags_a, 0u);
            write(ram, r, R::flags_b, xlate::bits(FlagsB::inside));
            write(ram, r, R::meter, int16_t{50});
            write(ram, kProfiles.at(i), ProfileBlock::abilities, 0u);
            write(ram, kStanding.at(i), HalfEntry::value, static_cast<int16_t>(i == 0 ? 30 : 100));
            write(ram, kWeakestAttribute.at(i), ByteEntry::value, kNoWeak);
            write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::damage_level, i, 2);
            write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port[i], 0);
            xlate::test::call(func_800A06F8, ram, regs(r, 0));
            xlate::test::call(func_800A08D4, ram, regs(r, 0));
        }
        for (uint32_t i = 2; i < kParticipants; i++) {
            write(ram, kParticipantRecords.at(i), R::slot_code, int16_t{-1});
        }
        write(ram, kActionTable.at(kAction), ActionEntry::function, kStub);
        write(ram, kMatchGlobals.address, MatchGlobals::first_stepper, uint8_t{0});
        for (uint32_t l = 0; l < rom::kDamageFactors.count; l++) {
            ram.set_f32(rom::kDamageFactors.address + 4 * l, 0.5f * static_cast<float>(l));
        }
        ram.set_f64(rom::kMeterFullDamageScale.address, 1.5);

        // Participant 0: health 300 of 400, attack 7 against defence 7, its
        // attack attribute 50; participant 1: health 1000 of 1000.
        write(ram, a, R::health, int16_t{300});
        write(ram, a, R::health_ceiling, int16_t{400});
        write(ram, a, R::attributes, 0, int8_t{50});
        write(ram, b, R::health, int16_t{1000});
        write(ram, b, R::health_ceiling, int16_t{1000});
        const int8_t attributes_1[5] = {60, 70, 60, 60, 60};
        for (uint32_t k = 0; k < 5; k++) {
            write(ram, b, R::attributes, k, attributes_1[k]);
        }
        write(ram, kProfiles.at(0), ProfileBlock::attack, 0, int8_t{7});
        write(ram, kProfiles.at(1), ProfileBlock::defence, 1, int8_t{7});
        write(ram, kProfiles.at(0), ProfileBlock::recovery, int8_t{5});
        write(ram, kProfiles.at(1), ProfileBlock::recovery, int8_t{7});
        // The strike: power 10, attributes 0 and 1, meter +10 / +1, one
        // point off attribute 1, standing +1 / -1.
        const uint32_t m = xlate::address_of(a, R::move);
        write(ram, m, P::power, uint8_t{10});
        write(ram, m, P::attacker_attribute, uint8_t{0});
        write(ram, m, P::defender_attribute, uint8_t{1});
        write(ram, m, P::attacker_meter_gain, int8_t{10});
        write(ram, m, P::defender_meter_gain, int8_t{1});
        for (uint32_t k = 0; k < 5; k++) {
            write(ram, m, P::attribute_damage, k, uint8_t{k == 1 ? uint8_t{1} : uint8_t{0}});
        }
        write(ram, m, P::attacker_standing, int8_t{1});
        write(ram, m, P::defender_standing, int8_t{-1});

        // The recording handler runs on the loop's own stack.
        on_call(kMove, [this](uint8_t* rdram, xlate_context* ctx) {
            const uint32_t current = read(rdram, kCurrentWords.address, CurrentWords::current);
            const uint32_t opponent = read(rdram, kCurrentWords.address, CurrentWords::opponent);
            brx::call(func_800A06F8, rdram, ctx, current, 1u);
            brx::call(func_800A08D4, rdram, ctx, current, 1u);
            if (current == a) {
                brx::call(func_8009DF20, rdram, ctx, current, current, opponent);
            }
        });
    }
    Checkpoint now() {
        return {read(ram, b, R::health),
                read(ram, b, R::health_ceiling),
                read(ram, a, R::meter),
                read(ram, b, R::meter),
                (read(ram, a, R::flags_b) & xlate::bits(FlagsB::meter_full)) != 0,
                (read(ram, b, R::flags_b) & xlate::bits(FlagsB::meter_full)) != 0,
                read(ram, kWeakestAttribute.at(1), ByteEntry::value),
                read(ram, kStanding.at(0), HalfEntry::value),
                read(ram, kStanding.at(1), HalfEntry::value)};
    }
    int32_t full_time(uint32_t r) { return xlate::test::call(func_800A08D4, ram, regs(r, 4)).v0_s32(); }

    const uint32_t a = kParticipantRecords.at(0);
    const uint32_t b = kParticipantRecords.at(1);
};

// Damage by frame: 10, 10, 10, 11, 11 while the meter difference grows; 0
// is full from frame 6 (its standing step sees 100) and strikes for
// trunc((10 + (100 - m1) / 20) x 1.5): 18 to frame 11, 16 to frame 31, 15
// after. 1's meter rises by 1 a hit and reaches 100 in frame 50, in which 1
// steps first, so its standing step finds it full in frame 51. Its ceiling
// falls by damage / 4; its attribute 1 reaches 50 at the 20th hit, which
// makes it the weak one; its recovery gives 7 on the 60th frame, after that
// frame's hit.
TEST_F(Exchange, SixtyFramesOfStrikesFollowTheRules) {
    const std::map<int, Checkpoint> want = {
        {1, {990, 998, 60, 51, false, false, kNoWeak, 31, 99}},
        {5, {948, 990, 100, 55, false, false, kNoWeak, 35, 95}},
        {6, {930, 986, 100, 56, true, false, kNoWeak, 36, 94}},
        {11, {840, 966, 100, 61, true, false, kNoWeak, 41, 89}},
        {12, {824, 962, 100, 62, true, false, kNoWeak, 42, 88}},
        {19, {712, 934, 100, 69, true, false, kNoWeak, 49, 81}},
        {20, {696, 930, 100, 70, true, false, 1, 50, 80}},
        {31, {520, 886, 100, 81, true, false, 1, 61, 69}},
        {32, {505, 883, 100, 82, true, false, 1, 62, 68}},
        {50, {235, 829, 100, 100, true, false, 1, 80, 50}},
        {51, {220, 826, 100, 100, true, true, 1, 81, 49}},
        {60, {92, 799, 100, 100, true, true, 1, 90, 40}},
    };
    for (int frame = 1; frame <= 60; frame++) {
        xlate::test::call(func_800B4178, ram, {});
        const auto it = want.find(frame);
        if (it == want.end()) {
            continue;
        }
        const Checkpoint got = now();
        const Checkpoint& w = it->second;
        EXPECT_EQ(got.health_1, w.health_1) << "frame " << frame;
        EXPECT_EQ(got.ceiling_1, w.ceiling_1) << "frame " << frame;
        EXPECT_EQ(got.meter_0, w.meter_0) << "frame " << frame;
        EXPECT_EQ(got.meter_1, w.meter_1) << "frame " << frame;
        EXPECT_EQ(got.full_0, w.full_0) << "frame " << frame;
        EXPECT_EQ(got.full_1, w.full_1) << "frame " << frame;
        EXPECT_EQ(got.weak_1, w.weak_1) << "frame " << frame;
        EXPECT_EQ(got.standing_0, w.standing_0) << "frame " << frame;
        EXPECT_EQ(got.standing_1, w.standing_1) << "frame " << frame;
    }
    EXPECT_EQ(read(ram, a, R::health), 305) << "0's own recovery on its 60th frame";
    EXPECT_EQ(read(ram, kLastHitAmount.at(1), HalfEntry::value), 15);
    // 0's full timer counted by 54 frames; 1's by nine frames of a step and
    // a hit each.
    EXPECT_EQ(full_time(a), 846);
    EXPECT_EQ(full_time(b), 351);
}

} // namespace
} // namespace brx::match::test
