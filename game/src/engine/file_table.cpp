// The ROM file table: 5,499 words in ROM give each file's place in the file
// area and whether it is compressed; a file's unpacked size is worked out
// once at start-up, so a look-up is two table reads and no ROM access.
#include "game/engine/file_table.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/boot.h"
#include "game/engine/file_table_records.h"
#include "game/engine/heap.h"
#include "game/engine/lzss.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;

namespace {

constexpr uint32_t kTableBytes = kFileTableWordCount * 4;
constexpr uint32_t kSizeTableBytes = kFileCount * 4;
constexpr uint32_t kOffsetMask = static_cast<uint32_t>(FileTableWord::offset_mask);
constexpr uint32_t kCompressed = static_cast<uint32_t>(FileTableWord::compressed);

uint32_t allocate(uint8_t* rdram, xlate_context* ctx, uint32_t size, const char* routine) {
    return block_or_exit(call(func_800007F4, rdram, ctx, size), routine, size);
}

uint32_t table_word(const uint8_t* rdram, uint32_t table, uint32_t index) {
    return xlate::rd_u32(rdram, table + 4 * index);
}

} // namespace

// Table load at start-up: the table's heap copy, then every file's unpacked
// size (the size word of a compressed stream, or the plain file's length).
extern "C" void func_80004C10(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t table = allocate(rdram, ctx, kTableBytes, "func_80004C10");
    xlate::write(rdram, kFileTableWords.address, FileTableWords::table, table);
    call(func_80000650, rdram, ctx, kFileTableRom, table, kTableBytes);

    const uint32_t sizes = allocate(rdram, ctx, kSizeTableBytes, "func_80004C10");
    xlate::write(rdram, kFileTableWords.address, FileTableWords::unpacked_sizes, sizes);
    const uint32_t scratch = allocate(rdram, ctx, 4, "func_80004C10");
    for (uint32_t n = 1; n <= kFileCount; n++) {
        const uint32_t w = table_word(rdram, table, n - 1);
        const uint32_t start = kFileAreaRom + (w & kOffsetMask);
        const uint32_t end = kFileAreaRom + (table_word(rdram, table, n) & kOffsetMask);
        uint32_t size = end - start;
        if ((w & kCompressed) != 0) {
            call(func_80000650, rdram, ctx, start, scratch, 4);
            size = xlate::rd_u32(rdram, scratch);
        }
        xlate::wr_u32(rdram, sizes + 4 * (n - 1), size);
    }
    call(func_800008FC, rdram, ctx, scratch);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004C10, 0x114, func_80004C10);

// Look-up of one file. An id outside the table is never answered: the game
// sends its thread into its endless loop, and here it idles for good.
extern "C" void func_80004D24(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t info = arg(ctx, 0);
    const uint32_t id = arg(ctx, 1) & 0xFFFF;
    if (id == 0 || id >= kFileTableWordCount) {
        xlate::os::idle_loop(rdram, ctx);
    }
    const uint32_t table =
        block_or_exit(xlate::read(rdram, kFileTableWords.address, FileTableWords::table), "func_80004D24", kTableBytes);
    const uint32_t sizes = block_or_exit(xlate::read(rdram, kFileTableWords.address, FileTableWords::unpacked_sizes),
                                         "func_80004D24", kSizeTableBytes);
    const uint32_t w = table_word(rdram, table, id - 1);
    const uint32_t start = kFileAreaRom + (w & kOffsetMask);
    const uint32_t end = kFileAreaRom + (table_word(rdram, table, id) & kOffsetMask);
    block_or_exit(info, "func_80004D24", FileInfo::size);
    xlate::write(rdram, info, FileInfo::rom_start, start);
    xlate::write(rdram, info, FileInfo::rom_end, end);
    xlate::write(rdram, info, FileInfo::unpacked_size, xlate::rd_u32(rdram, sizes + 4 * (id - 1)));
    xlate::write(rdram, info, FileInfo::stored_size,
                 (w & kCompressed) != 0 ? static_cast<int32_t>(end - start) : int32_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004D24, 0xB8, func_80004D24);

// Load of a file's contents: plain files straight from ROM, compressed ones
// through a heap copy of the stream and the decoder.
extern "C" void func_80004DDC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t result = arg(ctx, 0);
    const uint32_t id = arg(ctx, 1) & 0xFFFF;
    const uint32_t destination = arg(ctx, 2);
    const StackFrame stack(ctx, 0x30);
    const uint32_t info = stack.at(0x18);

    call(func_80004D24, rdram, ctx, info, id);
    const uint32_t start = xlate::read(rdram, info, FileInfo::rom_start);
    const uint32_t unpacked = xlate::read(rdram, info, FileInfo::unpacked_size);
    const int32_t stored = xlate::read(rdram, info, FileInfo::stored_size);
    if (stored <= 0) {
        call(func_80000650, rdram, ctx, start, destination, unpacked);
    } else {
        const uint32_t stored_bytes = static_cast<uint32_t>(stored);
        const uint32_t block = allocate(rdram, ctx, stored_bytes, "func_80004DDC");
        call(func_80000650, rdram, ctx, start, block, stored_bytes);
        call(func_80004E8C, rdram, ctx, block, destination);
        call(func_800008FC, rdram, ctx, block);
    }
    block_or_exit(result, "func_80004DDC", FileInfo::size);
    for (uint32_t i = 0; i < FileInfo::size; i += 4) {
        xlate::wr_u32(rdram, result + i, xlate::rd_u32(rdram, info + i));
    }
    ctx->r2 = xlate::n64_reg(result);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004DDC, 0xB0, func_80004DDC);

extern "C" void func_80004E8C(uint8_t* rdram, xlate_context* ctx) {
    lzss_decode(rdram, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80004E8C, 0x1F4, func_80004E8C);
