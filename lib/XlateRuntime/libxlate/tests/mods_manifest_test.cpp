// The mod system's error texts, "mod.json" key by key, dependency strings and
// the settings schema with its stored file.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mods_zip_fixture.h"
#include "testsupport/files.h"
#include "xlate/mods/errors.h"
#include "xlate/mods/manifest.h"
#include "xlate/runtime.h"
#include "xlate/settings_files.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;
using config::Config;
using config::ConfigValue;

// The span covers exactly the text's characters, without the terminating zero, so the parser has
// to work from the length. A null config is the default because most manifest cases carry no
// settings schema.
ModOpenError parse(const std::string& text, std::string& detail, ModManifest& manifest, Config* config = nullptr) {
    return parse_manifest(manifest, std::span<const char>(text.data(), text.size()), detail, config);
}

// Each of the three text functions is probed with one known value or more and with numbers cast
// from outside its table, because the fallbacks differ: the first two print the number, one after
// a colon and one without, while the third returns "Good".
TEST(ModErrors, TextsIncludingFallbacks) {
    EXPECT_EQ(error_to_string(ModOpenError::Good), "Good");
    EXPECT_EQ(error_to_string(ModOpenError::DuplicateEnumStrings),
              "Duplicate enum strings found in mod.json (enum strings are case insensitive)");
    EXPECT_EQ(error_to_string(static_cast<ModOpenError>(21)), "Unknown mod opening error: 21");
    // A negative number has to come out signed, not as a large unsigned value.
    EXPECT_EQ(error_to_string(static_cast<ModOpenError>(-1)), "Unknown mod opening error: -1");
    EXPECT_EQ(load_error_to_string(ModLoadError::InvalidRomPatch), "Invalid ROM patch");
    EXPECT_EQ(load_error_to_string(static_cast<ModLoadError>(8)), "Unknown mod loading error 8");
    EXPECT_EQ(code_load_error_to_string(CodeModLoadError::UnsupportedApiVersion),
              "Mod DLL has an unsupported API version");
    EXPECT_EQ(code_load_error_to_string(CodeModLoadError::Good), "Good");
    // An unknown code-load number reads "Good", the same text as real success, so this text can't
    // be used to tell whether loading worked.
    EXPECT_EQ(code_load_error_to_string(static_cast<CodeModLoadError>(24)), "Good");
    EXPECT_EQ(code_load_error_to_string(static_cast<CodeModLoadError>(-3)), "Good");
}

// One row of the manifest table: the input, the expected result and the expected detail string.
// The detail is the key name for a missing or mistyped field, the offending text for a bad
// version, and empty for success or a syntax failure.
struct ManifestCase {
    std::string text;
    ModOpenError error;
    std::string detail;
};

// Holds every required key but no braces, so that a row can add members or break the syntax at the
// end. It must not end in a comma, since the added text brings its own.
const std::string kBase = R"("game_id": "g", "id": "m", "display_name": "M", "version": "1.0.0", "authors": [],
    "minimum_xlate_version": "0.1.0")";

// Extra members must start with a comma; an empty argument yields the smallest manifest the parser
// accepts.
std::string with(const std::string& extra) {
    return "{" + kBase + extra + "}";
}

// Parsing stops at the first fault, so the reported key reveals the order of the checks.
// {"game_id": "g"} lacks several keys yet reports "id", and a mistyped "short_description" is
// reported although "version" is missing too. A new key therefore needs its rows built from a text
// in which everything checked earlier is already valid.
TEST(ModManifestParse, EachKeyInTableOrder) {
    // The first rows fix the dialect: a leading UTF-8 byte order mark is accepted, while a comment
    // or a trailing comma is a syntax failure. Valid JSON whose root is an array is a schema error
    // instead. For lists and maps, both the container and its elements are checked, and either
    // fault is reported under the outer key.
    const std::vector<ManifestCase> cases = {
        {with(""), ModOpenError::Good, ""},
        {"\xEF\xBB\xBF" + with(""), ModOpenError::Good, ""},
        {"{" + kBase + ", // note\n}", ModOpenError::FailedToParseManifest, ""},
        {"{" + kBase + ",}", ModOpenError::FailedToParseManifest, ""},
        {"[1]", ModOpenError::InvalidManifestSchema, ""},
        {"{}", ModOpenError::MissingManifestField, "game_id"},
        {R"({"game_id": 1})", ModOpenError::IncorrectManifestFieldType, "game_id"},
        {R"({"game_id": "g"})", ModOpenError::MissingManifestField, "id"},
        {R"({"game_id": "g", "id": 2})", ModOpenError::IncorrectManifestFieldType, "id"},
        {R"({"game_id": "g", "id": "m"})", ModOpenError::MissingManifestField, "display_name"},
        {R"({"game_id": "g", "id": "m", "display_name": []})", ModOpenError::IncorrectManifestFieldType,
         "display_name"},
        {R"({"game_id": "g", "id": "m", "display_name": "M", "description": 1})",
         ModOpenError::IncorrectManifestFieldType, "description"},
        {R"({"game_id": "g", "id": "m", "display_name": "M", "short_description": 1})",
         ModOpenError::IncorrectManifestFieldType, "short_description"},
        {R"({"game_id": "g", "id": "m", "display_name": "M"})", ModOpenError::MissingManifestField, "version"},
        {R"({"game_id": "g", "id": "m", "display_name": "M", "version": 1})", ModOpenError::IncorrectManifestFieldType,
         "version"},
        {R"({"game_id": "g", "id": "m", "display_name": "M", "version": "1.2"})", ModOpenError::InvalidVersionString,
         "1.2"},
        {R"({"game_id": "g", "id": "m", "display_name": "M", "version": "1.2.3"})", ModOpenError::MissingManifestField,
         "authors"},
        {R"({"game_id": "g", "id": "m", "display_name": "M", "version": "1.2.3", "authors": "A"})",
         ModOpenError::IncorrectManifestFieldType, "authors"},
        {R"({"game_id": "g", "id": "m", "display_name": "M", "version": "1.2.3", "authors": [1]})",
         ModOpenError::IncorrectManifestFieldType, "authors"},
        {R"({"game_id": "g", "id": "m", "display_name": "M", "version": "1.2.3", "authors": []})",
         ModOpenError::MissingManifestField, "minimum_xlate_version"},
        {R"({"game_id": "g", "id": "m", "display_name": "M", "version": "1.2.3", "authors": [],
            "minimum_xlate_version": "x"})",
         ModOpenError::InvalidMinimumVersionString, "x"},
        {with(R"(, "enabled_by_default": "true")"), ModOpenError::IncorrectManifestFieldType, "enabled_by_default"},
        {with(R"(, "custom_gamemode": 1)"), ModOpenError::IncorrectManifestFieldType, "custom_gamemode"},
        {with(R"(, "dependencies": "a")"), ModOpenError::IncorrectManifestFieldType, "dependencies"},
        {with(R"(, "dependencies": [1])"), ModOpenError::IncorrectManifestFieldType, "dependencies"},
        {with(R"(, "optional_dependencies": {})"), ModOpenError::IncorrectManifestFieldType, "optional_dependencies"},
        {with(R"(, "native_libraries": [])"), ModOpenError::IncorrectManifestFieldType, "native_libraries"},
        {with(R"(, "native_libraries": {"a": [1]})"), ModOpenError::IncorrectManifestFieldType, "native_libraries"},
        {with(R"(, "native_libraries": {"a": "f"})"), ModOpenError::IncorrectManifestFieldType, "native_libraries"},
        {with(R"(, "config_schema": [])"), ModOpenError::IncorrectManifestFieldType, "config_schema"},
        {with(R"(, "config_schema": {})"), ModOpenError::MissingConfigSchemaField, "options"},
        {with(R"(, "config_schema": {"options": {}})"), ModOpenError::IncorrectManifestFieldType, "options"},
        // Nesting far beyond any real manifest is refused without being built.
        {std::string(100000, '[') + std::string(100000, ']'), ModOpenError::FailedToParseManifest, ""},
    };
    for (const ManifestCase& c : cases) {
        ModManifest manifest;
        // Starting with a leftover text proves that the parser clears the detail, on success and
        // on a syntax failure alike, and doesn't merely leave it untouched.
        std::string detail = "stale";
        // The message is cut to 120 characters because the nesting row alone is 200,000 characters
        // long.
        EXPECT_EQ(parse(c.text, detail, manifest), c.error) << c.text.substr(0, 120);
        EXPECT_EQ(detail, c.detail) << c.text.substr(0, 120);
    }
}

// The id later names the settings file, so it must not be able to lead out of the folder or clash
// with a reserved name. Covered are parent steps, an absolute path, a backslash, a Windows device
// name, a trailing dot and a length of 129. All are reported as a wrong type of "id".
TEST(ModManifestParse, IdsThatAreNoPlainFileNameAreRefused) {
    // The backslash is escaped twice, once for C++ and once for JSON: four in the source become
    // two in the JSON text and one in the decoded id.
    const std::vector<std::string> ids = {"../../x", "/etc/x", "a\\\\b", "CON", "x.", std::string(129, 'a')};
    for (const std::string& id : ids) {
        ModManifest manifest;
        std::string detail;
        // The text leaves out "version" and "authors" on purpose. The id is checked before them,
        // so the result still has to name "id" and not a missing key.
        const std::string text = R"({"game_id": "g", "id": ")" + id + R"(", "display_name": "M"})";
        EXPECT_EQ(parse(text, detail, manifest), ModOpenError::IncorrectManifestFieldType) << id;
        EXPECT_EQ(detail, "id") << id;
    }
}

// A manifest using each optional key except the settings schema, with values that differ from one
// another so that swapped fields would show. The unknown key at the end must be ignored, not
// refused.
TEST(ModManifestParse, FillsEveryField) {
    ModManifest manifest;
    std::string detail;
    const std::string text = R"({"game_id": "virudevevuviv", "id": "my_mod", "display_name": "My Mod",
        "description": "D", "short_description": "S", "version": "1.2.3-beta", "authors": ["A", "B"],
        "minimum_xlate_version": "0.1.0", "enabled_by_default": false, "custom_gamemode": true,
        "dependencies": ["core:1.0.0", "*"], "optional_dependencies": [".", "core:2.0.0"],
        "native_libraries": {"zlib": ["inflate"], "audio": ["play", "stop"]}, "unknown": 5})";
    ASSERT_EQ(parse(text, detail, manifest), ModOpenError::Good) << detail;
    // A single "game_id" string ends up as a list with one entry.
    EXPECT_EQ(manifest.game_ids, std::vector<std::string>{"virudevevuviv"});
    EXPECT_EQ(manifest.mod_id, "my_mod");
    EXPECT_EQ(manifest.display_name, "My Mod");
    EXPECT_EQ(manifest.description, "D");
    EXPECT_EQ(manifest.short_description, "S");
    // The suffix keeps its leading dash: "1.2.3-beta" gives 1, 2, 3 and "-beta".
    EXPECT_EQ(manifest.version, (Version{1, 2, 3, "-beta"}));
    EXPECT_EQ(manifest.authors, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(manifest.minimum_xlate_version, (Version{0, 1, 0}));
    EXPECT_FALSE(manifest.enabled_by_default);
    EXPECT_TRUE(manifest.custom_gamemode);
    // Required and optional dependencies share one list, the required ones first: "core" 1.0.0,
    // "*", ".", "core" 2.0.0. The optional flag is what tells them apart afterwards, and "core"
    // occurs at both 0 and 3.
    ASSERT_EQ(manifest.dependencies.size(), 4u);
    EXPECT_EQ(manifest.dependencies[0].version, (Version{1, 0, 0}));
    EXPECT_FALSE(manifest.dependencies[0].optional);
    EXPECT_EQ(manifest.dependencies[1].mod_id, "*");
    EXPECT_EQ(manifest.dependencies[2].mod_id, ".");
    EXPECT_TRUE(manifest.dependencies[3].optional);
    EXPECT_EQ(manifest.dependencies_by_id.at("core"), 0u); // the first position stays
    // The input names "zlib" first, yet "audio" comes out first, so code must not rely on the
    // order written in the file. The exports inside one library do keep their written order.
    ASSERT_EQ(manifest.native_libraries.size(), 2u);
    EXPECT_EQ(manifest.native_libraries[0].name, "audio"); // by key order
    EXPECT_EQ(manifest.native_libraries[0].exports, (std::vector<std::string>{"play", "stop"}));
    EXPECT_EQ(manifest.native_libraries[1].name, "zlib");
}

// A dependency is an id, optionally followed by one colon and a full version. "*" and "." pass as
// whole ids. Refused are a dash inside the id, a leading digit, an empty id, an empty or two-part
// version and a second colon. A dash is fine in the version's suffix, as in "a:1.2.3-x".
TEST(ModManifestParse, DependencyStrings) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"*", true},       {".", true},   {"_a1", true}, {"a:1.2.3-x", true}, {"a-b", false},       {"1a", false},
        {":1.0.0", false}, {"a:", false}, {"", false},   {"a:1.0", false},    {"a:1.0.0:2", false},
    };
    for (const auto& [text, valid] : cases) {
        ModManifest manifest;
        std::string detail;
        // Going through a whole manifest checks the mapping to the error code as well as the
        // string rules themselves.
        const ModOpenError e = parse(with(R"(, "dependencies": [")" + text + R"("])"), detail, manifest);
        EXPECT_EQ(e, valid ? ModOpenError::Good : ModOpenError::InvalidDependencyString) << text;
        if (!valid) {
            // The detail repeats the whole string, not just the part that is wrong.
            EXPECT_EQ(detail, text);
        }
    }
    // Called directly here: a dependency without a version is valid and gets 0.0.0 as its minimum.
    Dependency d;
    ASSERT_TRUE(parse_dependency_string("core", d));
    EXPECT_EQ(d.version, (Version{0, 0, 0}));
}

// ---- Settings schema ------------------------------------------------------

struct SchemaCase {
    std::string options; // the "options" array
    ModOpenError error;
    // Names the schema member at fault, such as "default", and not the id of the option containing
    // it.
    std::string detail;
};

// Wraps the option array in an otherwise valid manifest, so an error can come from the schema
// alone. The manifest is dropped on return; what a test can inspect afterwards is the config and
// the detail.
ModOpenError parse_schema(const std::string& options, Config* config, std::string& detail) {
    ModManifest manifest;
    return parse(with(R"(, "config_schema": {"options": )" + options + "}"), detail, manifest, config);
}

// Covers the faults of one option first and then those of references between options. A reference
// has one error code for every fault, whether the target is unknown, is a Number, has no matching
// value or the member isn't an object at all.
TEST(ModSettingsSchema, ErrorsAndDetails) {
    // This and the next prefix leave the object open, so each row appends its members and closes
    // it.
    const std::string e = R"("id": "e", "name": "E", "type": "Enum")";
    const std::string n = R"("id": "n", "name": "N", "type": "Number")";
    // Type names are case sensitive, so "enum" is refused, whereas enum texts are compared without
    // case, so "Low" and "LOW" collide. An Enum default of the wrong JSON type is a type error,
    // but a text naming no option is an invalid default. An Enum without options is still
    // accepted. "precision" must be written as an integer: 2.0 is refused.
    const std::vector<SchemaCase> cases = {
        {R"([{"name": "x", "type": "Bool"}])", ModOpenError::MissingConfigSchemaField, "id"},
        {R"([{"id": 1, "name": "x", "type": "Bool"}])", ModOpenError::IncorrectConfigSchemaType, "id"},
        {R"([{"id": "a", "type": "Bool"}])", ModOpenError::MissingConfigSchemaField, "name"},
        {R"([{"id": "a", "name": "x", "description": 3, "type": "Bool"}])", ModOpenError::IncorrectConfigSchemaType,
         "description"},
        {R"([{"id": "a", "name": "x"}])", ModOpenError::MissingConfigSchemaField, "type"},
        {R"([{"id": "a", "name": "x", "type": "enum"}])", ModOpenError::IncorrectConfigSchemaType, "type"},
        {"[{" + e + R"(, "options": ["Low", "LOW"]}])", ModOpenError::DuplicateEnumStrings, "options"},
        {"[{" + e + R"(, "options": ["Low", 1]}])", ModOpenError::IncorrectConfigSchemaType, "options"},
        {"[{" + e + R"(, "default": "x"}])", ModOpenError::InvalidConfigSchemaDefault, "default"},
        {"[{" + e + R"(, "options": ["a"], "default": 0}])", ModOpenError::IncorrectConfigSchemaType, "default"},
        {"[{" + e + "}]", ModOpenError::Good, ""},
        {"[{" + n + R"(, "precision": 2.0}])", ModOpenError::IncorrectConfigSchemaType, "precision"},
        {"[{" + n + R"(, "step": "1"}])", ModOpenError::IncorrectConfigSchemaType, "step"},
        {"[{" + n + R"(, "percent": 1}])", ModOpenError::IncorrectConfigSchemaType, "percent"},
        {R"([{"id": "s", "name": "S", "type": "String", "default": 1}])", ModOpenError::IncorrectConfigSchemaType,
         "default"},
        {R"([{"id": "b", "name": "B", "type": "Bool", "default": "true"}])", ModOpenError::IncorrectConfigSchemaType,
         "default"},
        {"[{" + n + R"(}, {"id": "d", "name": "D", "type": "Bool", "disabled_from": {"id": "n", "matches": 1}}])",
         ModOpenError::InvalidDisableOptionDependency, "disabled_from"},
        {"[{" + e + R"(, "options": ["a"]}, {"id": "d", "name": "D", "type": "Bool",
            "disabled_from": {"id": "e", "matches": ["zzz"]}}])",
         ModOpenError::InvalidDisableOptionDependency, "disabled_from"},
        {R"([{"id": "d", "name": "D", "type": "Bool", "hidden_from": {"id": "nobody", "matches": true}}])",
         ModOpenError::InvalidHiddenOptionDependency, "hidden_from"},
        {R"([{"id": "d", "name": "D", "type": "Bool", "hidden_from": {"id": "d"}}])",
         ModOpenError::InvalidHiddenOptionDependency, "hidden_from"},
        {R"([{"id": "d", "name": "D", "type": "Bool", "hidden_from": []}])",
         ModOpenError::InvalidHiddenOptionDependency, "hidden_from"},
    };
    for (const SchemaCase& c : cases) {
        // A fresh configuration for each row, because many rows reuse the ids "e", "n" and "d".
        Config config;
        std::string detail;
        EXPECT_EQ(parse_schema(c.options, &config, detail), c.error) << c.options;
        EXPECT_EQ(detail, c.detail) << c.options;
    }
    // Without a configuration (the installer) dependencies are not examined.
    std::string detail;
    // Row 16, counted from zero, is the Bool disabled by a Number, which fails above with a
    // configuration. The index is tied to the table's order, so a row inserted before it has to
    // shift this number.
    EXPECT_EQ(parse_schema(cases[16].options, nullptr, detail), ModOpenError::Good);
}

// The options take positions 0 "mode", 1 "gain", 2 "flag" and 3 "text"; the dependency maps
// checked below use these positions as keys, not the ids.
TEST(ModSettingsSchema, OptionsAndDependencies) {
    Config config;
    std::string detail;
    const std::string options = R"([
        {"id": "mode", "name": "Mode", "type": "Enum", "options": ["Off", "Low", "High"], "default": "HIGH"},
        {"id": "gain", "name": "Gain", "type": "Number", "min": 5, "max": 10, "step": 0.5, "precision": 1,
         "percent": true, "default": 7},
        {"id": "flag", "name": "Flag", "type": "Bool",
         "hidden_from": {"id": "mode", "matches": ["low", "nothing", "High"]}},
        {"id": "text", "name": "Text", "type": "String", "default": "hi",
         "disabled_from": {"id": "flag", "matches": false}}
    ])";
    ASSERT_EQ(parse_schema(options, &config, detail), ModOpenError::Good) << detail;
    const config::ConfigSchema& schema = config.get_schema();
    ASSERT_EQ(schema.options.size(), 4u);
    // The default "HIGH" finds "High" without regard to case and is held as its position, 2, in an
    // unsigned value.
    EXPECT_EQ(config.get_option_value("mode"), ConfigValue(2u));
    const auto& gain = std::get<config::ConfigOptionNumber>(schema.options[1].variant);
    EXPECT_EQ(gain.min, 5.0);
    EXPECT_EQ(gain.step, 0.5);
    EXPECT_EQ(gain.precision, 1);
    EXPECT_TRUE(gain.percent);
    // A Bool without a default starts as false.
    EXPECT_EQ(config.get_option_value("flag"), ConfigValue(false));
    EXPECT_EQ(config.get_option_value("text"), ConfigValue(std::string("hi")));
    // The list stops at the first text naming no value.
    EXPECT_EQ(schema.hidden_dependencies.values.at(2), std::vector<ConfigValue>{ConfigValue(1u)});
    // A single value in "matches" is stored as a list of one, the same form as a written list.
    EXPECT_EQ(schema.disable_dependencies.values.at(3), std::vector<ConfigValue>{ConfigValue(false)});
    // The reverse direction: "flag" at 2 lists "text" at 3 as depending on it, so a change to
    // "flag" can find the options it affects.
    EXPECT_EQ(schema.disable_dependencies.dependents.at(2), std::vector<std::size_t>{3});
}

// Gives each test its own settings folder and a configuration for mod "m" with one Number and one
// Enum. The Number has a maximum but no minimum, and the Enum has no default, so it starts at
// position 0.
class ModSettingsStorage : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("mods-storage");
        // Some tests write the file straight into this folder, so it has to exist before any save.
        fs::create_directories(dir_ / config::kModConfigFolder);
        // Points the library's settings path at the temporary folder; without this the tests would
        // not meet their own files.
        register_config_path(dir_);
        std::string detail;
        ASSERT_EQ(parse_schema(R"([{"id": "gain", "name": "G", "type": "Number", "max": 10, "default": 1},
            {"id": "mode", "name": "M", "type": "Enum", "options": ["Off", "On"]}])",
                               &config_, detail),
                  ModOpenError::Good);
        // The id must agree with the name in file(), since tests both read what save() wrote and
        // write what the reader then loads.
        config_.set_id("m");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path file() const { return dir_ / config::kModConfigFolder / "m.json"; }

    fs::path dir_;
    Config config_;
};

TEST_F(ModSettingsStorage, WrittenThroughTheStoreAndReadBack) {
    // The schema sets no precision, so 2.7 is cut to the whole number 2, not rounded to 3, by the
    // time it is in the file.
    config_.set_option_value("gain", 2.7);
    ASSERT_TRUE(config_.save(config_.to_json()));
    const nlohmann::json stored = nlohmann::json::parse(xlate::test::read_text(file()));
    // The JSON type matters as well: a whole number is stored as 2 and not as 2.0.
    EXPECT_TRUE(stored["storage"]["gain"].is_number_integer());
    EXPECT_EQ(stored["storage"]["gain"], 2);

    // Reading into a second configuration proves that the value comes from the file and not from
    // memory.
    Config again;
    std::string detail;
    ASSERT_EQ(
        parse_schema(R"([{"id": "gain", "name": "G", "type": "Number", "max": 10, "default": 1}])", &again, detail),
        ModOpenError::Good);
    again.set_id("m");
    EXPECT_TRUE(parse_mod_config_storage("m", again));
    // The stored integer comes back as a double, the type a Number option holds.
    EXPECT_EQ(again.get_option_value("gain"), ConfigValue(2.0));
}

// Separates a bad document from bad values in a good one. A wrong "mod_id", a missing one or a
// "storage" that isn't an object refuses the whole document. A mistyped or unknown value costs
// just that option, which gets its default: "3" as a string gives 1, and "nope" gives position 0.
TEST_F(ModSettingsStorage, DocumentCheck) {
    struct Case {
        std::string document;
        bool accepted;
        ConfigValue gain;
        ConfigValue mode;
    };
    const std::vector<Case> cases = {
        {R"({"mod_id": "m", "storage": {"gain": 3, "mode": "ON"}})", true, 3.0, 1u},
        {R"({"mod_id": "m", "storage": {"gain": "3", "mode": "nope"}})", true, 1.0, 0u},
        {R"({"mod_id": "other", "storage": {"gain": 3}})", false, 1.0, 0u},
        {R"({"storage": {"gain": 3}})", false, 1.0, 0u},
        {R"({"mod_id": "m", "storage": [1]})", false, 1.0, 0u},
    };
    for (const Case& c : cases) {
        // The configuration is shared by the rows, so the 3 and "On" read by the first row must be
        // undone before the next.
        config_.set_option_value("gain", 1.0);
        config_.set_option_value("mode", 0u);
        xlate::test::write_text(file(), c.document);
        EXPECT_EQ(parse_mod_config_storage("m", config_), c.accepted) << c.document;
        EXPECT_EQ(config_.get_option_value("gain"), c.gain) << c.document;
        EXPECT_EQ(config_.get_option_value("mode"), c.mode) << c.document;
    }
    // No file at all keeps the defaults and is no failure.
    fs::remove(file());
    EXPECT_TRUE(parse_mod_config_storage("m", config_));
}

// A limit missing from the schema must mean no limit, not a limit of zero. With just "max": 10, a
// stored -20 stays -20 while 50 becomes 10; with just "min": -5, it is the other way round.
TEST_F(ModSettingsStorage, StoredNumberIsHeldOnlyByTheLimitsTheSchemaSets) {
    struct Case {
        // Each non-empty text ends in a comma because "default" follows it in the schema built
        // below.
        const char* limits; // the schema's "min"/"max" members
        double low;         // what a stored -20 reads back as
        double high;        // what a stored 50 reads back as
    };
    const std::vector<Case> cases = {
        {"", -20, 50},
        {R"("min": -5,)", -5, 50},
        {R"("max": 10,)", -20, 10},
        {R"("min": -5, "max": 10,)", -5, 10},
    };
    for (const Case& c : cases) {
        Config config;
        std::string detail;
        ASSERT_EQ(parse_schema(std::string(R"([{"id": "gain", "name": "G", "type": "Number", )") + c.limits +
                                   R"( "default": 1}])",
                               &config, detail),
                  ModOpenError::Good)
            << detail;
        config.set_id("m");
        // The first member is raw JSON. 7 lies within all the limits used, so it must pass
        // unchanged. "NaN" and "-Infinity" are JSON strings, not numbers, and give the default 1.
        // They come last and share one configuration with the 50 before them, so a reader that
        // just kept the previous value would fail here.
        const std::pair<const char*, double> stored[] = {
            {"7", 7}, {"-20", c.low}, {"50", c.high}, {R"("NaN")", 1}, {R"("-Infinity")", 1}};
        for (const auto& [text, expected] : stored) {
            SCOPED_TRACE(std::string(c.limits) + " <- " + text);
            xlate::test::write_text(file(), std::string(R"({"mod_id": "m", "storage": {"gain": )") + text + "}}");
            ASSERT_TRUE(parse_mod_config_storage("m", config));
            EXPECT_EQ(config.get_option_value("gain"), ConfigValue(expected));
        }
    }
}

} // namespace

} // namespace xlate::mods::test
