/*
 * Builds, edits and judges Controller Pak images held as plain byte vectors, with no pak routine
 * involved. A test formats an image, lays chains and entries into it, lets the routines work on
 * it, and then reads entries back or asks for a list of faults. The image is the only state, and
 * its numbers are big-endian. The link setters change a bank's table and its backup together and
 * renew the checksums, so an image stays sound unless a test breaks it on purpose. Setters are
 * told the bank count, while the chain walk, the counts and the checks read it from byte 26 of
 * block 1, so that block must be filled in first.
 */
#include "pak_image.h"

#include <algorithm>
#include <set>

#include "testsupport/hex.h"

namespace brx::test::pak_image {

namespace {

uint16_t be16(const Bytes& b, std::size_t at) {
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}
void put16(Bytes& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
void put32(Bytes& b, std::size_t at, uint32_t v) {
    put16(b, at, static_cast<uint16_t>(v >> 16));
    put16(b, at + 2, static_cast<uint16_t>(v));
}

// The first table entry that stands for a data page. Bank 0 also holds the tables and the
// directory, so its entries start later, at 5 on a one-bank pak. In the other banks only entry 0
// is set apart, for the checksum.
int first_entry(int banks, int bank) {
    return bank == 0 ? first_data_page(banks) : 1;
}

// Adds single bytes, not links, and keeps the low 8 bits. An empty one-bank table has 123 links of
// 0x0003, which gives 369 = 0x171 and so 0x71. Entries before the first are left out, so the
// stored checksum never counts itself.
uint8_t table_sum(const Bytes& image, std::size_t table_offset, int first) {
    unsigned sum = 0;
    for (std::size_t i = 2 * static_cast<std::size_t>(first); i < 256; i++) {
        sum += image[table_offset + i];
    }
    return static_cast<uint8_t>(sum);
}

bool valid_page(int banks, uint16_t ref) {
    const int bank = ref >> 8;
    const int page = ref & 0xFF;
    // The first test only limits bank 0, because a reference into a later bank is at least 0x0100.
    // The page range then rejects 0x0100, the checksum entry of bank 1, and 0x0080, which is past
    // the table.
    return ref >= first_data_page(banks) && bank < banks && page >= 1 && page <= 127;
}

} // namespace

// Covers the 14 halfwords before the two sums. Both are cut to 16 bits, so together they come to
// 0xFFF2 for any contents, which is 14 * 0xFFFF cut to 16 bits.
void identity_sums(const Bytes& block, uint16_t& sum, uint16_t& inverted) {
    unsigned s = 0;
    unsigned inv = 0;
    for (std::size_t i = 0; i < 28; i += 2) {
        const unsigned h = be16(block, i);
        s += h;
        inv += 0xFFFF - h;
    }
    sum = static_cast<uint16_t>(s);
    inverted = static_cast<uint16_t>(inv);
}

Bytes identity(int banks, uint8_t serial_seed, uint16_t device_id, uint8_t version) {
    Bytes id(kBlock, 0);
    put32(id, 4, 0x12345678);
    for (std::size_t i = 0; i < 16; i++) {
        id[8 + i] = static_cast<uint8_t>(serial_seed + i);
    }
    put16(id, 24, device_id);
    id[26] = static_cast<uint8_t>(banks);
    id[27] = version;
    uint16_t sum = 0;
    uint16_t inverted = 0;
    // Must come after every other field, because the sums cover bytes 0 to 27.
    identity_sums(id, sum, inverted);
    put16(id, 28, sum);
    put16(id, 30, inverted);
    return id;
}

Bytes block(const Bytes& image, std::size_t n) {
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(n * kBlock),
                 image.begin() + static_cast<std::ptrdiff_t>((n + 1) * kBlock));
}

// The bytes should be one block long: a longer vector runs on into the next block, and a shorter
// one leaves the old tail in place.
void set_block(Bytes& image, std::size_t n, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(n * kBlock));
}

Bytes formatted(int banks) {
    Bytes image(kBankBytes * static_cast<std::size_t>(banks), 0);
    const Bytes id = identity(banks);
    for (const std::size_t b : {1, 3, 4, 6}) {
        set_block(image, b, id);
    }
    for (int bank = 0; bank < banks; bank++) {
        // Entries below the first data page stay zero; only usable pages get the free mark.
        for (int page = first_entry(banks, bank); page < 128; page++) {
            put16(image, table_block(bank) * kBlock + 2 * static_cast<std::size_t>(page), kFree);
        }
        // The links are copied to the backup before sealing, because the seal sums each copy from
        // its own bytes.
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(table_block(bank) * kBlock), 256,
                    image.begin() + static_cast<std::ptrdiff_t>(backup_block(banks, bank) * kBlock));
        seal_table(image, banks, bank);
    }
    return image;
}

uint16_t link(const Bytes& image, int bank, int page) {
    return be16(image, table_block(bank) * kBlock + 2 * static_cast<std::size_t>(page));
}

// Writes only the low byte, at offset 1, and leaves offset 0 alone. Each copy gets the sum of its
// own links, so copies that differ also get different checksums.
void seal_table(Bytes& image, int banks, int bank) {
    for (const std::size_t b : {table_block(bank), backup_block(banks, bank)}) {
        image[b * kBlock + 1] = table_sum(image, b * kBlock, first_entry(banks, bank));
    }
}

// Changes the link in both copies and reseals them, so a test can make a wrong chain while the
// checksums still hold.
void set_link(Bytes& image, int banks, int bank, int page, uint16_t value) {
    for (const std::size_t b : {table_block(bank), backup_block(banks, bank)}) {
        put16(image, b * kBlock + 2 * static_cast<std::size_t>(page), value);
    }
    seal_table(image, banks, bank);
}

// Links each page to the next one and the last to the end mark: for 0x0005, 0x0006 the entry of
// page 5 becomes 0x0006 and that of page 6 becomes 0x0001. An empty list changes nothing.
void set_chain(Bytes& image, int banks, const std::vector<uint16_t>& pages) {
    for (std::size_t i = 0; i < pages.size(); i++) {
        const uint16_t next = i + 1 < pages.size() ? pages[i + 1] : kLast;
        set_link(image, banks, pages[i] >> 8, pages[i] & 0xFF, next);
    }
}

// Writes the whole 32-byte block from zero, so nothing of an older entry is left. A short
// extension or name is padded with zeros; longer ones are cut at 4 and 16 bytes.
void set_entry(Bytes& image, int banks, int index, const Entry& e) {
    Bytes b(kBlock, 0);
    put32(b, 0, e.game);
    put16(b, 4, e.company);
    put16(b, 6, e.start);
    b[8] = e.status;
    b[9] = e.reserved;
    put16(b, 10, e.data_sum);
    std::copy_n(e.ext.begin(), std::min<std::size_t>(e.ext.size(), 4), b.begin() + 12);
    std::copy_n(e.name.begin(), std::min<std::size_t>(e.name.size(), 16), b.begin() + 16);
    set_block(image, entry_block(banks, index), b);
}

Entry entry(const Bytes& image, int banks, int index) {
    const Bytes b = block(image, entry_block(banks, index));
    Entry e;
    e.game = static_cast<uint32_t>(be16(b, 0)) << 16 | be16(b, 2);
    e.company = be16(b, 4);
    e.start = be16(b, 6);
    e.status = b[8];
    e.reserved = b[9];
    e.data_sum = be16(b, 10);
    e.ext.assign(b.begin() + 12, b.begin() + 16);
    // The name comes back with all its 16 bytes, padding zeros included.
    e.name.assign(b.begin() + 16, b.end());
    return e;
}

std::vector<uint16_t> chain(const Bytes& image, int index) {
    const int banks = image[1 * kBlock + 26];
    std::vector<uint16_t> pages;
    uint16_t page = entry(image, banks, index).start;
    // The end mark is not a valid page, so it ends the walk, as any bad link does. The size limit
    // is for chains that loop: on one bank such a chain gives up after 128 pages.
    while (valid_page(banks, page) && pages.size() < static_cast<std::size_t>(banks) * 128) {
        pages.push_back(page);
        page = link(image, page >> 8, page & 0xFF);
    }
    return pages;
}

// The high byte of the reference picks the 32 KB bank and the low byte the 256-byte page, so
// 0x0110 is at 0x8000 + 0x1000 = 0x9000.
Bytes page_bytes(const Bytes& image, uint16_t page) {
    const std::size_t at =
        static_cast<std::size_t>(page >> 8) * kBankBytes + static_cast<std::size_t>(page & 0xFF) * 256;
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                 image.begin() + static_cast<std::ptrdiff_t>(at + 256));
}

// Joins the pages in chain order, not in address order. The length is a multiple of 256.
Bytes note_data(const Bytes& image, int index) {
    Bytes out;
    for (const uint16_t page : chain(image, index)) {
        const Bytes bytes = page_bytes(image, page);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Stops when either the pages or the bytes run out. With 300 bytes and two pages, the first gets
// 256 and the second 44, and the rest of the second page keeps its old contents. Links are not
// touched.
void set_pages(Bytes& image, const std::vector<uint16_t>& pages, const Bytes& bytes) {
    for (std::size_t i = 0; i < pages.size() && i * 256 < bytes.size(); i++) {
        const std::size_t at =
            static_cast<std::size_t>(pages[i] >> 8) * kBankBytes + static_cast<std::size_t>(pages[i] & 0xFF) * 256;
        const std::size_t n = std::min<std::size_t>(256, bytes.size() - i * 256);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * 256), n,
                    image.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

// Reads the main tables only, so a backup that differs has no effect on the count.
int free_pages(const Bytes& image) {
    const int banks = image[1 * kBlock + 26];
    int count = 0;
    for (int bank = 0; bank < banks; bank++) {
        for (int page = first_entry(banks, bank); page < 128; page++) {
            count += link(image, bank, page) == kFree ? 1 : 0;
        }
    }
    return count;
}

// Finds used entries that repeat the codes, extension and name of an earlier one. The general
// check does not report this, so a test has to ask for it.
std::vector<std::string> duplicate_notes(const Bytes& image) {
    const int banks = image[1 * kBlock + 26];
    std::vector<std::string> faults;
    std::set<Bytes> notes; // codes and names of the used entries
    for (int n = 0; n < 16; n++) {
        const Entry e = entry(image, banks, n);
        if (e.game == 0 || e.company == 0) {
            continue;
        }
        Bytes id = block(image, entry_block(banks, n));
        // Leaves 26 bytes to compare, so two entries count as the same note even when they start
        // at different pages.
        id.erase(id.begin() + 6, id.begin() + 12); // start page, status, reserved, sum
        if (!notes.insert(id).second) {
            faults.push_back("entry " + std::to_string(n) + " names a note an earlier entry names");
        }
    }
    return faults;
}

// Returns one text per fault, and an empty list for a sound image. It goes on after most faults,
// so one run can report several.
std::vector<std::string> check(const Bytes& image, Copies copies) {
    std::vector<std::string> faults;
    if (image.empty() || image.size() % kBankBytes != 0) {
        return {"image size is not a whole number of banks"};
    }
    const Bytes main_id = block(image, 1);
    for (const std::size_t b : {1, 3, 4, 6}) {
        // Block 1 comes first in the list, so stopping at the second block leaves just the main
        // copy to be judged.
        if (copies == Copies::main && b != 1) {
            break;
        }
        const Bytes id = block(image, b);
        uint16_t sum = 0;
        uint16_t inverted = 0;
        identity_sums(id, sum, inverted);
        if (sum != be16(id, 28) || inverted != be16(id, 30)) {
            faults.push_back("identity copy at block " + std::to_string(b) + " fails its checksums");
        }
        if (id != main_id) {
            faults.push_back("identity copy at block " + std::to_string(b) + " differs from block 1");
        }
    }
    const int banks = main_id[26];
    // The tables cannot be located without a usable bank count, so the check ends here. An image
    // with more banks than the count is accepted.
    if (banks < 1 || banks > 62 || static_cast<std::size_t>(banks) * kBankBytes > image.size()) {
        faults.push_back("bank count " + std::to_string(banks) + " does not fit the image");
        return faults;
    }
    for (int bank = 0; bank < banks; bank++) {
        const std::size_t t = table_block(bank) * kBlock;
        const std::size_t u = backup_block(banks, bank) * kBlock;
        if (image[t + 1] != table_sum(image, t, first_entry(banks, bank))) {
            faults.push_back("bank " + std::to_string(bank) + " table fails its checksum");
        }
        // Compares all 256 bytes, so the backup's checksum is covered too and needs no sum of its
        // own.
        if (!std::equal(image.begin() + static_cast<std::ptrdiff_t>(t),
                        image.begin() + static_cast<std::ptrdiff_t>(t + 256),
                        image.begin() + static_cast<std::ptrdiff_t>(u))) {
            faults.push_back("bank " + std::to_string(bank) + " backup differs from its table");
        }
    }
    // Shared by all the notes, so a page met twice is reported whether one chain loops or two
    // chains join.
    std::set<uint16_t> reached;
    for (int n = 0; n < 16; n++) {
        const Entry e = entry(image, banks, n);
        if ((e.game == 0) != (e.company == 0)) {
            faults.push_back("entry " + std::to_string(n) + " has one code zero");
        }
        if (e.game == 0 || e.company == 0) {
            continue;
        }
        uint16_t page = e.start;
        while (page != kLast) {
            // Has to come before the link is read, because the reference is used as an offset into
            // the image.
            if (!valid_page(banks, page)) {
                faults.push_back("entry " + std::to_string(n) + " chain reaches " + xlate::test::hex(page, 4));
                break;
            }
            if (!reached.insert(page).second) {
                faults.push_back("entry " + std::to_string(n) + " chain reaches " + xlate::test::hex(page, 4) +
                                 " a second time");
                break;
            }
            page = link(image, page >> 8, page & 0xFF);
        }
    }
    // Runs after all the chains are walked. The pages behind a break in a chain, or of an entry
    // with a zero code, were never reached and are reported here as well. Any link but the free
    // mark counts as in use, 0x0000 included.
    for (int bank = 0; bank < banks; bank++) {
        for (int page = first_entry(banks, bank); page < 128; page++) {
            const auto ref = static_cast<uint16_t>(bank << 8 | page);
            if (link(image, bank, page) != kFree && !reached.contains(ref)) {
                faults.push_back("page " + xlate::test::hex(ref, 4) + " in use but reached by no note");
            }
        }
    }
    return faults;
}

} // namespace brx::test::pak_image
