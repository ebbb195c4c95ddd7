// The rule builder: mode, match options and the positions' controllers give
// the match-type flags, the mapped option bytes, the scene, the song and the
// computer levels; the draws come from the game's random word.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "game/front_end/match_rules.h"
#include "game/system_library/addresses.h"
#include "menu_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using engine::MatchRules;
using engine::OptionBytes;
using xlate::read;
using xlate::write;
using xlate::test::call;

// The random word's sequence from 0: 1, 10, 451, 815860 (x = 4s + 2,
// s' = x (x + 1) / 4).
constexpr uint32_t kSeeds[] = {0, 1, 10, 451, 815860};
constexpr uint8_t kLeft = 9; // an outside count from before

struct RulesCase {
    const char* name;
    uint16_t mode;
    std::array<uint8_t, 10> options;
    uint8_t cpu_level;
    // A position with a controller number above 0 is played by hand. The others set their bit in
    // the low four bits of type_a: {1, 0, 2, 0} gives 0xA and {-1, 0, 3, 4} gives 0x3.
    std::array<int32_t, 4> controllers;
    uint32_t seed;
    // Expected:
    uint16_t type_a, type_b;
    uint8_t time_limit, outside_count, scene, song;
    int16_t level;
    // The seed afterwards tells how many draws were made, as each one moves it a single step along
    // kSeeds.
    uint32_t seed_after;
};

class MatchRulesBuilder : public MenuFixture {
protected:
    // Puts down all the inputs, runs the builder once and leaves the results in RDRAM for rule().
    void build(const RulesCase& c) {
        set_mode(c.mode);
        for (uint32_t k = 0; k < 10; k++) {
            write(ram, engine::kOptions.address, OptionBytes::match, k, c.options[k]);
        }
        write(ram, engine::kOptions.address, OptionBytes::cpu_level, c.cpu_level);
        for (uint32_t p = 0; p < 4; p++) {
            write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::controller, p, c.controllers[p]);
        }
        // With all bits set beforehand, a builder that only added flags to the old words would
        // fail; both have to be written whole.
        write(ram, engine::kMatchRules.address, MatchRules::type_a, uint16_t{0xFFFF});
        write(ram, engine::kMatchRules.address, MatchRules::type_b, uint16_t{0xFFFF});
        // No case maps an option to 9, so finding it afterwards means the builder left the field
        // alone.
        write(ram, engine::kMatchRules.address, MatchRules::outside_count, kLeft);
        ram.set_u32(syslib::kRandomSeed, c.seed);
        call(xlate::get_function(0x800AFF34), ram, {});
    }
    template <typename F>
    auto rule(F field) const {
        return read(ram, engine::kMatchRules.address, field);
    }
};

TEST_F(MatchRulesBuilder, ModeOptionsAndControllersGiveTheMatchRules) {
    // The first option gives the time limit: 0 to 3 become 1 to 4, and values past that become 0.
    // In the teams case the scene takes the first draw, 1, whose low bits give scene 1, and the
    // song takes the second, so the seed ends at 10. The dialog match has a fixed song and a fixed
    // scene and leaves the seed as it was.
    const RulesCase cases[] = {
        {"singles", 0x11, {}, 0, {1, 2, 0, 0}, kSeeds[0], 0x012C, 0, 1, 1, 0, 2, 0, kSeeds[1]},
        {"teams, random scene",
         0x21,
         {3, 4, 1, 1, 0, 0, 1, 0, 0, 0},
         1,
         {1, 0, 2, 0},
         kSeeds[0],
         0x02CA,
         0x30,
         4,
         2,
         1,
         3,
         1,
         kSeeds[2]},
        {"threes, fixed scene, no outside count",
         0x41,
         {5, 7, 0, 0, 1, 1, 2, 1, 1, 1},
         7,
         {-1, 0, 3, 4},
         kSeeds[1],
         0x02C3,
         0xCF,
         0,
         kLeft,
         2,
         3,
         2,
         kSeeds[2]},
        {"all four, options past their maps",
         0x83,
         {4, 5, 2, 2, 2, 2, 3, 2, 2, 2},
         2,
         {1, 0, 0, 0},
         kSeeds[0],
         0x040E,
         0,
         0,
         0,
         0,
         2,
         2,
         kSeeds[1]},
        {"bracket",
         0x14,
         {2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         {1, 2, 0, 0},
         kSeeds[3],
         0x092C,
         0,
         3,
         1,
         0,
         4,
         0,
         kSeeds[4]},
        {"league to bracket", 0x1025, {}, 0, {1, 0, 2, 0}, kSeeds[0], 0x0ACA, 0, 1, 1, 0, 2, 0, kSeeds[1]},
        {"descriptor series", 0x8021, {}, 0, {1, 0, 1, 0}, kSeeds[2], 0x12CA, 0, 1, 1, 0, 1, 0, kSeeds[3]},
        // A fixed song draws nothing; a random scene still does.
        {"descriptor match",
         0x8811,
         {0, 4, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         {1, 1, 1, 1},
         kSeeds[3],
         0x5120,
         0,
         1,
         1,
         0,
         5,
         0,
         kSeeds[4]},
        {"dialog match", 0x16, {}, 0, {1, 0, 0, 0}, kSeeds[3], 0x512E, 0, 1, 1, 0, 5, 0, kSeeds[3]},
    };
    for (const RulesCase& c : cases) {
        SCOPED_TRACE(c.name);
        build(c);
        EXPECT_EQ(rule(MatchRules::type_a), c.type_a);
        EXPECT_EQ(rule(MatchRules::type_b), c.type_b);
        EXPECT_EQ(rule(MatchRules::time_limit), c.time_limit);
        EXPECT_EQ(rule(MatchRules::outside_count), c.outside_count);
        EXPECT_EQ(rule(MatchRules::scene_option), c.scene);
        EXPECT_EQ(rule(MatchRules::song), c.song);
        // One option sets the level of all four positions, whether or not a computer plays them.
        // Options 0, 1 and 2 are kept, and the 7 in the threes case gives 2.
        for (uint32_t p = 0; p < 4; p++) {
            EXPECT_EQ(read(ram, engine::kMatchRules.address, MatchRules::cpu_level, p), c.level) << p;
        }
        EXPECT_EQ(ram.u32(syslib::kRandomSeed), c.seed_after);
    }
}

// Each scene option and its byte; 4 is the draw's two low bits.
TEST_F(MatchRulesBuilder, TheSceneOptionMapsAndOnlyFourDraws) {
    // Options 0 to 3 are the scene itself and those from 5 on are the scene plus 5, so 9 gives 4.
    // Option 4 draws: from seed 1 the word becomes 10, whose two low bits are 2.
    const std::array<std::pair<uint8_t, uint8_t>, 8> scenes{
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 0}, {7, 2}, {9, 4}}};
    for (const auto& [option, scene] : scenes) {
        SCOPED_TRACE(int{option});
        // The zeros at the end fill the expected fields, which this test does not read; it
        // compares only the scene and the seed.
        RulesCase c{"", 0x11, {0, option}, 0, {1, 1, 0, 0}, kSeeds[1], 0, 0, 0, 0, 0, 0, 0, 0};
        build(c);
        EXPECT_EQ(rule(MatchRules::scene_option), scene);
        // The song always takes a draw in this mode, from 1 to 10. A drawn scene comes before it
        // and makes it two, so the seed ends at 451.
        EXPECT_EQ(ram.u32(syslib::kRandomSeed), option == 4 ? kSeeds[3] : kSeeds[2]);
    }
}

} // namespace
} // namespace brx::front_end::test
