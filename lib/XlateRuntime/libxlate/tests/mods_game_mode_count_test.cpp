// The launcher's question "does this game have mods with game modes?"
// through the wrapper and the context's mod system: false counts only the
// enabled and automatically enabled mods, true every mod of the game.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/files.h"
#include "xlate/mod_system.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/runtime.h"
#include "xlate/settings_files.h"

namespace xlate::mods::test {
namespace {

namespace fs = std::filesystem;

// Used both to register the game and in each manifest, so that the opened mods are counted for
// this game.
constexpr const char* kGame = "gamemodegame";

// The tests ask through the global count function, so the fixture installs its own mod system
// there and opens the mods in that system's context.
class GameModeCount : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("mods-game-mode-count");
        fs::create_directories(dir_ / "mods");
        fs::create_directories(dir_ / config::kModConfigFolder);
        register_config_path(dir_);
        system_.register_game(kGame);
        set_mod_system(&system_);
    }
    void TearDown() override {
        // The global pointer refers to a member of this fixture, so it has to be cleared before
        // the fixture goes away.
        set_mod_system(nullptr);
        fs::remove_all(dir_);
    }
    // Opens the mod but leaves it disabled. A test that wants it enabled has to call enable_mod
    // itself.
    void add(const std::string& id, bool game_mode) {
        const fs::path folder = dir_ / "mods" / id;
        fs::create_directories(folder);
        xlate::test::write_text(folder / "mod.json",
                                std::string(R"({"game_id": ")") + kGame + R"(", "id": ")" + id +
                                    R"(", "display_name": ")" + id +
                                    R"(", "version": "1.0.0", "authors": ["A"], "minimum_xlate_version": "0.1.0", )"
                                    R"("custom_gamemode": )" +
                                    (game_mode ? "true" : "false") + "}");
        std::string detail;
        ASSERT_EQ(system_.context().open_loose_mod(folder, detail, {}, true), ModOpenError::Good) << detail;
    }

    fs::path dir_;
    ContextModSystem system_;
};

// Two mods have a game mode and one of them is enabled, which gives 1 for false and 2 for true.
// The mod enabled-plain shows that being enabled is not enough to be counted, and a game without
// mods gives 0.
TEST_F(GameModeCount, FalseCountsOnlyEnabledModsAndTrueEveryMod) {
    add("enabled-mode", true);
    add("disabled-mode", true);
    add("enabled-plain", false);
    system_.context().enable_mod("enabled-mode", true, false);
    system_.context().enable_mod("enabled-plain", true, false);
    EXPECT_EQ(count_custom_gamemodes(kGame, false), 1u);
    EXPECT_EQ(count_custom_gamemodes(kGame, true), 2u);
    EXPECT_EQ(count_custom_gamemodes("othergame", true), 0u);
}

} // namespace
} // namespace xlate::mods::test
