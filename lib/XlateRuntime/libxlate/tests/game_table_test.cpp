/*
 * Checks how the process-wide table of games takes registrations, finds and visits its entries,
 * and passes mod ids on to the mod system. The fixture empties the table around each test and
 * removes the mod system afterwards, so no test sees another's games. Entries come from one helper
 * that varies the id, the display name and the mod id. The last test needs a child process, since
 * a missing display name ends the program.
 */
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/null_mod_system.h"
#include "xlate/game_table.h"
#include "xlate/mod_system.h"

namespace xlate::test {

namespace {

// Records what the game table tells the mod system; everything else is unused here.
class RecordingModSystem : public xlate::test::NullModSystem {
public:
    std::vector<std::string> registered;

    void register_game(const std::string& mod_game_id) override { registered.push_back(mod_game_id); }
};

xlate::GameEntry make_entry(const std::string& id, const std::string& display_name, const std::string& mod_id = {}) {
    xlate::GameEntry entry;
    entry.rom_hash = 0x0123456789ABCDEFull;
    entry.internal_name = "SYNTHETIC NAME";
    entry.display_name = display_name;
    entry.game_id = id;
    entry.mod_game_id = mod_id;
    entry.save_type = 3;
    entry.enabled = true;
    // The 32-bit address 0x80000400 is written in its sign-extended 64-bit form.
    entry.entry_address = 0xFFFFFFFF80000400ull;
    return entry;
}

class GameTable : public ::testing::Test {
protected:
    void SetUp() override { xlate::clear_game_table_for_tests(); }
    void TearDown() override {
        // The recording mod system is a local of its test and is gone by now, so the pointer to it
        // must not stay installed for the next test.
        xlate::mods::set_mod_system(nullptr);
        xlate::clear_game_table_for_tests();
    }
};

TEST_F(GameTable, KeepsAnOwnCopyAndTheFirstRecordOfAnId) {
    xlate::GameEntry entry = make_entry("test.game", "First");
    ASSERT_TRUE(xlate::register_game(entry));
    // Changing the caller's entry after registering must not reach the table, which holds its own
    // copy.
    entry.display_name = "Changed after registration";

    // A repeated id still reports success, although the first record stays in force.
    EXPECT_TRUE(xlate::register_game(make_entry("test.game", "Second")));

    const xlate::GameEntry* found = xlate::find_game("test.game");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->display_name, "First");
    EXPECT_EQ(found->save_type, 3);
    EXPECT_EQ(found->entry_address, 0xFFFFFFFF80000400ull);
    EXPECT_EQ(xlate::find_game("other.game"), nullptr);
}

TEST_F(GameTable, IterationVisitsEveryRegisteredGameOnce) {
    xlate::register_game(make_entry("a", "A"));
    xlate::register_game(make_entry("b", "B"));
    xlate::register_game(make_entry("a", "A again"));

    std::vector<std::string> seen;
    xlate::for_each_game([&](const xlate::GameEntry& e) { seen.push_back(e.game_id); });
    // Sorting keeps the check independent of the order in which the games are visited.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST_F(GameTable, OnlyAGameThatTakesModsIsNamedToTheModSystem) {
    RecordingModSystem mods;
    xlate::mods::set_mod_system(&mods);

    xlate::register_game(make_entry("with.mods", "With mods", "brx"));
    xlate::register_game(make_entry("without.mods", "Without mods"));

    // The second game has an empty mod id, so the mod system hears nothing of it, while the table
    // still lists it.
    EXPECT_EQ(mods.registered, (std::vector<std::string>{"brx"}));
    EXPECT_NE(xlate::find_game("without.mods"), nullptr);
}

TEST_F(GameTable, RegistersWithoutAModSystemInstalled) {
    EXPECT_TRUE(xlate::register_game(make_entry("with.mods", "With mods", "brx")));
    EXPECT_NE(xlate::find_game("with.mods"), nullptr);
}

TEST_F(GameTable, EmptyDisplayNameEndsTheProgramWithStatusOne) {
    EXPECT_EXIT(xlate::register_game(make_entry("test.game", "")), ::testing::ExitedWithCode(1),
                "Game display name was not set\\.");
}

} // namespace

} // namespace xlate::test
