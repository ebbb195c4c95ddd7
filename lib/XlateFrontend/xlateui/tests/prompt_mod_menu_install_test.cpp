// The mod menu's install button over the real mod context: the files chosen
// in the multiple-file dialog (a zenity on PATH answering with two archives
// made by zip) go through the same install as a drop; a cancel installs
// nothing.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mod_system_support.h"
#include "testsupport/files.h"
#include "ui_state_support.h"
#include "xlate/mod_system.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/runtime.h"
#include "xlateui/button.h"
#include "xlateui/launcher.h"
#include "xlateui/mod_menu.h"
#include "xlateui/settings_modal.h"

namespace xlateui::test {
namespace {

namespace fs = std::filesystem;
using xlate::mods::kModGameId;

// Presses the mod menu's buttons against a temporary app folder, with a shell script answering for
// the file dialog. The script prints the file named choice, or fails when there is none, so a test
// picks the dialog's outcome by writing that file or leaving it out. Archives are made outside the
// mods folder, and what arrives there is the result to check. SetUp ends with the UI-state lock
// and the menu's context held, and they stay so through the test body, which is why the tests call
// the menu without locking.
class ModMenuInstall : public UiStateTest {
protected:
    void SetUp() override {
        UiStateTest::SetUp();
        dir = xlate::test::fresh_dir("mod_menu_install");
        fs::create_directories(dir / "app" / "mods");
        xlate::register_config_path(dir / "app");
        install_mod_system(system, dir / "app");
        config::add_tab("Plain", "plain", {}, {}, {});
        config::finalize();
        config::init_modal();
        fs::create_directories(dir / "bin");
        // Exit status 1 with no output is how zenity reports a cancel. The single quotes keep a
        // folder name with spaces in one piece.
        xlate::test::write_text(dir / "bin" / "zenity", "#!/bin/sh\n[ -f '" + (dir / "choice").string() +
                                                            "' ] || exit 1\ncat '" + (dir / "choice").string() + "'\n");
        // Without the execute bit the PATH search would pass over the script and could reach a
        // real zenity.
        fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        saved_path = std::getenv("PATH");
        // The script's folder goes in front to win over an installed zenity; the rest stays so
        // that cat and zip are still found.
        setenv("PATH", ((dir / "bin").string() + ":" + saved_path).c_str(), 1);
        set_mod_menu_game_id(kModGameId);
        menu_context = create_context();
        // Driven as the draw hook drives it: under the UI-state lock, taken
        // before the menu's context.
        ui_state_mutex().lock();
        menu_context.open();
        menu = menu_context.create_element<ModMenu>(menu_context.get_root_element());
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the context closes while the lock is still held, and both are
        // released before the base class tears the UI down.
        menu_context.close();
        ui_state_mutex().unlock();
        setenv("PATH", saved_path.c_str(), 1);
        config::reset_settings();
        UiStateTest::TearDown();
        forget_mod_config_modal();
        // The system is a member of this fixture, so its registration is withdrawn before the
        // member is destroyed.
        xlate::mods::set_mod_system(nullptr);
    }
    fs::path make_mod(const std::string& file, const std::string& id) {
        const fs::path source = dir / "src" / id;
        fs::create_directories(source);
        const nlohmann::json manifest = {
            {"game_id", kModGameId},      {"id", id},         {"display_name", "Mod " + id},
            {"version", "1.0.0"},         {"authors", {"A"}}, {"minimum_xlate_version", "0.1.0"},
            {"enabled_by_default", false}};
        xlate::test::write_text(source / "mod.json", manifest.dump());
        const fs::path archive = dir / "picked" / file;
        fs::create_directories(archive.parent_path());
        // Changing into the source folder first puts mod.json at the root of the archive instead
        // of under a path.
        const std::string command = "cd '" + source.string() + "' && zip -q -r '" + archive.string() + "' .";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return archive;
    }
    std::vector<std::string> installed() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "app" / "mods")) {
            names.push_back(e.path().filename().string());
        }
        // Directory iteration has no fixed order, so the names are sorted to compare with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    std::string saved_path;
    xlate::mods::ContextModSystem system;
    ContextId menu_context;
    ModMenu* menu = nullptr;
};

TEST_F(ModMenuInstall, TwoChosenFilesAreBothInstalledAsADropWouldBe) {
    const fs::path a = make_mod("one.xlm", "one");
    const fs::path b = make_mod("two words.xlm", "two");
    // One path per line, as the dialog prints them. The space in the second name shows that the
    // answer is not split at blanks.
    xlate::test::write_text(dir / "choice", a.string() + "\n" + b.string() + "\n");
    menu->get_install_button()->process_event({EventType::Click, EventClick{}});
    EXPECT_EQ(installed(), (std::vector<std::string>{"one.xlm", "two words.xlm"}));
    // The install's rescan opened both; the menu's own refresh shows them.
    EXPECT_TRUE(xlate::mods::get_mod_details_by_id("one").has_value());
    EXPECT_TRUE(xlate::mods::get_mod_details_by_id("two").has_value());
    EXPECT_EQ(get_current_context_id(), menu_context);
    menu->get_refresh_button()->process_event({EventType::Click, EventClick{}});
    EXPECT_EQ(menu->get_rows().size(), 2u);
}

TEST_F(ModMenuInstall, ACancelledDialogInstallsNothing) {
    // No choice file was written, so the script exits with 1.
    menu->get_install_button()->process_event({EventType::Click, EventClick{}});
    EXPECT_TRUE(installed().empty());
    EXPECT_FALSE(is_context_shown(config::get_modal_context_id()));
    EXPECT_EQ(get_current_context_id(), menu_context);
}

} // namespace
} // namespace xlateui::test
