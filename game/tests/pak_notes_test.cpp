// Note lookup, state, counts, free space and note data through the real
// port: hand-made images opened by the routines, the transfers counted at
// the test host, and the image checker run on what each test leaves.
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

// Builds pak images in memory, puts them behind the real port with use_banked, opens them and
// calls the note routines on them. Results are judged by the returned code, by what lands in
// emulated memory, and by the host's transfer counts and final image. Opening comes first because
// the routines refuse an unopened handle with 5, and damage meant for a routine to meet is swapped
// in after it. The other codes met here are 2 for a different pak in the slot, 3 for a broken
// chain and 6 for reading a note never written.
img::Entry note_entry(uint16_t start, const std::string& name, const std::string& ext = "", uint8_t status = 0) {
    return {.game = kNoteGame, .company = kNoteCompany, .start = start, .status = status, .ext = ext, .name = name};
}

TEST_F(PakNotes, LookupMatchesCodesThenNamesAndTheLowestEntryWins) {
    // Entries 2 and 5 share codes and name and differ only in extension, and entry 4 has another
    // name. A search by codes alone therefore has three candidates and must stop at 2, while "AAA"
    // with "Y" must pass over entry 2 and reach 5.
    img::Bytes image = img::formatted(1);
    img::set_chain(image, 1, {0x0005});
    img::set_chain(image, 1, {0x0006});
    img::set_chain(image, 1, {0x0007});
    img::set_entry(image, 1, 2, note_entry(0x0005, "AAA", "X"));
    img::set_entry(image, 1, 4, note_entry(0x0006, "BBB"));
    img::set_entry(image, 1, 5, note_entry(0x0007, "AAA", "Y"));
    use_banked(image);
    ASSERT_EQ(open(), 0u);
    struct Case {
        const char* name;
        NoteId id;
        bool names;
        uint32_t result;
        int32_t number;
    };
    // A failed search returns 5 and also stores -1. With both codes 0 the search matches an unused
    // directory entry, so entry 0 is found although notes exist at 2, 4 and 5.
    const Case cases[] = {
        {"codes alone", {}, false, 0, 2},
        {"name", {.name = "BBB"}, true, 0, 4},
        {"name and extension", {.name = "AAA", .ext = "Y"}, true, 0, 5},
        {"extension differs", {.name = "AAA", .ext = "Z"}, true, 5, -1},
        {"other game code", {.game = kNoteGame + 1}, false, 5, -1},
        {"codes 0, no names: the first free entry", {.company = 0, .game = 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker is set anew for each case, so a routine that stored nothing could not pass on
        // the number left by the case before.
        rdram.set_u32(kNoteNumber, 0x1234);
        EXPECT_EQ(find(c.id, c.names), c.result);
        EXPECT_EQ(number(), c.number);
    }
    EXPECT_TRUE(guards_intact());
    EXPECT_IMAGE_SOUND(this->image());
}

TEST_F(PakNotes, LookupLeavesTheNumberWhenADirectoryReadFails) {
    img::Bytes image = img::formatted(1);
    BankedPakHost& host = use_banked(image);
    ASSERT_EQ(open(), 0u);
    host.reads_of_block.clear(); // the read counts of the failure start again
    // Block 24 + 3 holds directory entry 3, so the search has gone through entries 0 to 2 without
    // a match when the read fails.
    host.fail_read = {{24 + 3, 1}};
    rdram.set_u32(kNoteNumber, 0x1234);
    const uint32_t r = find({}, false);
    // The failure must not look like success or like "no such note" (5). The number also stays
    // 0x1234, where a completed search without a match would have stored -1.
    EXPECT_NE(r, 0u);
    EXPECT_NE(r, 5u);
    EXPECT_EQ(rdram.u32(kNoteNumber), 0x1234u);
}

// An 80-page note in pages 5..84, written once.
img::Bytes image_with_full_note(const img::Bytes& contents) {
    // 80 pages of 256 bytes are 0x5000 bytes, so contents must have that size. The entry is marked
    // written, since reading it would otherwise give 6.
    img::Bytes image = img::formatted(1);
    const std::vector<uint16_t> pages = run_of(0x0005, 80);
    img::set_chain(image, 1, pages);
    img::set_pages(image, pages, contents);
    img::set_entry(image, 1, 1, note_entry(0x0005, "FULL", "", kNoteWritten));
    return image;
}

TEST_F(PakNotes, ReadingAWholeNoteTakesOneBlockReadEachAndOneTableRead) {
    const img::Bytes contents = pattern_bytes(0x5000, 1);
    BankedPakHost& host = use_banked(image_with_full_note(contents));
    ASSERT_EQ(open(), 0u);
    host.reads_of_block.clear();
    // host.reads is a running total that clearing reads_of_block does not reset, so the test
    // compares differences.
    const int reads = host.reads;
    ASSERT_EQ(transfer(1, 0, 0, 0x5000), 0u);
    EXPECT_EQ(data(0x5000), contents);
    // Same-pak test, directory block, bank 0's table once for 79 links, 640 blocks.
    EXPECT_EQ(host.reads - reads, 1 + 1 + 8 + 640);
    // Blocks 8 to 15 are page 1, the table of bank 0. Following 79 links must not read it again
    // for each page.
    for (std::size_t b = 8; b < 16; b++) {
        EXPECT_EQ(host.reads_of_block[b], 1) << b;
    }
    // At 8 blocks to the page, pages 5 to 84 are blocks 40 to 679, which makes the 640 data
    // blocks. ASSERT stops at the first wrong count instead of reporting hundreds.
    for (std::size_t b = 40; b < 85 * 8; b++) {
        ASSERT_EQ(host.reads_of_block[b], 1) << b;
    }
    // A range from the middle: page 3's second block on.
    ASSERT_EQ(transfer(1, 0, 3 * 256 + 32, 96), 0u);
    EXPECT_EQ(data(96), img::Bytes(contents.begin() + 3 * 256 + 32, contents.begin() + 3 * 256 + 128));
    EXPECT_TRUE(guards_intact());
}

TEST_F(PakNotes, TransferArgumentsOutOfRangeGiveFiveWithoutATransfer) {
    BankedPakHost& host = use_banked(image_with_full_note(pattern_bytes(0x5000, 2)));
    ASSERT_EQ(open(), 0u);
    struct Case {
        const char* name;
        int32_t note;
        int32_t offset;
        int32_t count;
    };
    // Offset and count must be multiples of 32, the count above 0, the offset not negative and the
    // note within 0..15. Each row breaks one of these and keeps the other arguments valid, so the
    // 5 has a single cause.
    const Case cases[] = {
        {"offset 16", 1, 16, 32},   {"count 48", 1, 0, 48}, {"count 0", 1, 0, 0},   {"count -32", 1, 0, -32},
        {"offset -32", 1, -32, 32}, {"note -1", -1, 0, 32}, {"note 16", 16, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = host.reads + host.writes;
        for (const uint32_t flag : {0u, 1u}) {
            EXPECT_EQ(transfer(c.note, flag, c.offset, c.count), 5u);
        }
        EXPECT_EQ(host.reads + host.writes, before);
    }
    // Clearing the status makes the handle look unopened while the arguments are valid, so this 5
    // comes from the handle check alone.
    xlate::write(rdram.base(), kPakHandleAddress, PakHandle::status, 0);
    const int before = host.reads + host.writes;
    EXPECT_EQ(transfer(1, 0, 0, 32), 5u) << "handle not opened";
    EXPECT_EQ(host.reads + host.writes, before);
}

TEST_F(PakNotes, OnlyAFirstWriteWithFlagOneMarksTheNote) {
    img::Bytes image = img::formatted(1);
    // The chain runs from page 9 down to page 7, so code that took the next page number instead of
    // following the link would write the second half to the wrong page.
    img::set_chain(image, 1, {0x0009, 0x0007});
    img::set_entry(image, 1, 3, note_entry(0x0009, "NEW"));
    BankedPakHost& host = use_banked(image);
    ASSERT_EQ(open(), 0u);
    EXPECT_EQ(transfer(3, 0, 0, 32), 6u) << "never written";

    const img::Bytes first = pattern_bytes(512, 3);
    put_data(first);
    host.written_blocks.clear();
    EXPECT_EQ(transfer(3, 2, 0, 512), 0u) << "flag 2 writes without marking";
    // The data is taken straight from the image because the routine still refuses to read the note
    // with 6 while its status is 0.
    EXPECT_EQ(img::note_data(host.image(), 3), first);
    EXPECT_EQ(img::entry(host.image(), 1, 3).status, 0);
    EXPECT_EQ(transfer(3, 0, 0, 32), 6u);

    host.written_blocks.clear();
    const img::Bytes second = pattern_bytes(256, 4);
    put_data(second);
    // This write covers only the second page, which shows that marking depends on flag 1 and not
    // on starting at offset 0. The directory block is written exactly once for it.
    EXPECT_EQ(transfer(3, 1, 256, 256), 0u);
    EXPECT_EQ(img::entry(host.image(), 1, 3).status, kNoteWritten);
    EXPECT_EQ(std::count(host.written_blocks.begin(), host.written_blocks.end(), 24 + 3), 1);
    EXPECT_EQ(host.bank(), 0);

    // The data buffer still holds second, so this write puts its first 32 bytes at the start of
    // the note. The result is 32 bytes of second, bytes 32 to 255 of first, then all of second.
    host.written_blocks.clear();
    EXPECT_EQ(transfer(3, 1, 0, 32), 0u);
    EXPECT_EQ(std::count(host.written_blocks.begin(), host.written_blocks.end(), 24 + 3), 0) << "marked already";
    // The read goes to a different address from the writes, so bytes left in the source buffer
    // cannot pass for data read from the pak.
    ASSERT_EQ(transfer(3, 0, 0, 512, kNoteData + 0x1000), 0u);
    img::Bytes expected(first.begin(), first.begin() + 256);
    expected.insert(expected.end(), second.begin(), second.end());
    std::copy_n(second.begin(), 32, expected.begin()); // the last write's block
    EXPECT_EQ(data(512, kNoteData + 0x1000), expected);
    EXPECT_IMAGE_SOUND(host.image());
}

TEST_F(PakNotes, TransferPastTheChainsEndStopsThereWithFive) {
    img::Bytes image = img::formatted(1);
    const img::Bytes contents = pattern_bytes(512, 5);
    img::set_chain(image, 1, {0x0020, 0x0021});
    img::set_pages(image, {0x0020, 0x0021}, contents);
    img::set_entry(image, 1, 0, note_entry(0x0020, "TWO", "", kNoteWritten));
    use_banked(image);
    ASSERT_EQ(open(), 0u);
    // The note has 512 bytes and 768 are asked for. The fill shows how far the transfer got: two
    // pages arrive before the 5, and the last 256 bytes of the buffer keep 0xEE.
    rdram.fill(kNoteData, 0x300, 0xEE);
    EXPECT_EQ(transfer(0, 0, 0, 0x300), 5u);
    EXPECT_EQ(data(512), contents);
    EXPECT_EQ(data(256, kNoteData + 512), img::filled_bytes(0xEE, 256));
    EXPECT_EQ(transfer(0, 0, 512, 32), 5u) << "an offset past the end";
}

TEST_F(PakNotes, StateCountsTheChainAndRefusesBrokenOrEmptyEntries) {
    img::Bytes image = img::formatted(1);
    img::set_chain(image, 1, {0x0005, 0x0030, 0x0031});
    img::set_entry(image, 1, 0, note_entry(0x0005, "STATE", "EX"));
    img::set_chain(image, 1, {0x0040, 0x0041});
    img::set_entry(image, 1, 1, note_entry(0x0040, "BROKEN"));
    img::set_chain(image, 1, {0x0050, 0x0051});
    img::set_entry(image, 1, 2, note_entry(0x0050, "LOOP"));
    img::set_chain(image, 1, {0x0060});
    img::set_entry(image, 1, 3, note_entry(0x0060, "NOCOMPANY"));
    BankedPakHost& host = use_banked(image);
    ASSERT_EQ(open(), 0u);
    // What goes wrong after the opening's check.
    img::Bytes later = host.image();
    // Starting from the opened image keeps the pak's identity, so the calls below get past the
    // same-pak test and reach the damage. Page 0x41 now links to the free value and page 0x51
    // links back to 0x50.
    img::set_link(later, 1, 0, 0x41, img::kFree);
    img::set_link(later, 1, 0, 0x51, 0x0050);
    img::Entry no_company = note_entry(0x0060, "NOCOMPANY");
    no_company.company = 0;
    img::set_entry(later, 1, 3, no_company);
    swap_image(later);

    rdram.fill(kNoteState, 32, 0xEE);
    // The size is the length of the chain, 3 pages or 768 bytes, and must be right although the
    // pages 0x05, 0x30 and 0x31 are not adjacent.
    ASSERT_EQ(state(0), 0u);
    const uint8_t* r = rdram.base();
    EXPECT_EQ(xlate::read(r, kNoteState, NoteState::file_size), 3u * 256);
    EXPECT_EQ(xlate::read(r, kNoteState, NoteState::game_code), kNoteGame);
    EXPECT_EQ(xlate::read(r, kNoteState, NoteState::company_code), kNoteCompany);
    EXPECT_EQ(rdram.bytes(kNoteState + 10, 4), (img::Bytes{'E', 'X', 0, 0}));
    EXPECT_EQ(rdram.bytes(kNoteState + 14, 5), (img::Bytes{'S', 'T', 'A', 'T', 'E'}));
    EXPECT_EQ(rdram.bytes(kNoteState + 30, 2), img::filled_bytes(0xEE, 2)) << "padding untouched";

    EXPECT_EQ(state(1), 3u) << "chain ending in 0x0003";
    EXPECT_EQ(state(2), 3u) << "a chain that loops ends at the pak's page count";
    EXPECT_EQ(state(3), 5u) << "company code 0";
    EXPECT_EQ(state(4), 5u) << "a free entry";
    EXPECT_EQ(state(16), 5u);
    EXPECT_EQ(state(-1), 5u);
}

TEST_F(PakNotes, CountsAndFreeSpaceOverAllBanks) {
    BankedPakHost& host = use_banked(img::formatted(1));
    EXPECT_EQ(free_space(), 5u) << "never opened";
    EXPECT_EQ(counts(), 5u);
    EXPECT_EQ(state(0), 5u);
    EXPECT_EQ(host.reads + host.writes, 0);

    ASSERT_EQ(open(), 0u);
    ASSERT_EQ(free_space(), 0u);
    // One bank has 128 pages, of which 0 to 4 are taken by the system area, leaving 123 * 256 =
    // 31488 bytes.
    EXPECT_EQ(word_a(), 31488);

    img::Bytes image = img::formatted(3);
    // The high byte of a page number is its bank, so this chain goes from bank 0 through page 5 of
    // bank 1 to page 0x50 of bank 2.
    img::set_chain(image, 3, {0x0010, 0x0011, 0x0105, 0x0250});
    img::set_entry(image, 3, 7, note_entry(0x0010, "ACROSS"));
    img::set_chain(image, 3, {0x0020});
    img::set_entry(image, 3, 12, note_entry(0x0020, "SMALL"));
    use_banked(image);
    ASSERT_EQ(open(), 0u);
    ASSERT_EQ(free_space(), 0u);
    // With three banks the system area takes 9 pages of bank 0, leaving 119, and one page of each
    // further bank, leaving 127. The two notes use 4 + 1 pages, so 368 pages or 94208 bytes
    // remain.
    EXPECT_EQ(word_a(), (119 + 127 + 127 - 5) * 256);
    ASSERT_EQ(counts(), 0u);
    EXPECT_EQ(word_a(), 16);
    EXPECT_EQ(word_b(), 2);
    ASSERT_EQ(state(7), 0u);
    EXPECT_EQ(xlate::read(rdram.base(), kNoteState, NoteState::file_size), 4u * 256);
    EXPECT_IMAGE_SOUND(this->image());
}

TEST_F(PakNotes, AnotherPakInTheSlotGivesTwoBeforeAnyAccess) {
    BankedPakHost& host = use_banked(image_with_full_note(pattern_bytes(0x5000, 6)));
    ASSERT_EQ(open(), 0u);
    img::Bytes other = host.image();
    // Only the identity copies change. Note 1 and its data are still there, so the calls below
    // would succeed if the routines did not compare identities first.
    for (const std::size_t b : {1, 3, 4, 6}) {
        img::set_block(other, b, img::identity(1, 0x77));
    }
    swap_image(other);
    host.written_blocks.clear();
    const int reads = host.reads;
    EXPECT_EQ(transfer(1, 1, 0, 32), 2u);
    EXPECT_EQ(state(1), 2u);
    EXPECT_EQ(free_space(), 2u);
    EXPECT_EQ(counts(), 2u);
    EXPECT_EQ(find({}, false), 2u);
    EXPECT_EQ(host.reads - reads, 5) << "the identity block alone, once each";
    EXPECT_TRUE(host.written_blocks.empty());
}

} // namespace

} // namespace brx::test
