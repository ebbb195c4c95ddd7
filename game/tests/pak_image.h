// Controller Pak images for the pak tests, written from the pak's layout
// alone: builders of identity blocks, tables, directory entries and chains,
// and an independent checker of an image's file system. Nothing here uses
// the game's routines or record headers, so a shared mistake cannot hide.
//
// An image of B banks is B x 32 KB, bank k from byte k x 0x8000. Bank 0
// holds the identity copies (blocks 1, 3, 4, 6), the label (block 7), bank
// k's table at block 8 + 8k, its backup at 8 + 8B + 8k, the 16 directory
// entries from block 8 + 16B. A table entry is the big-endian link of its
// page: the next page (bank << 8 | page), 0x0001 last, 0x0003 free; the low
// byte of entry 0 is the sum of the bytes from the first data entry on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brx::test::pak_image {

using Bytes = std::vector<uint8_t>;

inline constexpr std::size_t kBankBytes = 0x8000;
inline constexpr std::size_t kBlock = 32;
inline constexpr uint16_t kLast = 0x0001;
inline constexpr uint16_t kFree = 0x0003;
// A company code of the tests' own.
inline constexpr uint16_t kTestCompany = 0x3738;
inline constexpr uint32_t kGame = 0x4E515845; // "NQXE"

inline std::size_t table_block(int bank) {
    return 8 + 8 * static_cast<std::size_t>(bank);
}
inline std::size_t backup_block(int banks, int bank) {
    return 8 + 8 * static_cast<std::size_t>(banks) + 8 * static_cast<std::size_t>(bank);
}
inline std::size_t entry_block(int banks, int entry) {
    return 8 + 16 * static_cast<std::size_t>(banks) + static_cast<std::size_t>(entry);
}
inline int first_data_page(int banks) {
    return 2 * banks + 3;
}
inline Bytes filled_bytes(uint8_t value, std::size_t count) {
    return Bytes(count, value);
}

// A 32-byte identity block with good checksums.
Bytes identity(int banks, uint8_t serial_seed = 0x10, uint16_t device_id = 0x0001, uint8_t version = 0);
// The 16-bit sum and inverted sum of bytes 0..27 of an identity block.
void identity_sums(const Bytes& block, uint16_t& sum, uint16_t& inverted);

// A formatted pak: identity in all four copies, every data page free in
// both table copies, an empty directory, a zero label.
Bytes formatted(int banks);

uint16_t link(const Bytes& image, int bank, int page);
// Sets a link in the main table and the backup, with both checksums new.
void set_link(Bytes& image, int banks, int bank, int page, uint16_t value);
// A chain through `pages` (bank << 8 | page), the last marked 0x0001.
void set_chain(Bytes& image, int banks, const std::vector<uint16_t>& pages);
// Recomputes both checksums of a bank's table copies.
void seal_table(Bytes& image, int banks, int bank);

struct Entry {
    uint32_t game = kGame;
    uint16_t company = kTestCompany;
    uint16_t start = kLast;
    uint8_t status = 0;
    uint8_t reserved = 0;
    uint16_t data_sum = 0;
    std::string ext{};
    std::string name = "BRX";
};
void set_entry(Bytes& image, int banks, int index, const Entry& entry);
Entry entry(const Bytes& image, int banks, int index);

Bytes block(const Bytes& image, std::size_t block_number);
void set_block(Bytes& image, std::size_t block_number, const Bytes& bytes);

// The pages of a used entry's chain in order, up to its end or first bad link.
std::vector<uint16_t> chain(const Bytes& image, int index);
// A note's bytes: its pages' bytes in chain order.
Bytes note_data(const Bytes& image, int index);
// Writes bytes over the pages in order.
void set_pages(Bytes& image, const std::vector<uint16_t>& pages, const Bytes& bytes);
// Free data pages over all banks.
int free_pages(const Bytes& image);
// The bytes of one page (bank << 8 | page).
Bytes page_bytes(const Bytes& image, uint16_t page);

// Which identity copies a check holds to: all four, or block 1 alone (an
// opening that finds block 1 good looks at no other copy).
enum class Copies { all, main };
// The file system's faults in the image, one line each; empty when sound.
std::vector<std::string> check(const Bytes& image, Copies copies = Copies::all);
// Used entries with the codes and names of an earlier one: a pak the note
// routines alone wrote has none.
std::vector<std::string> duplicate_notes(const Bytes& image);

} // namespace brx::test::pak_image
