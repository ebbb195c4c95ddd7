// Zip packs: what is listed (base folder, backslashes, methods), what loads
// from archives made by Debian's zip, Python's zipfile and by hand, and how
// broken archives fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "testsupport/files.h"
#include "textures/file_system_zip.h"
#include "textures_pack_fixture.h"

namespace Glint::test {
namespace {

namespace fs = std::filesystem;

// Archives are written to a fresh folder, opened through FileSystemZip::create and compared with
// the contents they were made from. Damage shows at two levels: an archive whose directory cannot
// be read gives no file system at all, while a bad member stays listed and fails only when it is
// loaded. The helpers turn a file system into plain sets and strings, and this one also fails the
// test when a name is listed twice. The last test covers the file mapping on its own.
std::set<std::string> listed(FileSystem& fileSystem) {
    std::set<std::string> names;
    for (FileSystemIterator it = fileSystem.begin(), end = fileSystem.end(); !(it == end); ++it) {
        EXPECT_TRUE(names.insert(*it).second) << "listed twice: " << *it;
    }
    return names;
}

// Sizes the buffer from getSize and loads into it. The marker text keeps a failed load apart from
// an empty member, which comes back as an empty string.
std::string loaded(FileSystem& fileSystem, const std::string& name) {
    std::string bytes(fileSystem.getSize(name), '\0');
    if (!fileSystem.load(name, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())) {
        return "(not loaded)";
    }
    return bytes;
}

// Parses the directory straight from the archive's bytes, without FileSystemZip, so members that
// the file system leaves out are visible here as well.
std::vector<ZipMember> directoryOf(const fs::path& archive) {
    const std::vector<uint8_t> bytes = xlate::test::read_bytes(archive);
    std::vector<ZipMember> members;
    EXPECT_TRUE(readZipDirectory(bytes, members));
    return members;
}

TEST(ZipFileSystemTest, ArchivesOfDebiansZipLoadEveryMemberOfTheirMethod) {
    const fs::path folder = xlate::test::fresh_dir("zip-methods");
    const PackFiles files = {{"glint.json", "{}\n"},
                             {"tex/a.dds", packText(1, 70000)},
                             {"tex/deep/b.png", packText(2, 3000)},
                             {"empty.png", ""}};
    writePackFolder(folder / "pack", files);
    struct Form {
        const char* options;
        uint16_t method; // of the non-empty members
    };
    // Level 0 stores (method 0) and level 9 deflates (method 8). Adding -fz forces zip64 records,
    // so both methods are read with and without them.
    for (const Form form : {Form{"-0", 0}, Form{"-9", 8}, Form{"-9 -fz", 8}, Form{"-0 -fz", 0}}) {
        SCOPED_TRACE(form.options);
        const fs::path archive = folder / "pack.glz";
        // zip updates an archive that already exists, so one left over from the previous form
        // would mix into this one.
        fs::remove(archive);
        ASSERT_TRUE(zipFolder(folder / "pack", archive, form.options));
        for (const ZipMember& member : directoryOf(archive)) {
            // Members too small to shrink are stored whatever the level.
            if (!member.directory && member.entry.uncompressedSize > 1000) {
                EXPECT_EQ(member.method, form.method) << member.name;
            }
        }
        const std::vector<uint8_t> bytes = xlate::test::read_bytes(archive);
        const uint8_t locator[] = {0x50, 0x4B, 0x06, 0x07};
        // Looks for the zip64 locator's signature to prove that the option took effect. Otherwise
        // the -fz forms could pass without testing zip64 at all.
        const bool zip64 =
            std::search(bytes.begin(), bytes.end(), std::begin(locator), std::end(locator)) != bytes.end();
        EXPECT_EQ(zip64, std::string(form.options).find("-fz") != std::string::npos);
        std::unique_ptr<FileSystemZip> zip = FileSystemZip::create(archive, "");
        ASSERT_NE(zip, nullptr);
        // The set has no "tex" or "tex/deep": folders are not listed, and the empty file is.
        EXPECT_EQ(listed(*zip), (std::set<std::string>{"glint.json", "tex/a.dds", "tex/deep/b.png", "empty.png"}));
        for (const auto& [name, bytes] : files) {
            EXPECT_TRUE(zip->exists(name));
            EXPECT_EQ(zip->getSize(name), bytes.size());
            EXPECT_EQ(loaded(*zip, name), bytes) << name;
            EXPECT_EQ(zip->makeCanonical(name), name);
        }
        // A buffer one byte too small must be refused, not filled with part of the member.
        std::vector<uint8_t> shorter(files[1].second.size() - 1);
        EXPECT_FALSE(zip->load("tex/a.dds", shorter.data(), shorter.size()));
        EXPECT_FALSE(zip->exists("tex"));
        EXPECT_FALSE(zip->exists("missing.dds"));
        EXPECT_EQ(zip->getSize("missing.dds"), 0u);
    }
    // A bzip2 member is not listed; the others still are.
    const fs::path archive = folder / "mixed.glz";
    ASSERT_TRUE(zipFolder(folder / "pack", archive, "-9"));
    writePackFolder(folder / "more", {{"bz.dds", packText(3, 5000)}});
    // Adds one member to the existing archive with another method. The cd makes its stored name a
    // bare bz.dds.
    ASSERT_EQ(
        std::system(("cd '" + (folder / "more").string() + "' && zip -q -X -Z bzip2 '" + archive.string() + "' bz.dds")
                        .c_str()),
        0);
    const std::vector<ZipMember> members = directoryOf(archive);
    // Confirms that the bzip2 member (method 12) really is in the archive, since the exists check
    // below would also pass if it had never been added.
    EXPECT_TRUE(std::any_of(members.begin(), members.end(), [](const ZipMember& m) { return m.method == 12; }));
    std::unique_ptr<FileSystemZip> zip = FileSystemZip::create(archive, "");
    ASSERT_NE(zip, nullptr);
    EXPECT_FALSE(zip->exists("bz.dds"));
    EXPECT_EQ(loaded(*zip, "tex/a.dds"), files[1].second);
}

TEST(ZipFileSystemTest, TheBaseFolderAndBackslashesShapeTheNames) {
    const fs::path folder = xlate::test::fresh_dir("zip-names");
    const fs::path archive = folder / "names.glz";
    // With "pack" as the base, five of these eight records give no name of their own: the folder
    // itself, the file outside it, the file called just "pack", the first of the two duplicates
    // and the bzip2 member.
    ASSERT_TRUE(pythonZip(archive, {{"pack/", "", "stored"},
                                    {"pack/tex/a.dds", "a"},
                                    {"other/b.dds", "b"},
                                    {"pack", "file named as the folder"},
                                    {"pack\\tex\\c.dds", "c", "stored"},
                                    {"pack/dup.dds", "first"},
                                    {"pack/dup.dds", "second"},
                                    {"pack/bz.dds", "bzip2", "bzip2"}}));
    std::unique_ptr<FileSystemZip> based = FileSystemZip::create(archive, "pack");
    ASSERT_NE(based, nullptr);
    EXPECT_EQ(listed(*based), (std::set<std::string>{"tex/a.dds", "tex/c.dds", "dup.dds"}));
    EXPECT_EQ(loaded(*based, "tex/c.dds"), "c");
    // Backslashes are turned into slashes in the listed names, but not in the name being asked
    // for.
    EXPECT_FALSE(based->exists("tex\\c.dds"));
    EXPECT_EQ(loaded(*based, "dup.dds"), "second"); // the later record wins
    std::unique_ptr<FileSystemZip> whole = FileSystemZip::create(archive, "");
    ASSERT_NE(whole, nullptr);
    // With no base the names keep their "pack/" prefix. Eight records become five names: the
    // folder and the bzip2 member drop out, and the duplicates count once.
    EXPECT_EQ(listed(*whole),
              (std::set<std::string>{"pack/tex/a.dds", "other/b.dds", "pack", "pack/tex/c.dds", "pack/dup.dds"}));
}

TEST(ZipFileSystemTest, ZstdMembersAndExactSizes) {
    const fs::path folder = xlate::test::fresh_dir("zip-raw");
    const std::string text = packText(4, 20000);
    std::vector<uint8_t> cut = zstdFrame(text);
    // Half a frame still begins like a valid one, so the failure has to be noticed during
    // decompression.
    cut.resize(cut.size() / 2);
    std::vector<uint8_t> stored(text.begin(), text.end());
    // The values are name, method, packed bytes, claimed unpacked size and, in two members, an
    // explicit header offset. A claimed size that differs from what the data yields, even by one
    // byte, must make the load fail.
    const std::vector<RawMember> members = {
        {"z.dds", 93, zstdFrame(text), text.size()},
        {"zstd-longer-than-its-frame.dds", 93, zstdFrame(text), text.size() + 1},
        {"zstd-short-frame.dds", 93, cut, text.size()},
        {"deflate-longer-than-its-stream.dds", 8, rawDeflate(text), text.size() + 1},
        {"deflate.dds", 8, rawDeflate(text), text.size()},
        {"stored-size-lie.dds", 0, stored, text.size() - 10},
        {"header-past-the-end.dds", 0, {}, 0, 1u << 30},
        {"header-at-the-directory.dds", 0, {}, 0, 0}, // filled in below
        {"zstd-empty.dds", 93, zstdFrame(""), 0},
    };
    // The directory's offset is known only after writing, so the members are written once to learn
    // it and again with it filled in. Index 7 must remain the header-at-the-directory member if
    // the list changes.
    std::vector<RawMember> placed = members;
    // A header offset that lands on the directory, not on a local header.
    placed[7].headerOffset = writeRawZip(members).directoryOffset;
    const RawZip zip = writeRawZip(placed);
    const fs::path archive = folder / "raw.glz";
    xlate::test::write_file(archive, zip.bytes);
    std::unique_ptr<FileSystemZip> fileSystem = FileSystemZip::create(archive, "");
    ASSERT_NE(fileSystem, nullptr);
    EXPECT_EQ(loaded(*fileSystem, "z.dds"), text);
    EXPECT_EQ(loaded(*fileSystem, "deflate.dds"), text);
    EXPECT_EQ(loaded(*fileSystem, "zstd-empty.dds"), "");
    for (const char* broken :
         {"zstd-longer-than-its-frame.dds", "zstd-short-frame.dds", "deflate-longer-than-its-stream.dds",
          "stored-size-lie.dds", "header-past-the-end.dds", "header-at-the-directory.dds"}) {
        // The directory records themselves can be read, so these members are listed. Their data or
        // local header is examined only on loading.
        EXPECT_TRUE(fileSystem->exists(broken));
        EXPECT_EQ(loaded(*fileSystem, broken), "(not loaded)") << broken;
    }
}

TEST(ZipFileSystemTest, ArchivesThatCannotBeReadAreRefused) {
    const fs::path folder = xlate::test::fresh_dir("zip-broken");
    const std::string text = packText(5, 4000);
    const RawZip good = writeRawZip({{"a.dds", 0, std::vector<uint8_t>(text.begin(), text.end()), text.size()},
                                     {"b.dds", 8, rawDeflate(text), text.size()}});
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    cases.push_back({"not a zip", std::vector<uint8_t>(text.begin(), text.end())});
    cases.push_back({"empty", {}});
    {
        // The end record kept, the directory cut short under it.
        std::vector<uint8_t> bytes = good.bytes;
        // The end record is 22 bytes long when the archive has no comment, so these are exactly
        // its bytes.
        const std::vector<uint8_t> end(bytes.end() - 22, bytes.end());
        // The fixed part of a directory record is 46 bytes, so keeping 30 cuts into the first one.
        // The end record put back behind it still gives the old count and offset.
        bytes.resize(good.directoryOffset + 30);
        bytes.insert(bytes.end(), end.begin(), end.end());
        cases.push_back({"cut directory", bytes});
    }
    {
        std::vector<uint8_t> bytes = good.bytes;
        // The offset takes bytes 16 to 19 of the end record, low byte first. A high byte of 0x7F
        // alone puts it above 2 billion.
        bytes[bytes.size() - 6] = 0xF0; // the directory offset's low byte
        bytes[bytes.size() - 3] = 0x7F; // and its high byte, far past the end
        cases.push_back({"directory past the end", bytes});
    }
    {
        std::vector<uint8_t> bytes = good.bytes;
        bytes[bytes.size() - 12] = 0xFF; // 255 more records than there are
        bytes[bytes.size() - 11] = 0x01;
        cases.push_back({"count past the records", bytes});
    }
    {
        std::vector<uint8_t> bytes = good.bytes;
        // Spoils the first directory record only. The local headers and the end record stay as
        // they were.
        bytes[good.directoryOffset] = 'X';
        cases.push_back({"bad record signature", bytes});
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const fs::path archive = folder / "broken.glz";
        xlate::test::write_file(archive, bytes);
        EXPECT_EQ(FileSystemZip::create(archive, ""), nullptr);
    }
    // Captures stderr to check that the message for a missing archive names the file.
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileSystemZip::create(folder / "missing.glz", ""), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing.glz"), std::string::npos);
    const fs::path archive = folder / "good.glz";
    // The unchanged archive must open, which shows that the refusals above come from the edits and
    // not from the way it was written.
    xlate::test::write_file(archive, good.bytes);
    std::unique_ptr<FileSystemZip> zip = FileSystemZip::create(archive, "");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(loaded(*zip, "b.dds"), text);
}

TEST(ZipFileSystemTest, AMappedFileShowsTheFileAndClosesOnce) {
    const fs::path folder = xlate::test::fresh_dir("mapped-file");
    xlate::test::write_text(folder / "file.bin", "mapped bytes");
    // One object is used throughout, so it also shows that a closed mapping can be asked to open
    // again.
    MappedFile file;
    ASSERT_TRUE(file.open(folder / "file.bin"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "mapped bytes");
    file.close();
    EXPECT_EQ(file.data(), nullptr);
    EXPECT_EQ(file.size(), 0u);
    // Closing twice must do no harm; the first close has already reset the pointer and the size.
    file.close();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.open(folder / "absent.bin"));
    // A folder and an empty file are refused just like a missing file.
    EXPECT_FALSE(file.open(folder));
    xlate::test::write_text(folder / "empty.bin", "");
    EXPECT_FALSE(file.open(folder / "empty.bin"));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("absent.bin"), std::string::npos) << printed;
    // Failed opens must leave the object closed, with no pointer behind, and the close that
    // follows must cope with that state.
    EXPECT_EQ(file.data(), nullptr);
    file.close();
}

} // namespace
} // namespace Glint::test
