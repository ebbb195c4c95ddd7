// The folder file system the stream workers read packs through: the walk of
// regular files, canonical paths, reads that cannot leave the folder, and the
// errors that name the step of the walk that failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testsupport/files.h"
#include "textures/file_system_directory.h"

namespace Glint::test {
namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& path, size_t count) {
    fs::create_directories(path.parent_path());
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; i++) {
        bytes[i] = uint8_t(0x30 + i);
    }
    xlate::test::write_file(path, bytes);
}

std::set<std::string> walk(FileSystem& files) {
    std::set<std::string> paths;
    for (FileSystemIterator it = files.begin(); !(it == files.end()); ++it) {
        paths.insert(*it);
    }
    return paths;
}

// The text of the filesystem_error `run` throws, or "" when it throws none.
template <typename Run>
std::string errorOf(Run run) {
    try {
        run();
    } catch (const fs::filesystem_error& error) {
        return error.what();
    }
    return "";
}

TEST(FileSystemDirectory, OnlyRegularFilesAreWalkedUnderCanonicalPaths) {
    const fs::path top = xlate::test::fresh_dir("pack_walk");
    const fs::path root = top / "pack";
    writeBytes(root / "a.dds", 10);
    writeBytes(root / "sub" / "b.png", 4);
    fs::create_directories(root / "sub2");
    fs::create_directory_symlink(root / "sub", root / "folder_link");
    fs::create_symlink(root / "a.dds", root / "file_link");
    FileSystemDirectory files(root);
    EXPECT_EQ(walk(files), (std::set<std::string>{"a.dds", "sub/b.png"}));
    // Copies share the walk; one at the end equals the end iterator.
    FileSystemIterator it = files.begin();
    FileSystemIterator copy = it;
    ++copy;
    ++copy;
    EXPECT_TRUE(it == files.end());

    FileSystemDirectory empty(root / "sub2");
    EXPECT_TRUE(empty.begin() == empty.end());

    EXPECT_EQ(files.getSize("a.dds"), 10u);
    EXPECT_EQ(files.getSize("sub\\b.png"), 4u);
    EXPECT_EQ(files.getSize("missing.dds"), 0u);
    EXPECT_EQ(files.getSize("sub"), 0u);
    EXPECT_FALSE(files.exists(""));
    EXPECT_TRUE(files.exists("sub/b.png"));
    EXPECT_FALSE(files.exists("missing.dds"));
    EXPECT_EQ(files.makeCanonical("sub/../a.dds"), "a.dds");
    EXPECT_EQ(files.makeCanonical("sub\\b.png"), "sub/b.png");
    EXPECT_EQ(files.makeCanonical("file_link"), "a.dds");
    EXPECT_EQ(files.makeCanonical("missing.dds"), "");
}

TEST(FileSystemDirectory, ReadsFillTheWholeBufferAndStayInsideTheFolder) {
    const fs::path top = xlate::test::fresh_dir("pack_reads");
    const fs::path root = top / "pack";
    writeBytes(root / "a.dds", 10);
    writeBytes(top / "outside" / "secret.png", 10);
    fs::create_symlink(top / "outside" / "secret.png", root / "escape.png");
    FileSystemDirectory files(root);
    std::vector<uint8_t> buffer(16, 0xEE);
    ASSERT_TRUE(files.load("a.dds", buffer.data(), 10));
    EXPECT_EQ(buffer[9], 0x39);
    EXPECT_EQ(buffer[10], 0xEE);
    // A file shorter than the request is a failed read.
    EXPECT_FALSE(files.load("a.dds", buffer.data(), 16));
    EXPECT_FALSE(files.load("missing.dds", buffer.data(), 1));

    const std::string outside[] = {"../outside/secret.png", (top / "outside" / "secret.png").string(), "escape.png",
                                   "a.dds/../../outside/secret.png"};
    for (const std::string& path : outside) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(files.load(path, buffer.data(), 10));
        EXPECT_EQ(files.getSize(path), 0u);
        EXPECT_EQ(files.makeCanonical(path), "");
    }
    EXPECT_FALSE(files.exists("../outside/secret.png"));
    EXPECT_FALSE(files.exists((top / "outside" / "secret.png").string()));
}

TEST(FileSystemDirectory, WalkErrorsNameTheFailingStep) {
    const fs::path top = xlate::test::fresh_dir("pack_errors");
    EXPECT_NE(errorOf([&] {
                  FileSystemDirectory(top / "missing").begin();
              }).find("recursive_directory_iterator::recursive_directory_iterator"),
              std::string::npos);

    // Folders the walk has listed but not entered vanish under it: whichever
    // file the walk stops at first, at least seven are still ahead.
    const auto fill = [](const fs::path& root) {
        writeBytes(root / "a.png", 1);
        for (int i = 1; i <= 8; i++) {
            writeBytes(root / ("s" + std::to_string(i)) / "f.png", 1);
        }
    };
    const fs::path removed = top / "removed";
    fill(removed);
    FileSystemDirectory vanishing(removed);
    FileSystemIterator it = vanishing.begin();
    const std::string kept = fs::path(*it).begin()->string();
    for (int i = 1; i <= 8; i++) {
        if ("s" + std::to_string(i) != kept) {
            fs::remove_all(removed / ("s" + std::to_string(i)));
        }
    }
    EXPECT_NE(errorOf([&] {
                  for (; !(it == vanishing.end()); ++it) {
                  }
              }).find("recursive_directory_iterator::operator++"),
              std::string::npos);

    // The root is reached through a link that turns into a loop mid-walk.
    fill(top / "real");
    fs::create_directory_symlink(top / "real", top / "link");
    FileSystemDirectory looped(top / "link");
    FileSystemIterator beforePath = looped.begin();
    FileSystemIterator beforeStep = looped.begin();
    fs::remove(top / "link");
    fs::create_symlink("link", top / "link");
    EXPECT_NE(errorOf([&] { *beforePath; }).find("weakly_canonical"), std::string::npos);
    EXPECT_NE(errorOf([&] { ++beforeStep; }).find("directory_entry::status"), std::string::npos);
    EXPECT_NE(errorOf([&] { looped.exists("a.png"); }).find("exists"), std::string::npos);
    // The reads report the loop by their results.
    uint8_t byte = 0;
    EXPECT_FALSE(looped.load("a.png", &byte, 1));
    EXPECT_EQ(looped.getSize("a.png"), 0u);
    EXPECT_EQ(looped.makeCanonical("a.png"), "");
}

} // namespace
} // namespace Glint::test
