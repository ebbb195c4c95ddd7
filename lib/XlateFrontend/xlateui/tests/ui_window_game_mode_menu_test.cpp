// The game mode menu in the program's window: the launcher's start row with
// one enabled mod of a game mode (an archive made by zip, its thumbnail a PNG)
// opens the menu with the built-in card focused and the mod's card below.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "mod_system_support.h"
#include "testsupport/files.h"
#include "testsupport/manual_clock.h"
#include "testsupport/png_writer.h"
#include "ui_window_support.h"
#include "xlate/game_table.h"
#include "xlate/mod_system.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"
#include "xlateui/game_mode_menu.h"
#include "xlateui/launcher.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

namespace fs = std::filesystem;
using xlate::mods::kModGameId;

// A 64 x 64 picture of two colour bands, so each thumbnail shows where it is.
std::string thumbnail_png(const fs::path& path, uint8_t r, uint8_t g, uint8_t b) {
    xlate::test::RgbImage image = xlate::test::make_rgb_image(64, 64);
    // Rows 0 to 31 take the given colour and rows 32 to 63 are white, so y = 31 is the last
    // coloured row.
    for (uint32_t y = 0; y < 64; y++) {
        for (uint32_t x = 0; x < 64; x++) {
            if (y < 32) {
                image.set(x, y, r, g, b);
            } else {
                image.set(x, y, 255, 255, 255);
            }
        }
    }
    // An EXPECT rather than an ASSERT, because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns a string.
    EXPECT_EQ(xlate::test::write_png(path, image), xlate::test::PngError::None);
    // The file's bytes go back to the caller: the game entry takes its thumbnail from memory,
    // while the mod needs only the file on disk.
    return xlate::test::read_text(path);
}

TEST(UiWindowGameModeMenuTest, StartGameShowsTheBuiltInCardFocusedAndTheModCard) {
    REQUIRE_WINDOW_TOOLS();
    xlate::test::ManualClock clock;
    const fs::path dir = xlate::test::fresh_dir("ui_window_game_mode_menu");
    fs::create_directories(dir / "mods");
    fs::create_directories(dir / "src");
    xlate::register_config_path(dir);
    const std::string game_png = thumbnail_png(dir / "game.png", 40, 120, 220);
    const std::vector<uint8_t> game_thumbnail(game_png.begin(), game_png.end());

    xlate::clear_game_table_for_tests();
    xlate::GameEntry game;
    game.game_id = "window.modes";
    // The manifest below carries the same id as its game_id, which ties the mod to this game.
    game.mod_game_id = kModGameId;
    game.display_name = "Circuit";
    game.internal_name = "WMODES";
    game.thumbnail = game_thumbnail;
    game.enabled = true;
    xlate::register_game(game);
    xlate::mark_rom_valid(game.game_id);

    // The list of pairs becomes a JSON object, and the inner braces around "A" make authors an
    // array of one string.
    const nlohmann::json manifest = {{"game_id", kModGameId},  {"id", "night"},    {"display_name", "Night Race"},
                                     {"version", "1.0.0"},     {"authors", {"A"}}, {"minimum_xlate_version", "0.1.0"},
                                     {"custom_gamemode", true}};
    xlate::test::write_text(dir / "src" / "mod.json", manifest.dump());
    thumbnail_png(dir / "src" / "thumb.png", 200, 60, 40);
    // Changing into src first puts both files at the archive's root, without a folder prefix. The
    // archive's own path is resolved after that cd, so dir has to be absolute.
    const std::string command = "cd '" + (dir / "src").string() + "' && zip -q -r '" +
                                (dir / "mods" / "night.xlm").string() + "' mod.json thumb.png";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The id matches the manifest's "night", and the file is in place before the mods are scanned.
    xlate::test::write_text(dir / "mods.json", R"({"enabled_mods": ["night"], "mod_order": ["night"]})");
    // Declared outside the window's block, so it outlives the window and is still alive when the
    // mod system is unset at the end.
    xlate::mods::ContextModSystem mods;
    install_mod_system(mods, dir);
    xlate::scan_mods();

    {
        UiWindow window;
        ASSERT_TRUE(window.renderer().is_valid());
        window.present(3);
        LauncherMenu* launcher = get_launcher_menu();
        ASSERT_NE(launcher, nullptr);
        {
            UiStateLock lock(ui_state_mutex());
            const ContextId context = get_launcher_context_id();
            context.open();
            // The click goes straight to the start row's handler, with no pointer involved.
            launcher->get_game_options_menu()->get_start_option()->handle_event({EventType::Click, EventClick{}});
            context.close();
        }
        window.present(4);
        ASSERT_NE(launcher->get_game_mode_menu(), nullptr);
        // The built-in mode plus the one enabled mod.
        EXPECT_EQ(launcher->get_game_mode_menu()->get_options().size(), 2u);
        check_golden(window.screenshot("game_mode_menu"), "ui_window_game_mode_menu");
    }
    // Runs once the window is destroyed; the launcher, mod system, game table and valid ROMs are
    // process-wide and would otherwise carry over into later tests.
    reset_launcher();
    xlate::mods::set_mod_system(nullptr);
    xlate::clear_game_table_for_tests();
    xlate::clear_valid_roms_for_tests();
}

} // namespace
} // namespace xlateui::test
