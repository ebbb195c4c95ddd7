// Mod file handles over archives made by Debian's zip and Python's zipfile,
// over broken archives and over folders.
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods_zip_fixture.h"
#include "testsupport/files.h"
#include "xlate/mods/file_handle.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;

// Built from the whole range instead of a C string, so zero bytes would not cut the text short.
std::string text(const std::vector<char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The source tree has one file for each case the handles must tell apart: a short text, an empty
// file, and a large file in a subfolder whose name mixes upper and lower case.
class ModFileHandles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("mods-handles");
        tree_ = dir_ / "tree";
        fs::create_directories(tree_ / "sub");
        xlate::test::write_text(tree_ / "mod.json", "{\"a\": 1}");
        // An empty file and a missing one both read as an empty vector. Only the found flag
        // separates them, which is why both kinds are checked.
        xlate::test::write_text(tree_ / "EMPTY.bin", "");
        xlate::test::write_text(tree_ / "sub" / "Thumb.PNG", std::string(100000, 'p'));
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    fs::path tree_;
};

// What every handle over the tree above answers.
void expect_tree(ModFileHandle& handle, const std::string& what) {
    bool found = false;
    EXPECT_EQ(text(handle.read_file("mod.json", found, kManifestSizeLimit)), "{\"a\": 1}") << what;
    EXPECT_TRUE(found) << what;
    EXPECT_TRUE(handle.read_file("EMPTY.bin", found, kManifestSizeLimit).empty()) << what;
    EXPECT_TRUE(found) << what;
    EXPECT_EQ(handle.read_file("sub/Thumb.PNG", found, kManifestSizeLimit).size(), 100000u) << what;
    EXPECT_TRUE(found) << what;
    EXPECT_EQ(handle.file_size("sub/Thumb.PNG"), 100000u) << what;
    // Above the caller's limit the file is not read.
    EXPECT_TRUE(handle.read_file("sub/Thumb.PNG", found, 99999).empty()) << what;
    EXPECT_FALSE(found) << what;
    // A folder is no file.
    for (const char* name : {"sub", "sub/", "missing.json"}) {
        // The name with the trailing slash matters for archives, since a zip may hold a real entry
        // called sub/, as python.zip does below. Such an entry must not count as a file.
        EXPECT_TRUE(handle.read_file(name, found, kManifestSizeLimit).empty()) << what << " " << name;
        EXPECT_FALSE(found) << what << " " << name;
        EXPECT_FALSE(handle.file_exists(name)) << what << " " << name;
        // No size at all is expected here, which is different from the size 0 of an empty file.
        EXPECT_FALSE(handle.file_size(name)) << what << " " << name;
    }
    EXPECT_TRUE(handle.file_exists("EMPTY.bin")) << what;
}

// The same checks run over three archives and the plain folder, so a difference between the two
// kinds of handle shows up as a failure with the archive's name in it.
TEST_F(ModFileHandles, ZipArchivesOfBothToolsAndFolders) {
    // With -0 the zip tool only stores the data and with -9 it compresses as hard as it can, so
    // both ways of reading an entry are used.
    zip_folder(tree_, dir_ / "stored.zip", "-0");
    zip_folder(tree_, dir_ / "deflated.zip", "-9");
    // The entries are spelled out here instead of taken from the tree, so their names and contents
    // have to match what SetUp writes.
    write_zip(dir_ / "python.zip", {{"mod.json", "{\"a\": 1}"},
                                    {"EMPTY.bin", ""},
                                    {"sub/", "", false},
                                    {"sub/Thumb.PNG", std::string(100000, 'p')}});
    for (const char* archive : {"stored.zip", "deflated.zip", "python.zip"}) {
        // Starts as an error, so the check for Good passes only if the constructor sets it.
        ModOpenError error = ModOpenError::FileError;
        ZipModFileHandle zip(dir_ / archive, error);
        ASSERT_EQ(error, ModOpenError::Good) << archive;
        expect_tree(zip, archive);
        // Letter case counts in the exact lookup, not in the installer's.
        EXPECT_FALSE(zip.file_exists("Mod.json")) << archive;
        EXPECT_FALSE(zip.file_exists("sub/thumb.png")) << archive;
        EXPECT_TRUE(zip.locate_ignoring_case("SUB/thumb.png")) << archive;
        zip.close();
        // A second close must do no harm. After closing, lookups find nothing and the archive
        // counts no entries.
        zip.close();
        EXPECT_FALSE(zip.file_exists("mod.json"));
        EXPECT_EQ(zip.entry_count(), 0u);
    }
    ModOpenError error = ModOpenError::FileError;
    LooseModFileHandle loose(tree_, error);
    ASSERT_EQ(error, ModOpenError::Good);
    expect_tree(loose, "folder");
}

// Depends on /proc/self/fd, so it works only where the system offers that folder, as Linux does.
TEST_F(ModFileHandles, ReleasedArchiveHoldsNoDescriptorAndOpensAgainOnUse) {
    zip_folder(tree_, dir_ / "a.zip", "-9");
    ModOpenError error = ModOpenError::FileError;
    ZipModFileHandle zip(dir_ / "a.zip", error);
    ASSERT_EQ(error, ModOpenError::Good);
    // Listing the folder opens a descriptor of its own. It is part of both counts, so the
    // difference between them is still exact.
    const auto open_descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto before = open_descriptors();
    zip.release();
    EXPECT_EQ(open_descriptors(), before - 1);
    // A released handle still counts as open, unlike a closed one. The tree check that follows
    // makes it open the archive again by itself.
    EXPECT_TRUE(zip.is_open());
    expect_tree(zip, "released");

    // Gone while released: the next use finds nothing.
    zip.release();
    fs::remove(dir_ / "a.zip");
    EXPECT_FALSE(zip.file_exists("mod.json"));
    EXPECT_EQ(zip.entry_count(), 0u);
}

// Entries are addressed by index in the order they were written: 0 is one.txt and 1 is
// two/big.bin. Index 2 is the first one past the end.
TEST_F(ModFileHandles, EntryListingAndStreaming) {
    // Large enough that the extraction below has to call the sink more than once.
    const std::string big(300000, 'z');
    write_zip(dir_ / "a.zip", {{"one.txt", "1", false}, {"two/big.bin", big}});
    ModOpenError error = ModOpenError::FileError;
    ZipModFileHandle zip(dir_ / "a.zip", error);
    ASSERT_EQ(error, ModOpenError::Good);
    ASSERT_EQ(zip.entry_count(), 2u);
    EXPECT_EQ(zip.entry_name(1), "two/big.bin");
    EXPECT_FALSE(zip.entry_name(2));
    const auto st = zip.stat(1);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->size, big.size());
    EXPECT_LT(st->compressed_size, st->size);

    std::string streamed;
    uint64_t pieces = 0;
    // The offset must equal the number of bytes received so far, so the pieces have to arrive in
    // order and without gaps. Returning count tells the extraction that everything was taken.
    EXPECT_TRUE(zip.extract_to(1, [&](uint64_t offset, const char* bytes, std::size_t count) {
        EXPECT_EQ(offset, streamed.size());
        streamed.append(bytes, count);
        ++pieces;
        return count;
    }));
    EXPECT_EQ(streamed, big);
    EXPECT_GT(pieces, 1u);
    // A sink that takes less stops the extraction.
    EXPECT_FALSE(zip.extract_to(1, [](uint64_t, const char*, std::size_t count) { return count - 1; }));
    // This sink takes all it is given, so the missing entry 7 is the only reason to fail.
    EXPECT_FALSE(zip.extract_to(7, [](uint64_t, const char*, std::size_t count) { return count; }));
}

// Files that cannot be read as files and files that are no valid archive give different errors,
// and a handle is open exactly when its error is Good.
TEST_F(ModFileHandles, OpeningErrors) {
    xlate::test::write_text(dir_ / "text.zip", "not a zip at all");
    zip_folder(tree_, dir_ / "good.zip", "-9");
    const std::string good = xlate::test::read_text(dir_ / "good.zip");
    // Zip keeps its directory at the end of the file, so the first half alone lacks the record
    // from which reading starts.
    xlate::test::write_text(dir_ / "truncated.zip", good.substr(0, good.size() / 2));
    // A copy that ends up one byte different from the good archive, so the failure can come only
    // from that byte.
    std::string corrupt = good;
    // Wreck the end-of-central-directory record's signature.
    corrupt[corrupt.rfind("PK\x05\x06")] = 'X';
    xlate::test::write_text(dir_ / "corrupt.zip", corrupt);

    const std::vector<std::pair<fs::path, ModOpenError>> cases = {
        {dir_ / "missing.zip", ModOpenError::FileError},  {tree_, ModOpenError::FileError},
        {dir_ / "text.zip", ModOpenError::InvalidZip},    {dir_ / "truncated.zip", ModOpenError::InvalidZip},
        {dir_ / "corrupt.zip", ModOpenError::InvalidZip}, {dir_ / "good.zip", ModOpenError::Good},
    };
    for (const auto& [path, expected] : cases) {
        // Starts as Good, so the five failing rows pass only if the constructor writes its error.
        ModOpenError error = ModOpenError::Good;
        ZipModFileHandle zip(path, error);
        EXPECT_EQ(error, expected) << path;
        EXPECT_EQ(zip.is_open(), expected == ModOpenError::Good) << path;
    }

    ModOpenError error = ModOpenError::Good;
    // The bytes belong to the string good, which lives longer than the handle made over them.
    ZipModFileHandle memory(std::span(reinterpret_cast<const uint8_t*>(good.data()), good.size()), error);
    EXPECT_EQ(error, ModOpenError::Good);
    EXPECT_TRUE(memory.file_exists("mod.json"));
    // Ten bytes cannot hold even the closing record of a zip, which takes at least 22.
    ZipModFileHandle junk(std::span(reinterpret_cast<const uint8_t*>(good.data()), 10), error);
    EXPECT_EQ(error, ModOpenError::InvalidZip);

    LooseModFileHandle missing(dir_ / "nothing", error);
    EXPECT_EQ(error, ModOpenError::FileError);
    // A path that exists but is a regular file gets its own error here, apart from the missing
    // path above.
    LooseModFileHandle file(dir_ / "text.zip", error);
    EXPECT_EQ(error, ModOpenError::NotAFileOrFolder);
}

} // namespace

} // namespace xlate::mods::test
