// FIFOs and links planted in place of the program's files: a read never waits
// for a writer, and a write never goes through a link to somewhere else.
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/files.h"
#include "testsupport/rom_builder.h"

#include "xlate/config_store.h"
#include "xlate/game_table.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"
#include "xlate/safe_file.h"
#include "xlate/save_data.h"

namespace xlate::test {

namespace {

namespace fs = std::filesystem;
using xlate::config::Config;
using xlate::config::ConfigValue;

constexpr const char* kSpecialGameId = "test.special";
// Used for both the save buffer and the expected contents, which are compared whole and so must
// have the same length.
constexpr std::size_t kSaveSize = 2048;

// Built once and shared: the hash registered in SetUp and the bytes written as the picked ROM must
// come from the same image.
const RomBuilder& special_rom() {
    static const RomBuilder rom = RomBuilder(0x1000).pattern(3).internal_name("SPECIAL");
    return rom;
}

// Keeps the program's folder one level below the test's own, so that files the user picks and the
// targets of planted links lie outside it.
class SpecialFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fresh_dir("special-files");
        app_ = dir_ / "app";
        fs::create_directories(app_ / "saves");
        xlate::register_config_path(app_);
        // The game table is shared by the process, so it is emptied before and after each test to
        // keep entries from leaking between tests.
        xlate::clear_game_table_for_tests();
        xlate::GameEntry game;
        game.rom_hash = special_rom().hash();
        game.internal_name = "SPECIAL";
        game.display_name = "Special files test game";
        game.game_id = kSpecialGameId;
        xlate::register_game(game);
    }
    void TearDown() override {
        xlate::clear_game_table_for_tests();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path settings_file() const { return app_ / "general.json"; }
    // Must name the file that make_save gets from set_file_path({}, "game"), or the tests would
    // plant their FIFO where nothing looks.
    fs::path save_file() const { return app_ / "saves" / "game.bin"; }

    // Builds a save whose write hook goes straight to write_file_with_backup, so the tests meet
    // the real handling of temporary and backup files. Its buffer is not loaded yet: a test calls
    // load_file itself.
    std::unique_ptr<xlate::SaveData> make_save() const {
        auto save = std::make_unique<xlate::SaveData>(
            xlate::SaveData::Hooks{[] { return false; },
                                   [](const fs::path& p, std::span<const uint8_t> b) {
                                       return xlate::write_file_with_backup(p, b, xlate::save_file_format(b.size()));
                                   },
                                   {}});
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(save->set_file_path({}, "game"), xlate::FileNameError::None);
        save->resize(kSaveSize);
        return save;
    }

    fs::path dir_;
    fs::path app_; // the program's folder
};

// The default is true and the backups planted below hold false, so the value shows where it came
// from.
Config make_general() {
    Config config("General", "general", false);
    config.add_bool_option("on", "On", "", true);
    return config;
}

std::vector<uint8_t> buffer_of(const xlate::SaveData& save) {
    std::vector<uint8_t> out(save.size());
    EXPECT_TRUE(save.read(out.data(), 0, out.size()));
    return out;
}

// Runs `work`, which opens the FIFO. Work still going after a long while is
// blocked on it: that is a failure, and writers come and go on the FIFO until
// the work ends.
void run_without_waiting_on(const fs::path& fifo, const std::function<void()>& work) {
    // The work needs a thread of its own so that this one can watch the clock. Simply returning on
    // a timeout would not help, since the destructor of a future from std::async waits for the
    // work to end.
    std::future<void> done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on the FIFO " << fifo;
        while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            // Opening a FIFO for writing with O_NONBLOCK fails at once if no reader is there. If
            // one is waiting, the open releases it and the close gives it end of file. The loop
            // repeats this because the work may open the FIFO more than once.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // Also rethrows here whatever exception the work ended with.
    done.get();
}

TEST_F(SpecialFiles, FifoInPlaceOfAFileIsRefusedWithoutWaitingForAWriter) {
    struct Case {
        const char* what;
        fs::path fifo;
        std::function<void()> work; // runs with the FIFO in place
    };
    // Filled with a byte other than zero, so a restored backup cannot be mistaken for an empty
    // save.
    const std::vector<uint8_t> good_save(kSaveSize, 0x5A);
    const std::vector<Case> cases = {
        {"ROM the user picks", dir_ / "picked.z64",
         [&] { EXPECT_EQ(xlate::select_rom(dir_ / "picked.z64", kSpecialGameId), xlate::RomResult::ReadFailed); }},
        {"stored ROM", xlate::stored_rom_path(kSpecialGameId),
         [&] {
             EXPECT_FALSE(xlate::check_stored_rom(*xlate::find_game(kSpecialGameId)));
             EXPECT_TRUE(fs::is_fifo(xlate::stored_rom_path(kSpecialGameId))) << "not the program's to delete";
         }},
        {"settings file with a good backup", settings_file(),
         [&] {
             // Written inside the work because the loop below removes old backups before each
             // case.
             write_text(xlate::backup_path_for(settings_file()), R"({"on": false})");
             Config config = make_general();
             ASSERT_TRUE(config.load());
             EXPECT_EQ(config.get_option_value("on"), ConfigValue(false));
             ASSERT_TRUE(config.save(config.to_json()));
             EXPECT_TRUE(fs::is_regular_file(settings_file()));
             // A FIFO is no usable settings file, so the save replaces it without touching the
             // good backup.
             EXPECT_EQ(read_text(xlate::backup_path_for(settings_file())), R"({"on": false})");
         }},
        {"backup of a broken settings file", xlate::backup_path_for(settings_file()),
         [&] {
             write_text(settings_file(), "{\"on\": fa");
             Config config = make_general();
             ASSERT_TRUE(config.load());
             // The file is cut short and its backup is a FIFO, so nothing can be read and the
             // default true remains. The load still succeeds.
             EXPECT_EQ(config.get_option_value("on"), ConfigValue(true));
         }},
        {"save file with a good backup", save_file(),
         [&] {
             write_file(xlate::backup_path_for(save_file()), good_save);
             const auto save = make_save();
             save->load_file();
             EXPECT_EQ(buffer_of(*save), good_save);
             ASSERT_TRUE(save->write_file());
             EXPECT_TRUE(fs::is_regular_file(save_file()));
         }},
        {"save file alone", save_file(),
         [&] {
             const auto save = make_save();
             save->load_file();
             // With no backup either, the save starts as zeros at its full size, and the FIFO is
             // moved out of the way.
             EXPECT_EQ(buffer_of(*save), std::vector<uint8_t>(kSaveSize, 0));
             EXPECT_FALSE(fs::exists(save_file())) << "set aside";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases share these paths, so leftovers of the previous one are cleared first, backups
        // included. Removing a path that does not exist is no error.
        for (const fs::path& p : {settings_file(), save_file(), xlate::stored_rom_path(kSpecialGameId)}) {
            fs::remove(p);
            fs::remove(xlate::backup_path_for(p));
        }
        // Covers FIFO paths outside the list above, such as the picked ROM. mkfifo fails if the
        // name is already taken.
        fs::remove(c.fifo);
        ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0600), 0) << c.fifo;
        run_without_waiting_on(c.fifo, c.work);
    }
}

TEST_F(SpecialFiles, LinksAtTheTemporaryAndBackupNamesAreNeverWrittenThrough) {
    struct Case {
        const char* what;
        fs::path file;
        std::function<void()> first_write; // leaves a usable file, so the next write keeps a backup
        std::function<void()> next_write;
    };
    Config config = make_general();
    const auto save = make_save();
    const fs::path picked = dir_ / "picked.z64";
    // Stored in another byte order than the registered image, yet it must be accepted below by its
    // hash.
    write_file(picked, special_rom().little_endian());
    const std::vector<Case> cases = {
        {"settings", settings_file(), [&] { ASSERT_TRUE(config.save(config.to_json())); },
         [&] {
             // The new value makes the second file differ from the first, so the backup check can
             // tell old contents from new. The byte 7 does the same for the save.
             config.set_option_value("on", false);
             ASSERT_TRUE(config.save(config.to_json()));
         }},
        {"save", save_file(), [&] { ASSERT_TRUE(save->write_file()); },
         [&] {
             const uint8_t v = 7;
             ASSERT_TRUE(save->write(&v, 0, 1));
             ASSERT_TRUE(save->write_file());
         }},
        {"stored ROM", xlate::stored_rom_path(kSpecialGameId), [] {},
         [&] { EXPECT_EQ(xlate::select_rom(picked, kSpecialGameId), xlate::RomResult::Accepted); }},
    };
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.first_write();
        // Stays empty for the stored ROM, which has no first write. The backup checks at the end
        // are then skipped.
        const std::string before = fs::exists(c.file) ? read_text(c.file) : "";
        // The names a write may create on its way: its temporary file, the backup, and the
        // temporary file of the backup. Each link gets a victim of its own, so a failure shows
        // which name was followed.
        const std::vector<fs::path> planted = {xlate::temp_path_for(c.file), xlate::backup_path_for(c.file),
                                               xlate::temp_path_for(xlate::backup_path_for(c.file))};
        for (std::size_t i = 0; i < planted.size(); ++i) {
            const fs::path victim = outside / ("victim" + std::to_string(i));
            write_text(victim, "not the program's");
            // The first write may have left something under this name, and create_symlink fails on
            // an existing path.
            fs::remove(planted[i]);
            fs::create_symlink(victim, planted[i]);
        }
        c.next_write();
        for (std::size_t i = 0; i < planted.size(); ++i) {
            EXPECT_EQ(read_text(outside / ("victim" + std::to_string(i))), "not the program's") << planted[i];
        }
        EXPECT_FALSE(fs::is_symlink(c.file));
        // symlink_status looks at the name itself, while a plain exists follows a link and would
        // judge its target instead.
        EXPECT_FALSE(fs::exists(fs::symlink_status(planted[0])));
        if (!before.empty()) {
            // The planted link must have been replaced by a regular file that holds the contents
            // from before the second write.
            EXPECT_FALSE(fs::is_symlink(planted[1]));
            EXPECT_EQ(read_text(planted[1]), before);
        }
    }
}

} // namespace

} // namespace xlate::test
