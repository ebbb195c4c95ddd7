// The program's launcher: the shell's hook against the UI's own launcher, and
// what the start row does for each ROM and game-mode state.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game_registration.h"
#include "launcher_hook.h"
#include "testsupport/files.h"
#include "testsupport/null_mod_system.h"
#include "xlate/mod_system.h"
#include "xlate/rom_check.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/element.h"
#include "xlateui/game_mode_menu.h"
#include "xlateui/program_config.h"
#include "xlateui/theme.h"
#include "xlateui/ui_state.h"

std::span<const uint8_t> brx_logo_png();

namespace brx::test {

namespace {

namespace fs = std::filesystem;

// Answers the launcher's game-mode question and records how it was asked.
class GameModeCount : public xlate::test::NullModSystem {
public:
    // Writes id and flag into one string, so a single vector comparison checks the arguments and
    // the number of calls together.
    std::size_t count_custom_gamemodes(const std::string& mod_game_id, bool flag) override {
        asked.push_back(mod_game_id + (flag ? " true" : " false"));
        return modes;
    }
    // The answer to give. With a valid ROM, 0 makes the start row start the game and 1 makes it
    // open the game mode menu.
    std::size_t modes = 0;
    std::vector<std::string> asked;
};

// A zenity on PATH that notes each dialog and cancels it.
class CancellingDialog {
public:
    // Puts a fresh folder in front of PATH, so a lookup of zenity finds this script before an
    // installed one. PATH must be set, because saved_path_ is built straight from getenv's result.
    CancellingDialog() : dir_(xlate::test::fresh_dir("launcher-zenity")), saved_path_(std::getenv("PATH")) {
        const fs::path script = dir_ / "zenity";
        // The script appends to a file named shown, whose existence is the record, and exits with
        // 1, which is zenity's code for a cancelled dialog. The single quotes keep a folder name
        // with spaces in one piece.
        const std::string text = "#!/bin/sh\necho shown >> '" + (dir_ / "shown").string() + "'\nexit 1\n";
        xlate::test::write_file(script, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        // Without the execute bit the PATH search would pass over the script.
        fs::permissions(script, fs::perms::owner_all);
        setenv("PATH", (dir_.string() + ":" + saved_path_).c_str(), 1);
    }
    // Restores PATH for later cases. The object has to outlive the dialog's thread, so the test
    // waits for the answer inside the same scope.
    ~CancellingDialog() { setenv("PATH", saved_path_.c_str(), 1); }
    bool shown() const { return fs::exists(dir_ / "shown"); }

private:
    fs::path dir_;
    std::string saved_path_;
};

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        // The list outlives a test, so the entry is added only once, however often SetUp runs.
        if (supported_games().empty()) {
            supported_games().push_back(make_game_entry());
        }
        // Emptied before registering, so the table holds just this one game.
        xlate::clear_game_table_for_tests();
        xlate::register_game(supported_games().front());
        xlate::clear_valid_roms_for_tests();
        xlateui::program_config::set_program_name(kProgramName);
        // The sink captures this fixture, so TearDown must take it out before the fixture is
        // destroyed.
        xlateui::set_error_box_sink([this](const std::string&, const std::string& text) { boxes.push_back(text); });
        xlateui::theme::install();
        // The context and the mod system are members handed over by address. TearDown replaces
        // both pointers with null while the members still exist.
        xlateui::install_library_context(&library);
        xlate::mods::set_mod_system(&mods);
        // Assigned through the returned reference. The version label is expected to show it as
        // v1.2.3-rc4.
        xlate::get_project_version() = xlate::Version(1, 2, 3, "-rc4");
    }
    void TearDown() override {
        // The contexts are destroyed while the library context and the mod system are still
        // installed; those pointers are cleared further down.
        xlateui::destroy_all_contexts();
        xlateui::reset_launcher();
        xlateui::set_launcher_init_callback(nullptr);
        xlateui::install_library_context(nullptr);
        xlateui::set_error_box_sink(nullptr);
        xlate::mods::set_mod_system(nullptr);
        xlate::clear_valid_roms_for_tests();
        xlate::clear_game_table_for_tests();
        // A case that started the game would otherwise leave is_game_started() true for the next
        // one.
        xlate::set_game_status(xlate::GameStatus::Idle);
    }

    // Creates the menu and runs one empty pass, so tests look at it after process_updates. The
    // init callback has to be set before this call. The reference is good only until TearDown
    // destroys the contexts.
    xlateui::LauncherMenu& build() {
        xlateui::init_launcher_menu();
        in_launcher([] {});
        return *xlateui::get_launcher_menu();
    }
    // Runs with the launcher's context open, as the draw hook does.
    template <typename F>
    void in_launcher(F&& f) {
        // The callable runs between open and close, and its changes are processed before the
        // context closes again.
        const xlateui::ContextId context = xlateui::get_launcher_context_id();
        context.open();
        f();
        context.process_updates();
        context.close();
    }
    // Looks at direct children only, so an image nested deeper in the menu is not counted.
    static std::vector<xlateui::Image*> images(const xlateui::LauncherMenu& menu) {
        std::vector<xlateui::Image*> found;
        for (xlateui::Element* child : menu.get_children()) {
            if (auto* image = dynamic_cast<xlateui::Image*>(child)) {
                found.push_back(image);
            }
        }
        return found;
    }
    static std::vector<std::string> labels(const xlateui::GameOptionsMenu& options) {
        std::vector<std::string> texts;
        for (const xlateui::GameOption* row : options.get_options()) {
            texts.push_back(row->get_label_text());
        }
        return texts;
    }

    xlateui::doc::Context library{"main", {1280, 960}};
    GameModeCount mods;
    std::vector<std::string> boxes;
};

TEST_F(Launcher, TheHookPutsTheLogoInTheTitlesPlaceAndTheGameMenuInTheContainer) {
    xlateui::set_launcher_init_callback(launcher_hook);
    xlateui::LauncherMenu& menu = build();

    EXPECT_EQ(menu.get_title(), nullptr);
    const std::vector<xlateui::Image*> logos = images(menu);
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_EQ(logos[0]->get_type_name(), "ImageView");
    EXPECT_EQ(logos[0]->get_base()->GetTagName(), "img");
    EXPECT_EQ(logos[0]->get_base()->GetAttribute("src", std::string()), "?/game/brx.vtq.circuit.us/logo");
    xlateui::Style placed;
    placed.set_position(xlateui::Position::Absolute);
    placed.set_top(25.0f, xlateui::Unit::Percent);
    placed.set_left(50.0f, xlateui::Unit::Percent);
    placed.set_translate_2D(-50.0f, -50.0f, xlateui::Unit::Percent);
    placed.set_width(520.0f, xlateui::Unit::Dp);
    // The height follows from the picture's proportions: 520 * 364 / 1200 is about 157.7 dp.
    placed.set_height(520.0f * 364.0f / 1200.0f, xlateui::Unit::Dp);
    // Compares just the properties set above, so the logo may carry others. A missing one makes
    // at() throw, which fails the test.
    for (const auto& [id, value] : placed.get_properties()) {
        EXPECT_EQ(logos[0]->get_properties().at(id), value) << "property " << int(id);
    }

    const xlateui::GameOptionsMenu* options = menu.get_game_options_menu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->get_parent(), menu.get_menu_container());
    EXPECT_EQ(options->get_game_id(), "brx.vtq.circuit.us");
    EXPECT_EQ(options->get_mod_game_id(), "virudevevuviv");
    EXPECT_EQ(options->get_display_name(), "BRX vs. VTQ Circuit");
    EXPECT_EQ(options->get_thumbnail().size(), make_game_entry().thumbnail.size());
    EXPECT_EQ(options->get_layout(), xlateui::GameOptionsMenuLayout::Center);
    EXPECT_EQ(xlateui::get_mod_menu_game_id(), "virudevevuviv");

    // The queued logo is the 1200 x 364 PNG built into the program.
    const std::span<const uint8_t> png = brx_logo_png();
    // A PNG opens with 8 signature bytes and an 8-byte chunk header, so the width is at offset 16
    // and the height at 20. Both fields end at byte 24, which this check guards before they are
    // read.
    ASSERT_GT(png.size(), 24u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    // PNG stores numbers with the high byte first: 00 00 04 B0 gives 0x4B0, which is 1200.
    const auto be32 = [&](std::size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    EXPECT_EQ(be32(16), 1200u);
    EXPECT_EQ(be32(20), 364u);
}

TEST_F(Launcher, RebuildsKeepOneLogoAndOneGameMenu) {
    xlateui::set_launcher_init_callback(launcher_hook);
    xlateui::LauncherMenu& menu = build();
    // The hook already ran once inside build(), so these are its second and third runs on the same
    // menu.
    in_launcher([&] {
        launcher_hook(&menu);
        launcher_hook(&menu);
    });
    EXPECT_EQ(images(menu).size(), 1u);
    EXPECT_EQ(menu.get_title(), nullptr);
    // An assertion that stops the test, because the next line indexes the first child.
    ASSERT_EQ(menu.get_menu_container()->get_children().size(), 1u);
    EXPECT_EQ(menu.get_menu_container()->get_children()[0], menu.get_game_options_menu());
    EXPECT_EQ(labels(*menu.get_game_options_menu()),
              (std::vector<std::string>{"Load ROM", "Controls", "Settings", "Exit"}));
}

// Runs each case through the same path: set the hook, the ROM and the mode count, build, check the
// rows, click the start row, then check which of the three outcomes happened and that the other
// two did not.
TEST_F(Launcher, RowsTitleFocusAndStartActionFollowTheHookTheRomAndTheGameModes) {
    enum class Start { Dialog, Game, GameModeMenu };
    const struct Case {
        bool hook;
        bool rom_valid;
        std::size_t modes;
        // Expected labels from top to bottom. The first is checked again after the click, so a
        // cancelled dialog must leave Load ROM in place.
        std::vector<std::string> rows;
        Start start;
    } cases[] = {
        {true, false, 0, {"Load ROM", "Controls", "Settings", "Exit"}, Start::Dialog},
        {true, false, 1, {"Load ROM", "Controls", "Settings", "Exit"}, Start::Dialog},
        {true, true, 0, {"Start Game", "Controls", "Settings", "Exit"}, Start::Game},
        {true, true, 1, {"Start Game", "Controls", "Settings", "Exit"}, Start::GameModeMenu},
        {false, false, 0, {"Load ROM", "Controls", "Settings", "Mods", "Exit"}, Start::Dialog},
        {false, true, 0, {"Start Game", "Controls", "Settings", "Mods", "Exit"}, Start::Game},
        {false, true, 1, {"Start Game", "Controls", "Settings", "Mods", "Exit"}, Start::GameModeMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hook " << c.hook << " rom " << c.rom_valid << " modes " << c.modes);
        // Both arms of the conditional need one type, hence the explicit LauncherInitCallback.
        // With null the launcher keeps its own title and its Mods row.
        xlateui::set_launcher_init_callback(c.hook ? xlateui::LauncherInitCallback(launcher_hook) : nullptr);
        if (c.rom_valid) {
            // There is no else branch, because SetUp has already cleared the valid ROMs.
            xlate::mark_rom_valid(kGameId);
        }
        mods.modes = c.modes;
        mods.asked.clear();
        xlateui::LauncherMenu& menu = build();

        EXPECT_EQ(images(menu).size(), c.hook ? 1u : 0u);
        // Stops the test on a mismatch, since the title is dereferenced next when there is no
        // hook.
        ASSERT_EQ(menu.get_title() != nullptr, !c.hook);
        if (!c.hook) {
            EXPECT_EQ(menu.get_title()->get_children().at(0)->get_base()->GetInnerRML(), kProgramName);
        }
        EXPECT_EQ(menu.get_version_label()->get_base()->GetInnerRML(), "v1.2.3-rc4");
        xlateui::GameOptionsMenu& options = *menu.get_game_options_menu();
        EXPECT_EQ(labels(options), c.rows);
        EXPECT_EQ(xlateui::get_launcher_context_id().get_autofocus_element(), options.get_start_option());
        EXPECT_EQ(options.get_start_option(), options.get_options().front());

        // Has to exist before the click, because the search for zenity happens once the dialog is
        // opened.
        CancellingDialog dialog;
        in_launcher([&] {
            options.get_start_option()->handle_event({xlateui::EventType::Click, xlateui::EventClick{}});
        });
        // The dialog runs on a thread of its own; its answer on the UI thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The posted closures must be run here, or the dialog's answer would stay queued and the
        // selection would never finish. The 20 second limit turns a hang into a failure.
        while (xlateui::GameOptionsMenu::is_selecting_rom() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            xlateui::run_posted_ui_closures();
        }
        ASSERT_FALSE(xlateui::GameOptionsMenu::is_selecting_rom()) << "the dialog never answered";

        EXPECT_EQ(dialog.shown(), c.start == Start::Dialog);
        EXPECT_EQ(xlate::is_game_started(), c.start == Start::Game);
        const bool mode_menu = c.start == Start::GameModeMenu;
        ASSERT_EQ(menu.get_game_mode_menu() != nullptr, mode_menu);
        EXPECT_EQ(options.get_display() == xlateui::Display::None, mode_menu)
            << "the game mode menu takes the options menu's place";
        if (mode_menu) {
            EXPECT_NE(menu.get_game_mode_menu()->get_display(), xlateui::Display::None);
        }
        if (c.start == Start::Game) {
            EXPECT_EQ(xlate::get_current_game_id(), kGameId);
            EXPECT_EQ(xlate::get_current_game_mode_id(), "");
        }
        // With a valid ROM the mod system is asked exactly once. Without one it is not asked at
        // all, so the case with modes 1 and no ROM still ends in the dialog.
        EXPECT_EQ(mods.asked,
                  c.rom_valid ? std::vector<std::string>{"virudevevuviv false"} : std::vector<std::string>{});
        EXPECT_EQ(options.get_start_option()->get_label_text(), c.rows[0]);
        EXPECT_TRUE(boxes.empty());
        // The framework runs these two only around the whole test, so they are called by hand
        // between cases. The final SetUp is paired with the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

// Uses no fixture and expects an empty slot at the start, so whoever sets the callback must clear
// it again, as this test does at its end.
TEST(LauncherSlot, HoldsTheHookTheProgramSets) {
    EXPECT_FALSE(xlateui::get_launcher_init_callback());
    xlateui::set_launcher_init_callback(launcher_hook);
    EXPECT_TRUE(xlateui::get_launcher_init_callback());
    xlateui::set_launcher_init_callback(nullptr);
}

} // namespace

} // namespace brx::test
