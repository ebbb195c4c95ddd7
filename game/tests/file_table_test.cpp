// The file table: the sizes built at start-up, look-ups and loads of plain,
// compressed and empty files, the ids outside the table, and a heap that
// cannot hold the table.
#include <vector>

#include <gtest/gtest.h>

#include "file_rom_fixture.h"
#include "game/engine/file_table_records.h"
#include "game/engine/heap.h"
#include "testsupport/scripted_game.h"
#include "xlate/pi_dma.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using engine::FileInfo;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kInfo = 0x80100000;
constexpr uint32_t kDestination = 0x80110000;
// The ROM address that the table's words count from: a file starts at this plus its word with bit
// 0 cleared.
constexpr uint32_t kFileArea = 0x39490;

// The i >> 5 term keeps the pattern from repeating every 256 bytes: with seed 1, byte 0 is 1 but
// byte 256 is 9, so a block copied to the wrong place shows up.
Bytes counting(std::size_t count, uint8_t seed) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; i++) {
        out[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 5));
    }
    return out;
}

// Files 1 (plain), 2 (compressed), 3 (empty, plain, before the compressed
// 4, so its two words differ only in bit 0), 4 (compressed) and 5,498.
FileTableWriter sample_files() {
    FileTableWriter files;
    files.plain(1, counting(300, 1)).compressed(2, Bytes(9000, 0x42)).plain(3, {});
    files.compressed(4, counting(5000, 9)).plain(5498, counting(64, 3));
    return files;
}

struct Info {
    uint32_t start, end, unpacked;
    int32_t stored;
};

// Each call overwrites the one record at kInfo, so the fields are copied out before the next
// look-up.
Info look_up(xlate::test::Rdram& ram, uint16_t id) {
    call(func_80004D24, ram, regs(sx(kInfo), id));
    return {xlate::read(ram.base(), kInfo, FileInfo::rom_start), xlate::read(ram.base(), kInfo, FileInfo::rom_end),
            xlate::read(ram.base(), kInfo, FileInfo::unpacked_size),
            xlate::read(ram.base(), kInfo, FileInfo::stored_size)};
}

TEST(FileTable, SizesTakeOneRomReadPerCompressedFile) {
    xlate::test::Rdram ram;
    const FileTableWriter files = sample_files();
    install_file_rom(ram, files);
    const uint32_t before = xlate::rom_read_count();
    // The table is 5,499 words, 21,996 bytes, read as 8,192 + 8,192 + 5,612. Files 2 and 4 add one
    // read each; the plain files' sizes follow from the table's words alone.
    call(func_80004C10, ram, {});
    // The table itself comes in three chunks of at most 8,192 bytes.
    EXPECT_EQ(xlate::rom_read_count() - before, 3u + 2u);

    // The sizes are words indexed by id - 1, so file 5,498 is at 4 * 5497.
    const uint32_t sizes =
        xlate::read(ram.base(), engine::kFileTableWords.address, engine::FileTableWords::unpacked_sizes);
    EXPECT_EQ(ram.u32(sizes), 300u);
    EXPECT_EQ(ram.u32(sizes + 4), 9000u);
    EXPECT_EQ(ram.u32(sizes + 8), 0u);
    EXPECT_EQ(ram.u32(sizes + 12), 5000u);
    EXPECT_EQ(ram.u32(sizes + 4 * 5497), 64u);

    const uint32_t before_look_ups = xlate::rom_read_count();
    const std::vector<uint32_t> words = files.table_words();
    const Info first = look_up(ram, 1);
    EXPECT_EQ(first.start, kFileArea + words[0]);
    // A file ends where the next one starts. Bit 0 of that word belongs to file 2, which is
    // compressed, and must be masked off or the end would be one byte too far.
    EXPECT_EQ(first.end, kFileArea + (words[1] & ~1u));
    EXPECT_EQ(first.stored, 0);
    const Info empty = look_up(ram, 3);
    // Compared unmasked, these two words would make the empty file one byte long.
    EXPECT_EQ(words[3], words[2] | 1u);
    EXPECT_EQ(empty.start, empty.end);
    // A stored size of 0 stands for a file that is not compressed; a compressed one gives its
    // length in the ROM, as file 4 does below.
    EXPECT_EQ(empty.stored, 0);
    const Info compressed = look_up(ram, 4);
    EXPECT_EQ(compressed.stored, static_cast<int32_t>(compressed.end - compressed.start));
    EXPECT_EQ(compressed.unpacked, 5000u);
    // The last file needs the table's 5,499th word as its end.
    const Info last = look_up(ram, 5498);
    EXPECT_EQ(last.start, kFileArea + (words[5497] & ~1u));
    EXPECT_EQ(last.end, kFileArea + (words[5498] & ~1u));
    EXPECT_EQ(xlate::rom_read_count(), before_look_ups) << "a look-up read the ROM";
}

TEST(FileTable, LoadsPlainCompressedAndEmptyFilesWhole) {
    xlate::test::Rdram ram;
    load_file_rom(ram, sample_files());
    struct Case {
        uint16_t id;
        Bytes contents;
    };
    const Case cases[] = {
        {1, counting(300, 1)}, {2, Bytes(9000, 0x42)}, {3, {}}, {4, counting(5000, 9)}, {5498, counting(64, 3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The 16 bytes past the contents stay 0xEE unless a load writes beyond the file's size.
        ram.fill(kDestination, c.contents.size() + 16, 0xEE);
        const uint32_t result = 0x80100040;
        const uint32_t reads_before = xlate::rom_read_count();
        EXPECT_EQ(call(func_80004DDC, ram, regs(sx(result), c.id, sx(kDestination))).v0_u32(), result);
        EXPECT_EQ(ram.bytes(kDestination, c.contents.size()), c.contents);
        EXPECT_EQ(ram.bytes(kDestination + static_cast<uint32_t>(c.contents.size()), 16), Bytes(16, 0xEE));
        // The record a load leaves must match, byte for byte, the one a plain look-up gives for
        // the same id.
        look_up(ram, c.id);
        EXPECT_EQ(ram.bytes(result, FileInfo::size), ram.bytes(kInfo, FileInfo::size));
        if (c.contents.empty()) {
            EXPECT_EQ(xlate::rom_read_count(), reads_before) << "the empty file was read";
        }
    }
}

// The parked thread keeps its priority, as the game's endless loop does: a
// thread above it, woken by a message from outside, goes on.
TEST(FileTable, IdsOutsideTheTableParkTheirThreadAndOthersGoOn) {
    // The ids are the one below the first file, the one just past the last, and the largest 16-bit
    // value.
    for (const uint32_t id : {0u, 5499u, 0xFFFFu, 0x10000u}) { // 0x10000 is id 0 in its low 16 bits
        SCOPED_TRACE(id);
        xlate::test::Rdram ram;
        xlate::test::ScriptedGame game(ram);
        const uint32_t wake = game.queue(1);
        const uint32_t received = game.word();
        const auto& other = game.thread("other", 3, 30, [&](uint8_t* rdram, xlate_context* ctx) {
            game.note("waits");
            call(xlate::os::osRecvMesg, rdram, *ctx, regs(sx(wake), sx(received), kestrel::kMesgBlock));
            game.note("goes on");
            game.finish();
        });
        const auto& asker = game.thread("asker", 2, 20, [&](uint8_t* rdram, xlate_context* ctx) {
            game.start(other);
            game.note("asks");
            // Sent before the look-up, because the asker never runs again after it; the message is
            // taken in while the asker is parked.
            kestrel::enqueue_external_message(wake, 1, false, false);
            call(func_80004D24, rdram, *ctx, regs(sx(kInfo), id));
            game.note("answered");
        });
        game.run([&](uint8_t*, xlate_context*) { game.start(asker); });
        // The missing "asker: answered" shows that the look-up did not return.
        EXPECT_EQ(game.trace(), (std::vector<std::string>{"other: waits", "asker: asks", "other: goes on"}));
    }
}

TEST(FileTableDeathTest, AFullHeapEndsTheTableLoadWithTheRoutineAndSize) {
    xlate::test::Rdram ram;
    install_file_rom(ram, sample_files());
    // Take the heap until a table-sized block no longer fits.
    while (call(func_800007F4, ram, regs(0x4000)).v0_u32() != 0) {
    }
    EXPECT_EXIT(call(func_80004C10, ram, {}), testing::ExitedWithCode(1),
                "func_80004C10: the heap has no block of 21996 bytes");
}

} // namespace

} // namespace brx::test
