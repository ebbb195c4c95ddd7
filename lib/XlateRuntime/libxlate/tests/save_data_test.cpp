// The save buffer and the saving thread: batching, the file it reads and
// writes, the change of save file, the exit and the failure message.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/small_tmpfs.h"
#include "xlate/runtime.h"
#include "xlate/safe_file.h"
#include "xlate/save_data.h"

namespace xlate::test {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Equals the size that save type 3 maps to in SaveBufferSize. A file of half this size or of one
// byte more therefore counts as unusable in the load tests.
constexpr std::size_t kSize = 32768;

// Writes the file, its folder made first.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    write_file(path, bytes);
}

// Byte i is seed + 7 * i, cut to 8 bits: seed 3 gives 3, 10, 17 and so on. Two different seeds
// differ at every index, so a buffer loaded from the wrong copy cannot compare equal by chance.
Bytes pattern(std::size_t size, uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) {
        b[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return b;
}

// Counts the thread's file writes; writes for real when asked to.
class Writer {
public:
    bool real = false;
    // Called before mutex_ is taken, so it may block or call back without holding up wait_for or
    // snapshots. Like real, it is read without a lock and has to be set before the saving thread
    // starts.
    std::function<void()> inside;  // runs on the saving thread during a write
    // Not guarded by mutex_. The tests that check it call load_file or write_file on their own
    // thread and never start the saving thread.
    std::vector<std::string> reported;

    xlate::SafeWriteResult write(const fs::path& path, std::span<const uint8_t> bytes) {
        if (inside) {
            inside();
        }
        // A default result counts as success, so with real off the save code behaves as if the
        // file had been written.
        xlate::SafeWriteResult result;
        if (real) {
            result = xlate::write_file_with_backup(path, bytes, xlate::save_file_format(bytes.size()));
        }
        // The snapshot is taken after the real write has finished, so once wait_for returns, the
        // file on disk can be checked. The bytes are copied because the span is only a view of
        // memory the caller owns.
        std::lock_guard lock(mutex_);
        snapshots_.emplace_back(bytes.begin(), bytes.end());
        cv_.notify_all();
        return result;
    }
    // Waits for the n-th write (the bound only guards against a hang).
    bool wait_for(std::size_t n) {
        // The predicate counts all writes so far, not new ones, so a write that finished before
        // this call still satisfies it. After ten seconds without the n-th write the result is
        // false.
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return snapshots_.size() >= n; });
    }
    std::vector<Bytes> snapshots() {
        std::lock_guard lock(mutex_);
        return snapshots_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Bytes> snapshots_;
};

class SaveDataTest : public ::testing::Test {
protected:
    // The config path is registered before the name is set because the name resolves beneath it:
    // "test.game" becomes saves/test.game.bin under dir_. The thread is not started here, so each
    // test can queue requests or prepare files first.
    void SetUp() override {
        dir_ = fresh_dir("save");
        xlate::register_config_path(dir_);
        save_ = std::make_unique<xlate::SaveData>(xlate::SaveData::Hooks{
            [this] { return exited_.load(); },
            [this](const fs::path& p, std::span<const uint8_t> b) { return writer_.write(p, b); },
            [this](const std::string& text) { writer_.reported.push_back(text); }});
        ASSERT_EQ(save_->set_file_path({}, "test.game"), xlate::FileNameError::None);
        save_->resize(kSize);
    }
    // The thread is joined before the folder is removed, so no write can run into the deletion.
    // The error_code overload keeps a failed cleanup from throwing.
    void TearDown() override {
        stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Raises the flag that the exit hook reads, then joins. Tests call it before checking results
    // and TearDown calls it again, so join_thread has to accept a second call and also a thread
    // that was never started.
    void stop() {
        exited_ = true;
        if (save_) {
            save_->join_thread();
        }
    }
    Bytes buffer() {
        Bytes out(save_->size());
        EXPECT_TRUE(save_->read(out.data(), 0, out.size()));
        return out;
    }
    fs::path save_file() const { return dir_ / "saves" / "test.game.bin"; }

    fs::path dir_;
    std::atomic<bool> exited_{false};
    Writer writer_;
    // Declared last so that it is destroyed first: its hooks capture this and use exited_ and
    // writer_, which must still exist while it shuts down.
    std::unique_ptr<xlate::SaveData> save_;
};

// Types outside 1 to 5, the negative one included, give no buffer, and types 4 and 5 share one
// size.
TEST(SaveBufferSize, FollowsTheSaveType) {
    const std::vector<std::pair<int32_t, std::size_t>> cases = {
        {-1, 0}, {0, 0}, {1, 512}, {2, 2048}, {3, 32768}, {4, 131072}, {5, 131072}, {6, 0}, {7, 0}};
    for (const auto& [type, size] : cases) {
        EXPECT_EQ(xlate::save_buffer_size_for(type), size) << "type " << type;
    }
}

TEST_F(SaveDataTest, TwoHundredQuickWritesGiveTwoFileWrites) {
    // All 200 requests are waiting before the thread runs: it takes 129 for
    // its first batch and the other 71 for the second.
    for (uint32_t i = 0; i < 200; ++i) {
        const uint8_t v = static_cast<uint8_t>(i + 1);
        ASSERT_TRUE(save_->write(&v, i, 1));
    }
    save_->start_thread();
    // Both writes are awaited before stop raises the exit flag, so the batches are not cut short
    // by the exit. The count taken after stop also shows that the exit added no third write.
    ASSERT_TRUE(writer_.wait_for(2));
    stop();
    const std::vector<Bytes> writes = writer_.snapshots();
    ASSERT_EQ(writes.size(), 2u);
    // Request i put the value i + 1 at offset i, so offset 199 holds 200. A file write carries the
    // whole buffer, which is why the second one also contains the bytes from the first batch.
    for (uint32_t i = 0; i < 200; ++i) {
        ASSERT_EQ(writes[1][i], static_cast<uint8_t>(i + 1)) << i;
    }
}

// Requests all waiting before the thread runs: one batch takes at most 129.
TEST_F(SaveDataTest, BatchEndsAfter129Requests) {
    // 129 requests still fit in one batch, while 130 leave a single request over for a second
    // write.
    const std::vector<std::pair<uint32_t, std::size_t>> cases = {{128, 1}, {129, 1}, {130, 2}};
    for (const auto& [requests, writes] : cases) {
        SCOPED_TRACE(std::to_string(requests) + " requests");
        // Lives outside the inner block so that it outlasts the SaveData that writes to it. The
        // exit hook there stays false, so it is the end of that block that stops the thread, and
        // the count is read only afterwards.
        Writer writer;
        {
            const auto write = [&writer](const fs::path& p, std::span<const uint8_t> b) { return writer.write(p, b); };
            xlate::SaveData save({[] { return false; }, write, {}});
            ASSERT_EQ(save.set_file_path({}, "batch"), xlate::FileNameError::None);
            save.resize(kSize);
            for (uint32_t i = 0; i < requests; ++i) {
                const uint8_t v = static_cast<uint8_t>(i + 1);
                ASSERT_TRUE(save.write(&v, i, 1));
            }
            save.start_thread();
            ASSERT_TRUE(writer.wait_for(writes));
        }
        // The end wrote whatever the batches left: a smaller limit shows as one write too many.
        EXPECT_EQ(writer.snapshots().size(), writes);
    }
}

TEST_F(SaveDataTest, SingleWriteReachesTheDiskWithTheOldFileAsBackup) {
    const Bytes old_file = pattern(kSize, 3);
    write_bytes(save_file(), old_file);
    save_->load_file();
    ASSERT_EQ(buffer(), old_file);
    // Set before start_thread, since the saving thread reads the flag without a lock.
    writer_.real = true;
    save_->start_thread();

    const uint8_t change[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_TRUE(save_->write(change, 100, 4));
    ASSERT_TRUE(writer_.wait_for(1));
    stop();

    // Only bytes 100 to 103 may differ from the old file; the rest must come through the load and
    // the write unchanged.
    Bytes expected = old_file;
    std::copy(std::begin(change), std::end(change), expected.begin() + 100);
    EXPECT_EQ(read_bytes(save_file()), expected);
    EXPECT_EQ(read_bytes(xlate::backup_path_for(save_file())), old_file);
    EXPECT_FALSE(fs::exists(xlate::temp_path_for(save_file())));
    // Read after stop, so it also shows that the exit does not write again when nothing changed
    // since the last write.
    EXPECT_EQ(writer_.snapshots().size(), 1u);
}

TEST_F(SaveDataTest, LoadTakesTheFileOrItsBackupOnlyWhenTheSizeIsRight) {
    const Bytes main_ok = pattern(kSize, 1), bak_ok = pattern(kSize, 2), wrong = pattern(kSize / 2, 5);
    struct Case {
        const char* what;
        const Bytes* main;  // null: absent
        const Bytes* bak;
        const Bytes* expected;  // null: zeros
        // True when the load should move the bad file to a name ending in ".unreadable". That is
        // expected only if the backup is unusable too, not when a good backup can stand in.
        bool kept_aside;
    };
    const std::vector<Case> cases = {
        {"neither file", nullptr, nullptr, nullptr, false},
        {"good file", &main_ok, &bak_ok, &main_ok, false},
        {"only the backup", nullptr, &bak_ok, &bak_ok, false},
        {"file of another size", &wrong, &bak_ok, &bak_ok, false},
        {"no usable copy", &wrong, &wrong, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, so a file set aside earlier cannot satisfy the
        // checks of this one.
        fs::remove_all(dir_ / "saves");
        if (c.main) {
            write_bytes(save_file(), *c.main);
        }
        if (c.bak) {
            write_bytes(xlate::backup_path_for(save_file()), *c.bak);
        }
        {
            // Old contents that the load must not leave behind.
            xlate::SaveBufferLock lock = save_->lock();
            // Without this fill, the cases that expect zeros could pass even if the load never
            // touched the buffer.
            std::fill(lock.bytes().begin(), lock.bytes().end(), 0xEE);
        }
        save_->load_file();
        EXPECT_EQ(buffer(), c.expected ? *c.expected : Bytes(kSize, 0));
        fs::path kept = save_file();
        kept += ".unreadable";
        EXPECT_EQ(fs::exists(kept), c.kept_aside);
        if (c.kept_aside) {
            EXPECT_EQ(read_bytes(kept), wrong);
        }
        if (!c.main) {
            EXPECT_FALSE(fs::exists(save_file())) << "a load never creates the file";
        }
    }
    // Loading, from the backup as well, must never go through the write hook.
    EXPECT_TRUE(writer_.snapshots().empty());
}

TEST_F(SaveDataTest, EveryUnusableFileIsSetAsideUnderANameOfItsOwn) {
    const std::vector<Bytes> broken = {pattern(10, 1), pattern(20, 2), pattern(30, 3)};
    for (const Bytes& file : broken) {
        write_bytes(save_file(), file);
        // No backup exists here, so each load moves the short file away. That frees the name for
        // the next round, and the three different contents show that no earlier file was
        // overwritten.
        save_->load_file();
        EXPECT_FALSE(fs::exists(save_file()));
    }
    fs::path first = save_file();
    first += ".unreadable";
    EXPECT_EQ(read_bytes(first), broken[0]);
    // The += works on a temporary copy, so first keeps its value, and it appends text without a
    // separator: the result ends in ".unreadable.2".
    EXPECT_EQ(read_bytes(fs::path(first) += ".2"), broken[1]);
    EXPECT_EQ(read_bytes(fs::path(first) += ".3"), broken[2]);
}

// The buffer came from the backup; writing it must not cost that backup.
TEST_F(SaveDataTest, WriteOverAnUnusableFileKeepsTheBackupItWasLoadedFrom) {
    const Bytes good = pattern(kSize, 4);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make_file;
    };
    const std::vector<Case> cases = {
        {"half the size", [](const fs::path& p) { write_bytes(p, pattern(kSize / 2, 5)); }},
        // Sparse: refused by its size, never read or copied.
        {"one byte past its size",
         [](const fs::path& p) {
             // Creates an empty file that resize_file then extends to 32769 bytes.
             write_bytes(p, {});
             fs::resize_file(p, kSize + 1);
         }},
    };
    writer_.real = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make_file(save_file());
        write_bytes(xlate::backup_path_for(save_file()), good);
        save_->load_file();
        ASSERT_EQ(buffer(), good);
        const uint8_t change = 0x42;
        ASSERT_TRUE(save_->write(&change, 0, 1));
        // Runs on the test thread, with no saving thread started. A normal write turns the old
        // file into the backup, as the single-write test shows; here that would replace the good
        // copy with the unusable one.
        ASSERT_TRUE(save_->write_file());
        // Had the unusable file taken the backup's place, the size would be 16384 or 32769, and
        // the test stops here before reading it.
        ASSERT_EQ(fs::file_size(xlate::backup_path_for(save_file())), kSize);
        EXPECT_EQ(read_bytes(xlate::backup_path_for(save_file())), good);
        // The pattern starts with 4, so 0x42 can only come from the change.
        EXPECT_EQ(read_bytes(save_file())[0], 0x42);
    }
}

TEST_F(SaveDataTest, WriteRequestedJustBeforeTheExitIsStillWritten) {
    const uint8_t v = 0x5A;
    ASSERT_TRUE(save_->write(&v, 7, 1));
    exited_ = true;  // seen before any batch starts
    save_->start_thread();
    // The final write happens before the thread ends, so the join alone is enough and no wait_for
    // is needed.
    save_->join_thread();
    const std::vector<Bytes> writes = writer_.snapshots();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][7], 0x5A);
}

// Setting the name and sizing the buffer in SetUp do not count as changes to be saved.
TEST_F(SaveDataTest, ExitWithoutChangesWritesNothing) {
    exited_ = true;
    save_->start_thread();
    save_->join_thread();
    EXPECT_TRUE(writer_.snapshots().empty());
}

TEST_F(SaveDataTest, ChangedBytesThroughTheLockAreWritten) {
    {
        xlate::SaveBufferLock lock = save_->lock();
        ASSERT_EQ(lock.bytes().size(), kSize);
        lock.bytes()[kSize - 1] = 0x77;
        // Bytes set through the lock bypass write(), so this call is what announces the change to
        // the saving thread.
        lock.mark_changed();
    }
    exited_ = true;
    save_->start_thread();
    save_->join_thread();
    ASSERT_EQ(writer_.snapshots().size(), 1u);
    EXPECT_EQ(writer_.snapshots()[0][kSize - 1], 0x77);
}

TEST_F(SaveDataTest, ChangeOfFileWritesTheOldFileFirstAndLoadsTheNewOne) {
    writer_.real = true;
    // No file exists yet, so the buffer is zeros and nothing is created. The old file found on
    // disk later must therefore come from change_file or the saving thread.
    save_->load_file();
    const Bytes other = pattern(kSize, 9);
    const fs::path other_file = dir_ / "saves" / "brx.mod" / "slot2.bin";
    write_bytes(other_file, other);
    save_->start_thread();

    const uint8_t change[2] = {0xAB, 0xCD};
    ASSERT_TRUE(save_->write(change, 10, 2));
    // The checks below follow without any wait: when this returns, the pending change must be in
    // the old file and the new contents in the buffer.
    ASSERT_EQ(save_->change_file("brx.mod", "slot2"), xlate::FileNameError::None);

    const Bytes old_on_disk = read_bytes(save_file());
    ASSERT_EQ(old_on_disk.size(), kSize);
    EXPECT_EQ(old_on_disk[10], 0xAB);
    EXPECT_EQ(old_on_disk[11], 0xCD);
    EXPECT_EQ(buffer(), other);
    EXPECT_EQ(save_->get_file_path(), other_file);
}

TEST_F(SaveDataTest, NamesThatAreNoPlainFileNamesAreRefused) {
    const fs::path before = save_->get_file_path();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"..", "x"}, {"brx.mod", "../../x"}, {"/tmp", "x"}, {"brx.mod", "a/b"}, {"a\\b", "x"},
        {"brx.mod", ""}, {"brx.mod", ".hidden"}, {"", "C:x"}, {"brx.mod", "nul"},
    };
    save_->start_thread();
    // Both entry points must refuse each pair and leave the current path as it was. An empty
    // subfolder is allowed, as SetUp uses one, so the "C:x" case fails on its name alone.
    for (const auto& [subfolder, name] : cases) {
        EXPECT_NE(save_->change_file(subfolder, name), xlate::FileNameError::None) << subfolder << " / " << name;
        EXPECT_NE(save_->set_file_path(subfolder, name), xlate::FileNameError::None) << subfolder << " / " << name;
        EXPECT_EQ(save_->get_file_path(), before);
    }
    // Dots, hyphens and underscores inside a name are fine, and ".bin" is appended after the last
    // part, so "slot_1.v2" keeps its own dot.
    EXPECT_EQ(save_->set_file_path("brx.mod-2", "slot_1.v2"), xlate::FileNameError::None);
    EXPECT_EQ(save_->get_file_path(), dir_ / "saves" / "brx.mod-2" / "slot_1.v2.bin");
}

// The end of the buffer is a valid offset for zero bytes, but one past it is not. The SIZE_MAX
// cases catch a check that adds offset and count: SIZE_MAX + 2 wraps to 1 and 8 + SIZE_MAX wraps
// to 7, both of which look in range.
TEST_F(SaveDataTest, RangesOutsideTheBufferAreRefused) {
    Rdram rdram;
    const Bytes before = buffer();
    uint8_t bytes[8] = {};
    struct Case {
        std::size_t offset;
        std::size_t count;
        bool ok;
    };
    for (const Case& c : {Case{kSize - 8, 8, true}, Case{kSize, 0, true}, Case{kSize - 7, 8, false},
                          Case{kSize + 1, 0, false}, Case{SIZE_MAX, 2, false}, Case{8, SIZE_MAX, false}}) {
        SCOPED_TRACE(std::to_string(c.offset) + " + " + std::to_string(c.count));
        const std::size_t n = std::min<std::size_t>(c.count, sizeof bytes);
        // Refused ranges are passed with their full count although bytes holds only 8, so the
        // refusal has to come before any copying.
        EXPECT_EQ(save_->read(bytes, c.offset, c.ok ? n : c.count), c.ok);
        // Writes are tried only with refused ranges, so the buffer must still equal its earlier
        // copy at the end.
        if (!c.ok) {
            EXPECT_FALSE(save_->write(bytes, c.offset, c.count));
            EXPECT_FALSE(save_->write_from_rdram(rdram, 0x80001000, c.offset, c.count));
        }
    }
    EXPECT_EQ(buffer(), before);
}

TEST_F(SaveDataTest, RdramBytesArriveInN64Order) {
    Rdram rdram;
    const uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
    // The odd address and the length of 7 make the copy start in the middle of a 32-bit word, so
    // copying whole words would not give the right bytes.
    rdram.set_bytes(0x80001001, bytes);
    ASSERT_TRUE(save_->write_from_rdram(rdram, 0x80001001, 20, 7));
    Bytes got(7);
    ASSERT_TRUE(save_->read(got.data(), 20, 7));
    EXPECT_EQ(got, Bytes(std::begin(bytes), std::end(bytes)));
}

TEST_F(SaveDataTest, FailedWriteShowsTheMessageKeepsTheBufferAndTriesAgain) {
    int attempts = 0;
    xlate::SaveData failing({[] { return false; },
                             [&](const fs::path&, std::span<const uint8_t>) {
                                 ++attempts;
                                 return xlate::SafeWriteResult{xlate::SafeWriteStatus::TempWriteFailed, "disk full"};
                             },
                             [this](const std::string& text) { writer_.reported.push_back(text); }});
    failing.resize(16);
    const uint8_t v = 4;
    ASSERT_TRUE(failing.write(&v, 3, 1));
    ASSERT_EQ(failing.set_file_path({}, "g"), xlate::FileNameError::None);
    EXPECT_FALSE(failing.write_file());
    // The second call reaches the write hook again and reports again: a failure does not switch
    // saving off, unlike a folder that cannot be made.
    EXPECT_FALSE(failing.write_file());
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(writer_.reported, (std::vector<std::string>(2, xlate::kSaveWriteFailedMessage)));
    EXPECT_EQ(writer_.reported[0],
              "Failed to write to the save file. Check your file permissions and whether the save folder has been "
              "moved to Dropbox or similar, as this can cause issues.");
    uint8_t back = 0;
    ASSERT_TRUE(failing.read(&back, 3, 1));
    EXPECT_EQ(back, 4);
}

using SaveDataUnwritableFolder = SmallTmpfsTest;

TEST_F(SaveDataUnwritableFolder, ReportsOnceAndRunsWithSavingOffUntilAFolderCanBeMade) {
    // Has to come before make_read_only, after which nothing can be created in this folder.
    write_text(dir_ / "plain", "a file where the folder would go");
    make_read_only();
    // A failed ASSERT returns from the test early; the destructor removes the folder on that path
    // too.
    struct RemovedAtTheEnd {
        fs::path dir;
        ~RemovedAtTheEnd() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } const writable{fresh_dir("save-writable")};
    const struct {
        const char* what;
        fs::path app_folder;
    } cases[] = {
        {"read-only app folder", dir_},
        {"app folder that is a file", dir_ / "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xlate::register_config_path(c.app_folder);
        int writes = 0;
        std::vector<std::string> reported;
        xlate::SaveData save({[] { return false; },
                              [&](const fs::path&, std::span<const uint8_t>) {
                                  ++writes;
                                  return xlate::SafeWriteResult{};
                              },
                              [&](const std::string& text) { reported.push_back(text); }});
        ASSERT_EQ(save.set_file_path({}, "test.game"), xlate::FileNameError::None);
        save.resize(16);
        const uint8_t v = 9;
        // Puts a 9 in the buffer so that the zero read back below proves the load cleared it even
        // though no folder could be made.
        ASSERT_TRUE(save.write(&v, 0, 1));
        save.load_file();
        EXPECT_EQ(reported, std::vector<std::string>{xlate::kSaveFolderUnwritableMessage});
        uint8_t back = 1;
        ASSERT_TRUE(save.read(&back, 0, 1));
        EXPECT_EQ(back, 0);
        // The buffer still accepts writes while saving is off. Each write_file then returns false
        // without calling the hook or repeating the message.
        ASSERT_TRUE(save.write(&v, 0, 1));
        EXPECT_FALSE(save.write_file());
        EXPECT_FALSE(save.write_file());
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(reported.size(), 1u);

        // A folder that can be made turns saving back on.
        xlate::register_config_path(writable.dir);
        ASSERT_EQ(save.set_file_path({}, "test.game"), xlate::FileNameError::None);
        // This load finds a folder it can make and ends the state in which saving is off. The
        // write below then goes through with no new request, taking the count from 0 to 1.
        save.load_file();
        EXPECT_TRUE(save.write_file());
        EXPECT_EQ(writes, 1);
    }
}

TEST_F(SaveDataTest, JoinFromTheSavingThreadItselfThrows) {
    std::atomic<int> code{0};
    // The exception is caught inside the hook so that it does not escape into the saving thread.
    // The code is atomic because that thread stores it and the test thread reads it.
    writer_.inside = [&] {
        try {
            save_->join_thread();
        } catch (const std::system_error& e) {
            code = e.code().value();
        }
    };
    const uint8_t v = 1;
    ASSERT_TRUE(save_->write(&v, 0, 1));
    save_->start_thread();
    // inside runs before the snapshot is recorded, so the error code is already stored once the
    // first write is seen.
    ASSERT_TRUE(writer_.wait_for(1));
    stop();
    EXPECT_EQ(code.load(), static_cast<int>(std::errc::resource_deadlock_would_occur));
}

} // namespace

} // namespace xlate::test
