// The mod context installed as the runtime's mod system: the wrappers reach
// the real context, scan failures carry their error texts, and the game start
// refuses the enabled mods whose code or ROM patch cannot be loaded yet.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mods_manual_queue.h"
#include "mods_zip_fixture.h"
#include "testsupport/files.h"
#include "xlate/game_table.h"
#include "xlate/mod_system.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/runtime.h"
#include "xlate/settings_files.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;

// Each test gets a new folder with its own mods and config folders, and a context system that is
// the process-wide mod system only while the test runs. Files have to be written before scan(),
// since mods are opened only there. The tests then use the free wrapper functions, and reach into
// system_ for what those do not offer.
class ModSystemInstalled : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("mods-system");
        fs::create_directories(dir_ / "mods");
        fs::create_directories(dir_ / config::kModConfigFolder);
        register_config_path(dir_);
        set_mod_system(&system_);
        // The calls below go straight to system_, so the context mutex is taken by hand, as in
        // scan() and in the game start's lambda.
        const std::lock_guard lock(mod_context_mutex());
        system_.register_game(kModGameId);
        system_.register_game("othergame");
        system_.set_mods_config_path(dir_ / "mods.json");
        system_.set_mod_config_directory(dir_ / config::kModConfigFolder);
    }
    void TearDown() override {
        // The global pointer refers to a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        set_mod_system(nullptr);
        fs::remove_all(dir_);
    }
    // Scans and applies "mods.json" as the runtime's start-up does.
    std::vector<ModOpenFailure> scan() {
        // One lock spans both steps, and the saved configuration is applied after the scan, when
        // the mods it speaks of are open. Only the scan's failures are returned.
        const std::lock_guard lock(mod_context_mutex());
        std::vector<ModOpenFailure> failures = system_.scan_mod_folder(dir_ / "mods");
        system_.load_mods_config();
        return failures;
    }
    // The extra text is spliced into the manifest as it stands, so it must begin with a comma. The
    // optional file holds only the word "content": its name makes the mod a code, patch or texture
    // mod, and its bytes are no valid code or patch.
    void write_mod(const std::string& id, const std::string& extra = {}, const std::string& file = {}) {
        fs::create_directories(dir_ / "mods" / id);
        xlate::test::write_text(dir_ / "mods" / id / "mod.json", manifest_json(id, extra));
        if (!file.empty()) {
            xlate::test::write_text(dir_ / "mods" / id / file, "content");
        }
    }

    fs::path dir_;
    ContextModSystem system_{std::make_unique<ManualConfigQueue>()};
};

TEST_F(ModSystemInstalled, WrappersReachTheContext) {
    // Both mods start disabled, so the state of q after p is enabled can come only from the
    // dependency.
    write_mod("p", R"(, "dependencies": ["q"], "enabled_by_default": false)");
    write_mod("q", R"(, "enabled_by_default": false)");
    xlate::test::write_text(dir_ / "mods" / "broken.xlm", "no archive");
    const std::vector<ModOpenFailure> failures = scan();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, dir_ / "mods" / "broken.xlm");
    EXPECT_EQ(failures[0].error, error_to_string(ModOpenError::InvalidZip));

    // Enabling p turns q on as a dependency, which is reported apart: q is auto-enabled, yet not
    // enabled in its own right.
    enable_mod("p", true);
    EXPECT_TRUE(is_mod_enabled("p"));
    EXPECT_TRUE(is_mod_auto_enabled("q"));
    EXPECT_FALSE(is_mod_enabled("q"));
    const std::optional<ModDetails> details = get_mod_details_by_id("p");
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->display_name, "Mod p");
    EXPECT_EQ(get_mod_details(kModGameId).size(), 2u);
    EXPECT_TRUE(get_mod_details("othergame").empty());
    EXPECT_EQ(get_mod_path_by_id("p"), dir_ / "mods" / "p");
    EXPECT_EQ(get_mod_id_from_filename(dir_ / "mods" / "q"), "q");

    // The order after the scan is not assumed; the old index serves only the failure message. With
    // two mods, q at 0 leaves p at 1 wherever they began.
    const int64_t q_at = get_mod_order_index("q");
    set_mod_index(kModGameId, "q", 0);
    EXPECT_EQ(get_mod_order_index("q"), 0);
    EXPECT_EQ(get_mod_order_index("p"), 1) << "q was at " << q_at;
    EXPECT_EQ(get_mod_id(system_.context().load_order()[0]), "q");

    // Neutral values for ids not opened and indices past the mods.
    EXPECT_EQ(get_mod_order_index("broken"), -1);
    EXPECT_FALSE(get_mod_details_by_id("broken").has_value());
    EXPECT_EQ(get_mod_config("broken"), nullptr);
    EXPECT_TRUE(get_mod_config_schema("broken").options.empty());
    // Two mods are open, so the valid indices are 0 and 1, and 2 is the first one past them.
    EXPECT_EQ(get_mod_id(2), "");
    EXPECT_EQ(get_mod_display_name(2), "");
    EXPECT_TRUE(get_mod_path(2).empty());
    EXPECT_EQ(get_dependency_status(2, "q"), DependencyStatus::NotDeclared);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(get_mod_config_value(2, "x")));
    EXPECT_EQ(get_latest_game_mode(), "");

    // The system stays installed after the close, so the wrappers still reach it and find no mods.
    close_mods();
    EXPECT_FALSE(is_mod_enabled("p"));
    EXPECT_TRUE(get_mod_details("").empty());
}

// The game start through the installed system: each problem with its load
// error's text. A code mod without its code file and a patch that is no BPS
// patch fail; content that needs no loading does not.
TEST_F(ModSystemInstalled, GameStartReportsEachModThatCannotLoad) {
    struct ProjectVersion {
        // The initializer saves the old version before the constructor's body overwrites it, and
        // the destructor puts it back even when a failed ASSERT leaves the test early.
        Version saved = get_project_version();
        ProjectVersion() { get_project_version() = Version(1, 0, 0); }
        ~ProjectVersion() { get_project_version() = saved; }
    } version; // the mods ask for 0.1.0
    // The content type is registered before the scan, so that the textures mod can be recognized
    // by its file when it is opened.
    system_.context().register_content_type({"textures.bin", true});
    write_mod("textures", {}, "textures.bin");
    write_mod("plain");
    write_mod("code", {}, "mod_syms.bin");
    write_mod("patch", R"(, "enabled_by_default": false)", "patch.bps");
    write_mod("needs_patch", R"(, "dependencies": ["patch"], "enabled_by_default": false)");
    ASSERT_TRUE(scan().empty());
    for (const auto& [id, toggleable] : std::vector<std::pair<std::string, bool>>{
             {"textures", true}, {"plain", true}, {"code", false}, {"patch", false}}) {
        EXPECT_EQ(get_mod_details_by_id(id)->runtime_toggleable, toggleable) << id;
    }

    GameEntry game;
    game.mod_game_id = kModGameId;
    // A value other than zero, so the check after the start shows that load_mods wrote its result.
    uint32_t used = 7;
    const auto start = [&] {
        const std::lock_guard lock(mod_context_mutex());
        return system_.load_mods(game, "", nullptr, 0x81000000, used);
    };
    std::vector<ModLoadFailure> failures = start();
    EXPECT_EQ(used, 0u);
    // The patch mods are still disabled, so the code mod is the one problem among the three
    // enabled mods.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].mod_id, "code");
    EXPECT_EQ(failures[0].error, "Failed to load mod code");
    EXPECT_EQ(failures[0].detail, "Mod has a symbol file but no binary file");

    // Auto-enabled through a dependency counts too; the patch is checked first.
    enable_mod("needs_patch", true);
    // The code mod is still enabled and still broken, but only the patch is reported: a patch
    // failure ends the start before code is looked at.
    failures = start();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].mod_id, "patch");
    EXPECT_EQ(failures[0].error, "Invalid ROM patch");
    EXPECT_EQ(failures[0].detail, "not a BPS patch");

    // Disabling needs_patch also releases the patch it had auto-enabled, which leaves textures and
    // plain, and these start without a failure.
    enable_mod("code", false);
    enable_mod("needs_patch", false);
    EXPECT_TRUE(start().empty());
    // The lambda holds game by reference, so this change reaches the next start. An unknown game
    // is reported with its id in the field that otherwise names a mod.
    game.mod_game_id = "unregistered";
    failures = start();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].mod_id, "unregistered");
    EXPECT_EQ(failures[0].error, "Invalid game");
}

} // namespace

} // namespace xlate::mods::test
