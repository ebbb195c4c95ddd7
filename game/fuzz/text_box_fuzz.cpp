// Text boxes under libFuzzer: random texts (control pairs, two-byte
// characters, pairs cut short by the terminator) with random flags, each
// placed so that its terminator is the last byte of the read-write RDRAM
// window: a read past the text faults. The fonts hold glyphs with extreme
// columns. Every box must leave the heap area outside its own image block
// unchanged, and freeing it must give the heap back whole.
//   bytes 0-1  flags (big-endian); bit 15 of byte 0 also picks a number word
//   bytes 2-4  the number (20 bits) when a number word is picked
//   the rest   the text
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/engine/heap.h"
#include "game/engine/heap_records.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kWindowEnd = 0xA0000000;
constexpr uint32_t kBoxes = 0x80100000;
constexpr uint32_t kSlots = 0x80101000;
constexpr uint32_t kSmallFont = 0x80110000;
constexpr uint32_t kLargeFont = 0x80120000;
constexpr uint32_t kHeapBytes = kHeapAreaSize;
constexpr uint32_t kGlyphs = 8;

void fail(const char* what) {
    std::fprintf(stderr, "text box: %s\n", what);
    std::abort();
}

void set_up(xlate::test::Rdram& ram) {
    namespace rom = brx::rom;
    for (uint32_t i = 0; i < kGlyphs; i++) {
        ram.set_u8(rom::kSmallCharacters.address + i, static_cast<uint8_t>('a' + i));
        ram.set_u8(rom::kLargeCharacters.address + i, static_cast<uint8_t>('a' + i));
        ram.set_u8(rom::kSmallPairs.address + 2 * i, static_cast<uint8_t>(0x80 + i));
        ram.set_u8(rom::kSmallPairs.address + 2 * i + 1, static_cast<uint8_t>('a' + i));
        ram.set_u8(rom::kLargePairs.address + 2 * i, static_cast<uint8_t>(0x80 + i));
        ram.set_u8(rom::kLargePairs.address + 2 * i + 1, static_cast<uint8_t>('a' + i));
    }
    ram.set_u8(rom::kSmallCharacters.address + kGlyphs, 0);
    ram.set_u8(rom::kLargeCharacters.address + kGlyphs, 0);
    ram.set_u16(rom::kSmallPairs.address + 2 * kGlyphs, 0);
    ram.set_u16(rom::kLargePairs.address + 2 * kGlyphs, 0);
    // All ink; columns from none to beyond the cell.
    const uint8_t small_columns[kGlyphs] = {0x0F, 0xF0, 0x00, 0x0E, 0x1F, 0x77, 0x3A, 0xFF};
    const uint8_t large_columns[kGlyphs][2] = {{0, 24}, {0, 255}, {30, 0},    {0, 0},
                                               {3, 20}, {23, 24}, {200, 255}, {1, 2}};
    ram.fill(kSmallFont, kGlyphs * SmallGlyph::size, 0);
    ram.fill(kLargeFont, kGlyphs * LargeGlyph::size, 0);
    ram.fill(rom::kSmallFallbackGlyph.address, SmallGlyph::size, 0);
    ram.fill(rom::kLargeFallbackGlyph.address, LargeGlyph::size, 0);
    ram.set_u8(rom::kSmallFallbackGlyph.address + 1, 0x0F);
    ram.set_u8(rom::kLargeFallbackGlyph.address + 1, 24);
    for (uint32_t g = 0; g < kGlyphs; g++) {
        ram.set_u8(kSmallFont + g * SmallGlyph::size + 1, small_columns[g]);
        ram.set_u8(kLargeFont + g * LargeGlyph::size, large_columns[g][0]);
        ram.set_u8(kLargeFont + g * LargeGlyph::size + 1, large_columns[g][1]);
    }
    ram.fill(rom::kTextIcons.address, rom::kTextIcons.element_size * rom::kTextIcons.count, 0xFF);
    for (uint32_t i = 0; i < 16; i++) {
        ram.set_u8(rom::kDigitCharacters.address + i, static_cast<uint8_t>(i % 2 == 0 ? 'a' + i % 8 : 0x80 + i % 8));
    }
    ram.set_u8(rom::kDecimalSeparator.address, '#');
    ram.fill(rom::kNumberSuffixes.address, rom::kNumberSuffixes.count, 0);
    const char* suffix = "$z@R\x81";
    for (uint32_t i = 0; suffix[i] != 0; i++) {
        ram.set_u8(rom::kNumberSuffixes.address + 0x24 + i, static_cast<uint8_t>(suffix[i]));
    }
    xlate::write(ram, kTextWords.address, TextWords::boxes, kBoxes);
    xlate::write(ram, kTextWords.address, TextWords::strings, kSlots);
    xlate::write(ram, kTextWords.address, TextWords::small_font, kSmallFont);
    xlate::write(ram, kTextWords.address, TextWords::large_font, kLargeFont);
    ram.fill(kBoxes, kTextBoxCount * TextBox::size, 0);
    ram.fill(kSlots, kStringSlotCount * StringSlot::size, 0);
    // The heap comes into being here, so that every run starts from one free block.
    const uint32_t first = call(func_800007F4, ram, regs(16)).v0_u32();
    call(func_800008FC, ram, regs(sx(first)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static xlate::test::Rdram ram;
    static bool ready = false;
    if (!ready) {
        set_up(ram);
        ready = true;
    }
    if (size < 5 || size > 4096) {
        return 0;
    }
    const uint32_t flags = static_cast<uint32_t>(data[0]) << 8 | data[1];
    uint32_t key = 0;
    const uint32_t text_bytes = static_cast<uint32_t>(size - 5);
    if ((data[0] & 0x80) != 0 && (data[1] & 1) != 0) {
        key = kNumberKeyBit | ((static_cast<uint32_t>(data[2]) << 16 | data[3] << 8 | data[4]) & 0xFFFFF);
    } else {
        key = kWindowEnd - 1 - text_bytes;
        for (uint32_t i = 0; i < text_bytes; i++) {
            ram.set_u8(key + i, data[5 + i] == 0 ? 'a' : data[5 + i]);
        }
        ram.set_u8(kWindowEnd - 1, 0);
    }
    // Host copies of the word-aligned heap area; every range compared below
    // starts and ends on a 16-byte boundary, so the byte order inside words
    // does not matter.
    static std::vector<uint8_t> before(kHeapBytes);
    const uint8_t* heap = ram.base() + (kHeapArea - 0x80000000u);
    std::memcpy(before.data(), heap, kHeapBytes);
    const uint32_t box = call(func_80028E90, ram, regs(sx(key), flags)).v0_u32();
    if (box == 0) {
        return 0; // an image too large for the heap
    }
    if (box < kBoxes || box >= kBoxes + kTextBoxCount * TextBox::size) {
        fail("box outside the table");
    }
    const uint32_t image = xlate::read(ram, box, TextBox::image);
    const uint32_t bytes = xlate::read(ram, box, TextBox::image_bytes);
    if (image < kHeapArea + 32 || image + bytes > kHeapArea + kHeapBytes || (image & 15) != 0) {
        fail("image outside the heap");
    }
    // Allowed to change: the free block's header at the area's start and the
    // image's own block with its header.
    const uint32_t block_start = image - 16 - kHeapArea;
    const uint32_t block_end = image + ((bytes + 15) & ~15u) - kHeapArea;
    if (std::memcmp(before.data() + 16, heap + 16, block_start - 16) != 0 ||
        std::memcmp(before.data() + block_end, heap + block_end, kHeapBytes - block_end) != 0) {
        fail("a write outside the image block");
    }
    call(func_80028FCC, ram, regs(sx(box)));
    if (xlate::read(ram, box, TextBox::key) != 0) {
        fail("the box stayed in use");
    }
    if (std::memcmp(before.data(), heap, 16) != 0) {
        fail("the heap did not come back whole");
    }
    return 0;
}
