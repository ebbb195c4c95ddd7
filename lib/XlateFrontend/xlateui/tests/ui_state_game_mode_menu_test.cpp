// The game mode menu over the UI's own frames and real mods made by zip: the
// launcher's start row opens it with a card per mode of an enabled mod, the
// latest mode preselected (or the built-in one), going back returns to the
// game options menu with every image released, and a card starts the game.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mod_system_support.h"
#include "testsupport/files.h"
#include "testsupport/png_writer.h"
#include "ui_state_support.h"
#include "xlate/game_table.h"
#include "xlate/mod_system.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/rom_check.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"
#include "xlateui/button.h"
#include "xlateui/game_mode_menu.h"
#include "xlateui/launcher.h"

namespace xlateui::test {
namespace {

namespace fs = std::filesystem;
using xlate::mods::kModGameId;

// Runs the game mode menu end to end: SetUp prepares one game and the mod system on disk, but the
// UI starts only in start(), once the mods are zipped, listed and scanned. A test then clicks the
// launcher's start row with press_start(), which draws frames on the present thread, and compares
// the cards, focus and renderer images. The menu helpers read the launcher pointer that start()
// fills in, so start() comes first. Work on elements holds the UI-state lock and opens the
// launcher's context, and both are given up before a frame is asked for.
constexpr const char* kGameId = "modes.game";

// The custom_gamemode flag goes into the mod's manifest, while enabled only decides whether its id
// is listed under enabled_mods; the archive is made either way.
struct ModSpec {
    std::string id;
    bool custom_gamemode;
    bool enabled;
};

class GameModeMenuTest : public UiStateTest {
protected:
    // Does not call the base SetUp: start() does that later, so the game and the mods are known
    // before the launcher is built.
    void SetUp() override {
        dir = xlate::test::fresh_dir("game_mode_menu");
        fs::create_directories(dir / "mods");
        xlate::register_config_path(dir);
        const fs::path png = dir / "thumb.png";
        ASSERT_EQ(xlate::test::write_png(png, xlate::test::make_rgb_image(4, 4)), xlate::test::PngError::None);
        const std::string bytes = xlate::test::read_text(png);
        thumbnail.assign(bytes.begin(), bytes.end());

        xlate::clear_game_table_for_tests();
        xlate::clear_valid_roms_for_tests();
        xlate::GameEntry game;
        game.game_id = kGameId;
        game.mod_game_id = kModGameId;
        game.display_name = "Circuit";
        game.internal_name = "MODES";
        game.thumbnail = thumbnail;
        game.enabled = true;
        xlate::register_game(game);
        xlate::mark_rom_valid(kGameId);

        install_mod_system(system, dir);
    }
    // The UI goes down first, while the mod system and the game table it was built from still
    // exist; the mod system is uninstalled before the fixture's member is destroyed.
    void TearDown() override {
        UiStateTest::TearDown();
        reset_launcher();
        // A card click starts the game, and that status would otherwise outlive the test.
        xlate::set_game_status(xlate::GameStatus::Idle);
        xlate::mods::set_mod_system(nullptr);
        xlate::clear_game_table_for_tests();
        xlate::clear_valid_roms_for_tests();
    }

    // Archives made by zip, scanned as at start-up, the latest mode stored;
    // then the UI starts and builds the launcher for the game.
    void start(const std::vector<ModSpec>& mods, const std::string& latest) {
        for (const ModSpec& mod : mods) {
            const fs::path source = dir / "src" / mod.id;
            fs::create_directories(source);
            const nlohmann::json manifest = {{"game_id", kModGameId},
                                             {"id", mod.id},
                                             {"display_name", "Mode " + mod.id},
                                             {"version", "1.0.0"},
                                             {"authors", {"A"}},
                                             {"minimum_xlate_version", "0.1.0"},
                                             {"custom_gamemode", mod.custom_gamemode}};
            xlate::test::write_text(source / "mod.json", manifest.dump());
            xlate::test::write_text(source / "thumb.png", std::string(thumbnail.begin(), thumbnail.end()));
            // Zipping from inside the source folder puts mod.json and thumb.png at the root of the
            // archive rather than under a path.
            const std::string command =
                "cd '" + source.string() + "' && zip -q -r '" + (dir / "mods" / (mod.id + ".xlm")).string() + "' .";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        // The load order is the order given.
        nlohmann::json order = nlohmann::json::array();
        nlohmann::json enabled = nlohmann::json::array();
        for (const ModSpec& mod : mods) {
            order.push_back(mod.id);
            if (mod.enabled) {
                enabled.push_back(mod.id);
            }
        }
        xlate::test::write_text(dir / "mods.json",
                                nlohmann::json{{"mod_order", order}, {"enabled_mods", enabled}}.dump());
        xlate::scan_mods();
        {
            // The inner scope gives this mutex back before the UI starts.
            const std::lock_guard lock(xlate::mods::mod_context_mutex());
            system.set_latest_game_mode(latest);
        }
        UiStateTest::SetUp();
        launcher = get_launcher_menu();
        ASSERT_NE(launcher, nullptr);
        ASSERT_NE(launcher->get_game_options_menu(), nullptr);
    }
    // The launcher's start row pressed, then the frames that follow.
    void press_start(int frames) {
        {
            UiStateLock lock(ui_state_mutex());
            const ContextId context = get_launcher_context_id();
            context.open();
            launcher->get_game_options_menu()->get_start_option()->handle_event({EventType::Click, EventClick{}});
            context.close();
        }
        run_frames(frames);
    }
    void run_frames(int frames) {
        for (int i = 0; i < frames; i++) {
            present.frame();
        }
    }
    // An ASSERT that fails inside work returns from the lambda only, so the context is still
    // closed.
    void in_launcher(const std::function<void()>& work) {
        UiStateLock lock(ui_state_mutex());
        const ContextId context = get_launcher_context_id();
        context.open();
        work();
        context.close();
    }
    GameModeMenu* menu() const { return launcher->get_game_mode_menu(); }
    std::vector<std::string> mode_ids() const {
        std::vector<std::string> ids;
        for (const GameModeOption* option : menu()->get_options()) {
            ids.push_back(option->get_mode_id());
        }
        return ids;
    }
    // The lock is gone when the pointer is returned; the tests only compare it with a card or row
    // they expect.
    Element* focused() const {
        UiStateLock lock(ui_state_mutex());
        const ContextId context = get_launcher_context_id();
        context.open();
        Element* element = context.get_focused_element();
        context.close();
        return element;
    }
    // The card lies wholly inside the scrolling box.
    bool shown_in_scroll_box(const GameModeOption* card) const {
        UiStateLock lock(ui_state_mutex());
        const doc::Element* box = menu()->get_list()->get_parent()->get_base();
        const doc::Element* base = card->get_base();
        const float top = base->GetAbsoluteTop() - box->GetAbsoluteTop();
        return top >= -0.5f && top + base->GetOffsetHeight() <= box->GetClientHeight() + 0.5f;
    }
    // The renderer keeps images in a std::map, so the names come out sorted and can be compared as
    // a list.
    std::vector<std::string> images() const {
        std::vector<std::string> names;
        for (const auto& [name, size] : renderer->images) {
            names.push_back(name);
        }
        return names;
    }

    fs::path dir;
    std::vector<uint8_t> thumbnail;
    xlate::mods::ContextModSystem system;
    LauncherMenu* launcher = nullptr;
    // Declared last, so its thread is joined before the other members and the base's framebuffer
    // go. Between frames the thread only waits, so the UI can be shut down while it lives.
    PresentThread present{&framebuffer};
};

TEST_F(GameModeMenuTest, StartOpensTheBuiltInCardAndOneForEachEnabledModWithAModeFocusingTheBuiltIn) {
    start({{"alpha", true, true}, {"beta", true, false}, {"plain", false, true}}, "");
    press_start(1);

    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(launcher->get_game_options_menu()->get_display(), Display::None);
    // The empty id is the built-in mode. The mod beta drops out because it is disabled, plain
    // because it has no mode of its own.
    EXPECT_EQ(mode_ids(), (std::vector<std::string>{"", "alpha"}));
    EXPECT_EQ(menu()->get_selected_mode_id(), "");
    EXPECT_EQ(focused(), menu()->get_options()[0]);
    EXPECT_FALSE(menu()->get_options()[0]->get_instant_scroll()) << "the instant scroll was spent on the focus";
    EXPECT_EQ(images(), (std::vector<std::string>{"?/game/modes.game/thumb", "?/mods/alpha/thumb"}));
    const doc::Element* list_box = menu()->get_list()->get_parent()->get_base();
    // Further frames would reveal a late scroll caused by focusing the first card.
    run_frames(3);
    EXPECT_EQ(list_box->GetScrollTop(), 0.0f);
}

TEST_F(GameModeMenuTest, ALatestModeFarDownIsFocusedAndShownAndAnUnknownOneFallsBack) {
    std::vector<ModSpec> mods;
    for (int i = 0; i < 9; i++) {
        mods.push_back({"m" + std::to_string(i), true, true});
    }
    // Both passes use the same nine mods; "gone" matches none of them, so the built-in card is
    // expected.
    for (const auto& [latest, expected] :
         std::vector<std::pair<std::string, std::string>>{{"m8", "m8"}, {"gone", ""}}) {
        SCOPED_TRACE(latest);
        start(mods, latest);
        press_start(4);
        // Nine mods and the built-in card. Cards follow the load order, so m8 is the last one.
        ASSERT_EQ(menu()->get_options().size(), 10u);
        EXPECT_EQ(menu()->get_selected_mode_id(), expected);
        const GameModeOption* card = expected.empty() ? menu()->get_options().front() : menu()->get_options().back();
        EXPECT_EQ(focused(), card);
        EXPECT_TRUE(shown_in_scroll_box(card));
        if (!expected.empty()) {
            UiStateLock lock(ui_state_mutex());
            EXPECT_GT(menu()->get_list()->get_parent()->get_base()->GetScrollTop(), 0.0f) << "the list scrolled";
        }
        // The next start() brings the UI up again, so this pass has to shut it down itself. The
        // mods folder stays because start() does not create it, whereas src is made anew.
        UiStateTest::TearDown();
        reset_launcher();
        for (const auto& e : fs::directory_iterator(dir / "mods")) {
            fs::remove(e.path());
        }
        fs::remove_all(dir / "src");
    }
    // The fixture's TearDown shuts the UI down once more, so it needs a running one.
    UiStateTest::SetUp();
}

TEST_F(GameModeMenuTest, GoBackOrTheBackActionReturnsToStartGameAndReleasesEveryImage) {
    start({{"alpha", true, true}}, "alpha");
    // The second pass reuses the same UI, so it also shows that the menu opens again with its
    // images after being closed.
    for (const bool by_button : {true, false}) {
        SCOPED_TRACE(by_button ? "Go back" : "Back");
        press_start(1);
        ASSERT_EQ(mode_ids(), (std::vector<std::string>{"", "alpha"}));
        EXPECT_EQ(images().size(), 2u);
        in_launcher([&] {
            if (by_button) {
                std::vector<Element*> pending{menu()};
                Button* go_back = nullptr;
                // A depth-first walk with a stack, visiting the last child first and stopping at
                // the first element whose type name is exactly "Button", which is what the cast
                // relies on.
                while (!pending.empty() && go_back == nullptr) {
                    Element* e = pending.back();
                    pending.pop_back();
                    if (e->get_type_name() == "Button") {
                        go_back = static_cast<Button*>(e);
                    }
                    pending.insert(pending.end(), e->get_children().begin(), e->get_children().end());
                }
                ASSERT_NE(go_back, nullptr);
                go_back->handle_event({EventType::Click, EventClick{}});
            } else {
                menu()->handle_event({EventType::MenuAction, EventMenuAction{MenuAction::Back}});
            }
        });
        // No frame has run since the event, so the switch of menus, the focus and the release must
        // all have happened in the handler.
        EXPECT_EQ(menu()->get_display(), Display::None);
        EXPECT_NE(launcher->get_game_options_menu()->get_display(), Display::None);
        EXPECT_EQ(focused(), launcher->get_game_options_menu()->get_start_option());
        EXPECT_EQ(launcher->get_game_options_menu()->get_start_option()->get_label_text(), "Start Game");
        EXPECT_TRUE(images().empty());
        EXPECT_TRUE(menu()->get_queued_images().empty());
    }
}

TEST_F(GameModeMenuTest, ACardStartsTheGameInItsModeAndHidesEveryContextInThatFrame) {
    start({{"alpha", true, true}}, "");
    press_start(1);
    // Index 0 is the built-in card, so index 1 is alpha.
    in_launcher([&] { menu()->get_options()[1]->handle_event({EventType::Click, EventClick{}}); });

    EXPECT_EQ(xlate::get_current_game_id(), kGameId);
    EXPECT_EQ(xlate::get_current_game_mode_id(), "alpha");
    // The stored mode was empty at the start, so this value can only come from the click.
    EXPECT_EQ(xlate::mods::get_latest_game_mode(), "alpha");
    {
        UiStateLock lock(ui_state_mutex());
        EXPECT_TRUE(get_ui_state()->shown.empty());
    }
    EXPECT_TRUE(images().empty());
}

} // namespace
} // namespace xlateui::test
