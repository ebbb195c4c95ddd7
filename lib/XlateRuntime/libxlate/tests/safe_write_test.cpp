// The safe write and its read fallback, on real files: the order of file
// operations, crashes at random points, and a file system that is full.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/files.h"
#include "testsupport/kill_child.h"
#include "testsupport/small_tmpfs.h"

#include "xlate/config_store.h"
#include "xlate/runtime.h"
#include "xlate/safe_file.h"
#include "xlate/save_data.h"
#include "xlate/settings_files.h"

namespace xlate::test {

namespace {

namespace fs = std::filesystem;

// Any content of up to 1 MiB.
const xlate::FileFormat kAnyFile{1 << 20, {}};

class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override { dir_ = fresh_dir("safe-write"); }
    void TearDown() override {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(SafeWrite, SecondWriteKeepsTheFirstAsBackupAndLeavesNoTemporaryFile) {
    const fs::path file = dir_ / "x.json";
    ASSERT_TRUE(xlate::write_file_with_backup(file, std::string_view("{\"n\": 1}"), kAnyFile));
    EXPECT_EQ(read_text(file), "{\"n\": 1}");
    // The first write has no earlier target to keep, so no backup may appear yet.
    EXPECT_FALSE(fs::exists(xlate::backup_path_for(file)));

    ASSERT_TRUE(xlate::write_file_with_backup(file, std::string_view("{\"n\": 2}"), kAnyFile));
    EXPECT_EQ(read_text(file), "{\"n\": 2}");
    EXPECT_EQ(read_text(dir_ / "x.json.bak"), "{\"n\": 1}");
    EXPECT_FALSE(fs::exists(dir_ / "x.json.temp"));
}

// Neither the target nor ".bak" is ever opened for writing: each new content
// is written to a file of its own, flushed and renamed into place, the backup
// before the target.
TEST_F(SafeWrite, TargetAndBackupAreReplacedByRenamingTemporaryFiles) {
    const fs::path file = dir_ / "save.bin";
    ASSERT_TRUE(xlate::write_file_with_backup(file, std::string_view("old"), kAnyFile));

    // The watch is set up after the first write, so the list holds the events of the second one
    // alone. IN_NONBLOCK makes read fail once the queue is empty, which ends the loop below; a
    // blocking descriptor would hang there.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(inotify_add_watch(fd, dir_.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE),
              0);
    ASSERT_TRUE(xlate::write_file_with_backup(file, std::string_view("new"), kAnyFile));

    std::vector<std::string> events;
    // The buffer is read through inotify_event pointers, so it needs that type's alignment.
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
            // Records vary in length: a fixed header is followed by len bytes holding the padded
            // name. Stepping by the header size alone would land inside the name.
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(fd);
    // Between the two renames both names hold the old content, and after the second one the target
    // is new and the backup old, so neither name is ever missing or half written. Opening save.bin
    // for writing would add "written save.bin" and fail the comparison. A flush raises no inotify
    // event, so this list cannot show it.
    EXPECT_EQ(events,
              (std::vector<std::string>{"create save.bin.temp", "written save.bin.temp", "create save.bin.bak.temp",
                                        "written save.bin.bak.temp", "moved from save.bin.bak.temp",
                                        "moved to save.bin.bak", "moved from save.bin.temp", "moved to save.bin"}));
}

// The four operations that the controls file and the mod list are written
// and read with.
TEST_F(SafeWrite, WriterChecksEveryWriteAndFinalizeKeepsTheOldFile) {
    const fs::path file = dir_ / "controls.json";
    {
        xlate::OutputFileWithBackup out = xlate::open_output_file_with_backup(file, kAnyFile);
        ASSERT_TRUE(out.good());
        // Two separate writes must end up joined in one file, as the read after the block
        // confirms.
        EXPECT_TRUE(out.write(std::string_view("{\"a\": ")));
        EXPECT_TRUE(out.write(std::string_view("1}")));
        EXPECT_TRUE(fs::exists(xlate::temp_path_for(file)));
        EXPECT_FALSE(fs::exists(file)) << "nothing reaches the target before the finalize";
        ASSERT_TRUE(xlate::finalize_output_file_with_backup(out));
        EXPECT_FALSE(out.good());
        // A writer is used up by its finalize. A second call must report a failure and not repeat
        // the renames.
        EXPECT_EQ(xlate::finalize_output_file_with_backup(out).status, xlate::SafeWriteStatus::TempWriteFailed);
    }
    EXPECT_EQ(read_text(file), "{\"a\": 1}");

    {
        // Given up before the finalize: the target and its backup stay, the temporary file goes.
        xlate::OutputFileWithBackup out = xlate::open_output_file_with_backup(file, kAnyFile);
        ASSERT_TRUE(out.write(std::string_view("{\"a\": 2}")));
    }
    EXPECT_EQ(read_text(file), "{\"a\": 1}");
    EXPECT_FALSE(fs::exists(xlate::temp_path_for(file)));
    // Only one finalize has happened so far, so there is still no backup. This also shows that the
    // abandoned writer did not make one.
    EXPECT_FALSE(fs::exists(xlate::backup_path_for(file)));

    ASSERT_TRUE(xlate::write_file_with_backup(file, std::string_view("{\"a\": 3}"), kAnyFile));
    const xlate::SafeReadResult read = xlate::open_input_file_with_backup(file, kAnyFile);
    EXPECT_EQ(read.source, xlate::ReadSource::Target);
    EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), "{\"a\": 3}");
    // Reads the backup although the target is good. It holds the content from before the last
    // write, {"a": 1}, and nothing of the abandoned {"a": 2}.
    const xlate::SafeReadResult backup = xlate::open_input_backup_file(file, kAnyFile);
    EXPECT_EQ(backup.source, xlate::ReadSource::Backup);
    EXPECT_EQ(std::string(backup.bytes.begin(), backup.bytes.end()), "{\"a\": 1}");

    // A temporary file that cannot be created: nothing is written, and the finalize says why.
    fs::create_directory(dir_ / "x.json.temp");
    // The entry inside makes the directory non-empty, so it can neither be opened as a file nor be
    // cleared away by a plain remove.
    fs::create_directory(dir_ / "x.json.temp" / "occupied");
    xlate::OutputFileWithBackup blocked = xlate::open_output_file_with_backup(dir_ / "x.json", kAnyFile);
    EXPECT_FALSE(blocked.good());
    EXPECT_FALSE(blocked.write(std::string_view("{}")));
    const xlate::SafeWriteResult r = xlate::finalize_output_file_with_backup(blocked);
    EXPECT_EQ(r.status, xlate::SafeWriteStatus::TempWriteFailed);
    // The detail must name the file that could not be created, even though the failure happened at
    // the open and is reported at the finalize.
    EXPECT_NE(r.detail.find("x.json.temp"), std::string::npos) << r.text();
    EXPECT_FALSE(fs::exists(dir_ / "x.json"));
}

// Usable: exactly four bytes; at most eight are read.
const xlate::FileFormat kFourBytes{8, [](std::span<const uint8_t> b) { return b.size() == 4; }};

// Before each write the backup holds BBBB. If the old target is usable it becomes the new backup,
// TTTT; otherwise BBBB has to survive, because copying a broken target would destroy the last good
// copy. The write itself must succeed in all four cases, so a broken target never blocks new
// content.
TEST_F(SafeWrite, BackupIsRefreshedOnlyFromAUsableTarget) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make_target; // null: no target
        bool refreshed;
    };
    const std::vector<Case> cases = {
        {"usable target", [](const fs::path& p) { write_text(p, "TTTT"); }, true},
        {"no target", nullptr, false},
        {"target the format refuses", [](const fs::path& p) { write_text(p, "TT"); }, false},
        // Refused by its size, never read or copied.
        {"target past the size limit",
         [](const fs::path& p) {
             write_text(p, "TTTT");
             // Grows the file to 9 bytes, one more than the format's limit of 8.
             fs::resize_file(p, 9);
         },
         false},
    };
    const fs::path file = dir_ / "f.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the NNNN left by the previous case, which the "no target" case would otherwise
        // find as a usable target.
        fs::remove_all(file);
        write_text(xlate::backup_path_for(file), "BBBB");
        if (c.make_target) {
            c.make_target(file);
        }
        const xlate::SafeWriteResult r = xlate::write_file_with_backup(file, std::string_view("NNNN"), kFourBytes);
        ASSERT_TRUE(r) << r.text();
        EXPECT_EQ(read_text(file), "NNNN");
        EXPECT_EQ(read_text(xlate::backup_path_for(file)), c.refreshed ? "TTTT" : "BBBB");
        for (const char* stale : {".temp", ".bak.temp"}) {
            // The += operator appends to the file name without a separator, giving f.bin.temp,
            // where / would give a path below f.bin.
            EXPECT_FALSE(fs::exists(fs::path(file) += stale)) << stale;
        }
    }
}

TEST_F(SafeWrite, ReadFallsBackToTheBackupWhenTheTargetIsUnusable) {
    struct Case {
        const char* what;
        const char* target;  // null: absent
        const char* backup;
        xlate::ReadSource source;
        std::string bytes;
    };
    // The 12-byte target breaks the limit of 8 and the 2-byte one fails the check for 4; both lead
    // to the backup. With two bad copies the result is None with no bytes, and not the less broken
    // of the two.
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
        const xlate::SafeReadResult r = xlate::open_input_file_with_backup(file, kFourBytes);
        EXPECT_EQ(r.source, c.source);
        EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.bytes);
        // Tells whether a target exists, not whether it is usable. A caller can thus tell a
        // damaged file from one that was never written, even if both end in the same source.
        EXPECT_EQ(r.target_present, c.target != nullptr);
    }
}

// A document of about 256 KB, so that a kill often lands inside a write.
std::string big_document(char tag) {
    nlohmann::json doc;
    doc["tag"] = std::string(1, tag);
    // The padding repeats the tag, so a file that mixes parts of two documents equals neither of
    // them.
    doc["pad"] = std::string(256 * 1024, tag);
    return doc.dump(4);
}

// Starts a child that writes `a` and `b` in turn as the new content of the
// file, and kills it `delay` after its first write began.
void kill_while_writing(const fs::path& file, const xlate::FileFormat& format, const std::string& a,
                        const std::string& b, std::chrono::microseconds delay) {
    // Even repetitions write a and odd ones b, so consecutive writes differ and a target left by
    // the kill shows which content it came from.
    xlate::test::kill_while_repeating([&](int i) { xlate::write_file_with_backup(file, i % 2 == 0 ? a : b, format); },
                                      delay);
}

TEST_F(SafeWrite, KillAtAnyPointLeavesACompleteTarget) {
    const std::string a = big_document('A');
    const std::string b = big_document('B');
    const fs::path file = dir_ / "settings.json";
    const xlate::FileFormat format = xlate::config::settings_file_format();
    ASSERT_TRUE(xlate::write_file_with_backup(file, a, format));

    // The seed differs from run to run and is put in the trace, so a failure shows which series of
    // delays led to it.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay_us(0, 15000);
    for (int round = 0; round < 30; ++round) {
        // The arguments are b, then a, so in the first round the child's first write differs from
        // the content already in place. Delays reach up to 15 ms.
        kill_while_writing(file, format, b, a, std::chrono::microseconds(delay_us(rng)));
        const std::string target = read_text(file);
        // Compares whole contents, since a torn file could still have a plausible size.
        ASSERT_TRUE(target == a || target == b) << "round " << round << ": target of " << target.size() << " bytes";
        // The reader sees the same complete document.
        const xlate::SafeReadResult r = xlate::open_input_file_with_backup(file, format);
        // The source must be Target: a kill may not even force the reader back to the backup,
        // because the target changes by a rename alone.
        ASSERT_EQ(r.source, xlate::ReadSource::Target);
    }
    // Has a second, independent parser accept the final file. It needs python3 on the path, and
    // the command's own output is discarded.
    const std::string command = "python3 -m json.tool '" + file.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// The program runs on the ".bak" copy because the target is broken; the next
// writes must never leave both unusable, whenever they are killed.
TEST_F(SafeWrite, KillWhileReplacingABrokenFileNeverLosesTheGoodBackup) {
    constexpr std::size_t kSaveSize = 256 * 1024;
    const auto image = [](char tag) { return std::string(kSaveSize, tag); };
    struct Case {
        const char* what;
        xlate::FileFormat format;
        std::string broken, good_backup, a, b;
    };
    std::string cut_document = big_document('X');
    // The text ends with the "tag" member and the closing brace, so dropping 10 characters cuts it
    // inside the key, after "t, and leaves it unparsable.
    cut_document.resize(cut_document.size() - 10);
    // The letters tell the copies apart: X is the broken target, G the good backup, and A and B
    // are the new contents. The broken save is half an image, 131072 of 262144 bytes.
    const std::vector<Case> cases = {
        {"settings", xlate::config::settings_file_format(), cut_document, big_document('G'), big_document('A'),
         big_document('B')},
        {"save", xlate::save_file_format(kSaveSize), image('X').substr(0, kSaveSize / 2), image('G'), image('A'),
         image('B')},
    };
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const fs::path file = dir_ / "file";
    const auto reset = [&](const Case& c) {
        // The two temporary names are cleared too, because a killed child can leave them behind.
        for (const char* suffix : {"", ".bak", ".temp", ".bak.temp"}) {
            fs::remove(fs::path(file) += suffix);
        }
        write_text(file, c.broken);
        write_text(xlate::backup_path_for(file), c.good_backup);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kills are spread over about the first two writes, however fast this disk is.
        reset(c);
        using std::chrono::microseconds;
        // Times two complete writes from the same starting state as the rounds. The first of them
        // replaces the broken target, and the second has a good target to back up, so the kills
        // can hit both kinds of write.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(xlate::write_file_with_backup(file, c.a, c.format));
        ASSERT_TRUE(xlate::write_file_with_backup(file, c.b, c.format));
        const auto span = std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
        // The upper bound is at least 1000 microseconds, so a span measured as 400 still gives a
        // range of 0 to 1000 and not one too narrow to spread the kills.
        std::uniform_int_distribution<int64_t> delay_us(0, std::max<int64_t>(span.count(), 1000));
        for (int round = 0; round < 200; ++round) {
            // Without a reset the next round would begin with a good target from the previous
            // child, and the dangerous state would be tested just once.
            reset(c);
            kill_while_writing(file, c.format, c.a, c.b, microseconds(delay_us(rng)));
            const xlate::SafeReadResult r = xlate::open_input_file_with_backup(file, c.format);
            ASSERT_NE(r.source, xlate::ReadSource::None) << "round " << round << ": no usable copy left";
            const std::string got(r.bytes.begin(), r.bytes.end());
            // G is right if the kill came before the first new target was in place, and A or B
            // afterwards. X would mean that the broken content was accepted.
            ASSERT_TRUE(got == c.good_backup || got == c.a || got == c.b) << "round " << round;
        }
    }
}

using SafeWriteFullDisk = xlate::test::SmallTmpfsTest;

// Three writers meet the same full disk, and each must fail without touching its good file: the
// settings through Config, the save through SaveData, and a direct call. The old contents are read
// before fill_up so they can be compared byte for byte afterwards.
TEST_F(SafeWriteFullDisk, WriteFailsIsReportedAndKeepsTheGoodFile) {
    // A settings group, the save file and a plain file, all good before the disk fills.
    xlate::register_config_path(dir_);
    xlate::config::Config config("General", "general", false);
    config.add_bool_option("on", "On", "", true);
    ASSERT_TRUE(config.save(config.to_json()));
    const std::string settings_before = read_text(dir_ / "general.json");

    std::vector<std::string> reported;
    // The second callback does the real safe write, so a full disk reaches SaveData as it would in
    // the program. The third collects the messages that the checks below count.
    xlate::SaveData save({[] { return false; },
                          [](const fs::path& p, std::span<const uint8_t> b) {
                              return xlate::write_file_with_backup(p, b, xlate::save_file_format(b.size()));
                          },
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
    ASSERT_TRUE(xlate::write_file_with_backup(plain, std::string_view("{\"v\": 1}"), kAnyFile));

    fill_up();

    const xlate::SafeWriteResult plain_result =
        xlate::write_file_with_backup(plain, std::string_view("{\"v\": 2, \"more\": \"text\"}"), kAnyFile);
    EXPECT_EQ(plain_result.status, xlate::SafeWriteStatus::TempWriteFailed);
    // The result must carry the system's own reason, ENOSPC, and not just the fact that the write
    // failed.
    EXPECT_NE(plain_result.text().find(std::strerror(ENOSPC)), std::string::npos) << plain_result.text();
    EXPECT_EQ(read_text(plain), "{\"v\": 1}");

    const uint8_t changed[4] = {9, 9, 9, 9};
    // This still succeeds on the full disk because it changes the copy in memory; write_file is
    // the step that needs space.
    ASSERT_TRUE(save.write(changed, 0, 4));
    EXPECT_FALSE(save.write_file());
    // Comparing the whole list also makes sure that the message was shown once and not repeated.
    EXPECT_EQ(reported, std::vector<std::string>{xlate::kSaveWriteFailedMessage});
    EXPECT_EQ(read_text(save_file), save_before);

    config.set_option_value("on", false);
    EXPECT_FALSE(config.save(config.to_json()));
    EXPECT_EQ(read_text(dir_ / "general.json"), settings_before);

    for (const fs::path& p : {plain, save_file, dir_ / "general.json"}) {
        // A temporary file left behind would go on using space on a disk that has none to spare.
        EXPECT_FALSE(fs::exists(xlate::temp_path_for(p))) << p;
    }
}

TEST_F(SafeWriteFullDisk, BackupThatDoesNotFitLeavesTheTargetAlone) {
    // 6 pages of target and 6 of ".temp" fit in 16; the 6 of ".bak" do not.
    const fs::path file = dir_ / "big.bin";
    const std::string old_content(24 * 1024, 'o');
    // There is no earlier target, so this write makes no backup and ends with 6 pages in use.
    ASSERT_TRUE(xlate::write_file_with_backup(file, old_content, kAnyFile));
    const xlate::SafeWriteResult r = xlate::write_file_with_backup(file, std::string(24 * 1024, 'n'), kAnyFile);
    // The status must name the backup step, since the new content itself had been written in full.
    // The target may not be replaced at this point, because its old content has no second copy
    // yet.
    EXPECT_EQ(r.status, xlate::SafeWriteStatus::BackupFailed);
    EXPECT_EQ(read_text(file), old_content);
    EXPECT_FALSE(fs::exists(xlate::temp_path_for(file)));
    // The half-written backup copy must go as well, or its pages would stay taken for the next
    // attempt.
    EXPECT_FALSE(fs::exists(xlate::temp_path_for(xlate::backup_path_for(file))));
}

} // namespace

} // namespace xlate::test
