/*
 * Checks how a ROM image chosen by the user becomes the stored copy, and how that copy is verified
 * and loaded later. A test image goes through select_rom, which compares it with the registered
 * game's name and hash and writes a big-endian file by way of a temporary one. check_stored_rom
 * and load_stored_rom then judge that file strictly, with no conversion or padding. The game
 * table, the valid-ROM set and the config path are shared by the whole process, so the fixture
 * sets them up anew for each test and works in a fresh folder.
 */
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "testsupport/files.h"
#include "testsupport/rom_builder.h"
#include "xlate/game_table.h"
#include "xlate/rom_check.h"
#include "xlate/rom_image.h"
#include "xlate/runtime.h"

namespace xlate::test {

namespace {

namespace fs = std::filesystem;
using xlate::RomResult;

// The stored file takes its name from this ID: test.synthetic.z64.
constexpr const char* kGameId = "test.synthetic";
// Twenty characters with the two trailing spaces, the full width of the name field in an N64
// header.
constexpr const char* kInternalName = "BRX SYNTHETIC TEST  ";
// Not a multiple of 8, so the conversions meet a lone last word.
constexpr std::size_t kTestRomSize = 0x101004;

// The image the test game expects. Its last word is zero, so the same file
// cut short by up to three bytes is accepted after padding.
const RomBuilder& test_rom() {
    // Built once, on first use, since the image is over a megabyte and nearly every test needs it.
    // The last word starts at 0x101000 and is zeroed after the pattern is laid down; in the other
    // order the pattern would cover it.
    static const RomBuilder rom =
        RomBuilder(kTestRomSize).pattern(1).internal_name(kInternalName).word(kTestRomSize - 4, 0);
    return rom;
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// The digest the xxhash package's own tool gives, or nullopt when it cannot run.
std::optional<uint64_t> xxhsum_h3(const fs::path& path) {
    // The quotes keep a path with spaces in one piece, and the tool's error text is dropped so
    // that it does not mix with the test output.
    const std::string command = "xxhsum -H3 '" + path.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    char line[4096] = {};
    const bool got_line = std::fgets(line, sizeof line, pipe) != nullptr;
    // pclose stands first so that it runs even when no line was read. It also gives the exit
    // status, which is not zero if the tool is missing or fails.
    if (pclose(pipe) != 0 || !got_line) {
        return std::nullopt;
    }
    // "XXH3 (<path>) = <16 hex digits>"
    const std::string text(line);
    // Searches from the end, because the path earlier in the line may itself contain "= ".
    const std::size_t eq = text.rfind("= ");
    if (eq == std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(text.substr(eq + 2), nullptr, 16);
}

// Registers one enabled game whose name and hash match test_rom(), with a config folder of its
// own, so no test sees a file stored by another.
class RomCheck : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fresh_dir("rom-test");
        fs::create_directories(dir_ / "config");
        xlate::register_config_path(dir_ / "config");

        // Entries from earlier tests would survive in these process-wide tables, so they are
        // cleared before the game is registered.
        xlate::clear_game_table_for_tests();
        xlate::clear_valid_roms_for_tests();
        xlate::GameEntry game;
        game.rom_hash = test_rom().hash();
        game.internal_name = kInternalName;
        game.display_name = "Synthetic test game";
        game.game_id = kGameId;
        game.enabled = true;
        xlate::register_game(game);
    }

    void TearDown() override {
        xlate::clear_game_table_for_tests();
        xlate::clear_valid_roms_for_tests();
        // The overload with an error code does not throw, so a failed clean-up cannot fail the
        // test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path user_file(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = dir_ / name;
        write_file(path, bytes);
        return path;
    }

    fs::path stored() const { return xlate::stored_rom_path(kGameId); }
    // Appends to the full file name, giving test.synthetic.z64.temp beside the stored copy. This
    // has to match the name that the store uses, or the tests for leftover files would look in the
    // wrong place.
    fs::path temp() const { return fs::path(stored()) += ".temp"; }

    // The starting point for tests that need an earlier copy. A failed ASSERT leaves only this
    // helper: the failure is recorded, but the calling test runs on.
    void accept_good_copy() {
        ASSERT_EQ(xlate::select_rom(user_file("good.z64", test_rom().big_endian()), kGameId), RomResult::Accepted);
        ASSERT_EQ(read_bytes(stored()), test_rom().big_endian());
    }

    fs::path dir_;
};

TEST_F(RomCheck, EveryByteOrderIsAcceptedAndStoredAsTheSameBigEndianFile) {
    const std::pair<const char*, std::vector<uint8_t>> forms[] = {
        {"big-endian", test_rom().big_endian()},
        {"byte-swapped", test_rom().byte_swapped()},
        {"little-endian", test_rom().little_endian()},
    };
    for (const auto& [name, bytes] : forms) {
        SCOPED_TRACE(name);
        // Without this, the copy stored from the previous form would satisfy the checks even if
        // this form stored nothing.
        fs::remove(stored());
        EXPECT_EQ(xlate::select_rom(user_file(std::string(name) + ".rom", bytes), kGameId), RomResult::Accepted);
        EXPECT_EQ(stored().filename(), "test.synthetic.z64");
        EXPECT_EQ(read_bytes(stored()), test_rom().big_endian());
        EXPECT_FALSE(fs::exists(temp()));
    }
    // Only the start fills the valid-ROM set.
    EXPECT_FALSE(xlate::is_rom_valid(kGameId));
}

TEST_F(RomCheck, StoredCopyHasTheDigestThatXxhsumGives) {
    // Starts from the little-endian form, so the digest covers the converted file and not a plain
    // copy of the input.
    ASSERT_EQ(xlate::select_rom(user_file("le.rom", test_rom().little_endian()), kGameId), RomResult::Accepted);
    const std::optional<uint64_t> digest = xxhsum_h3(stored());
    // Has to be an ASSERT, because the next lines read the value out of the optional. It also
    // means that the xxhsum tool must be installed for this test to pass.
    ASSERT_TRUE(digest.has_value()) << "xxhsum -H3 did not run";
    EXPECT_EQ(*digest, test_rom().hash());
    EXPECT_EQ(*digest, xlate::rom_hash(read_bytes(stored())));
}

TEST_F(RomCheck, ImageCutShortOfAWholeWordIsPaddedWithZeros) {
    std::vector<uint8_t> cut = test_rom().big_endian();
    // Leaves 0x101001 bytes, one byte into the last word. Three zeros bring it back to 0x101004,
    // and since that word is zero in the full image, the hash matches again.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(xlate::select_rom(user_file("cut.z64", cut), kGameId), RomResult::Accepted);
    EXPECT_EQ(read_bytes(stored()), test_rom().big_endian());
}

TEST_F(RomCheck, EveryRefusalHasItsCodeAndStoresNothing) {
    std::vector<uint8_t> changed = test_rom().big_endian();
    // One flipped bit far behind the header: the name still matches and the hash does not, which
    // is what separates WrongVersion from OtherGame.
    changed[0x1000] ^= 0x01;
    // Works on a copy, because test_rom() hands out a shared constant image.
    RomBuilder changed_le_builder = test_rom();
    changed_le_builder.word(0x2000, 0xDEADBEEF);

    const std::vector<uint8_t> other_game =
        RomBuilder(kTestRomSize).pattern(2).internal_name("ANOTHER GAME").big_endian();
    // A header that ends inside the internal name: its first 16 bytes match, the rest is missing.
    std::vector<uint8_t> short_header = test_rom().big_endian();
    short_header.resize(0x30);
    std::vector<uint8_t> mark_only = test_rom().big_endian();
    // Four bytes are enough to recognise a ROM and its byte order, so this file gets past the
    // first check and fails on the name instead. With three bytes or fewer the answer is
    // NotAnN64Rom.
    mark_only.resize(4);

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        RomResult expected;
    } cases[] = {
        {"empty", {}, RomResult::ReadFailed},
        {"one byte", {0x80}, RomResult::NotAnN64Rom},
        {"two bytes", {0x80, 0x37}, RomResult::NotAnN64Rom},
        {"three bytes", {0x80, 0x37, 0x12}, RomResult::NotAnN64Rom},
        {"text", bytes_of("This is a text file, not a cartridge.\n"), RomResult::NotAnN64Rom},
        {"another game", other_game, RomResult::OtherGame},
        {"mark only", mark_only, RomResult::OtherGame},
        {"header shorter than the name", short_header, RomResult::OtherGame},
        {"one byte changed", changed, RomResult::WrongVersion},
        {"one word changed, little-endian", changed_le_builder.little_endian(), RomResult::WrongVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xlate::select_rom(user_file("case.rom", c.bytes), kGameId), c.expected);
    }

    EXPECT_EQ(xlate::select_rom(dir_ / "missing.z64", kGameId), RomResult::ReadFailed);
    // A folder can be named but not read as a file, so it counts as a failed read.
    EXPECT_EQ(xlate::select_rom(dir_, kGameId), RomResult::ReadFailed);

    // Checked once after all the cases: none of them may leave a stored or a temporary file
    // behind.
    EXPECT_FALSE(fs::exists(stored()));
    EXPECT_FALSE(fs::exists(temp()));
}

TEST_F(RomCheck, FileLargerThanTheLargestCartridgeIsRefused) {
    // Sparse files: the size is what matters, not the content.
    const fs::path at_limit = user_file("at-limit.rom", {0x00, 0x01, 0x02, 0x03});
    // Growing a file this way fills it with zeros, so the first four bytes stay 00 01 02 03, which
    // is no ROM mark in any byte order.
    fs::resize_file(at_limit, xlate::kMaxRomSize);
    const fs::path over_limit = user_file("over-limit.rom", test_rom().big_endian());
    // This file starts with the good image, so its size is the only thing checked before the
    // refusal that sets it apart.
    fs::resize_file(over_limit, xlate::kMaxRomSize + 1);

    // The largest size is still read (and then found to carry no mark).
    EXPECT_EQ(xlate::select_rom(at_limit, kGameId), RomResult::NotAnN64Rom);
    EXPECT_EQ(xlate::select_rom(over_limit, kGameId), RomResult::FileTooLarge);
}

TEST_F(RomCheck, UnregisteredGameIsRefusedBeforeTheFileIsRead) {
    // The file does not exist, so ReadFailed would be the answer if the file were looked at before
    // the game.
    EXPECT_EQ(xlate::select_rom(dir_ / "missing.z64", "no.such.game"), RomResult::GameNotRegistered);
    EXPECT_EQ(xlate::select_rom(user_file("good.z64", test_rom().big_endian()), "no.such.game"),
              RomResult::GameNotRegistered);
    EXPECT_FALSE(fs::exists(xlate::stored_rom_path("no.such.game")));
}

TEST_F(RomCheck, BuildWithoutAWholeRomIdentityRefusesEveryImageWithItsOwnCodeAndKeepsTheStoredCopy) {
    std::vector<uint8_t> other_version = test_rom().big_endian();
    other_version[0x1000] ^= 0x01;
    const std::vector<uint8_t> other_game =
        RomBuilder(kTestRomSize).pattern(2).internal_name("ANOTHER GAME").big_endian();
    const struct {
        const char* name;
        uint64_t hash;
        const char* internal_name;
    } identities[] = {
        {"identity set", test_rom().hash(), kInternalName},
        {"name only", 0, kInternalName},
        {"hash only", test_rom().hash(), ""},
        {"none", 0, ""},
    };
    accept_good_copy();
    for (const auto& identity : identities) {
        SCOPED_TRACE(identity.name);
        // Both parts are needed. With just one of them the build could not tell a wrong version
        // from another game, so it accepts nothing.
        const bool whole = identity.hash != 0 && *identity.internal_name != '\0';
        xlate::clear_game_table_for_tests();
        xlate::GameEntry game;
        game.rom_hash = identity.hash;
        game.internal_name = identity.internal_name;
        game.display_name = "Synthetic test game";
        game.game_id = kGameId;
        game.enabled = true;
        xlate::register_game(game);

        // The copy a complete build stored is no mismatch to this one.
        EXPECT_EQ(xlate::check_stored_rom(game), whole);
        EXPECT_EQ(read_bytes(stored()), test_rom().big_endian());

        // Turns the answer of a complete build into the one expected for this row. For "name
        // only", the right image gives NoRomIdentity instead of Accepted.
        const auto verdict = [whole](RomResult result) { return whole ? result : RomResult::NoRomIdentity; };
        EXPECT_EQ(xlate::select_rom(user_file("right.z64", test_rom().big_endian()), kGameId),
                  verdict(RomResult::Accepted));
        EXPECT_EQ(xlate::select_rom(user_file("version.z64", other_version), kGameId),
                  verdict(RomResult::WrongVersion));
        EXPECT_EQ(xlate::select_rom(user_file("other.z64", other_game), kGameId), verdict(RomResult::OtherGame));
        // What is no ROM, or no file, is named as such in every build.
        EXPECT_EQ(xlate::select_rom(user_file("text.z64", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a'}), kGameId),
                  RomResult::NotAnN64Rom);
        // These two answers do not pass through verdict(), because they are reached before the
        // identity matters.
        EXPECT_EQ(xlate::select_rom(dir_ / "absent.z64", kGameId), RomResult::ReadFailed);
        EXPECT_EQ(read_bytes(stored()), test_rom().big_endian());
    }
}

TEST_F(RomCheck, FailedStoreReportsItAndKeepsTheEarlierCopy) {
    accept_good_copy();
    // Written now, because the file size limit set further down applies to the whole process and
    // would cut this file short too.
    const fs::path le = user_file("le.rom", test_rom().little_endian());

    // The temporary file cannot be created.
    fs::create_directory(temp());
    EXPECT_EQ(xlate::select_rom(le, kGameId), RomResult::StoreFailed);
    EXPECT_EQ(read_bytes(stored()), test_rom().big_endian());
    fs::remove(temp());

    // The temporary file is created but the write stops part-way (a file
    // size limit, as a full disk would): the partial file goes.
    {
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // 64 KiB is far below the image's 1,052,676 bytes, so the write starts and then fails.
        // Lowering just the soft limit lets the process raise it again without special rights.
        small.rlim_cur = 64 * 1024;
        // By default SIGXFSZ kills the process when a write passes the limit. Ignored, it lets the
        // write return an error that the store can report.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const RomResult result = xlate::select_rom(le, kGameId);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // The limit and the handler are put back before the EXPECT below, so a failure message
        // from gtest is written under normal conditions.
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(result, RomResult::StoreFailed);
    }
    EXPECT_EQ(read_bytes(stored()), test_rom().big_endian());
    // symlink_status looks at the directory entry itself, so even a dangling link left under this
    // name would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp())));

    // The finished file cannot take the stored copy's place.
    fs::remove(stored());
    // The folder has something in it, so a file cannot be renamed over it. This makes the last
    // step of the store fail after the temporary file was fully written.
    fs::create_directories(stored() / "occupied");
    EXPECT_EQ(xlate::select_rom(le, kGameId), RomResult::StoreFailed);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp())));
}

TEST_F(RomCheck, ConfigPathThatIsAFileMakesTheStoreFail) {
    // A folder path that is really a file: nothing can be created below it, and the file itself
    // must come through unchanged.
    const fs::path not_a_folder = user_file("not-a-folder", bytes_of("x"));
    xlate::register_config_path(not_a_folder);
    EXPECT_EQ(xlate::select_rom(user_file("good.z64", test_rom().big_endian()), kGameId), RomResult::StoreFailed);
    EXPECT_EQ(read_bytes(not_a_folder), bytes_of("x"));
}

TEST_F(RomCheck, StoredCopyChangedOnDiskIsDeletedAtTheNextCheck) {
    // SetUp has registered this game, so the pointer is not null. The reference points into the
    // game table and must not be used after the table is cleared.
    const xlate::GameEntry& game = *xlate::find_game(kGameId);
    EXPECT_FALSE(xlate::check_stored_rom(game)); // none yet: no error, nothing to delete

    accept_good_copy();
    EXPECT_TRUE(xlate::check_stored_rom(game));
    EXPECT_TRUE(fs::exists(stored()));

    std::vector<uint8_t> changed = test_rom().big_endian();
    changed[0x800] ^= 0xFF;
    write_file(stored(), changed);
    // The copy could be read and its content is wrong, so it is deleted. A copy that cannot be
    // read is kept, as the next test shows.
    EXPECT_FALSE(xlate::check_stored_rom(game));
    EXPECT_FALSE(fs::exists(stored()));
}

// A read error may pass; the copy may be good, so it stays. Until it reads
// again the game has no valid ROM.
TEST_F(RomCheck, StoredCopyThatCannotBeReadIsKeptButDoesNotCount) {
    const xlate::GameEntry& game = *xlate::find_game(kGameId);
    // Each case pairs a label with a function that puts something unreadable at the stored path.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        // Reading the process's own memory from offset 0 fails with an I/O error.
        {"read error", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }},
        {"folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder case needs a free name, and the link left by the case before it would be in
        // the way. remove_all deletes a link itself, not what it points to.
        fs::remove_all(stored());
        c.make(stored());
        EXPECT_FALSE(xlate::check_stored_rom(game));
        EXPECT_FALSE(xlate::load_stored_rom(kGameId));
        // A plain exists() on the path would follow the link to its target. symlink_status asks
        // whether the entry itself is still there.
        EXPECT_TRUE(fs::exists(fs::symlink_status(stored()))) << "the copy was deleted";
    }
    // The same name reads again (here the link leads to a good image now).
    fs::remove_all(stored());
    fs::create_symlink(user_file("good.z64", test_rom().big_endian()), stored());
    EXPECT_TRUE(xlate::check_stored_rom(game));
}

TEST_F(RomCheck, StoredCopyIsCheckedWithoutPaddingOrConversion) {
    const xlate::GameEntry& game = *xlate::find_game(kGameId);
    // The right content, but not as the store writes it.
    write_file(stored(), test_rom().little_endian());
    // select_rom accepts these same bytes because it converts them first. Here they are compared
    // as they lie on disk, so the file counts as damaged and is deleted.
    EXPECT_FALSE(xlate::check_stored_rom(game));
    EXPECT_FALSE(fs::exists(stored()));

    std::vector<uint8_t> cut = test_rom().big_endian();
    // One byte short, which select_rom would pad with a zero. The stored copy has to be complete
    // as it is.
    cut.resize(cut.size() - 1);
    write_file(stored(), cut);
    EXPECT_FALSE(xlate::check_stored_rom(game));
    EXPECT_FALSE(fs::exists(stored()));
}

TEST_F(RomCheck, LoadingTheStoredCopyMakesItTheCartridgeImage) {
    accept_good_copy();
    // An ASSERT, because after a failed load the image in place could still be one set by an
    // earlier test.
    ASSERT_TRUE(xlate::load_stored_rom(kGameId));
    const std::span<const uint8_t> rom = xlate::get_rom();
    const std::vector<uint8_t> expected = test_rom().big_endian();
    EXPECT_TRUE(std::equal(rom.begin(), rom.end(), expected.begin(), expected.end()));

    EXPECT_FALSE(xlate::load_stored_rom("no.such.game"));

    // The file is changed after a good load. Loading verifies the copy again, refuses it and
    // deletes it, without relying on an earlier check.
    write_file(stored(), bytes_of("replaced"));
    EXPECT_FALSE(xlate::load_stored_rom(kGameId));
    EXPECT_FALSE(fs::exists(stored()));
    // The image of the earlier load stays in place.
    EXPECT_EQ(xlate::get_rom().size(), expected.size());
}

TEST_F(RomCheck, ValidRomSetHoldsOnlyMarkedGames) {
    // Marking looks at no file: this test has stored no copy, and the game still counts as valid
    // afterwards.
    xlate::mark_rom_valid(kGameId);
    EXPECT_TRUE(xlate::is_rom_valid(kGameId));
    EXPECT_FALSE(xlate::is_rom_valid("no.such.game"));
}

TEST(RomResultText, EveryCodeHasItsOwnText) {
    std::vector<std::string> texts;
    // The codes run without gaps from 0 to kLastRomResult, so a code added at the end is covered
    // once that constant moves with it.
    for (int code = 0; code <= static_cast<int>(xlate::kLastRomResult); code++) {
        const std::string text = xlate::rom_result_text(static_cast<RomResult>(code));
        EXPECT_FALSE(text.empty()) << code;
        // Counted before the text is added to the list; afterwards each text would find itself.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << code;
        texts.push_back(text);
    }
    EXPECT_STREQ(xlate::rom_result_text(RomResult::WrongVersion),
                 "This ROM is the correct game, but the wrong version.\n"
                 "This project requires the NTSC-U N64 version of the game.");
}

} // namespace

} // namespace xlate::test
