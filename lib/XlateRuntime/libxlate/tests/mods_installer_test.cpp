// Installing dropped files into the mods folder: classification, staging
// under ".new", the library owner rule, flagged mods, the commit by one
// rename, a kill at any point of it, and what an older commit left set aside
// under ".old".
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods_zip_fixture.h"
#include "testsupport/files.h"
#include "testsupport/kill_child.h"
#include "testsupport/null_mod_system.h"
#include "xlate/mod_system.h"
#include "xlate/mods/installer.h"
#include "xlate/runtime.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;

// The runtime's flagged-mod queries answered from a list; the rest as with no mods.
class FlaggingModSystem : public xlate::test::NullModSystem {
public:
    std::string flagged_id;

    bool is_mod_version_blocked(const std::string& id, const Version& version) override {
        // Versions up to major 2 are blocked: the default 1.2.3 is refused and 3.0.0 of the same
        // mod passes.
        return id == flagged_id && version.major <= 2;
    }
    ModBlockReason get_mod_block_reason(const std::string& id) override {
        // The reason depends on the id alone, so the version check above decides whether a mod is
        // refused.
        return id == flagged_id ? ModBlockReason::VersionFaulty : ModBlockReason::None;
    }
};

// Fails the renames whose source has the given file name.
class FailingRenames : public InstallFileSystem {
public:
    std::string refused_source;
    bool rename(const fs::path& from, const fs::path& to) override {
        // A refused rename returns false without touching either file, as if the system call had
        // failed. Other sources go to the real implementation.
        return from.filename() != refused_source && InstallFileSystem::rename(from, to);
    }
};

// The default version matches the one in EntryExpectation, so most table rows need not name it.
std::string mod_json(const std::string& id, const std::string& version = "1.2.3") {
    return R"({"game_id": "virudevevuviv", "id": ")" + id + R"(", "display_name": "D )" + id + R"(", "version": ")" +
           version + R"(", "authors": [], "minimum_xlate_version": "0.1.0"})";
}

class ModInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("mods-install");
        fs::create_directories(dir_ / "app" / "mods");
        fs::create_directories(dir_ / "drop");
        register_config_path(dir_ / "app");
        system_.flagged_id = "flagged";
        // The installer asks this system about flagged mods. It is a member of the fixture, so it
        // stays alive until TearDown has detached it.
        set_mod_system(&system_);
    }
    void TearDown() override {
        set_mod_system(nullptr);
        // Tests may install a file system of their own; going back to the default here keeps it
        // from leaking into the next test.
        set_install_file_system(nullptr);
        fs::remove_all(dir_);
    }

    fs::path mods() const { return dir_ / "app" / "mods"; }
    fs::path drop(const std::string& name) const { return dir_ / "drop" / name; }

    // Every file under the mods folder, relative.
    std::set<std::string> mods_files() const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(mods())) {
            // Folders are left out, so the empty "deep" folder that one test creates never shows
            // up in an expected set.
            if (!e.is_directory()) {
                names.insert(fs::relative(e.path(), mods()).generic_string());
            }
        }
        return names;
    }

    fs::path dir_;
    FlaggingModSystem system_;
};

// Paths are given relative to the mods folder and the test joins them to it. The defaults describe
// a new mod of version 1.2.3 without libraries.
struct EntryExpectation {
    std::string mod_id;
    std::string target; // relative to the mods folder
    std::vector<std::string> libraries;
    bool target_exists = false;
    Version version{1, 2, 3};
};

// One row is one call with the named files dropped together. The entries are compared in order,
// and files_after lists just the names that the call added.
struct InstallCase {
    std::string what;
    std::vector<std::string> dropped;
    std::vector<std::string> errors; // "<drop>" stands for the drop folder
    std::vector<EntryExpectation> entries;
    std::set<std::string> files_after; // the mods folder after start
};

// The archives are written once and shared by the rows. Each row stages its files, is checked and
// then cancelled, so the rows do not depend on each other.
TEST_F(ModInstaller, StartClassifiesAndStages) {
    // The texture pack is recognised by this file in spite of the upper-case name in texture.glz.
    // In an .xlm archive the same file does not replace the missing mod.json.
    const std::string glint = R"({"presets": []})";
    // A second folder makes it possible to drop two files that are both called good.xlm.
    fs::create_directory(drop("other"));
    write_zips({
        {drop("good.xlm"), {{"mod.json", mod_json("good")}}},
        {drop("MOD.XLM"), {{"mod.json", mod_json("upper")}}},
        {drop("pack.glz"), {{"mod.json", mod_json("packmod")}}},
        {drop("texture.glz"), {{"GLINT.json", glint}}},
        {drop("nomanifest.xlm"), {{"glint.json", glint}}},
        {drop("stale.xlm"), {{"mod.json", mod_json("stale")}}},
        {drop("flagged.xlm"), {{"mod.json", mod_json("flagged")}}},
        {drop("newer.xlm"), {{"mod.json", mod_json("flagged", "3.0.0")}}},
        {drop("bundle.zip"),
         {{"readme.txt", "hi"},
          {"lib.dll", "MZ"},
          {"a.xlm", zip_bytes({{"mod.json", mod_json("a")}})},
          {"b.xlm", zip_bytes({{"mod.json", mod_json("b")}})},
          {"stale.xlm", zip_bytes({{"mod.json", mod_json("stale")}})}}},
        {drop("packs.zip"), {{"p.glz", zip_bytes({{"glint.json", glint}})}, {"lib.dll", "MZ"}}},
        {drop("onlylib.zip"), {{"only.dll", "MZ"}}},
        {drop("nested.zip"), {{"sub/x.xlm", zip_bytes({{"mod.json", mod_json("x")}})}}},
        {drop("deep.zip"), {{"deep/y.xlm", zip_bytes({{"mod.json", mod_json("y")}})}}},
        {drop("junk.zip"),
         {{"junk.xlm", "not a zip"},
          {"nomod.xlm", zip_bytes({{"x.txt", "x"}})},
          {"flagged.xlm", zip_bytes({{"mod.json", mod_json("flagged")}})}}},
        {drop("haslib.zip"), {{"c.xlm", zip_bytes({{"mod.json", mod_json("c")}})}, {"exists.dll", "MZ"}}},
        {drop("twice.zip"),
         {{"a.xlm", zip_bytes({{"mod.json", mod_json("a")}})}, {"a.xlm", zip_bytes({{"mod.json", mod_json("a2")}})}}},
        {drop("twolibs.zip"),
         {{"d.xlm", zip_bytes({{"mod.json", mod_json("d")}})}, {"Lib.dll", "MZ"}, {"lib.dll", "MZ"}}},
        {drop("other/good.xlm"), {{"mod.json", mod_json("good2")}}},
        {drop("alsolib.zip"), {{"e.xlm", zip_bytes({{"mod.json", mod_json("e")}})}, {"lib.dll", "MZ"}}},
    });
    fs::create_directory(drop("folder"));
    // Of the two archives with an entry in a subfolder, "deep" finds its folder here and "sub"
    // does not. The installer is expected to report the missing folder and not create it.
    fs::create_directory(mods() / "deep");
    // This plays the part of a staged copy that an interrupted installation left behind. Its text
    // is no archive, so a replacement is easy to recognise.
    xlate::test::write_text(mods() / "stale.xlm.new", "left from before");
    // An installed library makes target_exists true for c.xlm, although no mod of that name is
    // installed.
    xlate::test::write_text(mods() / "exists.dll", "old");
    const std::string reason = "This version of the mod is known to cause issues. Please update it";

    // Some rows rest on fine distinctions. MOD.XLM is not taken as a mod because extensions are
    // matched in lower case, yet Lib.dll and lib.dll count as one name. A duplicate inside one zip
    // refuses the whole zip. A duplicate across dropped files costs the later file just the
    // clashing item: the second good.xlm is dropped, while e.xlm still installs without its
    // library. A texture pack has version 0.0.0 when dropped directly and -1.-1.-1 when it comes
    // out of a zip.
    const std::vector<InstallCase> cases = {
        {"a library among the paths",
         {"good.xlm", "x.dll"},
         {"The provided mod(s) must be installed without extracting the ZIP file(s). Please install the mod ZIP "
          "file(s) directly."},
         {},
         {}},
        {"a folder", {"folder"}, {"folder is not a valid zip or mod."}, {}, {}},
        {"a missing file", {"gone.xlm"}, {"gone.xlm is not a valid zip or mod."}, {}, {}},
        {"upper-case extension", {"MOD.XLM"}, {"No mods found in MOD.XLM."}, {}, {}},
        {"a pack with a manifest", {"pack.glz"}, {}, {{"packmod", "pack.glz"}}, {"pack.glz.new"}},
        {"a texture pack",
         {"texture.glz"},
         {},
         {{"texture", "texture.glz", {}, false, Version{0, 0, 0}}},
         {"texture.glz.new"}},
        {"an archive without manifest", {"nomanifest.xlm"}, {"<drop>/nomanifest.xlm is not a mod."}, {}, {}},
        {"a stale staged copy", {"stale.xlm"}, {}, {{"stale", "stale.xlm", {}}}, {}},
        {"a flagged version",
         {"flagged.xlm", "newer.xlm"},
         {"Ignoring flagged.xlm for installation. " + reason},
         {{"flagged", "newer.xlm", {}, false, Version{3, 0, 0}}},
         {"newer.xlm.new"}},
        {"the first archive owns the libraries",
         {"bundle.zip"},
         {},
         {{"a", "a.xlm", {"lib.dll"}}, {"b", "b.xlm"}, {"stale", "stale.xlm"}},
         {"a.xlm.new", "b.xlm.new", "lib.dll.new"}},
        {"a pack owns no library", {"packs.zip"}, {}, {{"p", "p.glz", {}, false, Version{-1, -1, -1}}}, {"p.glz.new"}},
        {"only a library", {"onlylib.zip"}, {"No mods found in onlylib.zip."}, {}, {}},
        {"a missing folder", {"nested.zip"}, {"Unable to write to mod directory."}, {}, {}},
        {"a folder that exists", {"deep.zip"}, {}, {{"y", "deep/y.xlm"}}, {"deep/y.xlm.new"}},
        {"invalid entries",
         {"junk.zip"},
         {"Invalid mod (junk.xlm) in junk.zip.", "Invalid mod (nomod.xlm) in junk.zip.",
          "Ignoring flagged.xlm for installation. " + reason},
         {},
         {}},
        {"two entries of one name", {"twice.zip"}, {"twice.zip contains a.xlm more than once."}, {}, {}},
        {"two entries of one name but for case",
         {"twolibs.zip"},
         {"twolibs.zip contains lib.dll more than once."},
         {},
         {}},
        {"one name from two dropped files",
         {"good.xlm", "other/good.xlm"},
         {"More than one dropped file installs good.xlm."},
         {{"good", "good.xlm", {}}},
         {"good.xlm.new"}},
        {"one library from two zips",
         {"bundle.zip", "alsolib.zip"},
         {"More than one dropped file installs lib.dll."},
         {{"a", "a.xlm", {"lib.dll"}}, {"b", "b.xlm", {}}, {"stale", "stale.xlm", {}}, {"e", "e.xlm", {}}},
         {"a.xlm.new", "b.xlm.new", "lib.dll.new", "e.xlm.new"}},
        {"a library already installed",
         {"haslib.zip"},
         {},
         {{"c", "c.xlm", {"exists.dll"}, true}},
         {"c.xlm.new", "exists.dll.new"}},
    };
    // The set is taken after the leftovers are in place, so stale.xlm.new and exists.dll count as
    // already there.
    const std::set<std::string> before = mods_files();
    for (const InstallCase& c : cases) {
        std::vector<fs::path> paths;
        for (const std::string& name : c.dropped) {
            paths.push_back(drop(name));
        }
        ModInstallation installation;
        // An error from before the call must vanish, which shows that starting clears the list
        // instead of appending to it.
        installation.errors = {"from an earlier call"};
        start_mod_installation(paths, installation);

        std::vector<std::string> errors;
        for (const std::string& e : c.errors) {
            std::string expanded = e;
            // The message for an archive without a manifest contains the full path, which differs
            // from run to run. The six characters of the placeholder are swapped for the real drop
            // folder.
            if (expanded.starts_with("<drop>")) {
                expanded.replace(0, 6, (dir_ / "drop").string());
            }
            errors.push_back(expanded);
        }
        EXPECT_EQ(installation.errors, errors) << c.what;
        // The loop below indexes both lists with one counter, so a different size has to end the
        // test here.
        ASSERT_EQ(installation.entries.size(), c.entries.size()) << c.what;
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const ModInstallEntry& got = installation.entries[i];
            const EntryExpectation& want = c.entries[i];
            EXPECT_EQ(got.mod_id, want.mod_id) << c.what;
            EXPECT_EQ(got.target_path, mods() / want.target) << c.what;
            EXPECT_EQ(got.version, want.version) << c.what;
            EXPECT_EQ(got.target_exists, want.target_exists) << c.what;
            std::vector<fs::path> libraries;
            for (const std::string& l : want.libraries) {
                libraries.push_back(mods() / l);
            }
            EXPECT_EQ(got.library_paths, libraries) << c.what;
        }
        std::set<std::string> after = mods_files();
        std::set<std::string> added;
        // Both sets are sorted, as set_difference requires. A replaced file is not an addition:
        // stale.xlm.new was there before, so the rows that stage it do not list it.
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::inserter(added, added.end()));
        EXPECT_EQ(added, c.files_after) << c.what;
        // Because the name comparison cannot see a replacement, the content is checked for these
        // two rows.
        if (c.dropped == std::vector<std::string>{"bundle.zip"} || c.dropped == std::vector<std::string>{"stale.xlm"}) {
            // A staged copy left from before is replaced.
            EXPECT_NE(xlate::test::read_text(mods() / "stale.xlm.new"), "left from before");
        }

        // The old message must be gone afterwards, since cancelling is expected to clear the list
        // and report nothing.
        std::vector<std::string> messages = {"stale"};
        cancel_mod_installation(installation, messages);
        EXPECT_TRUE(messages.empty()) << c.what;
        // The stale copy a staging replaced is gone with the cancel; put it back.
        if (!fs::exists(mods() / "stale.xlm.new")) {
            xlate::test::write_text(mods() / "stale.xlm.new", "left from before");
        }
        // Cancelling takes back the staged files and nothing else; the installed exists.dll has to
        // survive it.
        EXPECT_EQ(mods_files(), before) << c.what;
    }
}

TEST_F(ModInstaller, CommitReplacesAndRollsBack) {
    write_zips(
        {{drop("m.xlm"), {{"mod.json", mod_json("m")}}},
         {drop("withlib.zip"), {{"n.xlm", zip_bytes({{"mod.json", mod_json("n")}})}, {"n.dll", "new library"}}}});
    // The installed files hold plain text, so their content tells at once whether the old or the
    // new version is in place.
    xlate::test::write_text(mods() / "m.xlm", "installed");
    xlate::test::write_text(mods() / "n.dll", "old library");
    const std::string fresh = xlate::test::read_text(drop("m.xlm"));

    ModInstallation installation;
    start_mod_installation({drop("m.xlm"), drop("withlib.zip")}, installation);
    ASSERT_TRUE(installation.errors.empty());
    ASSERT_EQ(installation.entries.size(), 2u);
    EXPECT_TRUE(installation.entries[0].target_exists);
    EXPECT_TRUE(installation.entries[1].target_exists); // through its library

    std::vector<std::string> messages = {"stale"};
    // The commit moves both the mod and the library that came with it.
    finish_mod_installation(installation, messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(xlate::test::read_text(mods() / "m.xlm"), fresh);
    EXPECT_EQ(xlate::test::read_text(mods() / "n.dll"), "new library");
    // The exact set also proves that neither a ".new" nor a ".old" file is left over.
    EXPECT_EQ(mods_files(), (std::set<std::string>{"m.xlm", "n.dll", "n.xlm"}));

    // The second rename fails: the installed file comes back, the staged copy goes.
    xlate::test::write_text(mods() / "m.xlm", "installed");
    // The object from the first commit is used again. Starting refills it, so the next commit
    // concerns m.xlm alone and its message list holds one line.
    start_mod_installation({drop("m.xlm")}, installation);
    FailingRenames failing;
    // Staging has finished by now, so the refusal hits the rename that would put the staged copy
    // in place.
    failing.refused_source = "m.xlm.new";
    set_install_file_system(&failing);
    finish_mod_installation(installation, messages);
    EXPECT_EQ(messages, std::vector<std::string>{"Unable to rename m.xlm."});
    EXPECT_EQ(xlate::test::read_text(mods() / "m.xlm"), "installed");
    // A failed commit must not leave m.xlm.new behind either.
    EXPECT_EQ(mods_files(), (std::set<std::string>{"m.xlm", "n.dll", "n.xlm"}));

    // The installed file is never renamed away: the staged copy replaces it.
    set_install_file_system(nullptr);
    start_mod_installation({drop("m.xlm")}, installation);
    // Refusing m.xlm as a source would break a commit that first moved the installed file aside.
    // An empty message list shows that no such step is needed.
    failing.refused_source = "m.xlm";
    set_install_file_system(&failing);
    finish_mod_installation(installation, messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(xlate::test::read_text(mods() / "m.xlm"), fresh);
    EXPECT_EQ(mods_files(), (std::set<std::string>{"m.xlm", "n.dll", "n.xlm"}));
}

// Installs of an archive dropped as it is and of one inside a zip, in turn,
// killed at any point: the installed mod is always one whole version, and
// the next drop installs.
TEST_F(ModInstaller, AKilledInstallLeavesAWholeModAndBlocksNoLaterOne) {
    // The plain archive needs a folder of its own because it must be called m.xlm, the same name
    // that the entry inside bundle.zip has. Both routes thus replace one and the same target.
    fs::create_directories(drop("plain"));
    // The filler makes each copy large enough that a kill has a fair chance to land in the middle
    // of writing.
    const std::string filler(256 * 1024, 'f');
    write_zips({{drop("plain/m.xlm"), {{"mod.json", mod_json("m", "1.0.0")}, {"filler.bin", filler, false}}},
                {drop("inner.xlm"), {{"mod.json", mod_json("m", "2.0.0")}, {"filler.bin", filler, false}}}});
    write_zip(drop("bundle.zip"), {{"m.xlm", xlate::test::read_text(drop("inner.xlm")), false}});
    // The complete bytes of both versions are kept, so a truncated or mixed file matches neither
    // of them.
    const std::string one = xlate::test::read_text(drop("plain/m.xlm"));
    const std::string two = xlate::test::read_text(drop("inner.xlm"));
    const auto install = [](const fs::path& path) {
        ModInstallation installation;
        start_mod_installation({path}, installation);
        std::vector<std::string> messages;
        finish_mod_installation(installation, messages);
        // Success needs both stages to be free of errors. The commit runs even after a failed
        // start, with whatever entries that start left.
        return installation.errors.empty() && messages.empty();
    };
    // With a whole mod in place before the first kill, m.xlm has to be readable after every round,
    // however early the kill comes.
    ASSERT_TRUE(install(drop("plain/m.xlm")));

    const unsigned seed = std::random_device{}();
    // The seed goes into each failure message, so the same delays can be tried again, although the
    // exact moment of a kill still depends on the machine.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay_us(0, 20000);
    for (int round = 0; round < 30; ++round) {
        xlate::test::kill_while_repeating(
            [&](int i) { install(i % 2 == 0 ? drop("bundle.zip") : drop("plain/m.xlm")); },
            std::chrono::microseconds(delay_us(rng)));
        // The restore comes before the check, so a file found only under its ".old" name would be
        // put back first.
        restore_set_aside_files(mods());
        const std::string installed = xlate::test::read_text(mods() / "m.xlm");
        // Either version is right, since the kill may come before or after the rename. The message
        // gives the size and not the content, which is over 256 KiB.
        ASSERT_TRUE(installed == one || installed == two) << "round " << round << ": " << installed.size() << " bytes";
        // This install must succeed over whatever staged copy the kill left.
        ASSERT_TRUE(install(drop("plain/m.xlm"))) << "round " << round;
        ASSERT_EQ(xlate::test::read_text(mods() / "m.xlm"), one) << "round " << round;
        // A leftover m.xlm.new must have been used up or removed by the install that followed.
        ASSERT_EQ(mods_files(), std::set<std::string>{"m.xlm"}) << "round " << round;
    }
}

// What an older commit that died between its two renames left: the
// installed file set aside, with or without the staged one beside it. Each
// file holds its own name, so a restored one shows where it came from.
TEST_F(ModInstaller, ALoneSetAsideFileIsRestored) {
    struct Case {
        std::string what;
        std::set<std::string> before;
        std::map<std::string, std::string> after; // file -> content
    };
    // In the first row a.xlm.old becomes a.xlm and still contains "a.xlm.old", which proves a
    // rename and not a new file. A staged copy beside it stays as it is. An installed file wins
    // over the one set aside, and neither changes. Names that do not end in a mod, pack or library
    // extension before ".old" are left alone, and so are files in subfolders.
    const std::vector<Case> cases = {
        {"set aside alone", {"a.xlm.old"}, {{"a.xlm", "a.xlm.old"}}},
        {"beside its staged copy", {"a.xlm.old", "a.xlm.new"}, {{"a.xlm", "a.xlm.old"}, {"a.xlm.new", "a.xlm.new"}}},
        {"a library", {"lib.dll.old"}, {{"lib.dll", "lib.dll.old"}}},
        {"a texture pack", {"p.glz.old"}, {{"p.glz", "p.glz.old"}}},
        {"the installed file is there", {"a.xlm", "a.xlm.old"}, {{"a.xlm", "a.xlm"}, {"a.xlm.old", "a.xlm.old"}}},
        {"no kind the installer writes",
         {"notes.txt.old", "notes.old"},
         {{"notes.txt.old", "notes.txt.old"}, {"notes.old", "notes.old"}}},
        {"inside a folder", {"deep/y.xlm.old"}, {{"deep/y.xlm.old", "deep/y.xlm.old"}}},
    };
    for (const Case& c : cases) {
        // Each case starts from nothing. Creating the parent folders below also brings back the
        // mods folder itself, since every case has at least one file.
        fs::remove_all(mods());
        for (const std::string& name : c.before) {
            fs::create_directories((mods() / name).parent_path());
            xlate::test::write_text(mods() / name, name);
        }
        ::testing::internal::CaptureStdout();
        // Output printed during the call is captured and dropped; the test judges the files alone.
        restore_set_aside_files(mods());
        ::testing::internal::GetCapturedStdout();
        std::map<std::string, std::string> after;
        for (const std::string& name : mods_files()) {
            after[name] = xlate::test::read_text(mods() / name);
        }
        // Comparing names together with contents catches a file that is missing, one too many, and
        // one that was restored from the wrong source.
        EXPECT_EQ(after, c.after) << c.what;
    }
}

} // namespace

} // namespace xlate::mods::test
