// The user configuration: its JSON form, defaults, validation, the file it
// may keep and the graphics-API choice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "testsupport/files.h"
#include "utilities/user_configuration.h"
#include "utilities/user_paths.h"

namespace Glint::test {
namespace {

using Config = UserConfiguration;
using testing::HasSubstr;
using xlate::test::fresh_dir;
using xlate::test::read_text;
using xlate::test::write_text;

// Checks the user configuration from JSON text to record and back, then as a file on disk. The
// stream tests go through load, which parses text over a record that differs from the defaults and
// captures what is printed; loadValidated adds the validation step that parsing alone leaves out.
// The file tests instead set up UserPaths inside a temporary folder and call saveConfiguration and
// loadConfiguration, where the order of saves decides what the backup holds. Results are mostly
// compared as whole records, so a change to an unrelated setting fails too.
struct Loaded {
    bool ok = false;
    Config configuration;
    std::string errors;
};

// The capture spans just the parse, so errors holds what this one load printed. googletest allows
// a single stderr capture at a time, so a caller must not have its own capture open.
Loaded load(const std::string& text) {
    Loaded loaded;
    // Something other than the defaults, so a load that keeps the old record shows.
    loaded.configuration.developerMode = true;
    loaded.configuration.refreshRateTarget = 144;
    std::istringstream stream(text);
    testing::internal::CaptureStderr();
    loaded.ok = Config::loadFromStream(loaded.configuration, stream);
    loaded.errors = testing::internal::GetCapturedStderr();
    return loaded;
}

// Both outcomes end in the default record and only the returned flag separates them. A missing or
// empty configuration object is accepted, while one member of the wrong type rejects the whole
// document: 1 is not taken as a boolean, nor the string "2" as a number.
TEST(UserConfiguration, DocumentsThatYieldTheDefaults) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"", false},
        {"{\"configuration\": ", false},
        {"[1, 2]", false},
        {"{\"configuration\": 5}", false},
        {"{\"configuration\": {\"threePointFiltering\": 1}}", false},
        {"{\"configuration\": {\"resolutionMultiplier\": \"2\"}}", false},
        {"{\"configuration\": {\"refreshRateTarget\": true}}", false},
        {"{\"configuration\": {}}", true},
        {"{\"other\": 1}", true},
    };
    for (const auto& c : cases) {
        const Loaded loaded = load(c.text);
        EXPECT_EQ(loaded.ok, c.ok) << c.text;
        // The record handed to the parser had developerMode on and a target of 144, so equality
        // here shows that it was reset even when parsing failed, not left as it was or half
        // filled.
        EXPECT_EQ(loaded.configuration, Config()) << c.text;
        if (c.ok) {
            EXPECT_EQ(loaded.errors, "") << c.text;
        } else {
            EXPECT_THAT(loaded.errors, testing::StartsWith("JSON parsing error: ")) << c.text;
            // The first newline must also be the last character, which means one complete line. On
            // an empty string both sides would be npos and match, so the prefix check above is
            // what rules that out.
            EXPECT_EQ(loaded.errors.find('\n'), loaded.errors.size() - 1) << c.text;
        }
    }
    // The message must say where the text broke or which member was wrong, not merely that loading
    // failed.
    EXPECT_THAT(load("").errors, HasSubstr("parse error at line 1, column 1"));
    EXPECT_THAT(load("{\"configuration\": {\"threePointFiltering\": 1}}").errors, HasSubstr("threePointFiltering"));
}

// One key over the defaults, read, then validated.
Config loadValidated(const std::string& members) {
    Loaded loaded = load("{\"configuration\": {" + members + "}}");
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is recorded
    // and validation still runs.
    EXPECT_TRUE(loaded.ok) << members << ": " << loaded.errors;
    loaded.configuration.validate();
    return loaded.configuration;
}

TEST(UserConfiguration, ValuesAreReadAndClamped) {
    // Each row pairs JSON members with the change they should make to a default record. Fractions
    // are cut towards zero before clamping, so 59.9 gives 59 and -59.9 gives -59, then 10. Huge
    // numbers must saturate: 18446744073709551615 wrapped to a signed value would be -1 and end at
    // 10, but 1000 is expected. The odd aspect value is 0.1 stored as a float and widened to
    // double.
    const struct {
        const char* members;
        void (*change)(Config&);
    } cases[] = {
        {"\"graphicsAPI\": \"Metal\"", [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::Automatic; }},
        {"\"graphicsAPI\": \"Vulkan\"", [](Config& c) { c.graphicsAPI = Config::GraphicsAPI::Vulkan; }},
        // A string outside the table and a number both read as value 0.
        {"\"resolution\": \"Huge\"", [](Config& c) { c.resolution = Config::Resolution::Original; }},
        {"\"filtering\": 2", [](Config& c) { c.filtering = Config::Filtering::Nearest; }},
        {"\"resolutionMultiplier\": 64", [](Config& c) { c.resolutionMultiplier = 32.0; }},
        {"\"resolutionMultiplier\": -1.5", [](Config& c) { c.resolutionMultiplier = 0.0; }},
        {"\"downsampleMultiplier\": 0", [](Config& c) { c.downsampleMultiplier = 1; }},
        {"\"downsampleMultiplier\": 99", [](Config& c) { c.downsampleMultiplier = 32; }},
        {"\"refreshRateTarget\": 5", [](Config& c) { c.refreshRateTarget = 10; }},
        {"\"refreshRateTarget\": 5000", [](Config& c) { c.refreshRateTarget = 1000; }},
        {"\"refreshRateTarget\": 59.9", [](Config& c) { c.refreshRateTarget = 59; }},
        {"\"refreshRateTarget\": -59.9", [](Config& c) { c.refreshRateTarget = 10; }},
        {"\"refreshRateTarget\": 1e20", [](Config& c) { c.refreshRateTarget = 1000; }},
        {"\"refreshRateTarget\": -1e20", [](Config& c) { c.refreshRateTarget = 10; }},
        {"\"refreshRateTarget\": 18446744073709551615", [](Config& c) { c.refreshRateTarget = 1000; }},
        {"\"downsampleMultiplier\": -9223372036854775808", [](Config& c) { c.downsampleMultiplier = 1; }},
        {"\"aspectTarget\": 0", [](Config& c) { c.aspectTarget = 0.10000000149011612; }},
        {"\"extAspectTarget\": 1000", [](Config& c) { c.extAspectTarget = 100.0; }},
        {"\"displayBuffering\": 7", [](Config& c) { c.displayBuffering = 1; }},
        {"\"displayBuffering\": -3", [](Config& c) { c.displayBuffering = 0; }},
        {"\"displayBuffering\": 1e20", [](Config& c) { c.displayBuffering = 1; }},
        {"\"threePointFiltering\": false, \"developerMode\": true",
         [](Config& c) { c.threePointFiltering = false, c.developerMode = true; }},
        {"\"antialiasing\": \"MSAA8X\", \"hardwareResolve\": \"Enabled\"",
         [](Config& c) {
             c.antialiasing = Config::Antialiasing::MSAA8X, c.hardwareResolve = Config::HardwareResolve::Enabled;
         }},
    };
    for (const auto& c : cases) {
        // Starting from the defaults makes each row also prove that the members it does not name
        // kept their values.
        Config expected;
        c.change(expected);
        EXPECT_EQ(loadValidated(c.members), expected) << c.members;
    }
    // Metal is read as itself; only validation turns it into Automatic.
    EXPECT_EQ(load("{\"configuration\": {\"graphicsAPI\": \"Metal\"}}").configuration.graphicsAPI,
              Config::GraphicsAPI::Metal);
}

// The casts make values that the JSON reader does not produce, since it turns unknown strings and
// numbers into value 0. Validation has to handle both ends: -4 comes up to Original, which is
// value 0, and 7 becomes Automatic.
TEST(UserConfiguration, ValidateClampsEnumerationsOutOfRange) {
    Config config;
    config.graphicsAPI = static_cast<Config::GraphicsAPI>(7);
    config.resolution = static_cast<Config::Resolution>(-4);
    config.upscale2D = static_cast<Config::Upscale2D>(3);
    config.validate();
    EXPECT_EQ(config.graphicsAPI, Config::GraphicsAPI::Automatic);
    EXPECT_EQ(config.resolution, Config::Resolution::Original);
    EXPECT_EQ(config.upscale2D, Config::Upscale2D::All);
}

// Values 0 to 3 give two to that power, so 3 gives 8 samples; anything outside, such as 9 or -1,
// gives a single sample. The method and the free function must agree.
TEST(UserConfiguration, MsaaSampleCounts) {
    const struct {
        int32_t antialiasing;
        uint32_t samples;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {9, 1}, {-1, 1}};
    for (const auto& c : cases) {
        Config config;
        config.antialiasing = static_cast<Config::Antialiasing>(c.antialiasing);
        EXPECT_EQ(config.msaaSampleCount(), c.samples) << c.antialiasing;
        EXPECT_EQ(msaaSampleCountOf(config.antialiasing), c.samples) << c.antialiasing;
    }
}

TEST(UserConfiguration, DefaultsRoundTripExactlyInTableOrder) {
    std::ostringstream out;
    ASSERT_TRUE(Config::saveToStream(Config(), out));
    const std::string text = out.str();
    // The expected opening is 24 characters: brace, newline, four spaces, the key with its quotes
    // (15), colon, space and brace.
    EXPECT_EQ(text.substr(0, 24), "{\n    \"configuration\": {");
    EXPECT_EQ(text.back(), '\n');
    EXPECT_THAT(text, HasSubstr("\n        \"graphicsAPI\": \"Automatic\",\n        \"resolution\": "
                                "\"WindowIntegerScale\",\n        \"displayBuffering\": 0,"));
    // Together with the check before it, this pins the first and last keys, the indentation and
    // the final newline, so reordering the settings changes the file format and fails here.
    EXPECT_THAT(text, HasSubstr("\"idleWorkActive\": true,\n        \"developerMode\": false\n    }\n}\n"));

    const Loaded loaded = load(text);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.configuration, Config());
    // This is 16/9 rounded to a float and widened to double. The written text needs enough digits
    // to bring back exactly the same bits.
    EXPECT_EQ(loaded.configuration.aspectTarget, 1.7777777910232544);
    EXPECT_EQ(loaded.configuration.extAspectTarget, 1.7777777910232544);

    // An enumeration value without a string is written as value 0's string.
    Config odd;
    odd.filtering = static_cast<Config::Filtering>(9);
    nlohmann::ordered_json json;
    odd.toJson(json);
    // toJson fills the object with the settings directly; the outer "configuration" member belongs
    // to the stream form.
    EXPECT_EQ(json["filtering"], "Nearest");
    // Adding or removing a setting changes this count, a reminder to extend the tests with it.
    EXPECT_EQ(json.size(), 19u);
}

TEST(UserConfiguration, StreamFailuresAreReported) {
    std::ostringstream broken;
    // With badbit set beforehand each write to the stream fails, and the save has to report that
    // through its result.
    broken.setstate(std::ios::badbit);
    EXPECT_FALSE(Config::saveToStream(Config(), broken));
}

// Removes a test's folder when the test ends, however it ends.
struct FolderOfTheTest {
    std::filesystem::path dir;
    ~FolderOfTheTest() {
        std::error_code ec;
        // The error_code overload does not throw on a filesystem error. An exception leaving a
        // destructor would end the whole test program.
        std::filesystem::remove_all(dir, ec);
    }
};

TEST(ConfigurationFile, WrittenOnlyWhenUsedAndReadBackValidated) {
    const FolderOfTheTest folder{fresh_dir("glint_configuration")};
    UserPaths paths;
    // Neither of these two folders exists yet, so the first real save has to create the parents as
    // well.
    paths.set(folder.dir / "nested" / "glint");
    Config changed;
    changed.antialiasing = Config::Antialiasing::MSAA4X;
    changed.resolutionMultiplier = 3.5;

    // Off, or without paths, nothing is written or read.
    EXPECT_FALSE(saveConfiguration(false, paths, changed));
    EXPECT_FALSE(std::filesystem::exists(paths.folder));
    EXPECT_FALSE(saveConfiguration(true, UserPaths(), changed));
    Config untouched;
    // Saving is enabled here but no file exists yet: the load returns false and leaves the
    // caller's record alone.
    EXPECT_FALSE(loadConfiguration(true, paths, untouched));
    EXPECT_EQ(untouched, Config());

    ASSERT_TRUE(saveConfiguration(true, paths, changed));
    EXPECT_EQ(paths.configurationPath.filename(), "glint.json");
    // A second, independent parser reads the file, so a mistake shared by the writer and reader
    // would still show. A non-zero exit status prints the file's text.
    const std::string command = "python3 -m json.tool " + paths.configurationPath.string() + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_text(paths.configurationPath);
    Config read;
    EXPECT_TRUE(loadConfiguration(true, paths, read));
    EXPECT_EQ(read, changed);
    EXPECT_FALSE(loadConfiguration(false, paths, untouched));

    // A second save keeps the first file as the backup; a broken file falls back to it.
    changed.developerMode = true;
    ASSERT_TRUE(saveConfiguration(true, paths, changed));
    write_text(paths.configurationPath, "{\"configuration\": ");
    testing::internal::CaptureStderr();
    Config fallback;
    EXPECT_TRUE(loadConfiguration(true, paths, fallback));
    testing::internal::GetCapturedStderr();
    // The newer file had developerMode on and the backup had it off, so false proves that the
    // record came from the backup and not from a partial read.
    EXPECT_FALSE(fallback.developerMode);
    EXPECT_EQ(fallback.antialiasing, Config::Antialiasing::MSAA4X);

    // Out-of-range values in the file are clamped on the way in.
    write_text(paths.configurationPath,
               "{\"configuration\": {\"refreshRateTarget\": 1e20, \"graphicsAPI\": \"Metal\"}}");
    Config clamped;
    EXPECT_TRUE(loadConfiguration(true, paths, clamped));
    EXPECT_EQ(clamped.refreshRateTarget, 1000);
    // loadFromStream alone would leave Metal in place; Automatic shows that loading from a file
    // validates as well.
    EXPECT_EQ(clamped.graphicsAPI, Config::GraphicsAPI::Automatic);
}

TEST(ConfigurationFile, WrongShapedFileFallsBackToItsBackupAndNeverReplacesIt) {
    const FolderOfTheTest folder{fresh_dir("glint_configuration_shape")};
    UserPaths paths;
    paths.set(folder.dir / "glint");
    Config good;
    good.antialiasing = Config::Antialiasing::MSAA2X;
    const char* shapes[] = {
        "[1, 2]",
        "{\"configuration\": 5}",
        "{\"configuration\": {\"refreshRateTarget\": true}}",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        // Two saves are needed to put the good record in both the file and its backup. From the
        // second shape on, the file still holds the changed record of the pass before: the first
        // save replaces it, and the second pushes it out of the backup.
        ASSERT_TRUE(saveConfiguration(true, paths, good));
        ASSERT_TRUE(saveConfiguration(true, paths, good));
        // Appending with += keeps one file name, glint.json.bak; the / operator would make .bak an
        // entry below it.
        const std::filesystem::path backup = std::filesystem::path(paths.configurationPath) += ".bak";
        const std::string kept = read_text(backup);
        write_text(paths.configurationPath, shape);

        // One capture covers the load and the save. The checks inside it are EXPECTs because an
        // ASSERT would return from the test with the capture still open.
        testing::internal::CaptureStderr();
        Config loaded;
        EXPECT_TRUE(loadConfiguration(true, paths, loaded));
        Config changed = good;
        changed.developerMode = true;
        // The save must succeed over the malformed file without first copying that file into the
        // backup, which the last comparison confirms.
        EXPECT_TRUE(saveConfiguration(true, paths, changed));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, good);
        EXPECT_EQ(read_text(backup), kept);
    }
}

// Resolving replaces Automatic and passes an explicit choice through even when it is unavailable,
// so a caller has to ask isGraphicsAPIAvailable separately. Automatic itself counts as available.
TEST(GraphicsAPI, AutomaticResolvesToVulkanWithoutDirect3D12AndOthersStay) {
    using API = Config::GraphicsAPI;
    EXPECT_EQ(resolveGraphicsAPI(API::Automatic), API::Vulkan);
    EXPECT_EQ(resolveGraphicsAPI(API::Automatic), API::Vulkan);
    EXPECT_EQ(resolveGraphicsAPI(API::D3D12), API::D3D12);
    EXPECT_EQ(resolveGraphicsAPI(API::Metal), API::Metal);
    EXPECT_FALSE(isGraphicsAPIAvailable(API::Metal));
    EXPECT_FALSE(isGraphicsAPIAvailable(API::D3D12));
    EXPECT_TRUE(isGraphicsAPIAvailable(API::Vulkan));
    EXPECT_TRUE(isGraphicsAPIAvailable(API::Automatic));
}

} // namespace
} // namespace Glint::test
