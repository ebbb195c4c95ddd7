// The launcher over the UI state: built by the start-up's first step with the
// default menu, shown by the draw hook while nothing else is, hidden by the
// rows that open the settings modal on their tab, and back once it closes.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "testsupport/files.h"
#include "ui_state_support.h"
#include "xlate/game_table.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"
#include "xlateui/launcher.h"
#include "xlateui/modal.h"
#include "xlateui/settings_modal.h"

namespace xlateui::test {
namespace {

// Follows the launcher and the settings modal as they trade places from frame to frame. The
// fixture registers one game and three tabs before the base class builds the UI over them, then
// starts a present thread that draws a frame when a test asks for one. A click hides the launcher
// and opens the modal at once, but the launcher returns with a frame drawn after the modal closes.
// The second test sets the runtime's flags by hand and reads the hook's decision from the context
// state and the log.
class LauncherUi : public UiStateTest {
protected:
    void SetUp() override {
        xlate::clear_game_table_for_tests();
        xlate::clear_valid_roms_for_tests();
        xlate::GameEntry game;
        game.display_name = "Launcher UI game";
        game.game_id = "test.launcher.ui";
        game.mod_game_id = "launcher-ui-mods";
        game.enabled = true;
        xlate::register_game(game);
        folder = xlate::test::fresh_dir("launcher_ui");
        xlate::register_config_path(folder);
        // The order gives the indices the first test checks: general is 0, controls 1 and sound 2.
        for (const char* id : {"general", "controls", "sound"}) {
            config::add_tab(id, id, {}, {}, {});
        }
        config::finalize();
        UiStateTest::SetUp();
        present.emplace(&framebuffer);
    }
    void TearDown() override {
        // The present thread uses the UI state and the framebuffer, so it ends before the base
        // class takes them down.
        present.reset();
        UiStateTest::TearDown();
        reset_launcher();
        config::reset_settings();
        xlate::clear_game_table_for_tests();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    GameOption* row(const std::string& label) {
        for (GameOption* option : get_launcher_menu()->get_game_options_menu()->get_options()) {
            if (option->get_label_text() == label) {
                return option;
            }
        }
        ADD_FAILURE() << "no row " << label;
        return nullptr;
    }
    // A click as the document layer delivers it, on the present thread's lock.
    void click(GameOption* option) {
        UiStateLock lock(ui_state_mutex());
        const ContextId launcher = get_launcher_context_id();
        launcher.open();
        option->get_base()->Click();
        launcher.close();
    }

    std::filesystem::path folder;
    std::optional<PresentThread> present;
};

TEST_F(LauncherUi, TheDrawHookShowsTheLauncherUntilARowOpensTheSettingsOnItsTab) {
    ASSERT_NE(get_launcher_menu(), nullptr);
    EXPECT_FALSE(is_context_shown(get_launcher_context_id())) << "hidden until the first frame";
    present->frame();
    EXPECT_TRUE(is_context_shown(get_launcher_context_id()));

    // The modal carries its selection from one row to the next, so the order matters: Controls
    // moves it to 1, Settings must bring it back to 0, and Mods then keeps that 0. Right after
    // Controls, Mods would leave 1.
    const struct Case {
        const char* label;
        int tab;
    } cases[] = {
        {"Controls", 1},
        {"Settings", 0},
        // No "mods" tab: the modal keeps the tab it has.
        {"Mods", 0},
    };
    TabbedModal* modal = config::get_modal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied before each click, so the id checked below was set by this row and not by the
        // one before.
        set_mod_menu_game_id("");
        click(row(c.label));
        EXPECT_EQ(get_mod_menu_game_id(), "launcher-ui-mods");
        EXPECT_FALSE(is_context_shown(get_launcher_context_id()));
        EXPECT_TRUE(is_context_shown(config::get_modal_context_id()));
        EXPECT_EQ(modal->get_selected_tab(), c.tab);
        present->frame();
        {
            // The scope releases the lock before the next frame, which another thread draws under
            // the same lock.
            UiStateLock lock(ui_state_mutex());
            const ContextId context = config::get_modal_context_id();
            context.open();
            modal->close();
            context.close();
        }
        present->frame();
        EXPECT_TRUE(is_context_shown(get_launcher_context_id())) << "the launcher returns after the modal";
    }
}

TEST_F(LauncherUi, TheDrawHookHidesTheLauncherOnlyWhileAGameRuns) {
    const struct Case {
        const char* name;
        bool quit_from_launcher;
        bool shown;
    } cases[] = {
        {"an exit from the launcher", true, true},
        {"a running game", false, false},
    };
    present->frame();
    ASSERT_TRUE(is_context_shown(get_launcher_context_id()));
    runtime.started = true;
    // The exit case goes first and leaves the launcher up, so the running game has a shown
    // launcher to hide and a line to log.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime.quit_from_launcher = c.quit_from_launcher;
        testing::internal::CaptureStderr();
        present->frame();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(is_context_shown(get_launcher_context_id()), c.shown);
        // With shown true the message must be absent, with shown false it must be there.
        EXPECT_EQ(log.find("hiding leftover launcher context") == std::string::npos, c.shown) << log;
    }
}

} // namespace
} // namespace xlateui::test
