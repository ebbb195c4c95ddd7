// The safe write and its read fallback, on real files: the order of file
// operations, crashes at random points, and a file system that is full.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/files.h"

#include "xlate/config.h"
#include "xlate/runtime.h"
#include "xlate/safe_file.h"
#include "xlate/save_data.h"

namespace {

using xlate::test::read_text;
using xlate::test::write_text;
using xlate::test::fresh_dir;

namespace fs = std::filesystem;

class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override { dir_ = fresh_dir("safe-write"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(SafeWrite, SecondWriteKeepsTheFirstAsBackupAndLeavesNoTemporaryFile) {
    const fs::path file = dir_ / "x.json";
    ASSERT_TRUE(xlate::write_file_with_backup(file, std::string_view("{\"n\": 1}")));
    EXPECT_EQ(read_text(file), "{\"n\": 1}");
    EXPECT_FALSE(fs::exists(xlate::backup_path_for(file)));

    ASSERT_TRUE(xlate::write_file_with_backup(file, std::string_view("{\"n\": 2}")));
    EXPECT_EQ(read_text(file), "{\"n\": 2}");
    EXPECT_EQ(read_text(dir_ / "x.json.bak"), "{\"n\": 1}");
    EXPECT_FALSE(fs::exists(dir_ / "x.json.temp"));
}

// The target is never opened for writing: the new content arrives by a
// rename of the flushed ".temp" file, after the backup is complete.
TEST_F(SafeWrite, TargetIsReplacedByRenamingTheTemporaryFile) {
    const fs::path file = dir_ / "save.bin";
    ASSERT_TRUE(xlate::write_file_with_backup(file, std::string_view("old")));

    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(inotify_add_watch(fd, dir_.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE),
              0);
    ASSERT_TRUE(xlate::write_file_with_backup(file, std::string_view("new")));

    std::vector<std::string> events;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            const char* kind = (e->mask & IN_CREATE)        ? "create "
                               : (e->mask & IN_CLOSE_WRITE) ? "written "
                               : (e->mask & IN_MOVED_FROM)  ? "moved from "
                               : (e->mask & IN_MOVED_TO)    ? "moved to "
                                                            : "deleted ";
            events.push_back(kind + std::string(e->len ? e->name : ""));
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(fd);
    EXPECT_EQ(events, (std::vector<std::string>{"create save.bin.temp", "written save.bin.temp",
                                                 "create save.bin.bak", "written save.bin.bak",
                                                 "moved from save.bin.temp", "moved to save.bin"}));
}

TEST_F(SafeWrite, ReadFallsBackToTheBackupWhenTheTargetIsUnusable) {
    struct Case {
        const char* what;
        const char* target;  // null: absent
        const char* backup;
        xlate::ReadSource source;
        std::string bytes;
    };
    // Usable: exactly four bytes; at most eight are read.
    const std::vector<Case> cases = {
        {"good target", "AAAA", "BBBB", xlate::ReadSource::Target, "AAAA"},
        {"short target", "AA", "BBBB", xlate::ReadSource::Backup, "BBBB"},
        {"target past the size limit", "AAAAAAAAAAAA", "BBBB", xlate::ReadSource::Backup, "BBBB"},
        {"only the backup", nullptr, "BBBB", xlate::ReadSource::Backup, "BBBB"},
        {"neither usable", "AA", "BB", xlate::ReadSource::None, ""},
        {"nothing there", nullptr, nullptr, xlate::ReadSource::None, ""},
    };
    const fs::path file = dir_ / "f.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        fs::remove(xlate::backup_path_for(file));
        if (c.target) {
            write_text(file, c.target);
        }
        if (c.backup) {
            write_text(xlate::backup_path_for(file), c.backup);
        }
        const xlate::SafeReadResult r =
            xlate::read_file_with_backup(file, 8, [](std::span<const uint8_t> b) { return b.size() == 4; });
        EXPECT_EQ(r.source, c.source);
        EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.bytes);
        EXPECT_EQ(r.target_present, c.target != nullptr);
    }
}

// A document of about 256 KB, so that a kill often lands inside a write.
std::string big_document(char tag) {
    nlohmann::json doc;
    doc["tag"] = std::string(1, tag);
    doc["pad"] = std::string(256 * 1024, tag);
    return doc.dump(4);
}

TEST_F(SafeWrite, KillAtAnyPointLeavesACompleteTarget) {
    const std::string a = big_document('A');
    const std::string b = big_document('B');
    const fs::path file = dir_ / "settings.json";
    ASSERT_TRUE(xlate::write_file_with_backup(file, a));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay_us(0, 15000);
    for (int round = 0; round < 30; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            const char go = 1;
            (void)!::write(ready[1], &go, 1);
            for (int i = 0; i < 100000; ++i) {
                xlate::write_file_with_backup(file, i % 2 == 0 ? b : a);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string target = read_text(file);
        ASSERT_TRUE(target == a || target == b) << "round " << round << ": target of " << target.size() << " bytes";
        // The reader sees the same complete document.
        const xlate::SafeReadResult r = xlate::read_file_with_backup(file, 1 << 20, {});
        ASSERT_EQ(r.source, xlate::ReadSource::Target);
    }
    const std::string command = "python3 -m json.tool '" + file.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// A small tmpfs of 16 pages, mounted for one test.
class SafeWriteFullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fresh_dir("tmpfs");
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) {
            const int error = errno;
            fs::remove_all(dir_);
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(error)
                         << "); the full-disk cases need root with the right to mount";
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) {
            ::umount2(dir_.c_str(), MNT_DETACH);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Takes every free byte.
    void fill_up() {
        const std::string block(4096, 'f');
        std::ofstream filler(dir_ / "filler", std::ios::binary);
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    fs::path dir_;
    bool mounted_ = false;
};

TEST_F(SafeWriteFullDisk, WriteFailsIsReportedAndKeepsTheGoodFile) {
    // A settings group, the save file and a plain file, all good before the disk fills.
    xlate::register_config_path(dir_);
    xlate::config::Config config("General", "general", false);
    config.add_bool_option("on", "On", "", true);
    ASSERT_TRUE(config.save(config.to_json()));
    const std::string settings_before = read_text(dir_ / "general.json");

    std::vector<std::string> reported;
    xlate::SaveData save({[] { return false; },
                          [](const fs::path& p, std::span<const uint8_t> b) { return xlate::write_file_with_backup(p, b); },
                          [&](const std::string& text) { reported.push_back(text); }});
    ASSERT_EQ(save.set_file_path({}, "game"), xlate::FileNameError::None);
    save.resize(4096);
    save.load_file();
    const uint8_t pattern[4] = {1, 2, 3, 4};
    ASSERT_TRUE(save.write(pattern, 0, 4));
    ASSERT_TRUE(save.write_file());
    const fs::path save_file = dir_ / "saves" / "game.bin";
    const std::string save_before = read_text(save_file);

    const fs::path plain = dir_ / "plain.json";
    ASSERT_TRUE(xlate::write_file_with_backup(plain, std::string_view("{\"v\": 1}")));

    fill_up();

    const xlate::SafeWriteResult plain_result =
        xlate::write_file_with_backup(plain, std::string_view("{\"v\": 2, \"more\": \"text\"}"));
    EXPECT_EQ(plain_result.status, xlate::SafeWriteStatus::TempWriteFailed);
    EXPECT_NE(plain_result.text().find(std::strerror(ENOSPC)), std::string::npos) << plain_result.text();
    EXPECT_EQ(read_text(plain), "{\"v\": 1}");

    const uint8_t changed[4] = {9, 9, 9, 9};
    ASSERT_TRUE(save.write(changed, 0, 4));
    EXPECT_FALSE(save.write_file());
    EXPECT_EQ(reported, std::vector<std::string>{xlate::kSaveWriteFailedMessage});
    EXPECT_EQ(read_text(save_file), save_before);

    config.set_option_value("on", false);
    EXPECT_FALSE(config.save(config.to_json()));
    EXPECT_EQ(read_text(dir_ / "general.json"), settings_before);

    for (const fs::path& p : {plain, save_file, dir_ / "general.json"}) {
        EXPECT_FALSE(fs::exists(xlate::temp_path_for(p))) << p;
    }
}

TEST_F(SafeWriteFullDisk, BackupThatDoesNotFitLeavesTheTargetAlone) {
    // 6 pages of target and 6 of ".temp" fit in 16; the 6 of ".bak" do not.
    const fs::path file = dir_ / "big.bin";
    const std::string old_content(24 * 1024, 'o');
    ASSERT_TRUE(xlate::write_file_with_backup(file, old_content));
    const xlate::SafeWriteResult r = xlate::write_file_with_backup(file, std::string(24 * 1024, 'n'));
    EXPECT_EQ(r.status, xlate::SafeWriteStatus::BackupFailed);
    EXPECT_EQ(read_text(file), old_content);
    EXPECT_FALSE(fs::exists(xlate::temp_path_for(file)));
}

} // namespace
