// Hit damage as a table over attributes, meters, profile values, special
// conditions and damage levels, checking the returned halfword and every
// field the hit changes: health, last hit, ceiling, attribute wear, the weak
// attribute, both meters and the full timer, the flash and both standings.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

#include "game/engine/hand_over_records.h"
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

using engine::kPlayerSetup;
using engine::PlayerSetup;
using P = MoveParameters;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kAttacker = 0;
constexpr uint32_t kDefender = 1;
// Marks a weakest-attribute entry that the hit has not written; it is no attribute index from 0 to
// 4.
constexpr uint8_t kNoWeak = 0xEE;
constexpr double kFullScale = 1.5;

// A striker and a struck participant with round values, so that each term of the damage can be
// worked out by hand. Tests change one or a few inputs and compare the result with the base hit of
// 24.
class HitDamage : public MatchFixture {
protected:
    // Table tests call this again before each case, so a field that a new case changes must also
    // be set here if later cases depend on it.
    void SetUp() override {
        map();
        a = brx::test::write_participant(ram, {.index = 0});
        d = brx::test::write_participant(ram, {.index = 1});
        // Level L scales by L / 2.
        for (uint32_t l = 0; l < rom::kDamageFactors.count; l++) {
            ram.set_f32(rom::kDamageFactors.address + 4 * l, 0.5f * static_cast<float>(l));
        }
        ram.set_f64(rom::kMeterFullDamageScale.address, kFullScale);
        // Level 2 has the factor 1, which leaves the sum of the terms unscaled unless a test
        // changes the level.
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, kPlayerSetup.address, PlayerSetup::damage_level, i, 2);
        }
        for (const uint32_t r : {a, d}) {
            write(ram, r, R::flags_a, 0u);
            write(ram, r, R::flags_b, xlate::bits(FlagsB::inside));
            write(ram, r, R::action, int16_t{3});
            // Health lies well below the ceiling, so lowering the ceiling by a quarter of the
            // damage does not pull the health down as well.
            write(ram, r, R::health, int16_t{150});
            write(ram, r, R::health_ceiling, int16_t{200});
            for (uint32_t k = 0; k < 5; k++) {
                write(ram, r, R::attributes, k, int8_t{60});
            }
            // No abilities, since double damage would otherwise change the sum.
            write(ram, kProfiles.at(read(ram, r, R::index)), ProfileBlock::abilities, 0u);
        }
        write(ram, a, R::attributes, 1, int8_t{30});
        write(ram, a, R::meter, int16_t{60});
        write(ram, d, R::meter, int16_t{20});
        // The striker's slot is 1 and the struck side's is 2, matching the attribute numbers given
        // to the move below, so a mix-up of the two changes the damage.
        write(ram, kProfiles.at(kAttacker), ProfileBlock::attack, 1, int8_t{8});
        write(ram, kProfiles.at(kDefender), ProfileBlock::defence, 2, int8_t{5});
        // Counts only under the special condition, where the striker's meter gains 5 + 4 and ends
        // at 69.
        write(ram, kProfiles.at(kAttacker), ProfileBlock::special_meter_bonus, int8_t{4});
        move(P::power, uint8_t{20});
        move(P::attacker_attribute, uint8_t{1});
        move(P::defender_attribute, uint8_t{2});
        move(P::attacker_meter_gain, int8_t{5});
        move(P::defender_meter_gain, int8_t{7});
        move(P::attacker_standing, int8_t{10});
        move(P::defender_standing, int8_t{-5});
        // Uneven wear, with zeros in it, shows that each amount reaches its own attribute.
        const std::array<uint8_t, 5> wear = {1, 0, 2, 0, 3};
        for (uint32_t k = 0; k < wear.size(); k++) {
            write(ram, xlate::address_of(a, R::move), P::attribute_damage, k, wear[k]);
        }
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, kStanding.at(i), HalfEntry::value, int16_t{100});
            write(ram, kWeakestAttribute.at(i), ByteEntry::value, kNoWeak);
            // No damage gives -1, so even the hit of power 0 has to write its 0 here.
            write(ram, kLastHitAmount.at(i), HalfEntry::value, int16_t{-1});
        }
    }
    // Writes to the move held inside the striker's own record, which the hit reads its parameters
    // from.
    template <typename F, typename V>
    void move(F field, V v) {
        write(ram, xlate::address_of(a, R::move), field, v);
    }
    // The striker is passed twice and the struck participant last; the result is read as a signed
    // word.
    int32_t hit() { return xlate::test::call(func_8009DF20, ram, regs(a, a, d)).v0_s32(); }
    int16_t standing(uint32_t i) { return read(ram, kStanding.at(i), HalfEntry::value); }

    uint32_t a = 0, d = 0;
};

// The base case: terms 16 (20 x (30 + 50) / 100), 6 (20 x (8 - 5) / 10) and
// 2 ((60 - 20) / 20), level 2 scaling by 1.
TEST_F(HitDamage, AHitWearsTheDefenderMovesMetersAndStandingsAndFlashesBoth) {
    EXPECT_EQ(hit(), 24);
    EXPECT_EQ(read(ram, d, R::health), 126);
    EXPECT_EQ(read(ram, kLastHitAmount.at(kDefender), HalfEntry::value), 24);
    // The ceiling loses a quarter of the damage, rounded down: 24 / 4 = 6.
    EXPECT_EQ(read(ram, d, R::health_ceiling), 194);
    const std::array<int8_t, 5> worn = {59, 60, 58, 60, 57};
    for (uint32_t k = 0; k < worn.size(); k++) {
        EXPECT_EQ(read(ram, d, R::attributes, k), worn[k]) << k;
    }
    EXPECT_EQ(read(ram, a, R::attributes, 0), 60) << "the attacker is not worn";
    EXPECT_EQ(read(ram, kWeakestAttribute.at(kDefender), ByteEntry::value), kNoWeak);
    EXPECT_EQ(read(ram, a, R::meter), 65);
    EXPECT_EQ(read(ram, d, R::meter), 27);
    EXPECT_EQ(read(ram, a, R::flags_a), xlate::bits(FlagsA::took_part_in_hit));
    EXPECT_EQ(read(ram, d, R::flags_a), xlate::bits(FlagsA::took_part_in_hit));
    EXPECT_EQ(standing(kAttacker), 110);
    EXPECT_EQ(standing(kDefender), 95);
    EXPECT_EQ(read(ram, a, R::health), 150);
}

TEST_F(HitDamage, DamageCases) {
    struct Want {
        int32_t damage;
        int16_t health, ceiling, attacker_meter;
        uint8_t weak;
        int16_t attacker_standing;
    };
    // The setup is a closure run after the base values are written again, so it needs to state
    // only what differs.
    struct Case {
        const char* name;
        std::function<void()> set;
        Want want;
    };
    // Two results that are not plain from their lines: the full attacker counts 50 for its
    // attribute, so 20 + 6 + 2 = 28, times 1.5, is 42; level 40 uses the last factor, 4, so 24
    // becomes 96. Power 0 gives no damage at all, although the meter term alone would be 2.
    const Case cases[] = {
        {"power 0: no damage, the rest applies",
         [this] { move(P::power, uint8_t{0}); },
         {0, 150, 200, 65, kNoWeak, 110}},
        {"a defender meter 20 above counts 0",
         [this] {
             // The meter term would be (20 - 40) / 20 = -1; held at 0 it leaves 16 + 6 = 22.
             write(ram, a, R::meter, int16_t{20});
             write(ram, d, R::meter, int16_t{40});
         },
         {22, 128, 195, 25, kNoWeak, 110}},
        {"defence above attack counts 0",
         [this] { write(ram, kProfiles.at(kDefender), ProfileBlock::defence, 2, int8_t{12}); },
         {18, 132, 196, 65, kNoWeak, 110}},
        {"damage 7 lowers the ceiling by 1",
         [this] {
             // The terms are cut to whole numbers, 7 x 80 / 100 = 5 and 7 x 3 / 10 = 2; equal
             // meters add nothing.
             move(P::power, uint8_t{7});
             write(ram, a, R::meter, int16_t{20});
         },
         {7, 143, 199, 25, kNoWeak, 110}},
        {"damage 3 leaves the ceiling",
         [this] {
             // Attack equal to defence and level meters leave only 4 x 80 / 100 = 3, and a quarter
             // of that rounds to 0.
             move(P::power, uint8_t{4});
             write(ram, a, R::meter, int16_t{20});
             write(ram, kProfiles.at(kAttacker), ProfileBlock::attack, 1, int8_t{5});
         },
         {3, 147, 200, 25, kNoWeak, 110}},
        {"a ceiling of 130 hit for 20 becomes 128",
         [this] {
             // The loss of 20 / 4 = 5 would give 125, but the ceiling does not drop below 128.
             // Health starts at 130 to stay within the ceiling.
             write(ram, d, R::health_ceiling, int16_t{130});
             write(ram, d, R::health, int16_t{130});
             write(ram, kProfiles.at(kAttacker), ProfileBlock::attack, 1, int8_t{6});
         },
         {20, 110, 128, 65, kNoWeak, 110}},
        {"the weakest struck attribute is noted",
         [this] { write(ram, d, R::attributes, 2, int8_t{45}); },
         {24, 126, 194, 65, 2, 110}},
        {"k2 = 4 never notes",
         [this] {
             // The defence value is picked by the same number as the attribute, so slot 4 needs
             // its own 5 to keep the damage at 24. Even at 10, far below the others, attribute 4
             // is not noted.
             move(P::defender_attribute, uint8_t{4});
             write(ram, kProfiles.at(kDefender), ProfileBlock::defence, 4, int8_t{5});
             write(ram, d, R::attributes, 4, int8_t{10});
         },
         {24, 126, 194, 65, kNoWeak, 110}},
        {"an attacker at 48 gains 3 more",
         [this] { write(ram, a, R::health, int16_t{48}); },
         {24, 126, 194, 68, kNoWeak, 110}},
        {"but not in action 54",
         [this] {
             // The same health that earned 3 more in the case before; action 54 alone takes the
             // extra away.
             write(ram, a, R::health, int16_t{48});
             write(ram, a, R::action, int16_t{54});
         },
         {24, 126, 194, 65, kNoWeak, 110}},
        {"at 49 no extra", [this] { write(ram, a, R::health, int16_t{49}); }, {24, 126, 194, 65, kNoWeak, 110}},
        {"a special condition adds the profile's bonus",
         [this] { write(ram, a, R::flags_b, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::special_condition)); },
         {24, 126, 194, 69, kNoWeak, 110}},
        {"a meter-full attacker: attribute 50, scaled, its meter frozen",
         [this] { write(ram, a, R::flags_b, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::meter_full)); },
         {42, 108, 190, 60, kNoWeak, 110}},
        {"a defender taking double damage",
         [this] {
             // Doubling comes before the ceiling is worked out, which loses 48 / 4 = 12.
             write(ram, kProfiles.at(kDefender), ProfileBlock::abilities, xlate::bits(Abilities::double_damage));
         },
         {48, 102, 188, 65, kNoWeak, 110}},
        {"standing held at 200",
         [this] { write(ram, kStanding.at(kAttacker), HalfEntry::value, int16_t{250}); },
         {24, 126, 194, 65, kNoWeak, 200}},
        {"standing held at 30",
         [this] {
             // 40 - 31 = 9 is raised to the lower limit of 30.
             move(P::attacker_standing, int8_t{-31});
             write(ram, kStanding.at(kAttacker), HalfEntry::value, int16_t{40});
         },
         {24, 126, 194, 65, kNoWeak, 30}},
        {"a level past the table takes its last factor",
         [this] { write(ram, kPlayerSetup.address, PlayerSetup::damage_level, kAttacker, 40); },
         {96, 54, 176, 65, kNoWeak, 110}},
    };
    for (const Case& c : cases) {
        // Undoes the previous case, whose worn attributes, health and meters would otherwise carry
        // over.
        SetUp();
        c.set();
        EXPECT_EQ(hit(), c.want.damage) << c.name;
        EXPECT_EQ(read(ram, d, R::health), c.want.health) << c.name;
        EXPECT_EQ(read(ram, kLastHitAmount.at(kDefender), HalfEntry::value), c.want.damage) << c.name;
        EXPECT_EQ(read(ram, d, R::health_ceiling), c.want.ceiling) << c.name;
        EXPECT_EQ(read(ram, a, R::meter), c.want.attacker_meter) << c.name;
        EXPECT_EQ(read(ram, kWeakestAttribute.at(kDefender), ByteEntry::value), c.want.weak) << c.name;
        EXPECT_EQ(standing(kAttacker), c.want.attacker_standing) << c.name;
        // Wear does not depend on the damage: attribute 0 loses its 1 even when the power is 0.
        EXPECT_EQ(read(ram, d, R::attributes, 0), 59) << c.name;
    }
}

TEST_F(HitDamage, EveryDamageLevelScalesTheSum) {
    for (int32_t level = 1; level <= 8; level++) {
        SetUp();
        write(ram, kPlayerSetup.address, PlayerSetup::damage_level, kAttacker, level);
        // A different level on the struck side would give 12 throughout if it were the one used.
        write(ram, kPlayerSetup.address, PlayerSetup::damage_level, kDefender, 1); // the defender's does not count
        // The sum of 24 times level / 2; level 8 gives 96, still short of the 150 health.
        EXPECT_EQ(hit(), 12 * level) << level;
    }
}

// Being full does not soften the hit, which still does 24. The struck side pays with its timer,
// 500 - 60 = 440, and its meter stays at 20 where the base hit moves it to 27.
TEST_F(HitDamage, AMeterFullDefenderLosesSixtyFramesAndKeepsItsMeter) {
    write(ram, d, R::flags_b, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::meter_full));
    write(ram, kMeterFullTimer.at(kDefender), HalfEntry::value, int16_t{500});
    EXPECT_EQ(hit(), 24);
    EXPECT_EQ(read(ram, kMeterFullTimer.at(kDefender), HalfEntry::value), 440);
    EXPECT_EQ(read(ram, d, R::meter), 20);
}

// With one participant in both roles the two changes add up in a single entry, 100 + 10 - 5 = 105;
// neither may overwrite the other.
TEST_F(HitDamage, AHitOnItselfAppliesBothStandingChanges) {
    xlate::test::call(func_8009DF20, ram, regs(a, a, a));
    EXPECT_EQ(standing(kAttacker), 105);
}

} // namespace
} // namespace brx::match::test
