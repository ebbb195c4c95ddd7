// The folder scan over a real mods folder, container registration, the
// dependency status and the flagged-list checks.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mods_zip_fixture.h"
#include "testsupport/descriptor_limit.h"
#include "testsupport/files.h"
#include "xlate/mods/mod_context.h"
#include "xlate/runtime.h"
#include "xlate/settings_files.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;

// Scans real folders of archives and loose mods with a ModContext and checks what it opened,
// skipped, printed and reports about them. The fixture creates the folders, registers the config
// path and the game, and shares one context within a test, so a test may scan repeatedly. Tests
// write their archives first, call scan_mod_folder, then query by id, index or file name. Tests of
// containers, games and flagged mods need no files and build their own contexts.
class ModDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("mods-discovery");
        fs::create_directories(dir_ / "mods");
        fs::create_directories(dir_ / config::kModConfigFolder);
        register_config_path(dir_);
        context_.register_game(kModGameId);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path mods() const { return dir_ / "mods"; }

    fs::path dir_;
    ModContext context_;
};

// The standard leaves the order of a directory listing open, so expectations are built from the
// same listing that the scan is meant to follow, not from sorted names.
std::vector<std::string> listing_order(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST_F(ModDiscovery, ScanOpensModsInDirectoryOrderAndPrintsOneLineEach) {
    // Only the first of these archives is opened. The match on the extension is case-sensitive,
    // which rules out "b.XLM", and "c.zip" is skipped although it contains a valid manifest.
    write_zips({{mods() / "a.xlm", {{"mod.json", manifest_json("a")}}},
                {mods() / "b.XLM", {{"mod.json", manifest_json("b")}}},
                {mods() / "c.zip", {{"mod.json", manifest_json("c")}}}});
    xlate::test::write_text(mods() / "d", "plain");
    // A folder with a "mod.json" directly inside counts as a mod and needs no extension.
    fs::create_directories(mods() / "folder");
    xlate::test::write_text(mods() / "folder" / "mod.json", manifest_json("folder"));
    xlate::test::write_text(mods() / "broken.xlm", "this is no archive");

    std::string expected_output;
    std::vector<std::string> expected_ids;
    for (const std::string& name : listing_order(mods())) {
        const fs::path p(name);
        const std::string stem = p.stem().string();
        if (name == "a.xlm" || name == "folder" || name == "broken.xlm") {
            // The line is printed before the archive is read, so the broken one is announced as
            // well, but it adds no id.
            expected_output += "Opening mod " + stem + "\n";
            if (name != "broken.xlm") {
                expected_ids.push_back(stem);
            }
        } else {
            // Stem and extension together give back the full file name; "d" has no extension and
            // prints as it is.
            expected_output += "Skipping non-mod " + stem + p.extension().string() + "\n";
        }
    }

    ::testing::internal::CaptureStdout();
    const std::vector<ModOpenErrorDetails> failures = context_.scan_mod_folder(mods());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected_output);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, mods() / "broken.xlm");
    // A file with the right extension and the wrong contents is returned as a failure, and the
    // scan goes on with the remaining entries.
    EXPECT_EQ(failures[0].error, ModOpenError::InvalidZip);

    // Fatal, because the loop below uses these indices.
    ASSERT_EQ(context_.mod_count(), expected_ids.size());
    for (std::size_t i = 0; i < expected_ids.size(); ++i) {
        EXPECT_EQ(context_.get_mod_id(i), expected_ids[i]);
        // No saved order has been applied, so the position in the load order equals the index
        // given on opening.
        EXPECT_EQ(context_.get_mod_order_index(expected_ids[i]), static_cast<int64_t>(i));
    }
    EXPECT_EQ(context_.get_mod_id_from_filename("a.xlm"), "a");
    EXPECT_EQ(context_.get_mod_id_from_filename("folder"), "folder");
    // A skipped file has no mod, and the lookup answers with an empty id.
    EXPECT_EQ(context_.get_mod_id_from_filename("b.XLM"), "");
    EXPECT_EQ(context_.get_mod_path_by_id("a"), mods() / "a.xlm");

    // A second scan gives the same indices; the earlier handles are gone, so
    // the ids are not refused as duplicates.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(context_.scan_mod_folder(mods()).size(), 1u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected_output);
    ASSERT_EQ(context_.mod_count(), expected_ids.size());
    for (std::size_t i = 0; i < expected_ids.size(); ++i) {
        EXPECT_EQ(context_.get_mod_id(i), expected_ids[i]);
    }
}

// The ".old" suffix is taken off before the folder's mods are opened, so one scan both restores
// the archive and opens it. The listing at the end shows a rename: no ".old" file is left beside
// the restored one.
TEST_F(ModDiscovery, ScanRestoresAModAnInterruptedInstallSetAside) {
    write_zips({{mods() / "a.xlm.old", {{"mod.json", manifest_json("a")}}}});
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(context_.scan_mod_folder(mods()).empty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Restoring a.xlm, set aside by an interrupted install\n"
                                                        "Opening mod a\n");
    ASSERT_EQ(context_.mod_count(), 1u);
    EXPECT_EQ(context_.get_mod_path_by_id("a"), mods() / "a.xlm");
    EXPECT_EQ(listing_order(mods()), std::vector<std::string>{"a.xlm"});
}

TEST_F(ModDiscovery, OpenedArchiveModsHoldNoDescriptorSoManyMoreOpenThanDescriptorsAreFree) {
    // With 12 descriptors free, 48 archives that each held one open could not all be opened; at
    // least 36 would fail.
    constexpr int kMods = 48;
    constexpr int kSpare = 12;
    const std::string schema =
        R"(, "config_schema": {"options": [{"id": "gain", "name": "Gain", "type": "Number", "default": 1}]})";
    std::vector<std::pair<fs::path, std::vector<ZipMember>>> archives;
    std::vector<std::string> ids;
    for (int i = 0; i < kMods; ++i) {
        ids.push_back("m" + std::to_string(i));
        archives.push_back({mods() / (ids.back() + ".xlm"), {{"mod.json", manifest_json(ids.back(), schema)}}});
        // The stored gain of 7 differs from the schema's default of 1, so reading 7 later proves
        // that the file was loaded and not replaced by defaults.
        xlate::test::write_text(dir_ / config::kModConfigFolder / (ids.back() + ".json"),
                                R"({"mod_id": ")" + ids.back() + R"(", "storage": {"gain": 7}})");
    }
    // All archives are written before the descriptors become scarce, so only the scan has to
    // manage with few.
    write_zips(archives);

    // Declared outside because the first callback sets it and the second one judges it.
    std::size_t failures = 0;
    EXPECT_TRUE(xlate::test::in_child_short_of_descriptors(
        kSpare,
        [&] {
            ::testing::internal::CaptureStdout();
            failures = context_.scan_mod_folder(mods()).size();
            ::testing::internal::GetCapturedStdout();
        },
        [&] {
            bool ok = failures == 0 && context_.mod_count() == kMods;
            std::fprintf(stderr, "%zu failures, %zu mods opened\n", failures, context_.mod_count());
            for (const std::string& id : ids) {
                const fs::path file = dir_ / config::kModConfigFolder / (id + ".json");
                const config::Config* settings = context_.get_mod_config(id);
                // A settings file that could not be opened for want of a descriptor must not be
                // set aside as unreadable, so both paths are checked. The path is copied before
                // "+=", which would otherwise change the file name itself. The null check has to
                // precede the use of the pointer.
                if (!fs::exists(file) || fs::exists(fs::path(file) += ".unreadable") || settings == nullptr ||
                    settings->get_option_value("gain") != config::ConfigValue(7.0)) {
                    std::fprintf(stderr, "the settings of %s were not read and kept\n", id.c_str());
                    // The loop carries on after a failure, so the output names every mod whose
                    // settings went wrong.
                    ok = false;
                }
            }
            return ok;
        }));
}

// Nothing has been scanned, so even index 0 is out of range. Callers can tell "not found" by -1,
// an empty optional, a null pointer, an empty value or false, without an exception.
TEST_F(ModDiscovery, UnknownIdsAndIndicesGetNeutralValues) {
    EXPECT_EQ(context_.get_mod_order_index("nobody"), -1);
    EXPECT_FALSE(context_.get_mod_details_by_id("nobody").has_value());
    EXPECT_EQ(context_.get_mod_config("nobody"), nullptr);
    EXPECT_TRUE(context_.get_mod_thumbnail("nobody").empty());
    EXPECT_TRUE(context_.get_mod_path_by_id("nobody").empty());
    EXPECT_FALSE(context_.is_mod_enabled("nobody"));
    EXPECT_FALSE(context_.is_mod_auto_enabled("nobody"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(context_.get_mod_config_value(0, "speed")));
    EXPECT_TRUE(context_.get_mod_details("").empty());
    EXPECT_TRUE(context_.get_mod_details("unregistered").empty());
}

TEST_F(ModDiscovery, DetailsByGameInLoadOrder) {
    write_zips({{mods() / "one.xlm", {{"mod.json", manifest_json("one")}}},
                {mods() / "two.xlm", {{"mod.json", manifest_json("two")}}}});
    ::testing::internal::CaptureStdout();
    context_.scan_mod_folder(mods());
    ::testing::internal::GetCapturedStdout();
    // An empty game id means no filter, while an id that was never registered gives an empty list.
    const std::vector<ModDetails> all = context_.get_mod_details("");
    const std::vector<ModDetails> game = context_.get_mod_details(kModGameId);
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(game.size(), 2u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Details follow the load order, whose entries are indices and have to be resolved to ids
        // first.
        EXPECT_EQ(all[i].mod_id, context_.get_mod_id(context_.load_order()[i]));
        EXPECT_EQ(game[i].mod_id, all[i].mod_id);
    }
    EXPECT_TRUE(context_.get_mod_details("unregistered").empty());
}

TEST_F(ModDiscovery, DetailsCarryTheManifestTextsTheMenusShow) {
    // One manifest sets the optional keys and the other omits them, which covers both the values
    // read and the defaults: empty texts and false.
    write_zips({{mods() / "texts.xlm",
                 {{"mod.json", manifest_json("texts", R"(, "description": "Long text", "short_description": "Short",
                                                       "custom_gamemode": true)")}}},
                {mods() / "plain.xlm", {{"mod.json", manifest_json("plain")}}}});
    ::testing::internal::CaptureStdout();
    context_.scan_mod_folder(mods());
    ::testing::internal::GetCapturedStdout();
    const std::optional<ModDetails> texts = context_.get_mod_details_by_id("texts");
    const std::optional<ModDetails> plain = context_.get_mod_details_by_id("plain");
    // Fatal, since both optionals are dereferenced below.
    ASSERT_TRUE(texts.has_value() && plain.has_value());
    EXPECT_EQ(texts->description, "Long text");
    EXPECT_EQ(texts->short_description, "Short");
    EXPECT_TRUE(texts->custom_gamemode);
    EXPECT_EQ(plain->description, "");
    EXPECT_EQ(plain->short_description, "");
    EXPECT_FALSE(plain->custom_gamemode);
}

// Extensions are passed without a point and stored with one, so "pak" is found as ".pak". A name
// containing a point anywhere is refused. Type indices must be below the number of content types,
// which is 2 in a new context, so the index 2 is one too high.
TEST(ModContainers, RegistrationRefusals) {
    struct Case {
        const char* name;
        std::string extension;
        std::vector<std::size_t> types;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"new extension", "pak", {}, true},
        {"listed known types", "pak", {kCodeContentType, kRomPatchContentType}, true},
        {"extension with a point", "p.ak", {}, false},
        {"leading point", ".pak", {}, false},
        {"already registered", "xlm", {}, false},
        {"type index equal to the count", "pak", {2}, false},
    };
    for (const Case& c : cases) {
        // A new context for each row, or the second "pak" would be refused as already registered.
        ModContext context;
        EXPECT_EQ(context.register_container_type(c.extension, c.types, true), c.accepted) << c.name;
        // "xlm" is present from the start, so it stays registered even though registering it again
        // is refused.
        EXPECT_EQ(context.containers().contains("." + c.extension), c.accepted || c.extension == "xlm") << c.name;
    }
}

// Registering is idempotent: a known id gets its existing index back and uses up no new one.
TEST(ModGames, SecondRegistrationKeepsItsIndex) {
    ModContext context;
    EXPECT_EQ(context.register_game("first"), 0u);
    EXPECT_EQ(context.register_game("second"), 1u);
    EXPECT_EQ(context.register_game("first"), 0u);
}

// Major, minor and patch are compared in that order, and the first difference decides. Loaded
// 1.3.0 satisfies 1.2.4 because 3 is above 2, although patch 0 is below 4; loaded 0.9.9 fails
// 1.0.0 on the major number alone. A label such as "-beta" plays no part.
TEST_F(ModDiscovery, DependencyStatusComparesNumbersOnly) {
    struct Case {
        const char* name;
        std::string loaded_version;
        std::string required;
        bool loaded;
        DependencyStatus expected;
    };
    const std::vector<Case> cases = {
        {"lower patch", "1.2.3", "1.2.4", true, DependencyStatus::WrongVersion},
        {"higher minor", "1.3.0", "1.2.4", true, DependencyStatus::Met},
        {"equal", "1.2.4", "1.2.4", true, DependencyStatus::Met},
        {"label only differs", "1.2.4-beta", "1.2.4", true, DependencyStatus::Met},
        {"lower major", "0.9.9", "1.0.0", true, DependencyStatus::WrongVersion},
        {"not loaded", "1.2.4", "1.2.4", false, DependencyStatus::NotLoaded},
    };
    for (const Case& c : cases) {
        // The folder is emptied for each row, but the context is reused; a new scan drops the mods
        // of the one before, so "base" and "user" are not refused as duplicates.
        fs::remove_all(mods());
        fs::create_directories(mods());
        // The manifest of "base" is spelled out here so that its version can change from row to
        // row.
        write_zips({{mods() / "base.xlm",
                     {{"mod.json", R"({"manifest_version": 1, "game_id": ")" + std::string(kModGameId) +
                                       R"(", "id": "base", "display_name": "base", "authors": ["x"], "version": ")" +
                                       c.loaded_version + R"(", "minimum_xlate_version": "0.0.0"})"}}},
                    {mods() / "user.xlm",
                     {{"mod.json", manifest_json("user", R"(, "dependencies": ["base:)" + c.required + R"("])")}}}});
        ::testing::internal::CaptureStdout();
        const auto failures = context_.scan_mod_folder(mods());
        ::testing::internal::GetCapturedStdout();
        // The message is evaluated only if the assertion fails, so front() is not called on an
        // empty list.
        ASSERT_TRUE(failures.empty()) << c.name << ": " << failures.front().detail;
        // Which mod comes first depends on the directory order, so the indices are looked up anew
        // for each row. A position in the load order can serve as a mod index because nothing has
        // been reordered.
        const auto user = static_cast<std::size_t>(context_.get_mod_order_index("user"));
        const auto base = static_cast<std::size_t>(context_.get_mod_order_index("base"));
        // Being opened is not enough: without an entry in this map "base" counts as not loaded,
        // even when its version would do.
        context_.set_loading_ids(c.loaded ? std::unordered_map<std::string, std::size_t>{{"base", base}}
                                          : std::unordered_map<std::string, std::size_t>{});
        EXPECT_EQ(context_.get_dependency_status(user, "base"), c.expected) << c.name;
        // A dependency missing from the manifest is reported as such whether or not anything is
        // loaded.
        EXPECT_EQ(context_.get_dependency_status(user, "undeclared"), DependencyStatus::NotDeclared) << c.name;
    }
}

TEST(ModFlagged, VersionChecks) {
    struct Case {
        Version version;
        bool blocked;
    };
    ModContext context;
    EXPECT_FALSE(context.is_mod_version_blocked("m", Version(1, 2, 3)));
    EXPECT_EQ(context.get_mod_block_reason("m"), ModBlockReason::None);

    // The flagged version is the last one blocked: 1.2.3 and everything below it is refused, and
    // 1.2.4 is the first allowed. Since labels are ignored, 1.2.3-beta counts as 1.2.3 and is
    // blocked too.
    context.set_flagged_mod("m", {ModBlockReason::VersionFaulty, Version(1, 2, 3)});
    const std::vector<Case> cases = {
        {Version(1, 2, 3), true},  {Version(1, 1, 9), true},          {Version(0, 9, 9), true},
        {Version(1, 2, 2), true},  {Version(1, 2, 4), false},         {Version(2, 0, 0), false},
        {Version(1, 3, 0), false}, {Version(1, 2, 3, "-beta"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(context.is_mod_version_blocked("m", c.version), c.blocked) << c.version.to_string();
    }
    EXPECT_EQ(context.get_mod_block_reason("m"), ModBlockReason::VersionFaulty);
    // A flag applies to its own id only; other mods stay unaffected.
    EXPECT_FALSE(context.is_mod_version_blocked("other", Version(1, 0, 0)));

    // Three times -1 stands for every version. An ordinary comparison would block none of the
    // cases, since each of them is above -1, so the value needs its own handling.
    context.set_flagged_mod("all", {ModBlockReason::ModFaulty, Version(-1, -1, -1)});
    for (const Case& c : cases) {
        EXPECT_TRUE(context.is_mod_version_blocked("all", c.version)) << c.version.to_string();
    }
    // The reason None takes precedence: even with the marker for every version, nothing is
    // blocked.
    context.set_flagged_mod("none", {ModBlockReason::None, Version(-1, -1, -1)});
    EXPECT_FALSE(context.is_mod_version_blocked("none", Version(1, 0, 0)));
}

} // namespace

} // namespace xlate::mods::test
