// Questions about the notes of an opened Controller Pak and their data: the
// lookup by codes and names, one note's state, the note counts, the free
// space, following a page's link, and reading or writing a note's bytes in
// whole 32-byte blocks along its chain.
//
// All but the lookup refuse an unopened handle; all run the same-pak test
// (which also returns the pak to bank 0) before any other access.
#include "game/code_sections.h"
#include "game/system_library/controller_pak.h"
#include "pak_access.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::syslib;
using namespace brx::syslib::pak_access;
using xlate::rd_u8;

namespace {

// Answers calls about a Controller Pak's notes and moves their data, with arguments taken from the
// context's registers and stack and the result code left in r2. A note's entry in bank 0 gives its
// start page; from there each page's entry in its bank's table names the next page, until
// kPageLast ends the chain. The size query walks that chain itself, while the transfer steps along
// it through func_8001A6A0, sharing a table buffer, a held-bank byte and a current page in its
// frame. The handle's active bank is shared state: block numbers carry no bank, so the right bank
// must be selected before each block access.
constexpr uint32_t kTableRead = 0;
// Any nonzero flag makes a transfer write, but only this exact value also sets the written bit in
// the note's entry.
constexpr uint8_t kMarkWritten = 1;

// The lookup's and queries' frame: an entry, a table, the held bank.
constexpr uint32_t kEntry = 0x20;
// The 32-byte entry ends where the table begins, and 0x40 to 0x140 leaves 256 bytes: two for each
// of a bank's 128 entries.
constexpr uint32_t kTable = 0x40;
constexpr uint32_t kHeldBank = 0x140;
// The held bank takes one byte at 0x140; the page is a 16-bit value, so it starts at the next even
// offset.
constexpr uint32_t kPage = 0x142;
constexpr uint32_t kNotesFrame = 0x148;

uint32_t refuse(xlate_context* ctx, PakResult r) {
    ctx->r2 = xlate::n64_reg(result_code(r));
    return result_code(r);
}

// Only the new-pak code counts here. Any other result of the test is dropped, so a caller goes on
// and relies on its later accesses to report their own errors.
bool other_pak(uint8_t* rdram, xlate_context* ctx, uint32_t handle) {
    return call(func_80024D50, rdram, ctx, handle) == result_code(PakResult::new_pak);
}

// Needs no pak access, so it can run before the same-pak test. The sign is tested first, because
// the cast would turn -1 into a huge unsigned number.
bool note_in_range(const uint8_t* rdram, uint32_t handle, int32_t note) {
    return note >= 0 && note < xlate::read(rdram, handle, PakHandle::dir_size) &&
           static_cast<uint32_t>(note) < directory_slots(rdram, handle);
}

// Both codes must be nonzero; an entry with just one of them set counts as free.
bool entry_in_use(const uint8_t* rdram, uint32_t entry) {
    return xlate::read(rdram, entry, NoteEntry::game_code) != 0 &&
           xlate::read(rdram, entry, NoteEntry::company_code) != 0;
}

// Bank 0, then the note's directory block into `entry`.
uint32_t read_entry(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t note, uint32_t entry) {
    // The directory lies in bank 0. With another bank active, the same block number would fetch a
    // block of that bank instead, so a failed return to bank 0 ends the read.
    const uint32_t r = return_to_bank_zero(rdram, ctx, handle);
    return r != kOk ? r : read_block(rdram, ctx, handle, directory_block_of(rdram, handle, note), entry);
}

} // namespace

// Finds the note with these codes (and names, where given).
extern "C" void func_80019ED0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const auto company = static_cast<uint16_t>(arg(ctx, 1));
    const uint32_t game = arg(ctx, 2);
    const uint32_t name = arg(ctx, 3);
    // The last two arguments come from the caller's stack, so they are fetched before this
    // function opens its own frame.
    const uint32_t ext = stack_word(rdram, ctx, 0);
    const uint32_t number = stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kNotesFrame);
    if (other_pak(rdram, ctx, handle)) {
        refuse(ctx, PakResult::new_pak);
        return;
    }
    const uint32_t entry = stack.at(kEntry);
    const uint32_t slots = directory_slots(rdram, handle);
    for (uint32_t j = 0; j < slots; j++) {
        // Unlike read_entry, this does not select bank 0 again; it relies on the same-pak test
        // having done so.
        const uint32_t r = read_block(rdram, ctx, handle, directory_block_of(rdram, handle, j), entry);
        if (r != kOk) {
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
        // Use is not tested here, so a lookup with both codes zero and no names finds the first
        // entry whose codes are both zero.
        if (xlate::read(rdram, entry, NoteEntry::company_code) != company ||
            xlate::read(rdram, entry, NoteEntry::game_code) != game) {
            continue;
        }
        // A zero name address means that any name will do. The extension is compared only if this
        // test passed.
        bool same =
            name == 0 || same_bytes(rdram, name, entry + NoteEntry::game_name.offset, NoteEntry::game_name.count);
        if (same && ext != 0) {
            same = same_bytes(rdram, ext, entry + NoteEntry::ext_name.offset, NoteEntry::ext_name.count);
        }
        if (same) {
            xlate::wr_u32(rdram, number, j);
            ctx->r2 = 0;
            return;
        }
    }
    // Not found gives -1 as a signed note number, which note_in_range refuses. After a changed pak
    // or a failed read the word keeps its old value.
    xlate::wr_u32(rdram, number, 0xFFFFFFFF);
    refuse(ctx, PakResult::invalid);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80019ED0, 0x1C0, func_80019ED0);

// One note's size in bytes (pages x 256), codes and names.
extern "C" void func_800182B0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const auto note = static_cast<int32_t>(arg(ctx, 1));
    const uint32_t state = arg(ctx, 2);
    const StackFrame stack(ctx, kNotesFrame);
    if (!note_in_range(rdram, handle, note) || !is_opened(rdram, handle)) {
        refuse(ctx, PakResult::invalid);
        return;
    }
    if (other_pak(rdram, ctx, handle)) {
        refuse(ctx, PakResult::new_pak);
        return;
    }
    const uint32_t entry = stack.at(kEntry);
    uint32_t r = read_entry(rdram, ctx, handle, static_cast<uint32_t>(note), entry);
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    if (!entry_in_use(rdram, entry)) {
        refuse(ctx, PakResult::invalid);
        return;
    }
    uint16_t page = xlate::read(rdram, entry, NoteEntry::start_page);
    // Tested before the walk, because the page's bank selects the table to read and its page
    // number indexes the buffer.
    if (!usable_page(rdram, handle, page)) {
        refuse(ctx, PakResult::inconsistent);
        return;
    }
    // A chain has no more pages than the pak: a loop ends as a broken chain.
    const uint32_t bound = xlate::read(rdram, handle, PakHandle::bank_count) * kPakPagesPerBank;
    const uint32_t table = stack.at(kTable);
    // Matches no bank, so the first pass always loads a table.
    uint32_t held = kPakNoBank;
    uint32_t pages = 0;
    uint16_t link = 0;
    for (;;) {
        // The table is read again only when the chain changes bank: pages in banks 0, 0, 1 cost
        // two reads.
        if (page_ref_bank(page) != held) {
            held = page_ref_bank(page);
            r = call(func_80024E4C, rdram, ctx, handle, table, kTableRead, held);
            if (r != kOk) {
                ctx->r2 = xlate::n64_reg(r);
                return;
            }
        }
        // The current page is counted before its link is followed, so the last page is included.
        // With one bank the bound is 128, and a 129th step means that the chain loops.
        if (++pages > bound) {
            refuse(ctx, PakResult::inconsistent);
            return;
        }
        link = static_cast<uint16_t>(table_entry(rdram, table, page_ref_page(page)));
        if (!usable_page(rdram, handle, link)) {
            break;
        }
        page = link;
    }
    // The walk stops at the first link that is no usable page. Only the end mark makes the chain
    // whole; any other value is a break.
    if (link != kPageLast) {
        refuse(ctx, PakResult::inconsistent);
        return;
    }
    // The state is filled only after the entire chain has proved sound, so a refused call leaves
    // it untouched. Three pages give 3 x 256 = 768 bytes.
    xlate::write(rdram, state, NoteState::file_size, pages * kPakPageBytes);
    xlate::write(rdram, state, NoteState::game_code, xlate::read(rdram, entry, NoteEntry::game_code));
    xlate::write(rdram, state, NoteState::company_code, xlate::read(rdram, entry, NoteEntry::company_code));
    copy_bytes(rdram, state + NoteState::ext_name.offset, entry + NoteEntry::ext_name.offset,
               NoteEntry::ext_name.count);
    copy_bytes(rdram, state + NoteState::game_name.offset, entry + NoteEntry::game_name.offset,
               NoteEntry::game_name.count);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800182B0, 0x2F0, func_800182B0);

// The directory's size and the number of entries in use.
extern "C" void func_8001B220(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t size = arg(ctx, 1);
    const uint32_t used = arg(ctx, 2);
    const StackFrame stack(ctx, kNotesFrame);
    if (!is_opened(rdram, handle)) {
        refuse(ctx, PakResult::invalid);
        return;
    }
    if (other_pak(rdram, ctx, handle)) {
        refuse(ctx, PakResult::new_pak);
        return;
    }
    uint32_t r = return_to_bank_zero(rdram, ctx, handle);
    const uint32_t entry = stack.at(kEntry);
    uint32_t count = 0;
    const uint32_t slots = directory_slots(rdram, handle);
    // A failed return to bank 0 leaves r set, so the loop never starts and the error is answered
    // below.
    for (uint32_t j = 0; j < slots && r == kOk; j++) {
        r = read_block(rdram, ctx, handle, directory_block_of(rdram, handle, j), entry);
        // The result is tested again so that a failed read does not count whatever the buffer held
        // before.
        if (r == kOk && entry_in_use(rdram, entry)) {
            count++;
        }
    }
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    xlate::wr_u32(rdram, used, count);
    xlate::wr_u32(rdram, size, static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::dir_size)));
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001B220, 0x150, func_8001B220);

// Free bytes: every free page of every bank x 256.
extern "C" void func_8001B0D0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t bytes = arg(ctx, 1);
    const StackFrame stack(ctx, kNotesFrame);
    if (!is_opened(rdram, handle)) {
        refuse(ctx, PakResult::invalid);
        return;
    }
    if (other_pak(rdram, ctx, handle)) {
        refuse(ctx, PakResult::new_pak);
        return;
    }
    const uint32_t table = stack.at(kTable);
    const uint32_t banks = xlate::read(rdram, handle, PakHandle::bank_count);
    uint32_t free_pages = 0;
    for (uint32_t bank = 0; bank < banks; bank++) {
        const uint32_t r = call(func_80024E4C, rdram, ctx, handle, table, kTableRead, bank);
        if (r != kOk) {
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
        // Entries before the bank's first one are never counted, whatever value they hold.
        for (uint32_t p = first_entry_of(rdram, handle, bank); p < kPakPagesPerBank; p++) {
            if (table_entry(rdram, table, p) == kPageFree) {
                free_pages++;
            }
        }
    }
    // Written only once every bank's table has been read; 100 free pages give 25600 bytes.
    xlate::wr_u32(rdram, bytes, free_pages * kPakPageBytes);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001B0D0, 0x150, func_8001B0D0);

// Replaces the current page by its link, reading its bank's table when the
// buffer holds another bank.
extern "C" void func_8001A6A0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t held = arg(ctx, 1);
    const uint32_t table = arg(ctx, 2);
    const uint32_t current = arg(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    const uint16_t page = xlate::read(rdram, current, PageRef::value);
    // The held byte describes the caller's table buffer and must start as a value that matches no
    // bank, or the first step would use a table that was never read.
    if (page_ref_bank(page) != rd_u8(rdram, held)) {
        xlate::wr_u8(rdram, held, page_ref_bank(page));
        const uint32_t r = call(func_80024E4C, rdram, ctx, handle, table, kTableRead, page_ref_bank(page));
        if (r != kOk) {
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
    }
    // Only a page of a bank has a link in the 128 entries.
    const uint16_t link = page_ref_page(page) < kPakPagesPerBank
                              ? static_cast<uint16_t>(table_entry(rdram, table, page_ref_page(page)))
                              : kPageFree;
    // The link is stored even when it cannot be followed, so after a refusal the current page is
    // no longer a valid place to go on from.
    xlate::write(rdram, current, PageRef::value, link);
    if (usable_page(rdram, handle, link)) {
        ctx->r2 = 0;
    } else {
        // The end mark means that the caller asked for more than the note has, which is a bad
        // request; any other unusable link means a damaged chain.
        refuse(ctx, link == kPageLast ? PakResult::invalid : PakResult::inconsistent);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001A6A0, 0xFC, func_8001A6A0);

namespace {

// The transfer's frame: the entry, a table, held bank and current page, and
// the stack arguments of nothing.
constexpr uint32_t kTransferFrame = kNotesFrame;

bool transfer_arguments_fit(const uint8_t* rdram, uint32_t handle, int32_t note, int32_t offset, int32_t count) {
    const auto block = static_cast<int32_t>(kAccessoryBlockSize);
    // A count of 64 at offset 32 passes; a count of 48 or an offset of 16 does not. The note's
    // length is not tested here: running past it shows up when the chain ends, after the earlier
    // blocks have moved.
    return note_in_range(rdram, handle, note) && count > 0 && count % block == 0 && offset >= 0 &&
           offset % block == 0 && is_opened(rdram, handle);
}

// The blocks of the transfer along the chain from `page`, `index` blocks
// into it; the handle's active bank follows the pages.
uint32_t move_blocks(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint8_t flag,
                     uint32_t index, uint32_t blocks, uint32_t buffer) {
    const uint32_t held = stack.at(kHeldBank);
    const uint32_t table = stack.at(kTable);
    const uint32_t current = stack.at(kPage);
    // Skips whole pages without touching their data. Offset 576 is block 18, so two links are
    // followed and the transfer starts at block 2 of the third page.
    while (index >= kPakBlocksPerPage) {
        const uint32_t r = call(func_8001A6A0, rdram, ctx, handle, held, table, current);
        if (r != kOk) {
            return r;
        }
        index -= kPakBlocksPerPage;
    }
    for (uint32_t n = 0; n < blocks; n++, buffer += kAccessoryBlockSize) {
        // The link is followed only when another block is due, so a transfer that ends with the
        // note's last block never meets the end mark.
        if (index == kPakBlocksPerPage) {
            const uint32_t r = call(func_8001A6A0, rdram, ctx, handle, held, table, current);
            if (r != kOk) {
                return r;
            }
            index = 0;
        }
        const uint16_t page = xlate::read(rdram, current, PageRef::value);
        // Compared with the handle's own bank, not the held table's, since the two are tracked
        // separately.
        if (xlate::read(rdram, handle, PakHandle::active_bank) != page_ref_bank(page)) {
            xlate::write(rdram, handle, PakHandle::active_bank, page_ref_bank(page));
            const uint32_t r = call(func_8002516C, rdram, ctx, handle);
            if (r != kOk) {
                return r;
            }
        }
        // Counted within the bank: page 5 with index 3 is block 5 x 8 + 3 = 43.
        const uint32_t block = page_ref_page(page) * kPakBlocksPerPage + index;
        const uint32_t r = flag != 0 ? write_block(rdram, ctx, stack, handle, block, buffer, kNoForce)
                                     : read_block(rdram, ctx, handle, block, buffer);
        // Blocks moved before a failure stay moved; nothing is undone.
        if (r != kOk) {
            return r;
        }
        index++;
    }
    return kOk;
}

} // namespace

// Reads (flag 0) or writes count bytes of the note from byte offset; a
// first write with flag 1 marks the note written.
extern "C" void func_8001A79C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const auto note = static_cast<int32_t>(arg(ctx, 1));
    const auto flag = static_cast<uint8_t>(arg(ctx, 2));
    const auto offset = static_cast<int32_t>(arg(ctx, 3));
    const auto count = static_cast<int32_t>(stack_word(rdram, ctx, 0));
    const uint32_t buffer = stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kTransferFrame);
    if (!transfer_arguments_fit(rdram, handle, note, offset, count)) {
        refuse(ctx, PakResult::invalid);
        return;
    }
    if (other_pak(rdram, ctx, handle)) {
        refuse(ctx, PakResult::new_pak);
        return;
    }
    const uint32_t entry = stack.at(kEntry);
    uint32_t r = read_entry(rdram, ctx, handle, static_cast<uint32_t>(note), entry);
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    const uint16_t start = xlate::read(rdram, entry, NoteEntry::start_page);
    if (!usable_page(rdram, handle, start)) {
        refuse(ctx, start == kPageLast ? PakResult::invalid : PakResult::inconsistent);
        return;
    }
    // Taken before the transfer, since it decides both whether a read is allowed and whether the
    // entry needs rewriting afterwards.
    const bool written = (xlate::read(rdram, entry, NoteEntry::status) & kNoteWritten) != 0;
    if (flag == 0 && !written) {
        refuse(ctx, PakResult::never_written);
        return;
    }
    // The table buffer holds nothing yet, so the first step along the chain must load one.
    xlate::wr_u8(rdram, stack.at(kHeldBank), kPakNoBank);
    xlate::write(rdram, stack.at(kPage), PageRef::value, start);
    const auto index = static_cast<uint32_t>(offset) / kAccessoryBlockSize;
    const auto blocks = static_cast<uint32_t>(count) / kAccessoryBlockSize;
    r = move_blocks(rdram, ctx, stack, handle, flag, index, blocks, buffer);
    // Reads, failed writes, writes with another flag and notes already marked end here. The mark
    // is thus set only after every block has been written.
    if (r != kOk || flag != kMarkWritten || written) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    // The buffer still holds the entry as read, so the block goes back whole with just this bit
    // added.
    xlate::write(rdram, entry, NoteEntry::status,
                 static_cast<uint8_t>(xlate::read(rdram, entry, NoteEntry::status) | kNoteWritten));
    // The data may have left another bank active. Without this step the entry would be written
    // over a block of that bank.
    xlate::write(rdram, handle, PakHandle::active_bank, 0);
    r = call(func_8002516C, rdram, ctx, handle);
    if (r == kOk) {
        r = write_block(rdram, ctx, stack, handle, directory_block_of(rdram, handle, static_cast<uint32_t>(note)),
                        entry, kNoForce);
    }
    // A failure here is answered although the data has been written; the entry may then still lack
    // its mark.
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001A79C, 0x400, func_8001A79C);
