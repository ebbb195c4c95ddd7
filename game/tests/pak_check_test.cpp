// Opening and the consistency check through the real port: geometry,
// emptying and label of a one-bank pak, a table of hand-made images on
// paks of one, three and ten banks, the table reads of the link counts, and
// a failed table read inside a link count.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/system_library/controller_pak.h"
#include "game/system_library/pak_records.h"
#include "pak_fixture.h"

namespace brx::test {

namespace {

using namespace brx::syslib;
namespace img = pak_image;

// Gives the cases access to the handle's status word in emulated memory. Bit 1 means opened and
// bit 2 means that the check cleared entries, so a status of exactly 1 is an opened pak with
// nothing cleared.
class PakCheck : public PakTest {
protected:
    uint32_t status() { return xlate::read(rdram.base(), kPakHandleAddress, PakHandle::status); }
};

// Runs one pak in the save buffer through three steps: opening, the label read and write, and
// emptying. Note 3 with chain 5, 6 is there so that emptying has an entry and two links to remove.
TEST_F(PakCheck, OneBankGeometryEmptyingAndLabel) {
    img::Bytes image = img::formatted(1);
    img::set_chain(image, 1, {0x0005, 0x0006});
    img::set_entry(image, 1, 3, {.start = 0x0005});
    // The label in block 7 is filled with 32 nonzero letters, A to Z and then A to F, so a
    // shortened copy or a stray zero shows up in the comparison.
    for (std::size_t i = 0; i < 32; i++) {
        image[7 * 32 + i] = static_cast<uint8_t>('A' + i % 26);
    }
    use_save_buffer(image);
    ASSERT_EQ(open(), 0u);
    const uint8_t* r = rdram.base();
    EXPECT_EQ(xlate::read(r, kPakHandleAddress, PakHandle::first_data_page), 5);
    EXPECT_EQ(xlate::read(r, kPakHandleAddress, PakHandle::dir_size), 16);
    EXPECT_EQ(xlate::read(r, kPakHandleAddress, PakHandle::page_table_block), 8);
    EXPECT_EQ(xlate::read(r, kPakHandleAddress, PakHandle::backup_page_table_block), 16);
    EXPECT_EQ(xlate::read(r, kPakHandleAddress, PakHandle::directory_block), 24);
    EXPECT_EQ(xlate::read(r, kPakHandleAddress, PakHandle::bank_count), 1);
    // The local image hides the fixture's method of the same name, so this-> is needed to fetch
    // the pak's bytes as they are now.
    EXPECT_IMAGE_SOUND(this->image());

    // One byte more than the label is filled, so the 33rd byte tells whether the read writes past
    // its 32.
    rdram.fill(kPakBuffer, 33, 0xEE);
    EXPECT_EQ(run(func_8001ABA0, {kPakHandleAddress, kPakBuffer, kPakLength}), 0u);
    EXPECT_EQ(rdram.u32(kPakLength), 32u);
    EXPECT_EQ(rdram.bytes(kPakBuffer, 32), img::block(image, 7));
    EXPECT_EQ(rdram.bytes(kPakBuffer + 32, 1)[0], 0xEE) << "no terminating zero";
    // A zero buffer address is refused with result 5.
    EXPECT_EQ(run(func_8001ABA0, {kPakHandleAddress, 0, kPakLength}), 5u);

    rdram.set_bytes(kPakText, std::vector<uint8_t>{'B', 'R', 'X', 0});
    EXPECT_EQ(run(func_8001AC60, {kPakHandleAddress, kPakText}), 0u);
    // The expected label is the old one with only its first three bytes replaced: byte 3 is still
    // 'D', because the text's terminating zero is not stored.
    img::Bytes label = img::block(image, 7);
    std::copy_n("BRX", 3, label.begin());
    EXPECT_EQ(img::block(this->image(), 7), label) << "the old label's later bytes stay";

    EXPECT_EQ(run(func_800188C0, {kPakHandleAddress, kSiQueue, 0}), 0u);
    const img::Bytes after = this->image();
    for (int n = 0; n < 16; n++) {
        EXPECT_EQ(img::block(after, 24 + static_cast<std::size_t>(n)), img::filled_bytes(0, 32)) << n;
    }
    // The table at block 8 and its backup at block 16 must both come out empty. Entries 5 to 127
    // are 123 links of 0x0003, so the sum is 123 * 3 = 369 = 0x0171, and the first two bytes hold
    // it whole. Entries 1 to 4, below the first data page, stay zero.
    for (const std::size_t table : {8 * 32, 16 * 32}) {
        EXPECT_EQ(after[table], 0x01);
        EXPECT_EQ(after[table + 1], 0x71);
        for (int p = 1; p < 128; p++) {
            const unsigned v = after[table + 2 * p] << 8 | after[table + 2 * p + 1];
            EXPECT_EQ(v, p < 5 ? 0u : 3u) << "page " << p;
        }
    }
    EXPECT_IMAGE_SOUND(after);
    EXPECT_TRUE(guards_intact());
}

// A page of a case: one bank holds them all; with more banks a chain's
// pages climb through banks 0, 0, 1, 1, ...
uint16_t page_of(int banks, int i) {
    // The page number is 30 + i whatever the bank, so two indexes never give the same page. With
    // three banks, index 3 gives 0x0121 and index 4 gives 0x0222; with one bank they give 0x0021
    // and 0x0022.
    return static_cast<uint16_t>(std::min(i / 2, banks - 1) << 8 | (30 + i));
}

// One damaged image and its expected outcome. The build function gets a freshly formatted image
// and its bank count, so the same case can be laid out for each pak size.
struct CheckCase {
    const char* name;
    std::function<void(img::Bytes&, int)> build;
    // Entries whose codes, start page, status and sum must be zero after the opening. Entries not
    // listed here must keep their whole block, the unused ones included.
    std::set<int> cleared;
    // Entries whose chains must also keep each link. Their start page is read from the image
    // before the check.
    std::set<int> kept;
};

const std::vector<CheckCase>& check_cases() {
    static const std::vector<CheckCase> cases = {
        {"empty pak", [](img::Bytes&, int) {}, {}, {}},
        {"start page 0x0001 survives, 0x0003 and 0x0000 cleared",
         [](img::Bytes& m, int b) {
             // A start page of 0x0001 is the end mark itself, a note without pages, and is valid.
             // 0x0003 is the free mark and 0x0000 is no page, so those two entries go.
             img::set_entry(m, b, 0, {.start = 0x0001});
             img::set_entry(m, b, 1, {.start = 0x0003});
             img::set_entry(m, b, 2, {.start = 0x0000});
         },
         {1, 2},
         {0}},
        {"two notes sharing a page",
         [](img::Bytes& m, int b) {
             img::set_chain(m, b, {page_of(b, 0), page_of(b, 2), page_of(b, 3)});
             // Page 1 of the case is linked to page 2 by hand, so page 2 has two links pointing at
             // it: one from entry 0's chain and one from entry 1's. Neither note can claim it, and
             // both are cleared.
             img::set_link(m, b, page_of(b, 1) >> 8, page_of(b, 1) & 0xFF, page_of(b, 2));
             img::set_entry(m, b, 0, {.start = page_of(b, 0)});
             img::set_entry(m, b, 1, {.start = page_of(b, 1)});
         },
         {0, 1},
         {}},
        {"a first page that is another note's later page",
         [](img::Bytes& m, int b) {
             img::set_chain(m, b, {page_of(b, 0), page_of(b, 1), page_of(b, 2), page_of(b, 3)});
             img::set_entry(m, b, 0, {.start = page_of(b, 0)});
             // Entry 5 starts at the third page of entry 0's chain. A first page must have no link
             // pointing at it, so entry 5 is cleared while the chain of entry 0 stays whole.
             img::set_entry(m, b, 5, {.start = page_of(b, 2)});
         },
         {5},
         {0}},
        {"a chain ending in 0x0003",
         [](img::Bytes& m, int b) {
             img::set_chain(m, b, {page_of(b, 0), page_of(b, 1), page_of(b, 2)});
             // Overwrites the end mark that set_chain put in the last page. Entry 3 has a good
             // chain of one page and shows that only the broken note is lost.
             img::set_link(m, b, page_of(b, 2) >> 8, page_of(b, 2) & 0xFF, img::kFree);
             img::set_chain(m, b, {page_of(b, 4)});
             img::set_entry(m, b, 2, {.start = page_of(b, 0)});
             img::set_entry(m, b, 3, {.start = page_of(b, 4)});
         },
         {2},
         {3}},
        {"one code zero",
         [](img::Bytes& m, int b) {
             img::set_chain(m, b, {page_of(b, 0)});
             img::set_entry(m, b, 4, {.game = 0, .start = page_of(b, 0), .name = "KEEP"});
         },
         {4},
         {}},
        {"an orphan used page",
         [](img::Bytes& m, int b) {
             img::set_chain(m, b, {page_of(b, 0), page_of(b, 1)});
             // No entry starts this second chain. Nothing is cleared for it, but its two pages
             // must be freed, which the soundness check of the result proves.
             img::set_chain(m, b, {page_of(b, 2), page_of(b, 3)});
             img::set_entry(m, b, 0, {.start = page_of(b, 0)});
         },
         {},
         {0}},
    };
    return cases;
}

TEST_F(PakCheck, ConsistencyCasesOnOneThreeAndTenBanks) {
    for (const int banks : {1, 3, 10}) {
        for (const CheckCase& c : check_cases()) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(banks) + " banks");
            img::Bytes image = img::formatted(banks);
            c.build(image, banks);
            // The host gets its own copy, so image stays as built and serves as the state before
            // the check.
            BankedPakHost& host = use_banked(image);
            EXPECT_EQ(open(), 0u);
            const img::Bytes after = host.image();
            for (int n = 0; n < 16; n++) {
                const img::Entry before = img::entry(image, banks, n);
                const img::Entry now = img::entry(after, banks, n);
                if (c.cleared.contains(n)) {
                    EXPECT_TRUE(now.game == 0 && now.company == 0 && now.start == 0 && now.status == 0 &&
                                now.data_sum == 0)
                        << "entry " << n;
                    EXPECT_EQ(now.name, before.name) << "the names stay";
                } else {
                    EXPECT_EQ(img::block(after, img::entry_block(banks, n)),
                              img::block(image, img::entry_block(banks, n)))
                        << "entry " << n;
                }
            }
            for (const int n : c.kept) {
                // Walks the links as the check left them and compares each with the original. An
                // entry that starts at 0x0001 has no pages, and the loop body does not run.
                for (uint16_t p = img::entry(image, banks, n).start; p != img::kLast;) {
                    const uint16_t next = img::link(after, p >> 8, p & 0xFF);
                    EXPECT_EQ(next, img::link(image, p >> 8, p & 0xFF)) << "kept chain of entry " << n;
                    p = next;
                }
            }
            EXPECT_EQ(status() & xlate::bits(PakStatus::entries_cleared), c.cleared.empty() ? 0u : 2u);
            EXPECT_EQ(status() & xlate::bits(PakStatus::opened), 1u);
            EXPECT_IMAGE_SOUND(after);
            EXPECT_TRUE(guards_intact());
        }
    }
}

// Counts the port's reads per block during one opening. The two notes make the total tell: a table
// read for each note's link count would give 6 reads per table block instead of 5.
TEST_F(PakCheck, OneBankLinkCountsReadTheTableOnce) {
    img::Bytes image = img::formatted(1);
    img::set_chain(image, 1, {0x0005, 0x0006, 0x0007});
    img::set_chain(image, 1, {0x0010});
    img::set_entry(image, 1, 0, {.start = 0x0005});
    img::set_entry(image, 1, 9, {.start = 0x0010});
    BankedPakHost& host = use_banked(image);
    ASSERT_EQ(open(), 0u);
    // Cache set-up, one walk per note, all link counts together, the rebuild.
    for (std::size_t b = 8; b < 16; b++) {
        EXPECT_EQ(host.reads_of_block[b], 1 + 2 + 1 + 1) << "table block " << b;
    }
    for (std::size_t b = 24; b < 40; b++) {
        EXPECT_EQ(host.reads_of_block[b], 2) << "directory block " << b;
    }
    EXPECT_EQ(host.reads_of_block[1], 2) << "the opening's identity read and the same-pak test";
    // Blocks 16 to 23, the backup table, are outside the accepted ranges, so a good main table
    // must not lead to a read of the backup. Blocks of other banks are counted from 0x10000 and
    // would fail here too.
    for (const auto& [block, reads] : host.reads_of_block) {
        // Block 0 is the accessory query's, block 7 the label.
        EXPECT_TRUE(block <= 1 || block == 7 || (block >= 8 && block < 16) || (block >= 24 && block < 40))
            << "block " << block << " read " << reads << " times";
    }
    EXPECT_IMAGE_SOUND(host.image());
}

TEST_F(PakCheck, FailedTableReadInALinkCountEndsTheCheckAndClearsNothing) {
    img::Bytes image = img::formatted(1);
    img::set_chain(image, 1, {0x0005, 0x0006});
    img::set_entry(image, 1, 0, {.start = 0x0005});
    BankedPakHost& host = use_banked(image);
    // The number of the read picks the phase that fails. With a single note the walk takes one
    // read, so the third read of block 8 falls in the link count; a second note would shift it.
    host.fail_read = {{8, 3}}; // the cache set-up, the walk, then the first link count
    EXPECT_EQ(open(), 1u);
    EXPECT_EQ(img::entry(host.image(), 1, 0).start, 0x0005);
    // Blocks from 8 up hold the tables, the directory and the data. Writes below 8 are left out of
    // the count.
    EXPECT_EQ(
        std::count_if(host.written_blocks.begin(), host.written_blocks.end(), [](std::size_t b) { return b >= 8; }), 0);
    EXPECT_EQ(status(), 1u) << "opened, nothing cleared";
    EXPECT_IMAGE_SOUND(host.image());
}

// Replaces a one-bank pak by a three-bank pak behind the same open handle, then calls the check
// directly.
TEST_F(PakCheck, SwappedPakIsLoadedAgainBeforeTheCheck) {
    BankedPakHost& host = use_banked(img::formatted(1));
    ASSERT_EQ(open(), 0u);
    img::Bytes other = img::formatted(3);
    // All four identity copies get another serial, so the new pak differs from the first in its
    // serial as well as its bank count.
    img::set_block(other, 1, img::identity(3, 0x40));
    img::set_block(other, 3, img::identity(3, 0x40));
    img::set_block(other, 4, img::identity(3, 0x40));
    img::set_block(other, 6, img::identity(3, 0x40));
    // The chain runs through banks 0, 1 and 2. Judged with the old count of one bank, 0x0110 would
    // be out of range and entry 0 would be lost.
    img::set_chain(other, 3, {0x0010, 0x0110, 0x0211});
    img::set_entry(other, 3, 0, {.start = 0x0010});
    // An entry with one code zero must be cleared, which proves that the check ran on the new pak
    // and not only the reload.
    img::set_entry(other, 3, 1, {.game = 7, .company = 0});
    swap_image(other);
    EXPECT_EQ(run(func_80018CC0, {kPakHandleAddress}), 0u);
    EXPECT_EQ(xlate::read(rdram.base(), kPakHandleAddress, PakHandle::bank_count), 3);
    EXPECT_EQ(img::entry(host.image(), 3, 0).start, 0x0010);
    EXPECT_EQ(img::entry(host.image(), 3, 1).game, 0u);
    EXPECT_IMAGE_SOUND(host.image());
}

} // namespace

} // namespace brx::test
