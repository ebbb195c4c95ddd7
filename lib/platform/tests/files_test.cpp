/*
 * Exercises reading, creating and renaming files inside a folder that the fixture makes afresh and
 * removes. The main table prepares one path per case and sends it through both the whole-file and
 * the chunked reader, which must agree on status, error text and content. Other tests cover kernel
 * files, a shortage of descriptors, replacing existing files and renames that must not overwrite.
 */
#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "testsupport/descriptor_limit.h"
#include "testsupport/files.h"

namespace platform::test {

namespace {

namespace fs = std::filesystem;
using platform::FileReadStatus;

using xlate::test::read_text;
using xlate::test::write_text;

class Files : public ::testing::Test {
protected:
    void SetUp() override { dir_ = xlate::test::fresh_dir("platform-files"); }
    void TearDown() override {
        // The error_code overload does not throw when the removal fails, so cleaning up cannot
        // fail a test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(Files, OnlyRegularFilesWithinTheLimitAreRead) {
    struct Case {
        const char* what;
        // Runs just before the read, in a folder that has been emptied, so each case can reuse
        // names such as "f".
        std::function<fs::path(const fs::path&)> make; // returns the path to read
        FileReadStatus status;
        // Bytes expected in the vector afterwards; it is 0 for every status but Ok.
        std::size_t size;
    };
    const std::vector<Case> cases = {
        {"at the limit",
         [](const fs::path& d) {
             write_text(d / "f", "12345678");
             return d / "f";
         },
         FileReadStatus::Ok, 8},
        {"empty",
         [](const fs::path& d) {
             write_text(d / "f", "");
             return d / "f";
         },
         FileReadStatus::Ok, 0},
        {"one byte past the limit",
         [](const fs::path& d) {
             // Nine bytes against the limit of 8 used in the loop; the case of exactly 8 bytes
             // above is still Ok.
             write_text(d / "f", "123456789");
             return d / "f";
         },
         FileReadStatus::TooLarge, 0},
        // Sparse: refused by its size, so this costs nothing.
        {"1 GiB",
         [](const fs::path& d) {
             write_text(d / "f", "");
             fs::resize_file(d / "f", 1ull << 30);
             return d / "f";
         },
         FileReadStatus::TooLarge, 0},
        {"missing", [](const fs::path& d) { return d / "none"; }, FileReadStatus::Missing, 0},
        {"below a file",
         [](const fs::path& d) {
             write_text(d / "f", "x");
             // A path that goes on below a regular file fails with ENOTDIR rather than ENOENT, yet
             // it counts as Missing too.
             return d / "f" / "g";
         },
         FileReadStatus::Missing, 0},
        {"folder",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             return d / "sub";
         },
         FileReadStatus::NotRegular, 0},
        // No writer ever comes: a read that waited would never end.
        {"FIFO",
         [](const fs::path& d) {
             ::mkfifo((d / "fifo").c_str(), 0600);
             return d / "fifo";
         },
         FileReadStatus::NotRegular, 0},
        {"device", [](const fs::path&) { return fs::path("/dev/zero"); }, FileReadStatus::NotRegular, 0},
        {"link to a file",
         [](const fs::path& d) {
             write_text(d / "f", "1234");
             // Links are followed: the status and the 4 bytes are those of the target.
             fs::create_symlink(d / "f", d / "link");
             return d / "link";
         },
         FileReadStatus::Ok, 4},
        // Reading the process's own memory from offset 0 fails with an I/O
        // error, which may pass on a real disk.
        {"I/O error", [](const fs::path&) { return fs::path("/proc/self/mem"); }, FileReadStatus::Unavailable, 0},
        {"link loop",
         [](const fs::path& d) {
             // The two links point at each other, so the lookup ends with ELOOP. The names do
             // exist, which is why this is Failed and not Missing.
             fs::create_symlink(d / "b", d / "a");
             fs::create_symlink(d / "a", d / "b");
             return d / "a";
         },
         FileReadStatus::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path path = c.make(dir_);
        // Starts with three bytes so that a refused read passes only if it clears the vector.
        std::vector<std::uint8_t> bytes = {1, 2, 3};
        std::string error;
        EXPECT_EQ(platform::read_regular_file(path, 8, bytes, error), c.status) << error;
        EXPECT_EQ(bytes.size(), c.size);
        // Only these two statuses come with a text. For Ok, Missing, NotRegular and TooLarge the
        // status says it all and the error stays empty.
        const bool has_reason = c.status == FileReadStatus::Failed || c.status == FileReadStatus::Unavailable;
        EXPECT_EQ(error.empty(), !has_reason) << error;

        // The chunked read refuses the same files, and its pieces put together are the file.
        std::uint8_t buffer[3];
        // With the three-byte buffer an 8-byte file has to come in several pieces, for example 3,
        // 3 and 2, so their order and lengths are tested too.
        std::vector<std::uint8_t> streamed;
        std::string chunk_error;
        const FileReadStatus status = platform::read_regular_file_chunked(
            path, 8, buffer,
            [&](std::span<std::uint8_t> piece) { streamed.insert(streamed.end(), piece.begin(), piece.end()); },
            chunk_error);
        EXPECT_EQ(status, c.status) << chunk_error;
        EXPECT_EQ(chunk_error.empty(), !has_reason) << chunk_error;
        // The pieces are compared only for Ok; after another status whatever arrived is not a
        // complete file.
        if (status == FileReadStatus::Ok) {
            EXPECT_EQ(streamed, bytes);
        }
    }
}

TEST_F(Files, KernelFilesThatReportNoSizeAreReadToTheirEnd) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Files under /proc report a size of 0, so the reader cannot rely on the size and has to read
    // until the end.
    ASSERT_EQ(platform::read_regular_file("/proc/self/status", 1 << 20, bytes, error), FileReadStatus::Ok) << error;
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Name:"), std::string::npos);
    // For the same reason the limit of 8 can only be noticed while reading. The vector still holds
    // the first read's content here and must come back empty.
    EXPECT_EQ(platform::read_regular_file("/proc/self/status", 8, bytes, error), FileReadStatus::TooLarge);
    EXPECT_TRUE(bytes.empty());
}

TEST_F(Files, ReadWithNoDescriptorFreeMayPass) {
    write_text(dir_ / "f", "1234");
    // Begins as Ok, so the check below fails if the read never stores a result.
    FileReadStatus status = FileReadStatus::Ok;
    std::string error;
    EXPECT_TRUE(xlate::test::in_child_short_of_descriptors(
        0,
        [&] {
            std::vector<std::uint8_t> bytes;
            status = platform::read_regular_file(dir_ / "f", 8, bytes, error);
        },
        [&] {
            std::fprintf(stderr, "status %d: %s\n", static_cast<int>(status), error.c_str());
            // The file exists and is readable, so a lack of descriptors must not be reported as
            // Missing or Failed. Unavailable tells the caller that a later try may succeed.
            return status == FileReadStatus::Unavailable && !error.empty();
        }));
}

TEST_F(Files, NewFileReplacesWhatWasThereWithoutWritingThroughALink) {
    write_text(dir_ / "victim", "not ours");
    fs::create_symlink(dir_ / "victim", dir_ / "planted");
    // Longer than "new", so old bytes left behind the new ones would show up in the comparison.
    write_text(dir_ / "stale", "a longer stale content");
    for (const char* name : {"planted", "stale"}) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_TRUE(platform::write_file_synced(dir_ / name, "new", 3, error)) << error;
        // The link itself must have been replaced by a regular file. Had it been followed, "new"
        // would have landed in the victim, whose content is checked after the loop.
        EXPECT_FALSE(fs::is_symlink(dir_ / name));
        EXPECT_EQ(read_text(dir_ / name), "new");
    }
    EXPECT_EQ(read_text(dir_ / "victim"), "not ours");

    // A folder is not removed to make room.
    fs::create_directories(dir_ / "folder" / "inside");
    platform::NewFile file;
    std::string error;
    EXPECT_FALSE(file.create(dir_ / "folder", error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_FALSE(file.is_open());
    // After a failed create there is no open file, and write reports that by returning false.
    EXPECT_FALSE(file.write("x", 1, error));
}

TEST_F(Files, RenameWithoutReplacingLeavesAnExistingFileAlone) {
    write_text(dir_ / "a", "A");
    write_text(dir_ / "b", "B");
    std::string error;
    // When the target exists neither file may change, so both contents are checked as well as the
    // status.
    EXPECT_EQ(platform::rename_no_replace(dir_ / "a", dir_ / "b", error), platform::RenameStatus::TargetExists);
    EXPECT_EQ(read_text(dir_ / "a"), "A");
    EXPECT_EQ(read_text(dir_ / "b"), "B");
    EXPECT_EQ(platform::rename_no_replace(dir_ / "a", dir_ / "c", error), platform::RenameStatus::Ok) << error;
    EXPECT_FALSE(fs::exists(dir_ / "a"));
    EXPECT_EQ(read_text(dir_ / "c"), "A");
    // A missing source is Failed, distinct from TargetExists, and the text names the path.
    EXPECT_EQ(platform::rename_no_replace(dir_ / "missing", dir_ / "d", error), platform::RenameStatus::Failed);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

} // namespace

} // namespace platform::test
