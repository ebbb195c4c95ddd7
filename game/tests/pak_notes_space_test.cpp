// Creating, deleting and resizing notes through the real port, on one-bank
// and multi-bank paks: the chains and tables left, the pages cleared and
// read, the transfers the test host counts, and injected write failures.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pak_notes_fixture.h"

namespace brx::test {

namespace {

using namespace brx::syslib;
namespace img = pak_image;

std::vector<uint16_t> joined(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every data page filled with junk, so a page left uncleared shows.
img::Bytes junk_pak(int banks) {
    img::Bytes image = img::formatted(banks);
    for (int bank = 0; bank < banks; bank++) {
        // Bank 0's data starts after its system pages, at page 5 for one bank; the other banks
        // start at page 1, since entry 0 holds the checksum and not a link. The tables are left
        // alone, so the junk pages still count as free.
        for (int page = bank == 0 ? img::first_data_page(banks) : 1; page < 128; page++) {
            img::set_pages(image, {static_cast<uint16_t>(bank << 8 | page)}, img::filled_bytes(0xCC, 256));
        }
    }
    return image;
}

int count_of(const std::vector<std::size_t>& blocks, std::size_t block) {
    return static_cast<int>(std::count(blocks.begin(), blocks.end(), block));
}

// Each test opens an image it has laid out itself, runs the note routines, and then reads the
// host's image with the independent helpers rather than through the routines under test.
class PakNoteSpace : public PakNotes {
protected:
    // Opening does its own transfers, so tests that count blocks clear the host's lists after this
    // call, and tests that compare `writes` take its value after it.
    BankedPakHost& opened(const img::Bytes& image) {
        BankedPakHost& host = use_banked(image);
        EXPECT_EQ(open(), 0u);
        return host;
    }
};

TEST_F(PakNoteSpace, CreationOnAnEmptyPakLinksClearsAndWritesTheTableOnce) {
    img::Bytes image = junk_pak(1);
    // A one-page note in the middle of the free pages, which the new chain has to step over.
    img::set_chain(image, 1, {0x0050});
    img::set_entry(image, 1, 0, {.game = 1, .company = 2, .start = 0x0050, .name = "OTHER"});
    BankedPakHost& host = opened(image);
    host.written_blocks.clear();
    ASSERT_EQ(create({}, 0x5000), 0u);
    EXPECT_EQ(number(), 1) << "the first free entry";
    const img::Bytes after = host.image();
    // 0x5000 bytes are 80 pages, taken from the lowest free page up: 0x05 to 0x4F gives 75, page
    // 0x50 is in use, and 0x51 to 0x55 gives the last 5.
    const std::vector<uint16_t> expected = joined(run_of(0x0005, 75), run_of(0x0051, 5));
    EXPECT_EQ(img::chain(after, 1), expected);
    EXPECT_EQ(img::link(after, 0, 0x55), img::kLast);
    EXPECT_EQ(img::note_data(after, 1), img::filled_bytes(0, 0x5000));
    // Blocks 8 to 15 are the table and 16 to 23 its backup. One write each shows that the 80 links
    // were stored together and not one at a time.
    for (std::size_t b = 8; b < 24; b++) {
        EXPECT_EQ(count_of(host.written_blocks, b), 1) << "table block " << b;
    }
    EXPECT_EQ(after[8 * 32], 0) << "entry 0's high byte holds bank 0";
    const img::Entry e = img::entry(after, 1, 1);
    EXPECT_EQ(e.game, kNoteGame);
    EXPECT_EQ(e.company, kNoteCompany);
    EXPECT_EQ(e.start, 0x0005);
    EXPECT_EQ(e.status, 0);
    // The explicit length keeps the zero after the name in the comparison.
    EXPECT_EQ(e.name.substr(0, 5), std::string("NOTE\0", 5));
    // Block 25 is directory entry 1, as the entries start at block 24 on a one-bank pak.
    EXPECT_EQ(count_of(host.written_blocks, 25), 1);
    EXPECT_EQ(transfer(1, 0, 0, 32), 6u) << "never written";
    EXPECT_IMAGE_SOUND(after);
    EXPECT_TRUE(guards_intact());
}

TEST_F(PakNoteSpace, CreationSizesAndRefusals) {
    struct Case {
        const char* name;
        int32_t size;
        uint32_t result;
        uint32_t file_size;
    };
    // One bank has 123 data pages (5 to 127), so 123 * 256 = 31,488 bytes is the largest note and
    // one byte more gives 7. Sizes of zero or less give 5.
    const Case cases[] = {
        {"1 byte", 1, 0, 256},           {"256 bytes", 256, 0, 256},        {"257 bytes", 257, 0, 512},
        {"all 31,488", 31488, 0, 31488}, {"31,489", 31489, 7, 0},           {"0 bytes", 0, 5, 0},
        {"-255 bytes", -255, 5, 0},      {"-100,000 bytes", -100000, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BankedPakHost& host = opened(img::formatted(1));
        host.written_blocks.clear();
        const int writes = host.writes;
        EXPECT_EQ(create({}, c.size), c.result);
        if (c.result == 0) {
            ASSERT_EQ(state(number()), 0u);
            EXPECT_EQ(xlate::read(rdram.base(), kNoteState, NoteState::file_size), c.file_size);
        } else {
            // A refusal must come before the first write, so the pak stays as it was.
            EXPECT_EQ(host.writes, writes);
        }
        EXPECT_IMAGE_SOUND(host.image());
    }
    BankedPakHost& host = opened(img::formatted(1));
    EXPECT_EQ(create({.company = 0}, 32), 5u);
    EXPECT_EQ(create({.game = 0}, 32), 5u);
    ASSERT_EQ(create({}, 0x5000), 0u);
    const int writes = host.writes;
    EXPECT_EQ(create({}, 0x5000), 9u);
    // 40,000 bytes would not fit even on an empty pak, so 9 here shows that the duplicate is
    // looked for first.
    EXPECT_EQ(create({}, 40000), 9u) << "an existing note before the space";
    EXPECT_EQ(host.writes, writes);
    EXPECT_EQ(create({.name = "OTHER"}, 0x100), 0u) << "another name is another note";
}

TEST_F(PakNoteSpace, FullDirectoryGivesEight) {
    img::Bytes image = img::formatted(1);
    // Sixteen one-page notes fill the directory but leave 107 pages free, so the refusal can only
    // come from the directory. Their game codes differ from the new note's, which rules out 9.
    for (int n = 0; n < 16; n++) {
        img::set_chain(image, 1, {static_cast<uint16_t>(0x10 + n)});
        img::set_entry(image, 1, n,
                       {.game = 100u + static_cast<uint32_t>(n), .start = static_cast<uint16_t>(0x10 + n)});
    }
    BankedPakHost& host = opened(image);
    const int writes = host.writes;
    EXPECT_EQ(create({}, 256), 8u);
    EXPECT_EQ(host.writes, writes);
}

TEST_F(PakNoteSpace, PageClearReturnsItsWriteFailureAfterSelectingBankZero) {
    BankedPakHost& host = opened(img::formatted(3));
    put_data(img::filled_bytes(0x11, 32));
    // Bank 2, page 40, its fourth block: 40 * 8 + 3 = 323.
    host.fail_write = BankedPakHost::FailWrite{2, 40 * 8 + 3, 1};
    host.selects.clear();
    const uint32_t r = run(func_80019E08, {kPakHandleAddress, 40, kNoteData, 2});
    EXPECT_NE(r, 0u);
    // Bank 2 is selected for the page, then bank 0 again in spite of the failure. The handle's
    // active_bank must agree with the host, or later routines would work on the wrong bank.
    EXPECT_EQ(host.selects, (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(host.bank(), 0);
    EXPECT_EQ(xlate::read(rdram.base(), kPakHandleAddress, PakHandle::active_bank), 0);
    for (std::size_t b = 0; b < 8; b++) {
        // Blocks 0 to 3 are each tried once, the failing one included, and the clear stops there
        // without a retry.
        EXPECT_EQ(host.writes_of_block[2u << 16 | (40 * 8 + b)], b <= 3 ? 1 : 0) << "block " << b;
    }
    host.fail_write.reset();
    EXPECT_EQ(run(func_80019E08, {kPakHandleAddress, 128, kNoteData, 0}), 5u) << "no page 128";
}

TEST_F(PakNoteSpace, DeletionFreesAndReadsEveryPageAndKeepsTheReservedByte) {
    img::Bytes image = img::formatted(1);
    // The links run down and then up, so the pages must be found by following the chain and not by
    // counting on from the start.
    const std::vector<uint16_t> pages = {0x0010, 0x0008, 0x0030};
    img::set_chain(image, 1, pages);
    img::set_entry(image, 1, 4,
                   {.game = kNoteGame,
                    .company = kNoteCompany,
                    .start = 0x0010,
                    .status = 2,
                    .reserved = 0x5A,
                    .data_sum = 0x1234,
                    .ext = "E",
                    .name = "NOTE"});
    img::set_chain(image, 1, {0x0040});
    img::set_entry(image, 1, 5, {.start = 0x0040});
    BankedPakHost& host = opened(image);
    host.reads_of_block.clear();
    ASSERT_EQ(remove({.ext = "E"}), 0u);
    const img::Bytes after = host.image();
    for (const uint16_t p : pages) {
        EXPECT_EQ(img::link(after, 0, p), img::kFree);
        for (std::size_t b = 0; b < 8; b++) {
            EXPECT_EQ(host.reads_of_block[p * 8u + b], 1) << "page " << p << " block " << b;
        }
    }
    // The whole entry is zeroed, codes, start, status and sum included, except byte 9, which holds
    // the reserved value.
    img::Bytes cleared(32, 0);
    cleared[9] = 0x5A;
    EXPECT_EQ(img::block(after, 24 + 4), cleared);
    EXPECT_EQ(img::link(after, 0, 0x40), img::kLast) << "the other note stays";
    EXPECT_EQ(remove({.ext = "E"}), 5u);
    EXPECT_EQ(remove({.company = 0}), 5u);
    EXPECT_IMAGE_SOUND(after);
}

TEST_F(PakNoteSpace, ResizingCutsAndGrowsAtTheChainsEnd) {
    img::Bytes image = junk_pak(1);
    const img::Bytes contents = img::Bytes(pattern_bytes(768, 9));
    img::set_chain(image, 1, {0x0005, 0x0006, 0x0009});
    img::set_pages(image, {0x0005, 0x0006, 0x0009}, contents);
    img::set_entry(image, 1, 2,
                   {.game = kNoteGame, .company = kNoteCompany, .start = 0x0005, .status = 2, .name = "NOTE"});
    img::set_chain(image, 1, {0x0007});
    img::set_entry(image, 1, 3, {.start = 0x0007});
    BankedPakHost& host = opened(image);

    host.written_blocks.clear();
    EXPECT_EQ(resize({}, 3 * 256), 0u);
    // 513 bytes still need three pages, so neither the tables nor the entry may be written.
    EXPECT_EQ(resize({}, 3 * 256 - 255), 0u) << "the same page count";
    EXPECT_TRUE(host.written_blocks.empty());
    EXPECT_EQ(resize({}, 0), 5u);
    EXPECT_EQ(resize({.name = "NONE"}, 256), 5u);

    ASSERT_EQ(resize({}, 2 * 256), 0u);
    img::Bytes after = host.image();
    EXPECT_EQ(img::chain(after, 2), (std::vector<uint16_t>{0x0005, 0x0006}));
    EXPECT_EQ(img::link(after, 0, 0x09), img::kFree);
    // Bytes 512 to 767 are the page cut off, and their sum becomes the entry's data_sum. 256 bytes
    // of at most 255 add up to at most 65,280, so the cast loses nothing.
    const unsigned sum = std::accumulate(contents.begin() + 512, contents.end(), 0u);
    EXPECT_EQ(img::entry(after, 1, 2).data_sum, static_cast<uint16_t>(sum));
    EXPECT_IMAGE_SOUND(after);

    host.written_blocks.clear();
    ASSERT_EQ(resize({}, 5 * 256), 0u);
    after = host.image();
    // Three more pages are needed: 0x07 belongs to the other note, so the chain goes on with 0x08,
    // the just freed 0x09, and 0x0A.
    EXPECT_EQ(img::chain(after, 2), (std::vector<uint16_t>{0x0005, 0x0006, 0x0008, 0x0009, 0x000A}));
    for (const uint16_t p : {0x0008, 0x0009, 0x000A}) {
        // Pages 0x08 and 0x0A held junk and 0x09 the note's old bytes, so zeros here prove that
        // growth clears what it takes.
        EXPECT_EQ(img::page_bytes(after, p), img::filled_bytes(0, 256)) << "page " << p;
    }
    EXPECT_EQ(count_of(host.written_blocks, 24 + 2), 0) << "a growing resize leaves the entry";
    ASSERT_EQ(transfer(2, 0, 0, 512), 0u);
    EXPECT_EQ(data(512), img::Bytes(contents.begin(), contents.begin() + 512));
    EXPECT_IMAGE_SOUND(after);

    // 31,488 bytes are 123 pages, 118 more than the note has, but only 117 are free because the
    // other note holds one.
    EXPECT_EQ(resize({}, 31488), 7u);
}

// Three banks: bank 0 holds 119 data pages (9..127).
TEST_F(PakNoteSpace, ChainsAcrossBanksAreMadeCutAndFreed) {
    BankedPakHost& host = opened(junk_pak(3));
    ASSERT_EQ(free_space(), 0u);
    EXPECT_EQ(word_a(), (119 + 127 + 127) * 256);
    ASSERT_EQ(create({}, 130 * 256), 0u);
    img::Bytes after = host.image();
    // 130 pages take all 119 of bank 0 and then 11 of bank 1, 0x0101 to 0x010B.
    const std::vector<uint16_t> expected = joined(run_of(0x0009, 119), run_of(0x0101, 11));
    EXPECT_EQ(img::chain(after, number()), expected);
    EXPECT_EQ(img::link(after, 0, 127), 0x0101);
    EXPECT_EQ(after[img::table_block(1) * 32], 1) << "entry 0's high byte holds the last bank";
    for (const uint16_t p : expected) {
        // The page that continues into the next bank keeps its bytes.
        EXPECT_EQ(img::page_bytes(after, p), img::filled_bytes(p == 0x007F ? 0xCC : 0, 256)) << "page " << p;
    }
    EXPECT_IMAGE_SOUND(after);
    ASSERT_EQ(free_space(), 0u);
    EXPECT_EQ(word_a(), (127 - 11 + 127) * 256);

    const img::Bytes contents = pattern_bytes(130 * 256, 10);
    put_data(contents);
    ASSERT_EQ(transfer(number(), 1, 0, 130 * 256), 0u);
    // Wipes the buffer, so the comparison below sees only what the read brings back.
    rdram.fill(kNoteData, 130 * 256, 0);
    ASSERT_EQ(transfer(number(), 0, 0, 130 * 256), 0u);
    EXPECT_EQ(data(130 * 256), contents);

    ASSERT_EQ(resize({}, 100 * 256), 0u) << "a cut in bank 0 frees across the bank link";
    after = host.image();
    EXPECT_EQ(img::chain(after, number()), run_of(0x0009, 100));
    // The 30 pages cut are 109 to 127 in bank 0 (19 pages) and the 11 in bank 1, which leaves
    // banks 1 and 2 wholly free.
    EXPECT_EQ(img::free_pages(after), 119 - 100 + 127 + 127);
    EXPECT_IMAGE_SOUND(after);

    ASSERT_EQ(resize({}, 125 * 256), 0u);
    // Growing by 25 pages takes the 19 left in bank 0 first, then 6 in bank 1.
    EXPECT_EQ(img::chain(host.image(), number()), joined(run_of(0x0009, 119), run_of(0x0101, 6)));
    ASSERT_EQ(remove({}), 0u);
    after = host.image();
    EXPECT_EQ(img::free_pages(after), 119 + 127 + 127);
    EXPECT_EQ(host.bank(), 0);
    EXPECT_IMAGE_SOUND(after);
}

TEST_F(PakNoteSpace, CutAtABanksLastPageFreesTheNextBanksRun) {
    BankedPakHost& host = opened(img::formatted(3));
    ASSERT_EQ(create({}, 125 * 256), 0u);
    // The new last page is page 127, whose link led to 0x0101. It must become the end mark, and
    // the 6 pages behind it in bank 1 must be freed.
    ASSERT_EQ(resize({}, 119 * 256), 0u);
    const img::Bytes after = host.image();
    EXPECT_EQ(img::chain(after, number()), run_of(0x0009, 119));
    EXPECT_EQ(img::link(after, 0, 127), img::kLast);
    EXPECT_EQ(img::free_pages(after), 127 + 127);
    EXPECT_IMAGE_SOUND(after);
}

TEST_F(PakNoteSpace, CreationEndsWithAPageClearsFailureAndNoEntry) {
    BankedPakHost& host = opened(img::formatted(1));
    host.fail_write = BankedPakHost::FailWrite{0, 7 * 8 + 2, 1}; // the third page's third block
    host.written_blocks.clear();
    EXPECT_NE(create({}, 4 * 256), 0u);
    EXPECT_EQ(host.bank(), 0);
    // Blocks 8 to 23 are the table and its backup, 24 to 39 the directory. Pages are cleared
    // before any of these is written, so a failed clear leaves the pages free and no half-made
    // note.
    for (std::size_t b = 8; b < 40; b++) {
        EXPECT_EQ(count_of(host.written_blocks, b), 0) << "no table or directory block written: " << b;
    }
    EXPECT_EQ(find({}), 5u);
    EXPECT_IMAGE_SOUND(host.image());
}

// A note created after bank 0 filled up lives in bank 1; grown after bank 0
// was emptied, it links back into bank 0. The next opening keeps those pages.
TEST_F(PakNoteSpace, GrowingBackIntoALowerBankSurvivesTheNextOpening) {
    BankedPakHost& host = opened(img::formatted(2));
    // 121 pages are all of bank 0's data pages (7 to 127) on a two-bank pak.
    ASSERT_EQ(create({.name = "FILLER"}, 121 * 256), 0u);
    ASSERT_EQ(create({}, 2 * 256), 0u);
    const int32_t note = number();
    EXPECT_EQ(img::chain(host.image(), note), (std::vector<uint16_t>{0x0101, 0x0102}));
    ASSERT_EQ(remove({.name = "FILLER"}), 0u);
    ASSERT_EQ(resize({}, 4 * 256), 0u);
    EXPECT_EQ(img::chain(host.image(), note), (std::vector<uint16_t>{0x0101, 0x0102, 0x0007, 0x0008}));
    const img::Bytes contents = pattern_bytes(4 * 256, 11);
    put_data(contents);
    ASSERT_EQ(transfer(note, 1, 0, 4 * 256), 0u);

    ASSERT_EQ(open(), 0u);
    EXPECT_EQ(xlate::read(rdram.base(), kPakHandleAddress, PakHandle::status) & 2u, 0u) << "nothing cleared";
    EXPECT_IMAGE_SOUND(host.image());
    // New notes take the lowest free pages and clear them. Had the opening freed 0x0007 and
    // 0x0008, this creation would take them and the read below would not match.
    ASSERT_EQ(create({.name = "LATER"}, 2 * 256), 0u) << "takes no page of the grown note";
    rdram.fill(kNoteData, 4 * 256, 0);
    ASSERT_EQ(transfer(note, 0, 0, 4 * 256), 0u);
    EXPECT_EQ(data(4 * 256), contents);
    EXPECT_IMAGE_SOUND(host.image());
}

// A note whose bank-0 run is a single page: its link into bank 1 names a
// page number another note uses in bank 0.
TEST_F(PakNoteSpace, DeletingAOnePageRunFreesNothingOfAnotherNote) {
    img::Bytes image = img::formatted(2);
    // KEEP holds pages 0x07 to 0x7E, which leaves 0x7F as the only other data page of bank 0.
    img::set_chain(image, 2, run_of(0x0007, 120));
    img::set_entry(image, 2, 0, {.start = 0x0007, .name = "KEEP"});
    // Read without its bank, the link 0x010A would be page 0x0A of bank 0, which lies inside
    // KEEP's chain.
    img::set_chain(image, 2, {0x007F, 0x010A, 0x010B});
    img::set_entry(image, 2, 1, {.game = kNoteGame, .company = kNoteCompany, .start = 0x007F, .name = "NOTE"});
    BankedPakHost& host = opened(image);
    ASSERT_EQ(remove({}), 0u);
    const img::Bytes after = host.image();
    EXPECT_EQ(img::chain(after, 0), run_of(0x0007, 120));
    EXPECT_EQ(img::free_pages(after), 1 + 127);
    EXPECT_IMAGE_SOUND(after);
}

} // namespace

} // namespace brx::test
