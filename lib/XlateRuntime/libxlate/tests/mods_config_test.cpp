// "mods.json": applied after a scan (order, enabled mods, latest game mode),
// its broken copies kept, and the writer's exact text.
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "mods_manual_queue.h"
#include "mods_zip_fixture.h"
#include "testsupport/files.h"
#include "xlate/mods/mod_context.h"
#include "xlate/runtime.h"
#include "xlate/settings_files.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;

// Runs ModContext's handling of "mods.json" against real files in throwaway folders. The table
// test writes a file and perhaps a backup, opens three folder mods, loads the config and then
// compares what the context reports with what is left on disk. The other tests skip the context
// and call its static reader and writer directly, checking return values, output arguments and
// exact file contents. In the table test the folder, config path and mods must be in place before
// load_mods_config, because the loaded lists are applied to mods already open.
struct ApplyCase {
    const char* name;
    std::optional<std::string> file;
    std::optional<std::string> backup;
    std::vector<std::string> order;
    std::set<std::string> enabled;
    std::string latest_game_mode;
    // What is left at "mods.json.unreadable" (none: nothing).
    std::optional<std::string> kept;
};

class ModsConfig : public ::testing::Test {
protected:
    void SetUp() override { dir_ = xlate::test::fresh_dir("mods-config"); }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// Mods missing from "mod_order" come first in scan order and keep their default state; listed mods
// follow in file order and are enabled only if "enabled_mods" names them. With "mod_order" [q, p]
// and "enabled_mods" [q], S goes to the front and stays on by default, Q is on, and P is off
// although its default is on. That gives the order s, q, p and the enabled set q, s.
TEST_F(ModsConfig, ApplyingTheFileAfterAScan) {
    // Opened P, Q, S in that order; Q is not enabled by default. The context's
    // latest game mode is "kept" before each load.
    const std::vector<ApplyCase> cases = {
        {"no file: scan order and the defaults", std::nullopt, std::nullopt, {"p", "q", "s"}, {"p", "s"}, "kept", {}},
        {"Q, P listed while the folder yields P, Q, S",
         R"({"enabled_mods": ["q"], "mod_order": ["q", "p"]})",
         std::nullopt,
         {"s", "q", "p"},
         {"q", "s"},
         "kept",
         {}},
        {"a number among the enabled ids enables nothing from the list",
         R"({"enabled_mods": ["q", 5], "mod_order": ["p", "q", "s"]})",
         std::nullopt,
         {"p", "q", "s"},
         {},
         "kept",
         {}},
        {"enabled ids as a string enable nothing; unlisted mods keep their default",
         R"({"enabled_mods": "q"})",
         std::nullopt,
         {"p", "q", "s"},
         {"p", "s"},
         "kept",
         {}},
        {"a number as the game mode empties it; unknown ids are ignored",
         R"({"enabled_mods": ["q", "gone"], "latest_game_mode": 3, "mod_order": ["gone", "p", "q", "s"]})",
         std::nullopt,
         {"p", "q", "s"},
         {"q"},
         "",
         {}},
        {"an id listed twice keeps its last place; the game mode is read",
         R"({"enabled_mods": [], "latest_game_mode": "time_trial", "mod_order": ["s", "p", "s"], "x": 1})",
         std::nullopt,
         {"q", "p", "s"},
         {},
         "time_trial",
         {}},
        {"an order holding a number is empty",
         R"({"enabled_mods": ["p"], "mod_order": ["s", 1]})",
         std::nullopt,
         {"p", "q", "s"},
         {"p", "s"},
         "kept",
         {}},
        {"a broken file with a good backup loads the backup and is kept",
         "{\"enabled_mods\": [",
         R"({"enabled_mods": ["q"], "latest_game_mode": "b", "mod_order": ["s", "p", "q"]})",
         {"s", "p", "q"},
         {"q"},
         "b",
         "{\"enabled_mods\": ["},
        {"a broken file and a broken backup: defaults, the file kept",
         "not json",
         "[1, 2]",
         {"p", "q", "s"},
         {"p", "s"},
         "kept",
         "not json"},
        {"a document that is no object: defaults",
         "[\"p\"]",
         std::nullopt,
         {"p", "q", "s"},
         {"p", "s"},
         "kept",
         "[\"p\"]"},
    };
    // Each row works in its own folder, since a ".unreadable" copy or a backup left by one row
    // would change the result of the next.
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = xlate::test::fresh_dir("mods-config-case");
        // Registered again for each row, because the folder of the row before has been removed by
        // then.
        register_config_path(dir);
        fs::create_directories(dir / config::kModConfigFolder);
        const fs::path file = dir / "mods.json";
        // No value means the file is absent, which is a different case from a file whose text
        // cannot be parsed.
        if (c.file) {
            xlate::test::write_text(file, *c.file);
        }
        if (c.backup) {
            xlate::test::write_text(backup_path_for(file), *c.backup);
        }
        {
            // The manual clock never moves: nothing is written while checking.
            ModContext context(std::make_unique<ManualConfigQueue>());
            context.register_game(kModGameId);
            context.set_mods_config_path(file);
            open_folder_mod(context, dir / "mods", "p");
            // The extra text is spliced into the manifest, so it starts with its own comma.
            open_folder_mod(context, dir / "mods", "q", R"(, "enabled_by_default": false)");
            open_folder_mod(context, dir / "mods", "s");
            // A marker that tells an untouched mode from an emptied one: a file without the key
            // leaves "kept", while a number in its place gives "".
            context.set_latest_game_mode("kept");
            context.load_mods_config();

            std::vector<std::string> order;
            // The load order holds mod indices, so each is turned into its id before comparing.
            for (std::size_t index : context.load_order()) {
                order.push_back(context.get_mod_id(index));
            }
            EXPECT_EQ(order, c.order);
            std::set<std::string> enabled;
            // "gone" is never opened; asking for it proves that an id named only in the file does
            // not become enabled.
            for (const char* id : {"p", "q", "s", "gone"}) {
                if (context.is_mod_enabled(id)) {
                    enabled.insert(id);
                }
            }
            EXPECT_EQ(enabled, c.enabled);
            EXPECT_EQ(context.get_latest_game_mode(), c.latest_game_mode);
            // The suffix is appended to the whole name, so the extension ".json" stays in it.
            const fs::path kept = file.string() + ".unreadable";
            EXPECT_EQ(fs::exists(kept), c.kept.has_value());
            if (c.kept) {
                EXPECT_EQ(xlate::test::read_text(kept), *c.kept);
                // The broken file is moved, not copied. Even when the backup was loaded, no new
                // "mods.json" takes its place here.
                EXPECT_FALSE(fs::exists(file));
            }
            if (c.backup) {
                EXPECT_EQ(xlate::test::read_text(backup_path_for(file)), *c.backup) << "the backup is never touched";
            }
        }
        // The inner scope has already destroyed the context. Its destructor can still write a
        // pending request, so the folder must not be removed before that.
        fs::remove_all(dir);
    }
}

// All three outputs are filled beforehand, so clearing any of them on the way to returning false
// would show.
TEST_F(ModsConfig, ReadingLeavesTheOutputsAloneWithoutAFile) {
    std::string latest = "mode";
    std::unordered_set<std::string> enabled{"a"};
    std::vector<std::string> order{"b"};
    EXPECT_FALSE(ModContext::read_mods_config(dir_ / "mods.json", latest, enabled, order));
    EXPECT_EQ(latest, "mode");
    EXPECT_EQ(enabled, (std::unordered_set<std::string>{"a"}));
    EXPECT_EQ(order, (std::vector<std::string>{"b"}));
    // A missing file is not a broken one, so nothing is set aside.
    EXPECT_FALSE(fs::exists(dir_ / "mods.json.unreadable"));
}

TEST_F(ModsConfig, WriterTextByteForByte) {
    const fs::path file = dir_ / "mods.json";
    // Pins four-space indentation, the order of the keys, the load order kept as passed and no
    // newline after the last brace.
    const std::string first = "{\n"
                              "    \"enabled_mods\": [\n"
                              "        \"p\"\n"
                              "    ],\n"
                              "    \"latest_game_mode\": \"time_trial\",\n"
                              "    \"mod_order\": [\n"
                              "        \"s\",\n"
                              "        \"q\",\n"
                              "        \"p\"\n"
                              "    ]\n"
                              "}";
    ASSERT_TRUE(ModContext::write_mods_config(file, "time_trial", {"p"}, {"s", "q", "p"}));
    EXPECT_EQ(xlate::test::read_text(file), first);

    const std::string empty = "{\n"
                              "    \"enabled_mods\": [],\n"
                              "    \"latest_game_mode\": \"\",\n"
                              "    \"mod_order\": []\n"
                              "}";
    // Writing over an existing file turns the earlier contents into the backup, so after this call
    // the backup must hold the first text. Empty lists stay on one line.
    ASSERT_TRUE(ModContext::write_mods_config(file, "", {}, {}));
    EXPECT_EQ(xlate::test::read_text(file), empty);
    EXPECT_EQ(xlate::test::read_text(backup_path_for(file)), first);
    EXPECT_FALSE(fs::exists(temp_path_for(file)));

    // Read back as written.
    std::string latest = "x";
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    // The backup is read as an ordinary file, which shows that it is complete and that "x" is
    // overwritten.
    ASSERT_TRUE(ModContext::read_mods_config(backup_path_for(file), latest, enabled, order));
    EXPECT_EQ(latest, "time_trial");
    EXPECT_EQ(enabled, (std::unordered_set<std::string>{"p"}));
    EXPECT_EQ(order, (std::vector<std::string>{"s", "q", "p"}));
}

TEST_F(ModsConfig, AFailedWriteLeavesTheFileAndItsBackup) {
    const fs::path file = dir_ / "mods.json";
    // Two writes are needed to have both copies: afterwards the file holds "b" and the backup
    // holds "a".
    ASSERT_TRUE(ModContext::write_mods_config(file, "a", {}, {}));
    ASSERT_TRUE(ModContext::write_mods_config(file, "b", {}, {}));
    const std::string before = xlate::test::read_text(file);
    const std::string backup = xlate::test::read_text(backup_path_for(file));
    // A folder where the temporary file goes makes the write fail.
    fs::create_directories(temp_path_for(file) / "blocker");
    EXPECT_FALSE(ModContext::write_mods_config(file, "c", {"p"}, {"p"}));
    EXPECT_EQ(xlate::test::read_text(file), before);
    // The failure has to come before the backup is replaced; otherwise the backup would now hold
    // "b" and the "a" copy would be lost.
    EXPECT_EQ(xlate::test::read_text(backup_path_for(file)), backup);
    // The writer does not create a missing parent folder; it reports failure and leaves the disk
    // as it was.
    EXPECT_FALSE(ModContext::write_mods_config(dir_ / "missing" / "mods.json", "", {}, {}));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

} // namespace

} // namespace xlate::mods::test
