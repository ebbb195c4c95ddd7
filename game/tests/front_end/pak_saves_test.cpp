// The front end's saves on a Controller Pak through the whole stack: a blank
// pak, the note created with the whole image, settings, a league and
// profiles stored and found again by a new process, neighbours of a record
// left alone, a pak swapped between operations, a Rumble Pak, a damaged ID
// area, failed reads and writes, and a damaged block repaired by its load.
// Every pak a test leaves is a sound file system.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/engine/hand_over_records.h"
#include "pak_saves_fixture.h"
#include "platform/platform.h"
#include "testsupport/files.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"
#include "xlate/save_data.h"

namespace brx::front_end::test {
namespace {

using engine::OptionBytes;
using G = engine::GameSetupRecord;
using E = engine::SetupEntry;
using W = RecordWorkArea;
using xlate::read;
using xlate::write;

// The note's first data page on a one-bank pak, in 32-byte blocks.
constexpr std::size_t kFirstNoteBlock = 5 * 8;

// The tests compare three places: the live records in memory, the save image at kSaveImage and the
// note on the pak. A load fills the image from the pak, and separate routines take values from the
// image to the live records, so a test that reloads makes two calls.
class PakSavesOnAPak : public PakSaves {
protected:
    // Item 38 is the one the tests load to find out whether the note exists, 0 is the first block,
    // and kWholeImageItem fills the whole image, which the profiles need.
    int32_t load(uint32_t item) { return locked(0x800B9CE8, {item}); }
    int32_t write_item(uint32_t item) { return locked(0x800B9D74, {item}); }
    // The dialogs make sure of the pak before they create the note.
    int32_t create() {
        // The answer is dropped because a pak without the note gives kPakNoNote here, the expected
        // state before a create.
        locked(0x800B9CA4);
        return locked(0x800B9E14);
    }
    void set_option(uint32_t k, uint8_t v) { write(ram, engine::kOptions.address, OptionBytes::match, k, v); }
    uint8_t option(uint32_t k) const { return read(ram, engine::kOptions.address, OptionBytes::match, k); }
    uint8_t music() const { return read(ram, engine::kOptions.address, OptionBytes::music_level); }
    uint32_t record(uint32_t i) const { return PakSaveImage::records.at(kSaveImage, i); }
    // A profile in the work area, stored into record i and written.
    int32_t store_profile(uint32_t i, uint8_t seed) {
        const uint32_t work = kRecordWorkArea.address;
        // The text counts up from the seed, so the seed can be read back from the first byte of
        // the work area.
        for (uint32_t b = 0; b < 16; b++) {
            ram.set_u8(work + W::first_text + b, static_cast<uint8_t>(seed + b));
        }
        write(ram, work, W::kind, uint16_t{1});
        write(ram, W::win_loss.at(work), engine::WinLossRecord::counts, 0, uint32_t{seed} * 7);
        // Seeds lie 131 apart and there are 116 tallies, so two different seeds have no tally
        // value in common. The largest, 255 * 131 + 115 = 33520, still fits 16 bits.
        for (uint32_t k = 0; k < 116; k++) {
            write(ram, work, W::tally_1, k, static_cast<uint16_t>(seed * 131 + k));
        }
        return call_routine(0x800BC0BC, {i});
    }
    // The roster service answers numbers and ids of its own.
    void hook_roster() {
        // The three answers have to agree for one id. For 0x0207 the first gives the low byte, 7,
        // the second turns 7 back into 0x0207, and the third gives bits 8 to 11, which is 2.
        on_call(0x80029830, [](uint8_t*, xlate_context* ctx) { ctx->r2 = ctx->r4 & 0xFF; });
        on_call(0x8002980C, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0x200 | (ctx->r4 & 0xFF); });
        on_call(0x800296B4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = (ctx->r4 >> 8) & 0xF; });
    }
};

TEST_F(PakSavesOnAPak, ABlankPakHasNoNoteAndTheCreatedNoteHoldsTheWholeImage) {
    use_save_buffer(img::formatted(1));
    // The missing note is an answer about a pak that could be read, so the pak counts as open
    // although nothing was loaded.
    EXPECT_EQ(load(38), kPakNoNote);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::pak_open), 1);
    EXPECT_EQ(create(), kPakDone);
    const img::Bytes p = pak();
    EXPECT_EQ(img::entry(p, 1, 0).company, kCompanyCode);
    EXPECT_EQ(note(p), image_bytes());
    EXPECT_EQ(img::note_data(p, 0).size(), kNoteBytes);
    EXPECT_EQ(load(38), kPakDone);
    EXPECT_IMAGE_SOUND(p);
}

TEST_F(PakSavesOnAPak, SettingsALeagueAndProfilesComeBackInANewProcess) {
    use_save_buffer(img::formatted(1));
    ASSERT_EQ(create(), kPakDone);
    hook_roster();
    set_option(1, 3);
    write(ram, engine::kOptions.address, OptionBytes::music_level, uint8_t{7});
    write(ram, engine::kGameSetup.address, G::completed, 0x00C0FFEEu);
    EXPECT_EQ(call_routine(0x800BB268, {0}), kPakDone);
    write(ram, engine::kGameSetup.address, G::mode, uint16_t{0x25});
    // Three entries with the marked one at index 2, the last that counts, so a copy loop that
    // stops one short would lose it.
    write(ram, engine::kGameSetup.address, G::entry_count, int16_t{3});
    write(ram, G::entries.at(engine::kGameSetup.address, 2), E::record, int16_t{0x0207});
    write(ram, G::entries.at(engine::kGameSetup.address, 2), E::variant, uint8_t{2});
    call_routine(0x800BB8B8);
    EXPECT_EQ(call_routine(0x800BA2A4), kPakDone);
    EXPECT_EQ(store_profile(3, 0x41), kPakDone);
    EXPECT_EQ(store_profile(11, 0x61), kPakDone);
    const img::Bytes stored = image_bytes();

    new_process();
    // Option 1 and the mode are cleared in the new process, so the 3 and the 0x25 checked below
    // have to come from the pak.
    set_option(1, 0);
    write(ram, engine::kGameSetup.address, G::mode, uint16_t{0});
    EXPECT_EQ(load(38), kPakDone);
    EXPECT_EQ(call_routine(0x800BB358), kPakDone);
    EXPECT_EQ(music(), 7);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::completed), 0x00C0FFEEu);
    EXPECT_EQ(call_routine(0x800BA55C), 0);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::mode), 0x25);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::entry_count), 3);
    EXPECT_EQ(read(ram, G::entries.at(engine::kGameSetup.address, 2), E::record), 0x0207);
    // The test did not set the page when it filled the entry. 2 is what the hooked roster service
    // answers for 0x0207.
    EXPECT_EQ(read(ram, G::entries.at(engine::kGameSetup.address, 2), E::page), 2);
    EXPECT_EQ(option(1), 3) << "the league's own option word";
    EXPECT_EQ(call_routine(0x800BBF58, {3}), -1) << "profiles wait for the whole-image load";
    EXPECT_EQ(load(kWholeImageItem), kPakDone);
    EXPECT_EQ(image_bytes(), stored);
    EXPECT_EQ(call_routine(0x800BBF58, {11}), 0);
    EXPECT_EQ(ram.u8(kRecordWorkArea.address), 0x61);
    // The count made from the seed: 97 * 7 = 679.
    EXPECT_EQ(read(ram, W::win_loss.at(kRecordWorkArea.address), engine::WinLossRecord::counts, 0), 0x61u * 7);
    EXPECT_IMAGE_SOUND(pak());
}

TEST_F(PakSavesOnAPak, WritingARecordLeavesItsNeighboursOnThePakAsTheyWere) {
    use_save_buffer(img::formatted(1));
    ASSERT_EQ(create(), kPakDone);
    for (uint32_t i : {4u, 5u, 6u}) {
        ASSERT_EQ(store_profile(i, static_cast<uint8_t>(0x30 + i)), kPakDone);
    }
    // Taken from the note and not from the image, since the image could be right while the pak was
    // not.
    const img::Bytes before = note(pak());
    ASSERT_EQ(store_profile(5, 0x77), kPakDone);
    const img::Bytes after = note(pak());
    for (uint32_t i : {4u, 6u}) {
        const auto at = static_cast<std::ptrdiff_t>(PakSaveImage::records.offset + PakRecord::size * i);
        EXPECT_TRUE(std::equal(before.begin() + at, before.begin() + at + PakRecord::size, after.begin() + at)) << i;
    }
    // This covers the new record 5 as well, since the image holds what was just stored.
    EXPECT_EQ(after, image_bytes());
    EXPECT_IMAGE_SOUND(pak());
}

// The second pak is filled in a process of its own. The first is then put back without a new
// process, so the program still remembers the second when it meets the first.
TEST_F(PakSavesOnAPak, APakSwappedBetweenOperationsAnswersChangedAndNeitherPakIsWritten) {
    use_save_buffer(img::formatted(1));
    ASSERT_EQ(create(), kPakDone);
    const img::Bytes first = pak();

    img::Bytes other = img::formatted(1);
    // Formatted paks come out alike, so the other pak gets an identity of its own. A pak keeps it
    // in four copies, in blocks 1, 3, 4 and 6, and they are set alike so that they agree.
    img::set_block(other, 1, img::identity(1, 0x60));
    img::set_block(other, 3, img::identity(1, 0x60));
    img::set_block(other, 4, img::identity(1, 0x60));
    img::set_block(other, 6, img::identity(1, 0x60));
    swap_pak(other);
    new_process();
    ASSERT_EQ(create(), kPakDone);
    store_profile(2, 0x52);
    const img::Bytes second = pak();
    // Holds profile 2 with seed 0x52, which must be gone from the image once the first pak is
    // back.
    const img::Bytes edited = image_bytes();

    swap_pak(first);
    // The status is read through result() below. This store is given up: seed 0x53 does not reach
    // the pak in the port, and the image is replaced by that pak's note.
    store_profile(2, 0x53);
    EXPECT_EQ(result(), kPakChanged);
    EXPECT_EQ(pak(), first) << "nothing written to the pak now in the port";
    EXPECT_EQ(image_bytes(), note(first)) << "the image is the new pak's note";
    EXPECT_NE(image_bytes(), edited);
    EXPECT_EQ(write_item(0), kPakDone) << "the next write goes to the pak in the port";
    EXPECT_IMAGE_SOUND(pak());
    EXPECT_IMAGE_SOUND(second);
}

// Wrecks the four copies of the identity, so none is left to restore the others from. Each call
// builds the same bytes, which lets a test compare a pak with the result of a second call.
img::Bytes damaged_identity() {
    img::Bytes damaged = img::formatted(1);
    for (std::size_t b : {1, 3, 4, 6}) {
        img::set_block(damaged, b, img::filled_bytes(0x5A, img::kBlock));
    }
    return damaged;
}

// The port answers the Rumble Pak probe as a Rumble Pak, so a pak whose ID
// area fails is taken for one.
TEST_F(PakSavesOnAPak, ADamagedIdAreaWithTheRumbleAnswerGives64AndLeavesThePakClosed) {
    use_save_buffer(damaged_identity());
    EXPECT_EQ(locked(0x800B9CA4), kPakIsRumble);
    EXPECT_EQ(result(), kPakIsRumble);
    // Unlike a pak that was read and has no note, this one must not count as open.
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::pak_open), 0);
    EXPECT_EQ(pak(), damaged_identity());
}

TEST_F(PakSavesOnAPak, TheDialogsRepairMendsTheIdAreaAndTheNextOperationSucceeds) {
    use_save_buffer(damaged_identity());
    ASSERT_EQ(locked(0x800B9CA4), kPakIsRumble);
    EXPECT_EQ(locked(0x800BA1E0), kPakDone);
    // The repair mends the pak without opening it, so the next operation has to open it afresh.
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::pak_open), 0);
    // The call that answered kPakIsRumble before the repair now gets as far as looking for the
    // note. It is written out because create() would drop this answer.
    EXPECT_EQ(locked(0x800B9CA4), kPakNoNote);
    EXPECT_EQ(locked(0x800B9E14), kPakDone);
    EXPECT_EQ(note(pak()), image_bytes());
    EXPECT_IMAGE_SOUND(pak());
}

TEST_F(PakSavesOnAPak, AFailedReadChangesNeitherImageNorNoteAndReportsItsStatus) {
    auto& host = use_banked(img::formatted(1));
    ASSERT_EQ(create(), kPakDone);
    const img::Bytes p = pak();
    // The edit sets the image apart from the note, so a load that copied data in before it noticed
    // the failure would be caught.
    ram.set_u8(kSaveImage + 0x10, 0x99); // an edit not yet written
    const img::Bytes image = image_bytes();
    // Aims at the next read of block 40, the note's first: the reads so far plus one. If the
    // create had read it three times, the fourth read would fail.
    host.fail_read = std::pair<std::size_t, int>{kFirstNoteBlock, host.reads_of_block[kFirstNoteBlock] + 1};
    const int32_t status = load(0);
    EXPECT_NE(status, kPakDone);
    EXPECT_EQ(result(), status);
    EXPECT_EQ(image_bytes(), image);
    EXPECT_EQ(pak(), p);
}

TEST_F(PakSavesOnAPak, WithSavingOffAWriteReportsDoneAndLeavesThePak) {
    use_save_buffer(img::formatted(1));
    ASSERT_EQ(create(), kPakDone);
    const img::Bytes p = pak();
    write(ram, kMenuGlobals.address, MenuGlobals::save_off, 1);
    set_option(0, 4);
    EXPECT_EQ(write_item(0), kPakDone);
    EXPECT_EQ(pak(), p);
    write(ram, kMenuGlobals.address, MenuGlobals::save_off, 0);
    // The same write with saving on again shows that it was the flag that spared the pak.
    EXPECT_EQ(write_item(0), kPakDone);
    EXPECT_EQ(note(pak()), image_bytes());
}

TEST_F(PakSavesOnAPak, AFailedWriteIsReportedAsAFailure) {
    auto& host = use_banked(img::formatted(1));
    ASSERT_EQ(create(), kPakDone);
    const std::size_t block = kFirstNoteBlock;
    host.fail_write = brx::test::BankedPakHost::FailWrite{0, block, host.writes_of_block[block] + 1};
    EXPECT_NE(write_item(0), kPakDone);
    EXPECT_NE(result(), kPakDone);
    // The failing block is in the note's data, past the pages that hold the file system's tables,
    // so those must still be sound.
    EXPECT_IMAGE_SOUND(pak());
}

TEST_F(PakSavesOnAPak, ADamagedBlockZeroOnThePakIsRepairedByItsLoad) {
    use_save_buffer(img::formatted(1));
    ASSERT_EQ(create(), kPakDone);
    set_option(0, 5);
    ASSERT_EQ(write_item(0), kPakDone);
    img::Bytes p = pak();
    const auto pages = img::chain(p, 0);
    img::Bytes data = img::note_data(p, 0);
    // Flips one bit in the stored options and changes nothing else in the note, which the load has
    // to notice.
    data[PakBlock0::options_a.offset] ^= 0x40;
    img::set_pages(p, pages, data);
    // The pak goes back in with the same identity, so the load meets damage and not a changed pak.
    swap_pak(p);
    set_option(0, 6);
    EXPECT_EQ(load(0), kPakDone);
    EXPECT_EQ(call_routine(0x800B93A8), 0);
    EXPECT_EQ(option(0), ram.u8(rom::kOptionPageRows.address)) << "the defaults are live";
    // The repair reaches the pak too: note and image agree again without a write by the test.
    EXPECT_EQ(note(pak()), image_bytes());
    EXPECT_IMAGE_SOUND(pak());
}

// Character code c shows as the two bytes 'a' + c % 26, c.
class PakNoteList : public PakSavesOnAPak {
protected:
    void SetUp() override {
        // Two codes to a step, because plant_pair() fills a whole word with the pairs for c and c
        // + 1. An even c also keeps the address, 2 * c further on, a multiple of 4.
        for (uint32_t c = 0; c < 256; c += 2) {
            plant_pair(c);
        }
        plant_word(rom::kPakNoteSeparator.address, 0x2D2D0000); // "--"
        PakSavesOnAPak::SetUp();
    }
    void plant_pair(uint32_t c) {
        const auto text = [](uint32_t code) { return ('a' + code % 26) << 8 | code; };
        // For c = 88, 'X', 88 % 26 = 10 gives 'k' and the next code gives 'l', so the word at
        // offset 176 is 0x6B586C59.
        plant_word(rom::kPakCharacters.address + 2 * c, static_cast<uint32_t>(text(c)) << 16 | text(c + 1));
    }
    std::string display(uint32_t text) const {
        std::string out;
        // Reads the whole field without stopping at a zero byte, since code 0 shows as 'a' and a
        // zero and would cut the text short.
        for (uint32_t i = 0; i < PakNoteEntry::text_size; i++) {
            out += static_cast<char>(ram.u8(text + i));
        }
        return out;
    }
    static std::string shown(const std::string& codes) {
        std::string out;
        for (const char c : codes) {
            // The cast keeps a code above 127 from turning negative where char is signed, which
            // would make the remainder negative too.
            out += static_cast<char>('a' + static_cast<uint8_t>(c) % 26);
            out += c;
        }
        return out;
    }
    // A pak with the game's note (entry 0) and two notes of other games.
    img::Bytes pak_with_foreign_notes() {
        use_save_buffer(img::formatted(1));
        EXPECT_EQ(create(), kPakDone);
        img::Bytes p = pak();
        // Two pages here and one below give sizes of 512 and 256 bytes. Entries 2 and 5 leave gaps
        // in the directory, so a position in the list is not the entry number: position 1 is entry
        // 2 and position 2 is entry 5.
        img::set_chain(p, 1, {100, 101});
        img::set_entry(p, 1, 2, {.game = 0x41424344, .start = 100, .ext = "X", .name = "OTHER"});
        img::set_chain(p, 1, {110});
        img::set_entry(p, 1, 5, {.game = 0x45464748, .start = 110, .name = "PLAIN"});
        EXPECT_IMAGE_SOUND(p);
        swap_pak(p);
        return p;
    }
};

TEST_F(PakNoteList, TheListShowsEveryNoteWithItsSizeNameAndExtension) {
    const img::Bytes p = pak_with_foreign_notes();
    EXPECT_EQ(locked(0x800B9E9C), kPakDone);
    ASSERT_EQ(call_routine(0x800BA108), 3);
    EXPECT_EQ(call_routine(0x800BA114), img::free_pages(p) * 256);
    const uint32_t sizes[] = {kNoteBytes, 512, 256};
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(static_cast<uint32_t>(call_routine(0x800BA0C8, {static_cast<uint32_t>(i)})), sizes[i]) << i;
    }
    const std::string other = display(static_cast<uint32_t>(call_routine(0x800BA088, {1})));
    // The text has fixed fields: 16 name codes fill 32 bytes, the separator takes 2, 4 extension
    // codes take 8, and 6 zero bytes make up 48.
    EXPECT_EQ(other.substr(0, 32), shown(std::string("OTHER") + std::string(11, '\0')));
    EXPECT_EQ(other.substr(32, 2), "--");
    EXPECT_EQ(other.substr(34, 8), shown(std::string("X") + std::string(3, '\0')));
    EXPECT_EQ(other.substr(42), std::string(6, '\0'));
    const std::string plain = display(static_cast<uint32_t>(call_routine(0x800BA088, {2})));
    EXPECT_EQ(plain.substr(32), std::string(16, '\0')) << "no extension, no separator";
    // 3 is one past the last position, and 0xFFFFFFFF is -1 when read as signed.
    for (const uint32_t outside : {3u, 0xFFFFFFFFu}) {
        EXPECT_EQ(static_cast<uint32_t>(call_routine(0x800BA088, {outside})), rom::kPakNoNoteText.address);
        EXPECT_EQ(call_routine(0x800BA0C8, {outside}), 0);
    }
}

TEST_F(PakNoteList, ADeleteOfAListedNoteFreesItAndOnePastTheListIsRefused) {
    pak_with_foreign_notes();
    ASSERT_EQ(locked(0x800B9E9C), kPakDone);
    EXPECT_EQ(locked(0x800BA168, {3}), -1);
    EXPECT_EQ(read(ram, engine::kPollingSuspended), 0) << "polling resumed";
    const int free_before = img::free_pages(pak());
    EXPECT_EQ(locked(0x800BA168, {1}), kPakDone);
    const img::Bytes p = pak();
    // Position 1 is the note with pages 100 and 101, so the delete gives back two pages.
    EXPECT_EQ(img::free_pages(p), free_before + 2);
    EXPECT_IMAGE_SOUND(p);
    call_routine(0x800BA050);
    EXPECT_EQ(locked(0x800B9E9C), kPakDone);
    EXPECT_EQ(call_routine(0x800BA108), 2);
}

TEST_F(PakNoteList, TheSaveDataResetLeavesThePakAndTheSaveBufferAsTheyAre) {
    pak_with_foreign_notes();
    store_profile(0, 0x44);
    const img::Bytes p = pak();
    call_routine(0x800BC490);
    EXPECT_EQ(pak(), p);
    // Profile 0 is still on the pak, but the reset took the loaded records away, so the lookup is
    // refused.
    EXPECT_EQ(call_routine(0x800BBF58, {0}), -1) << "a fresh image";
    EXPECT_EQ(call_routine(0x800B93A8), 0);
}

// ---- Two runs of the program over one save file ------------------------------------

// The two processes are this test binary run again with one of the disabled
// tests below, on the save folder the environment names.
constexpr const char* kSavesVariable = "BRX_PAK_SAVES_FOLDER";

class PakSavesPersistence : public PakSavesOnAPak {
protected:
    static void use_save_file() {
        const char* folder = std::getenv(kSavesVariable);
        ASSERT_NE(folder, nullptr) << "run by TheNoteTheFirstRunCreatedIsFoundByTheNext";
        xlate::register_config_path(folder);
        ASSERT_EQ(xlate::set_save_file_path({}, "pak_saves"), xlate::FileNameError::None);
        xlate::save_data().resize(0);
        xlate::save_data().resize(kestrel::kPakSize);
        xlate::load_save_file();
    }
    static platform::ProgramRun run_process(const std::string& test) {
        // The link names the running binary. The first flag lets a disabled test run, and the
        // filter picks exactly one, so a child does not start the parent test again.
        return platform::run_program(std::filesystem::read_symlink("/proc/self/exe"),
                                     {"--gtest_also_run_disabled_tests", "--gtest_filter=PakSavesPersistence." + test},
                                     1 << 20);
    }
};

TEST_F(PakSavesPersistence, DISABLED_FirstRun) {
    use_save_file();
    xlate::save_data().start_thread();
    // The folder is new, so a blank pak has to be put down before there is a file system to look
    // at.
    ASSERT_TRUE(xlate::save_write(img::formatted(1).data(), 0, kestrel::kPakSize));
    ASSERT_EQ(load(38), kPakNoNote);
    ASSERT_EQ(create(), kPakDone);
    set_option(2, 1);
    call_routine(0x800BB8B8);
    ASSERT_EQ(write_item(0), kPakDone);
    ASSERT_EQ(store_profile(7, 0x35), kPakDone);
    // The runtime's shut-down: the exit flag, then the saving thread's end.
    xlate::set_exited();
    // Joined before the test returns, so the saving is over before the parent starts the second
    // run.
    xlate::join_saving_thread();
}

TEST_F(PakSavesPersistence, DISABLED_SecondRun) {
    // This run formats and creates nothing, so the note has to come from the file.
    use_save_file();
    ASSERT_EQ(load(38), kPakDone);
    EXPECT_EQ(call_routine(0x800BB62C, {11}), 0);
    EXPECT_EQ(option(2), 1);
    ASSERT_EQ(load(kWholeImageItem), kPakDone);
    EXPECT_EQ(call_routine(0x800BBF58, {7}), 0);
    EXPECT_EQ(ram.u8(kRecordWorkArea.address), 0x35);
    EXPECT_IMAGE_SOUND(pak());
}

TEST_F(PakSavesPersistence, TheNoteTheFirstRunCreatedIsFoundByTheNext) {
    const std::filesystem::path folder = xlate::test::fresh_dir("pak_saves");
    // The children inherit the environment, which is how they learn the folder.
    ASSERT_EQ(setenv(kSavesVariable, folder.c_str(), 1), 0);
    const platform::ProgramRun first = run_process("DISABLED_FirstRun");
    ASSERT_TRUE(first.started) << first.error;
    ASSERT_EQ(first.exit_status, 0) << first.output;
    const platform::ProgramRun second = run_process("DISABLED_SecondRun");
    ASSERT_TRUE(second.started) << second.error;
    EXPECT_EQ(second.exit_status, 0) << second.output;
    unsetenv(kSavesVariable);
}

} // namespace
} // namespace brx::front_end::test
