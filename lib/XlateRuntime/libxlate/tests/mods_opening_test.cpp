// Opening real mods from a temporary mods folder into the mod context:
// archives and folders reach add_mod with manifest, settings, content types
// and thumbnail; the duplicate, game and manifest checks.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods_zip_fixture.h"
#include "testsupport/files.h"
#include "xlate/mods/mod_context.h"
#include "xlate/runtime.h"
#include "xlate/settings_files.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;
using config::ConfigValue;

// Starts with a comma because it is passed as extra members for an existing manifest object. Its
// default of 1 differs from the stored 4 used below, which shows where a value came from.
const std::string kSchema =
    R"(, "config_schema": {"options": [{"id": "speed", "name": "Speed", "type": "Number", "max": 9, "default": 1}]})";

// Holds a context that knows one game, with a temporary folder for both mods and settings.
class ModOpening : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("mods-opening");
        fs::create_directories(dir_ / "mods");
        fs::create_directories(dir_ / config::kModConfigFolder);
        // Must come before any mod is opened, because opening reads the mod's stored settings from
        // this path.
        register_config_path(dir_);
        context_.register_game(kModGameId);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Passes an empty list of content types, which leaves the probe unlimited.
    ModOpenError open(const fs::path& path, std::string& detail, bool requires_manifest = true) {
        return context_.open_loose_mod(path, detail, {}, requires_manifest);
    }
    fs::path mods() const { return dir_ / "mods"; }

    fs::path dir_;
    ModContext context_;
};

TEST_F(ModOpening, ArchiveAndFolderReachTheContext) {
    // Written before the mod is opened, so that opening has to pick up 4 instead of the default.
    xlate::test::write_text(dir_ / config::kModConfigFolder / "zipped.json",
                            R"({"mod_id": "zipped", "storage": {"speed": 4}})");
    // Holds both thumbnails to show that the DDS one is preferred; the folder mod has just the PNG
    // and falls back to it.
    write_zip(mods() / "zipped.xlm", {{"mod.json", manifest_json("zipped", kSchema)},
                                      {"patch.bps", "BPS1"},
                                      {"thumb.png", "PNG"},
                                      {"thumb.dds", "DDS"}});
    fs::create_directories(mods() / "loose");
    xlate::test::write_text(mods() / "loose" / "mod.json", manifest_json("loose"));
    xlate::test::write_text(mods() / "loose" / "mod_syms.bin", "syms");
    xlate::test::write_text(mods() / "loose" / "thumb.png", "PNG");

    std::string detail;
    ASSERT_EQ(open(mods() / "zipped.xlm", detail), ModOpenError::Good) << detail;
    ASSERT_EQ(open(mods() / "loose", detail), ModOpenError::Good) << detail;
    ASSERT_EQ(context_.mod_count(), 2u);
    // Without dependencies between the two, the load order is the order of opening.
    EXPECT_EQ(context_.load_order(), (std::vector<std::size_t>{0, 1}));

    const ModHandle* zipped = context_.get_mod(0);
    EXPECT_EQ(zipped->manifest.mod_id, "zipped");
    EXPECT_EQ(zipped->manifest.file_path, mods() / "zipped.xlm");
    // An index into the registered games; the fixture registered one, so it is 0.
    EXPECT_EQ(zipped->game_indices, std::vector<std::size_t>{0});
    EXPECT_EQ(zipped->content_types, std::vector<std::size_t>{kRomPatchContentType});
    EXPECT_EQ(std::string(zipped->thumbnail.begin(), zipped->thumbnail.end()), "DDS");
    EXPECT_EQ(zipped->config->get_option_value("speed"), ConfigValue(4.0));
    EXPECT_EQ(zipped->config->get_mod_version(), "1.2.3");
    EXPECT_EQ(zipped->config->get_file_path(), dir_ / config::kModConfigFolder / "zipped.json");
    // The handle stays with the opened mod, so its other files can still be read later.
    ASSERT_NE(zipped->manifest.file_handle, nullptr);
    EXPECT_TRUE(zipped->manifest.file_handle->file_exists("patch.bps"));

    const ModHandle* loose = context_.get_mod(1);
    EXPECT_EQ(loose->content_types, std::vector<std::size_t>{kCodeContentType});
    EXPECT_EQ(std::string(loose->thumbnail.begin(), loose->thumbnail.end()), "PNG");

    context_.close_mods();
    EXPECT_EQ(context_.mod_count(), 0u);
    // Closing must forget the ids too, not just the mods, as an id left behind would count as a
    // duplicate.
    EXPECT_TRUE(context_.opened_ids().empty());
}

// The archive has the files of two content types, but just the one the caller allows is reported;
// the other is no error.
TEST_F(ModOpening, AllowedContentTypesLimitTheProbe) {
    write_zip(mods() / "both.xlm", {{"mod.json", manifest_json("both")}, {"patch.bps", "B"}, {"mod_syms.bin", "S"}});
    std::string detail;
    ASSERT_EQ(context_.open_loose_mod(mods() / "both.xlm", detail, {kRomPatchContentType}, true), ModOpenError::Good);
    EXPECT_EQ(context_.get_mod(0)->content_types, std::vector<std::size_t>{kRomPatchContentType});
}

// An id is taken as soon as its manifest has been read, before the game check. The archive is
// refused for its game, yet the folder with the same id is then a duplicate, and neither mod is
// added.
TEST_F(ModOpening, DuplicateIdsEvenAfterAFailedFirst) {
    const std::string other_game = R"({"game_id": "elsewhere", "id": "twin", "display_name": "T",
        "version": "1.0.0", "authors": [], "minimum_xlate_version": "0.1.0"})";
    write_zip(mods() / "a.xlm", {{"mod.json", other_game}});
    fs::create_directories(mods() / "b");
    xlate::test::write_text(mods() / "b" / "mod.json", manifest_json("twin"));

    std::string detail;
    EXPECT_EQ(open(mods() / "a.xlm", detail), ModOpenError::WrongGame);
    // The detail names the game the mod asked for, not the one registered.
    EXPECT_EQ(detail, "elsewhere");
    EXPECT_EQ(open(mods() / "b", detail), ModOpenError::DuplicateMod);
    EXPECT_EQ(detail, "twin");
    EXPECT_EQ(context_.mod_count(), 0u);
}

// Each way a mod can be refused before it is added, from a missing path to an unusable manifest.
TEST_F(ModOpening, RefusedMods) {
    fs::create_directories(mods() / "empty");
    // "Mod.json" isn't found because names in the archive are compared with case. The huge
    // manifest is one byte over the limit and all spaces, so the file error shows that its size is
    // checked before its text is parsed.
    write_zips({{mods() / "nomanifest.xlm", {{"Mod.json", manifest_json("x")}}},
                {mods() / "huge.xlm", {{"mod.json", std::string(kManifestSizeLimit + 1, ' ')}}},
                {mods() / "bad.xlm", {{"mod.json", manifest_json("../../x")}}}});
    xlate::test::write_text(mods() / "text.xlm", "no zip");

    struct Case {
        fs::path path;
        ModOpenError error;
        std::string detail;
    };
    // The null device exists but is neither a regular file nor a folder, which gives it an error
    // apart from that of a missing path.
    const std::vector<Case> cases = {
        {mods() / "missing.xlm", ModOpenError::DoesNotExist, ""},
        {"/dev/null", ModOpenError::NotAFileOrFolder, ""},
        {mods() / "empty", ModOpenError::NoManifest, ""},
        {mods() / "nomanifest.xlm", ModOpenError::NoManifest, ""},
        {mods() / "huge.xlm", ModOpenError::FileError, "mod.json is larger than 4 MiB"},
        {mods() / "bad.xlm", ModOpenError::IncorrectManifestFieldType, "id"},
        {mods() / "text.xlm", ModOpenError::InvalidZip, ""},
    };
    for (const Case& c : cases) {
        std::string detail = "stale";
        EXPECT_EQ(open(c.path, detail), c.error) << c.path;
        EXPECT_EQ(detail, c.detail) << c.path;
    }
    EXPECT_EQ(context_.mod_count(), 0u);
    // Nothing was written outside the settings folder for the refused id.
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "x.json"));
}

// Without a manifest, the id and display name come from the folder name with its extension
// removed: "plain.pack" gives "plain".
TEST_F(ModOpening, WithoutManifestWhereNoneIsRequired) {
    // A second game shows that such a mod counts for every registered game, not just the first.
    context_.register_game("second");
    fs::create_directories(mods() / "plain.pack");
    xlate::test::write_text(mods() / "plain.pack" / "thumb.png", "PNG");
    std::string detail;
    ASSERT_EQ(open(mods() / "plain.pack", detail, false), ModOpenError::Good) << detail;
    const ModManifest& m = context_.get_mod(0)->manifest;
    EXPECT_EQ(m.mod_id, "plain");
    EXPECT_EQ(m.display_name, "plain");
    EXPECT_EQ(m.authors, std::vector<std::string>{"Unknown"});
    EXPECT_EQ(m.game_ids.size(), 2u);
    EXPECT_EQ(context_.get_mod(0)->game_indices.size(), 2u);
}

// An archive in memory goes through the same checks but has no file path.
TEST_F(ModOpening, FromMemory) {
    const std::string bytes = zip_bytes({{"mod.json", manifest_json("mem")}});
    std::string detail;
    const auto span = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(context_.open_zip_mod(span, detail, {}, true), ModOpenError::Good) << detail;
    EXPECT_TRUE(context_.get_mod(0)->manifest.file_path.empty());
    // A zip's directory lies at its end, so the first 20 bytes can't be opened. That is found
    // before the id, which would otherwise be a duplicate of "mem".
    EXPECT_EQ(context_.open_zip_mod(span.first(20), detail, {}, true), ModOpenError::InvalidZip);
}

} // namespace

} // namespace xlate::mods::test
