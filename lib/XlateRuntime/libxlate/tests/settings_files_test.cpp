// Settings groups on disk: the file format, first start, the ".bak" fallback,
// member conversion, mod group documents and the callbacks around load and save.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/descriptor_limit.h"
#include "testsupport/files.h"

#include "xlate/config_store.h"
#include "xlate/file_name.h"
#include "xlate/runtime.h"
#include "xlate/safe_file.h"
#include "xlate/settings_files.h"
#include "xlate/version.h"

namespace xlate::test {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using xlate::config::Config;
using xlate::config::ConfigValue;
using xlate::config::OptionChangeContext;

// The file as an outside JSON reader sees it.
bool json_tool_accepts(const fs::path& path) {
    // The single quotes make the shell take the path as one word even if it holds spaces. Only the
    // exit status counts, so a machine without python3 reports every file as invalid.
    const std::string command = "python3 -m json.tool '" + path.string() + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The second text of an entry is the one that goes into the file. Original2x is the entry that
// shows this, since its third text has a space in it.
const std::vector<xlate::config::ConfigOptionEnumOption> kModes = {
    {0, "Original", "Original"}, {1, "Original2x", "Original 2x"}, {2, "Auto", "Auto"}};

// Gives each test an empty settings folder and checks what is left in it afterwards. The folder is
// registered for the whole process, so a Config finds its file without being given a path.
class SettingsFiles : public ::testing::Test {
protected:
    // Registering again for each test also undoes a test that pointed the path elsewhere, as
    // FailedSaveReturnsFalseAndStillCallsBack does.
    void SetUp() override {
        dir_ = fresh_dir("settings");
        fs::create_directories(dir_ / xlate::config::kModConfigFolder);
        xlate::register_config_path(dir_);
    }
    void TearDown() override {
        // Every file a test leaves behind must be valid JSON.
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // Files set aside as "sound.json.unreadable" or "sound.json.unreadable.2" end in
            // neither suffix, so they may hold broken text without being listed in
            // skip_json_check_.
            if (entry.is_regular_file() && (name.ends_with(".json") || name.ends_with(".json.bak")) &&
                !skip_json_check_.contains(name)) {
                EXPECT_TRUE(json_tool_accepts(entry.path())) << entry.path();
            }
        }
        // The error_code overload reports a failed removal instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    // Holds bare file names that must match in full: listing "general.json" still leaves
    // "general.json.bak" to be checked.
    std::set<std::string> skip_json_check_;  // files a test broke on purpose
};

// zeta, alpha and mid: added out of name order.
void add_graphics_options(Config& config) {
    config.add_bool_option("zeta", "Zeta", "", true);
    config.add_enum_option("alpha", "Alpha", "", kModes, 2);
    // Limits 0 to 100, precision 0, default 59.9. The option holds 59.9 in memory while the file
    // gets 59, so a test can tell an untouched default from a value that went through the file.
    config.add_number_option("mid", "Mid", "", 0, 100, 1, 0, false, 59.9);
}

TEST_F(SettingsFiles, FirstStartWritesDefaultsAndTheSecondSaveKeepsTheFirstAsBackup) {
    // The tests that call apply_pending_changes pass true here. Those that pass false set a value
    // and save it straight from to_json.
    Config config("Graphics", "graphics", true);
    add_graphics_options(config);
    int saves = 0, loads = 0;
    config.save_callback = [&] { ++saves; };
    config.load_callback = [&] { ++loads; };

    // With no file and no backup, load still succeeds: the defaults stand and are written out at
    // once, which is why the save callback runs and the load callback does not.
    ASSERT_TRUE(config.load());
    EXPECT_TRUE(config.is_loaded());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(loads, 0);  // nothing was read
    const fs::path file = dir_ / "graphics.json";
    const std::string first = read_text(file);
    // The exact text fixes four rules: members come in name order and not in the order they were
    // added, the indent is four spaces, an enum is written as its text, and no newline ends the
    // file. The default 59.9 is cut to 59, not rounded to 60.
    EXPECT_EQ(first, "{\n    \"alpha\": \"Auto\",\n    \"mid\": 59,\n    \"zeta\": true\n}");
    // A backup is a copy of an earlier usable file, and there was none. The temporary file must be
    // gone once the save is done.
    EXPECT_FALSE(fs::exists(xlate::backup_path_for(file)));
    EXPECT_FALSE(fs::exists(xlate::temp_path_for(file)));

    config.set_option_value("zeta", false);
    ASSERT_TRUE(config.apply_pending_changes());
    EXPECT_EQ(saves, 2);
    // The backup must match the earlier file byte for byte, so comparing parsed values would be
    // too weak.
    EXPECT_EQ(read_text(xlate::backup_path_for(file)), first);
    EXPECT_EQ(json::parse(read_text(file))["zeta"], false);
}

// {"mid": <mid>, "zeta": [[...]]}: `levels` deep in all, the object included.
std::string nested_document(int levels, int mid) {
    // The object is the first level, so levels - 1 arrays go inside it: levels 3 and mid 40 give
    // {"mid": 40, "zeta": [[]]}. An array is no boolean, so zeta falls back to its default and mid
    // alone tells whether the document was accepted.
    return "{\"mid\": " + std::to_string(mid) + ", \"zeta\": " + std::string(levels - 1, '[') +
           std::string(levels - 1, ']') + "}";
}

TEST_F(SettingsFiles, BrokenFileIsReadFromItsBackupAndTheNextSaveKeepsTheBackup) {
    // Each value differs from the defaults true, 2 and 59.9, so none of them can be right by
    // accident. The lower-case "original2x" must still find entry 1.
    const std::string good_backup = R"({"zeta": false, "alpha": "original2x", "mid": 12})";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make_file;
        double mid; // 40 from the file itself, 12 from the backup
    };
    const std::vector<Case> cases = {
        {"cut short", [](const fs::path& p) { write_text(p, "{\"zeta\": fals"); }, 12},
        {"nested 64 levels deep", [](const fs::path& p) { write_text(p, nested_document(64, 40)); }, 40},
        {"nested 65 levels deep", [](const fs::path& p) { write_text(p, nested_document(65, 40)); }, 12},
        // 200 KB, deep enough to overflow the stack of any recursive walk.
        {"nested 100000 levels deep", [](const fs::path& p) { write_text(p, nested_document(100000, 40)); }, 12},
        // Sparse: refused by its size, never read or copied.
        {"one byte past the size limit",
         [](const fs::path& p) {
             write_text(p, "{}");
             fs::resize_file(p, xlate::config::kMaxSettingsFileSize + 1);
         },
         12},
    };
    const fs::path file = dir_ / "general.json";
    // The backup is deliberately not listed, so TearDown still demands that it is valid JSON.
    skip_json_check_ = {"general.json"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make_file(file);
        write_text(xlate::backup_path_for(file), good_backup);
        Config config("General", "general", false);
        add_graphics_options(config);
        // Taken before the load, so that a load which repairs the file from its backup would show
        // up as a newer time.
        const auto written = fs::last_write_time(file);
        ASSERT_TRUE(config.load());
        EXPECT_EQ(config.get_option_value("mid"), ConfigValue(c.mid));
        EXPECT_EQ(fs::last_write_time(file), written) << "loading rewrites nothing";
        // The 64-level document is within the limit and was read itself, so the backup played no
        // part and the checks below do not apply to it.
        if (c.mid == 40) {
            fs::remove(file);
            continue;
        }
        EXPECT_EQ(config.get_option_value("zeta"), ConfigValue(false));
        EXPECT_EQ(config.get_option_value("alpha"), ConfigValue(uint32_t{1}));

        // The broken file is replaced; the backup stays the good copy, until
        // a usable file is there to refresh it from.
        ASSERT_TRUE(config.save(config.to_json()));
        // The size is compared first and ends the test on a mismatch. Without that, a backup
        // copied from the oversized case would be read whole and printed by the next check.
        ASSERT_EQ(fs::file_size(xlate::backup_path_for(file)), good_backup.size());
        EXPECT_EQ(read_text(xlate::backup_path_for(file)), good_backup);
        const std::string saved = read_text(file);
        // The values taken from the backup are now in the main file, which is usable again.
        EXPECT_EQ(json::parse(saved)["mid"], 12);
        // A changed value makes the next file differ from the text in saved. This save finds a
        // usable file in place, so the backup moves on from good_backup to that text.
        config.set_option_value("mid", 13.0);
        ASSERT_TRUE(config.save(config.to_json()));
        EXPECT_EQ(read_text(xlate::backup_path_for(file)), saved);
        fs::remove(file);
    }
}

TEST_F(SettingsFiles, UnreadableFileAndBackupGiveDefaultsAndAreRewritten) {
    // An array and a string are valid JSON, but a settings file must hold an object, so they count
    // as unreadable just like broken text and an empty file.
    const std::vector<std::string> contents = {"not json", "[1, 2, 3]", "\"text\"", ""};
    for (std::size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(contents[i]);
        write_text(dir_ / "sound.json", contents[i]);
        Config config("Sound", "sound", false);
        add_graphics_options(config);
        // Without a backup to fall back on, load keeps the defaults, moves the bad file aside,
        // writes a fresh one and still returns true.
        ASSERT_TRUE(config.load());
        EXPECT_EQ(config.get_option_value("alpha"), ConfigValue(uint32_t{2}));
        EXPECT_TRUE(json::parse(read_text(dir_ / "sound.json")).is_object());
        EXPECT_FALSE(fs::exists(dir_ / "sound.json.bak")) << "no usable file to keep as the backup";
        // Removing the fresh file but not the set-aside ones makes the next round meet names
        // already taken.
        fs::remove(dir_ / "sound.json");
    }
    // None of the unreadable files is lost: each was set aside under a name of its own.
    EXPECT_EQ(read_text(dir_ / "sound.json.unreadable"), contents[0]);
    // The first file set aside has no number and the second gets 2, so contents[1] is in
    // "sound.json.unreadable.2" and contents[3] in "sound.json.unreadable.4".
    for (std::size_t i = 1; i < contents.size(); ++i) {
        EXPECT_EQ(read_text(dir_ / ("sound.json.unreadable." + std::to_string(i + 1))), contents[i]);
    }
}

// A file that cannot be opened just now says nothing about its contents. Treating it like the
// broken files of the test above would move good settings aside and put defaults in their place.
TEST_F(SettingsFiles, FileThatCannotBeReadForWantOfADescriptorIsKeptAndNotWrittenOver) {
    struct Case {
        const char* what;
        bool mod;
    };
    const Case cases[] = {{"settings group", false}, {"mod settings", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A mod group starts as an empty Config and gets its file from set_id, while a settings
        // group is given its file name when it is built.
        Config config = c.mod ? Config() : Config("Graphics", "graphics", false);
        if (c.mod) {
            ASSERT_EQ(config.set_id("brx.hud"), xlate::FileNameError::None);
        }
        add_graphics_options(config);
        const fs::path file = config.get_file_path();
        // A mod document keeps its options under "storage", a settings group keeps them at the top
        // level.
        const std::string text = c.mod ? R"({"mod_id": "brx.hud", "storage": {"mid": 12}})" : R"({"mid": 12})";
        write_text(file, text);
        EXPECT_TRUE(xlate::test::in_child_short_of_descriptors(
            0, [&] { config.load(); },
            [&] {
                const bool kept = fs::exists(file) && read_text(file) == text;
                // The suffix is added to a temporary copy, so file itself keeps its name.
                const bool set_aside = fs::exists(fs::path(file) += ".unreadable");
                // The result is a single yes or no, so this line is what tells which of the two
                // conditions failed.
                std::fprintf(stderr, "kept %d, set aside %d\n", kept, set_aside);
                return kept && !set_aside;
            }));
        // Once descriptors are free again the file reads as it was.
        ASSERT_TRUE(config.load());
        EXPECT_EQ(config.get_option_value("mid"), ConfigValue(12.0));
    }
}

// A member of the wrong type gives the option's default, while a number of the right type but out
// of range is held to the nearest limit. One bad member therefore does not make the whole load
// fail.
TEST_F(SettingsFiles, MembersConvertByTheOptionType) {
    struct Case {
        const char* member;  // JSON text, or null for an absent member
        const char* option;  // "enum", "number" (limits -10..100), "string", "bool"
        ConfigValue expected;
    };
    const std::vector<Case> cases = {
        {"\"auto\"", "enum", uint32_t{2}},          // letter case ignored
        {"\"ORIGINAL2X\"", "enum", uint32_t{1}},
        {"\"Missing\"", "enum", uint32_t{0}},       // default
        {"1", "enum", uint32_t{0}},                 // not a string: default
        {"59.9", "number", 59.9},
        {"-3", "number", -3.0},
        {"18446744073709551615", "number", 100.0},  // unsigned, held to the limit
        {"1000", "number", 100.0},                  // held to the limits
        {"-1e308", "number", -10.0},
        {"\"12\"", "number", 5.0},                  // not a number: default
        {"true", "number", 5.0},
        {"\"hi\"", "string", std::string("hi")},
        {"5", "string", std::string("dflt")},
        {"false", "bool", false},
        {"\"true\"", "bool", true},                 // not a boolean: default
        {"0", "bool", true},
        {nullptr, "enum", uint32_t{0}},
        {nullptr, "number", 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " <- " + (c.member ? c.member : "(absent)"));
        // An absent member is tested with "{}", a valid document without "v", and not with a
        // missing file, which would take the first-start path.
        write_text(dir_ / "general.json", c.member ? std::string("{\"v\": ") + c.member + "}" : "{}");
        Config config("General", "general", false);
        // Copied into a std::string because comparing two const char pointers with == would
        // compare addresses, not text.
        const std::string type = c.option;
        if (type == "enum") {
            config.add_enum_option("v", "V", "", kModes, 0);
        } else if (type == "number") {
            // The default 5 lies strictly between the limits, so a result of 5 means the member
            // was refused, and -10 or 100 means it was held to a limit.
            config.add_number_option("v", "V", "", -10, 100, 1, 1, false, 5.0);
        } else if (type == "string") {
            config.add_string_option("v", "V", "", "dflt");
        } else {
            // With a default of true, the member 0 must give true: a number is not converted to
            // false.
            config.add_bool_option("v", "V", "", true);
        }
        ASSERT_TRUE(config.load());
        EXPECT_EQ(config.get_option_value("v"), c.expected);
    }
}

// Precision 0 writes an integer cut towards zero, so 59.9 becomes 59 and -59.9 becomes -59.
// Precision 1 keeps the fraction.
TEST_F(SettingsFiles, NumbersAreWrittenByTheirPrecision) {
    struct Case {
        int precision;
        double value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, 59.9, "59"},
        {0, -59.9, "-59"},
        {1, 59.9, "59.9"},
        {0, 1e12, "2147483647"},    // held to the 32-bit range
        {0, -1e12, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.precision) + " " + std::to_string(c.value));
        Config config("General", "general", false);
        // The option's own limits are wider than the test values, so they cannot be what turns
        // 1e12 into 2147483647: that happens on writing.
        config.add_number_option("v", "V", "", -1e13, 1e13, 1, c.precision, false, 0);
        config.set_option_value("v", c.value);
        ASSERT_TRUE(config.save(config.to_json()));
        // Compared as text because parsed JSON numbers 59 and 59.0 are equal, and the form in the
        // file matters here.
        EXPECT_EQ(read_text(dir_ / "general.json"), std::string("{\n    \"v\": ") + c.text + "\n}");
    }
}

TEST_F(SettingsFiles, EnumValueWithoutAnEntryIsLeftOut) {
    Config config("General", "general", false);
    config.add_enum_option("mode", "Mode", "", kModes, 0);
    config.add_bool_option("on", "On", "", true);
    // No entry of kModes has the value 9, so there is no text to write for it.
    config.set_option_value("mode", uint32_t{9});
    // Comparing the whole document shows that "mode" is missing, not written as null or as a
    // number. A later load treats an absent enum as its default.
    EXPECT_EQ(config.to_json(), json({{"on", true}}));
}

TEST_F(SettingsFiles, TextThatIsNotUtf8StillGivesAValidFile) {
    Config config("General", "general", false);
    config.add_string_option("name", "Name", "", "");
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, and by default the JSON library throws
    // when it has to write such a string.
    config.set_option_value("name", std::string("bad \xff\xfe text"));
    ASSERT_TRUE(config.save(config.to_json()));
    EXPECT_TRUE(json_tool_accepts(dir_ / "general.json"));
}

// The mod system's check: the document names this mod and has its storage.
xlate::config::DocumentValidator mod_validator(const std::string& mod_id) {
    // The id is captured by value because the returned function outlives the parameter. Each
    // contains test must come before its lookup, since looking up a missing key in a const
    // document is undefined.
    return [mod_id](const json& doc) {
        return doc.is_object() && doc.contains("mod_id") && doc["mod_id"] == mod_id && doc.contains("storage") &&
               doc["storage"].is_object();
    };
}

TEST_F(SettingsFiles, ModGroupDocumentCarriesItsIdentityAndStorage) {
    // The version is shared by the whole process and ends up in the document, so it is set here to
    // a known value, "1.2.3-dev".
    xlate::get_project_version() = xlate::Version(1, 2, 3, "-dev");
    Config config;
    EXPECT_EQ(config.get_name(), "Mod Config");
    ASSERT_EQ(config.set_id("brx.better_hud"), xlate::FileNameError::None);
    config.set_mod_version("0.4.0");
    config.add_number_option("scale", "Scale", "", 0, 4, 0.5, 1, false, 1.5);
    ASSERT_TRUE(config.save(config.to_json()));

    const fs::path file = dir_ / "mod_config" / "brx.better_hud.json";
    // The id gives the file its name and is repeated inside, which lets a validator notice a
    // document that belongs to another mod.
    EXPECT_EQ(json::parse(read_text(file)), json({{"mod_id", "brx.better_hud"},
                                                  {"mod_version", "0.4.0"},
                                                  {"xlate_version", "1.2.3-dev"},
                                                  {"storage", {{"scale", 1.5}}}}));

    // Another mod's document is refused and changes nothing.
    write_text(file, R"({"mod_id": "other", "storage": {"scale": 3}})");
    EXPECT_FALSE(config.load(mod_validator("brx.better_hud")));
    EXPECT_EQ(config.get_option_value("scale"), ConfigValue(1.5));
    EXPECT_FALSE(config.is_loaded());

    // Only mod_id differs from the refused document, so the id alone decided. Neither text has a
    // mod_version, and the validator does not ask for one.
    write_text(file, R"({"mod_id": "brx.better_hud", "storage": {"scale": 3}})");
    EXPECT_TRUE(config.load(mod_validator("brx.better_hud")));
    EXPECT_EQ(config.get_option_value("scale"), ConfigValue(3.0));
}

TEST_F(SettingsFiles, ModIdThatIsNoPlainFileNameIsRefused) {
    for (const char* id : {"../escape", "/abs", "sub/dir", "back\\slash", "c:drive", ".hidden", "con", ""}) {
        SCOPED_TRACE(id);
        Config config;
        // After a refused id the group has no file to work with, so save and load below must both
        // return false instead of falling back to some default name.
        EXPECT_NE(config.set_id(id), xlate::FileNameError::None);
        config.add_bool_option("on", "On", "", true);
        EXPECT_FALSE(config.save(config.to_json()));
        EXPECT_FALSE(config.load());
    }
    // These are the places the ids would reach if they were joined to the folder:
    // "mod_config/../escape.json" is dir_ / "escape.json", and joining an absolute path drops the
    // folder, leaving "/abs.json".
    EXPECT_FALSE(fs::exists(dir_ / "escape.json"));
    EXPECT_FALSE(fs::exists("/abs.json"));
}

TEST(FileNames, OnlyPlainNamesPass) {
    using xlate::FileNameError;
    struct Case {
        std::string name;
        FileNameError error;
    };
    // The length limit is 128, so 129 fails. Reserved names are matched without regard to case
    // against the part before the dot: "com1.bin" is refused, while "com10" and "console" only
    // begin like one. ".." breaks two rules and is reported for its leading dot. Letters outside
    // ASCII are bad characters.
    const std::vector<Case> cases = {
        {"test.game", FileNameError::None},
        {"mod-1_A.v2", FileNameError::None},
        {"", FileNameError::Empty},
        {std::string(129, 'a'), FileNameError::TooLong},
        {std::string(128, 'a'), FileNameError::None},
        {"..", FileNameError::LeadingDot},
        {".bashrc", FileNameError::LeadingDot},
        {"name.", FileNameError::TrailingDot},
        {"a/b", FileNameError::BadCharacter},
        {"a\\b", FileNameError::BadCharacter},
        {"C:x", FileNameError::BadCharacter},
        {"sp ace", FileNameError::BadCharacter},
        {"\xc3\xa9t\xc3\xa9", FileNameError::BadCharacter},
        {"NUL", FileNameError::ReservedName},
        {"com1.bin", FileNameError::ReservedName},
        {"Lpt9", FileNameError::ReservedName},
        {"console", FileNameError::None},
        {"com10", FileNameError::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xlate::check_file_name(c.name), c.error) << c.name;
    }
    EXPECT_STREQ(xlate::file_name_error_text(FileNameError::LeadingDot), "the name may not begin with '.'");
}

// The graphics page's hooks as the settings pages set them.
TEST_F(SettingsFiles, GraphicsGroupCallbacksSeeLoadPendingAndApply) {
    // Each value differs from its default; alpha is 0 here where the default is 2.
    write_text(dir_ / "graphics.json", R"({"alpha": "Original", "mid": 40, "zeta": false})");
    Config config("Graphics", "graphics", true);
    add_graphics_options(config);
    std::vector<std::tuple<ConfigValue, ConfigValue, OptionChangeContext>> calls;
    config.add_option_change_callback("alpha", [&](const ConfigValue& n, const ConfigValue& o,
                                                   OptionChangeContext ctx) { calls.emplace_back(n, o, ctx); });
    // One counter serves both hooks: it must be 1 after the load and 2 after the apply, so a load
    // that also saved would be noticed.
    int handed_over = 0;
    config.load_callback = [&] { ++handed_over; };
    config.save_callback = [&] { ++handed_over; };

    ASSERT_TRUE(config.load());
    // A load calls back even though new and old agree.
    ASSERT_EQ(calls.size(), 1u);
    // The old value is 0 and not the default 2, so the loaded value is already in place when the
    // callback runs.
    EXPECT_EQ(calls[0], std::make_tuple(ConfigValue(uint32_t{0}), ConfigValue(uint32_t{0}), OptionChangeContext::Load));
    EXPECT_EQ(handed_over, 1);
    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_TRUE(config.get_updates().empty());

    config.set_option_value("alpha", uint32_t{1});
    ASSERT_TRUE(config.apply_pending_changes());
    // Setting the value calls back once as Pending and applying it once more as Applied. Both
    // report 0 as the old value, because a pending change does not replace the applied one. The
    // size is asserted first so that the indexing below stays in range.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1],
              std::make_tuple(ConfigValue(uint32_t{1}), ConfigValue(uint32_t{0}), OptionChangeContext::Pending));
    EXPECT_EQ(calls[2],
              std::make_tuple(ConfigValue(uint32_t{1}), ConfigValue(uint32_t{0}), OptionChangeContext::Applied));
    EXPECT_EQ(handed_over, 2);
    EXPECT_EQ(json::parse(read_text(dir_ / "graphics.json"))["alpha"], "Original2x");
    EXPECT_FALSE(config.has_pending_changes());
}

TEST_F(SettingsFiles, CustomReadersAndWritersReplaceTheConversion) {
    Config config("Graphics", "graphics", false);
    add_graphics_options(config);
    // A custom writer gets the value as held, so 59.9 is written in full although precision 0
    // would make it 59.
    config.set_option_json_writer("mid", [](const ConfigValue& v) { return json{{"wrapped", std::get<double>(v)}}; });
    // The reader doubles the number so that its own result can be recognised, and gives -1 if it
    // is handed anything but the wrapped object.
    config.set_option_json_reader("mid", [](const json& j) -> ConfigValue {
        return j.is_object() ? ConfigValue(j["wrapped"].get<double>() * 2) : ConfigValue(-1.0);
    });
    ASSERT_TRUE(config.save(config.to_json()));
    EXPECT_EQ(json::parse(read_text(dir_ / "graphics.json"))["mid"], json({{"wrapped", 59.9}}));
    ASSERT_TRUE(config.load());
    // 59.9 * 2 is 119.8, above the option's limit of 100: what a custom reader returns is not held
    // to the limits.
    EXPECT_EQ(config.get_option_value("mid"), ConfigValue(119.8));

    // An empty function is stored as it is and does not bring back the built-in conversion.
    // Calling it throws, and load lets the exception through.
    config.set_option_json_reader("zeta", {});
    EXPECT_THROW(config.load(), std::bad_function_call);
}

TEST_F(SettingsFiles, FailedSaveReturnsFalseAndStillCallsBack) {
    // Neither folder exists, and a save does not create them.
    xlate::register_config_path(dir_ / "missing" / "folder");
    Config config("Graphics", "graphics", false);
    add_graphics_options(config);
    int saves = 0;
    config.save_callback = [&] { ++saves; };
    EXPECT_FALSE(config.save(config.to_json()));
    // The callback runs after a failed save too, so it is no sign that the file was written. The
    // return value is.
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

} // namespace

} // namespace xlate::test
