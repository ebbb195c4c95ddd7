// Hostile archives: entry names that reach outside the mods folder or mean
// something else on Windows, an entry that inflates past its declared size,
// a zip bomb, entries refused by their size or first bytes before a byte is
// written, and manifests that declare 3 GiB or nest 100,000 levels. Each is
// refused with its message, and nothing is written outside the mods folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods_zip_fixture.h"
#include "testsupport/files.h"
#include "testsupport/small_tmpfs.h"
#include "xlate/mods/installer.h"
#include "xlate/mods/mod_context.h"
#include "xlate/runtime.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;

// Path -> content of every file under the folder.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Folders get a marker instead of content, so a stray empty folder also makes two
        // snapshots differ. Keys use forward slashes and start below the root, which lets a test
        // erase one by a literal name.
        files[fs::relative(e.path(), root).generic_string()] =
            e.is_directory() ? std::string("<folder>") : xlate::test::read_text(e.path());
    }
    return files;
}

// Peak resident size in KiB since the last reset.
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            // The six characters of "VmHWM:" are skipped; strtol then passes over the blanks and
            // stops at the unit after the number.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Writing 5 to clear_refs makes Linux set VmHWM back to the current resident size, so a later
// peak_resident_kib() covers what happened after this call and not the test's own preparation.
bool reset_peak_resident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

// The mods folder and the drop folder share one root, and the tests snapshot that root. A file
// that lands beside the mods folder is therefore noticed as well as one inside it.
class HostileArchives : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("mods-hostile");
        // The folder "a" exists so that "a/../../b.xlm" and "a//c.xlm" have a real first
        // component. Without it they could fail for a missing folder instead of for their names.
        fs::create_directories(dir_ / "app" / "mods" / "a");
        fs::create_directories(dir_ / "drop");
        register_config_path(dir_ / "app");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path mods() const { return dir_ / "app" / "mods"; }
    fs::path drop(const std::string& name) const { return dir_ / "drop" / name; }

    fs::path dir_;
};

TEST_F(HostileArchives, EntryNamesNeverLeaveTheModsFolder) {
    // The content is a valid mod, which leaves the entry name as the reason for a refusal.
    const std::string inner = zip_bytes({{"mod.json", manifest_json("inner")}});
    // Taken literally, "a/../../b.xlm" goes into a, back to mods and then up to app, giving
    // app/b.xlm. The backslash, "C:" and CON entries are plain file names on Linux but a path, a
    // drive and a device on Windows. The last entry shows that libraries go through the same name
    // check.
    const std::vector<std::string> hostile = {"../x.xlm", "/abs.xlm", "a/../../b.xlm", "..\\x.xlm", "C:x.xlm",
                                              "CON.xlm",  "a//c.xlm", "./d.xlm",       " e.xlm",    "../lib.dll"};
    std::vector<ZipMember> members;
    for (const std::string& name : hostile) {
        members.push_back({name, inner});
    }
    // A good entry after the bad ones shows that a refused name does not stop the rest of the
    // archive.
    members.push_back({"My Mod.xlm", inner});
    write_zip(drop("hostile.zip"), members);
    const auto before = snapshot(dir_);

    ModInstallation installation;
    start_mod_installation({drop("hostile.zip")}, installation);
    std::vector<std::string> expected;
    for (const std::string& name : hostile) {
        expected.push_back("Invalid mod (" + name + ") in hostile.zip.");
    }
    EXPECT_EQ(installation.errors, expected);
    // Spaces inside a name are fine.
    ASSERT_EQ(installation.entries.size(), 1u);
    EXPECT_EQ(installation.entries[0].target_path, mods() / "My Mod.xlm");

    auto after = snapshot(dir_);
    // Starting an installation only stages, so the accepted entry appears as ".new". Erasing it
    // must remove exactly one key, and what remains must equal the earlier snapshot.
    EXPECT_EQ(after.erase("app/mods/My Mod.xlm.new"), 1u);
    EXPECT_EQ(after, before);
    // The snapshot does not reach the root folder, so the target of the absolute name is looked up
    // separately.
    EXPECT_FALSE(fs::exists("/abs.xlm.new"));
}

TEST_F(HostileArchives, AnEntryInflatingPastItsDeclaredSize) {
    // The archive starts as a zip does, so only its length gives it away.
    write_zip(drop("liar.zip"),
              {{"liar.xlm", "PK\x03\x04" + std::string(200000, 'L')}, {"liar.dll", std::string(200000, 'D')}});
    // Both entries now state 1000 bytes but inflate to about 200,000, one as a mod and one as a
    // library. Each produces its own message.
    set_declared_size(drop("liar.zip"), "liar.xlm", 1000);
    set_declared_size(drop("liar.zip"), "liar.dll", 1000);
    const auto before = snapshot(dir_);

    ModInstallation installation;
    start_mod_installation({drop("liar.zip")}, installation);
    EXPECT_EQ(installation.errors, (std::vector<std::string>{"Failed to install liar.zip to mod directory.",
                                                             "Failed to install liar.zip to mod directory."}));
    EXPECT_TRUE(installation.entries.empty());
    // Output written before the excess was noticed has to be gone again, under the staged names
    // too.
    EXPECT_EQ(snapshot(dir_), before);
}

TEST_F(HostileArchives, AZipBombStreamsWithBoundedMemory) {
    // 1 GiB of zeros behind the first bytes of a zip deflates to about
    // 1 MiB; written in pieces so the generator does not hold it either.
    const fs::path script = dir_ / "bomb.py";
    // The script writes 1024 blocks of 1 MiB after the four signature bytes. The doubled
    // backslashes leave the \x escapes for Python to read.
    xlate::test::write_text(script,
                            "import sys, zipfile\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
                            "    info = zipfile.ZipInfo('bomb.xlm')\n"
                            "    info.compress_type = zipfile.ZIP_DEFLATED\n"
                            "    info._compresslevel = 1\n"
                            "    with z.open(info, 'w', force_zip64=True) as f:\n"
                            "        f.write(b'PK\\x03\\x04')\n"
                            "        block = bytes(1 << 20)\n"
                            "        for _ in range(1024): f.write(block)\n");
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    ASSERT_EQ(std::system((python + " '" + script.string() + "' '" + drop("bomb.zip").string() + "'").c_str()), 0);
    // A file under 8 MiB proves that the gigabyte really was compressed, so the installer has to
    // inflate it.
    ASSERT_LT(fs::file_size(drop("bomb.zip")), 8u << 20);
    const auto before = snapshot(dir_);

    // The reset follows the snapshot because that reads the archive into memory, which would
    // otherwise count towards the peak.
    ASSERT_TRUE(reset_peak_resident());
    const long start = peak_resident_kib();
    ModInstallation installation;
    start_mod_installation({drop("bomb.zip")}, installation);
    const long peak = peak_resident_kib();
    // The gigabyte reached the disk, was found to be no mod and was removed.
    EXPECT_EQ(installation.errors, std::vector<std::string>{"Invalid mod (bomb.xlm) in bomb.zip."});
    // The bound is 64 MiB, a sixteenth of the inflated entry, so holding the whole entry in memory
    // would exceed it.
    EXPECT_LT(peak - start, 64 * 1024) << "peak resident size grew by " << (peak - start) << " KiB";
    EXPECT_EQ(snapshot(dir_), before);
}

// Reports a fixed free space and records the files the installer creates.
class WatchedSpace : public InstallFileSystem {
public:
    uint64_t available = 0;
    std::vector<std::string> created;
    uint64_t available_space(const fs::path&) override { return available; }
    bool create(const fs::path& path, platform::NewFile& file) override {
        // The name is recorded before the real call, so even a failed attempt to create a file
        // would show up in the list.
        created.push_back(path.filename().string());
        return InstallFileSystem::create(path, file);
    }
};

TEST_F(HostileArchives, EntriesAreCheckedBeforeAByteIsWritten) {
    const std::string mod = zip_bytes({{"mod.json", manifest_json("m")}});
    const uint64_t mod_size = mod.size();
    struct Case {
        std::string what;
        ZipMember member;
        uint64_t available;
        std::vector<std::string> errors;
        std::vector<std::string> created;
    };
    // Each row isolates one check. The 5 GiB entry gets the largest possible free space, so the
    // size limit must be what refuses it. A mod with one byte too little room and a 100-byte
    // library with 99 bytes free are refused, while a mod exactly as large as the free space is
    // staged.
    const std::vector<Case> cases = {
        {"no zip", {"junk.xlm", std::string(5000, 'j')}, 1u << 20, {"Invalid mod (junk.xlm) in d.zip."}, {}},
        {"empty", {"empty.xlm", ""}, 1u << 20, {"Invalid mod (empty.xlm) in d.zip."}, {}},
        {"above the size limit",
         {"huge.xlm", mod, true, 5ull << 30},
         ~0ull,
         {"huge.xlm in d.zip is larger than the 4 GiB a mod may be."},
         {}},
        {"above the free space",
         {"big.xlm", mod},
         mod_size - 1,
         {"Not enough free space in the mod directory for big.xlm from d.zip."},
         {}},
        {"a library above the free space",
         {"big.dll", std::string(100, 'D')},
         99,
         {"Not enough free space in the mod directory for big.dll from d.zip.", "No mods found in d.zip."},
         {}},
        {"just fitting", {"ok.xlm", mod}, mod_size, {}, {"ok.xlm.new"}},
    };
    WatchedSpace space;
    set_install_file_system(&space);
    for (const Case& c : cases) {
        write_zip(drop("d.zip"), {c.member});
        space.available = c.available;
        // One object serves all the cases, so names from the previous one must be dropped first.
        space.created.clear();
        ModInstallation installation;
        start_mod_installation({drop("d.zip")}, installation);
        EXPECT_EQ(installation.errors, c.errors) << c.what;
        // An empty list means the refusal came before the installer tried to create a file, which
        // a look at the folder afterwards could not tell from create and delete.
        EXPECT_EQ(space.created, c.created) << c.what;
        std::vector<std::string> messages;
        // Cancelling removes what the case staged, such as ok.xlm.new.
        cancel_mod_installation(installation, messages);
    }
    // The installer holds a pointer to a local object, so it must be detached before the test
    // returns.
    set_install_file_system(nullptr);
}

// The mods folder on a 64 KiB file system: a small zip whose entry would
// fill it is refused from the free space the folder reports.
class FullModsFolder : public xlate::test::SmallTmpfsTest {
protected:
    void SetUp() override {
        SmallTmpfsTest::SetUp();
        // When the base class skips the test, drop_ stays empty, and TearDown relies on that to
        // know there is nothing of its own to remove.
        if (IsSkipped()) {
            return;
        }
        // The archive lives in a folder of its own, so it takes none of the 64 KiB the mods folder
        // has.
        drop_ = xlate::test::fresh_dir("mods-full-drop");
        fs::create_directories(dir_ / "app" / "mods");
        register_config_path(dir_ / "app");
    }
    void TearDown() override {
        if (!drop_.empty()) {
            fs::remove_all(drop_);
        }
        SmallTmpfsTest::TearDown();
    }
    fs::path drop_;
};

TEST_F(FullModsFolder, AnEntryAboveTheFreeSpaceIsNotWritten) {
    write_zip(drop_ / "d.zip", {{"big.xlm", "PK\x03\x04" + std::string(1 << 20, '\0')}});
    // The archive itself would fit in 64 KiB. The refusal must therefore come from the inflated
    // size, a little over 1 MiB.
    ASSERT_LT(fs::file_size(drop_ / "d.zip"), 16u << 10);
    ModInstallation installation;
    start_mod_installation({drop_ / "d.zip"}, installation);
    EXPECT_EQ(installation.errors,
              std::vector<std::string>{"Not enough free space in the mod directory for big.xlm from d.zip."});
    EXPECT_TRUE(fs::is_empty(dir_ / "app" / "mods"));
}

TEST_F(HostileArchives, HugeAndDeepManifests) {
    write_zips({{drop("declares3g.xlm"), {{"mod.json", manifest_json("big")}}},
                {drop("deep.xlm"), {{"mod.json", std::string(100000, '[') + std::string(100000, ']')}}}});
    // The real manifest is tiny; just its stated size is 3 GiB. The copies below are made after
    // this change so that both routes read the same bytes.
    set_declared_size(drop("declares3g.xlm"), "mod.json", 3u << 30);
    fs::copy_file(drop("declares3g.xlm"), mods() / "declares3g.xlm");
    fs::copy_file(drop("deep.xlm"), mods() / "deep.xlm");

    ModContext context;
    context.register_game(kModGameId);
    std::string detail;
    EXPECT_EQ(context.open_loose_mod(mods() / "declares3g.xlm", detail, {}, true), ModOpenError::FileError);
    EXPECT_EQ(detail, "mod.json is larger than 4 MiB");
    // The 200,000 brackets stay below the 4 MiB limit, so this manifest does reach the parser. A
    // parser that recursed once per level without a bound could exhaust the stack.
    EXPECT_EQ(context.open_loose_mod(mods() / "deep.xlm", detail, {}, true), ModOpenError::FailedToParseManifest);

    const auto before = snapshot(dir_);
    ModInstallation installation;
    start_mod_installation({drop("declares3g.xlm"), drop("deep.xlm")}, installation);
    // The install route reports both archives with one general message, where opening them
    // directly tells the size error from the parse error.
    EXPECT_EQ(installation.errors, (std::vector<std::string>{drop("declares3g.xlm").string() + " is not a mod.",
                                                             drop("deep.xlm").string() + " is not a mod."}));
    EXPECT_EQ(snapshot(dir_), before);
}

} // namespace

} // namespace xlate::mods::test
