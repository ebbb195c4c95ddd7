// Opening a Controller Pak, reloading and repairing its identity, emptying
// it, and its label. The opening marks the handle opened once the identity
// is loaded, whatever the consistency check that ends it returns.
#include <utility>

#include "game/code_sections.h"
#include "game/system_library/controller_pak.h"
#include "pak_access.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::syslib;
using namespace brx::syslib::pak_access;
using xlate::rd_u8;
using xlate::wr_u8;

namespace {

// The identity block tried first. func_80018040 and func_800185A0 read it and turn to
// func_8002495C only when its sums do not match.
constexpr uint32_t kMainIdentity = kPakIdentityBlocks[0];

// Frames: two identity buffers and the two sums.
constexpr uint32_t kBufferA = 0x20;
// One accessory block is 32 bytes, so buffer A ends at 0x40, exactly where this one starts. Both
// are needed at once because a repair takes one and leaves its result in the other.
constexpr uint32_t kBufferB = 0x40;
constexpr uint32_t kSums = 0x60;
constexpr uint32_t kOpenFrame = 0x68;
// The emptying's frame: a zero block and a table.
constexpr uint32_t kZeroBlock = 0x20;
constexpr uint32_t kTable = 0x40;
// The table takes 0x100 bytes, 128 entries of two bytes, so it runs from 0x40 to the frame's end
// at 0x140.
constexpr uint32_t kEmptyFrame = 0x140;

// ORs the bit in, so the others stay, among them the entries_cleared bit that func_80018CC0 may
// have set just before.
void set_status_bit(uint8_t* rdram, uint32_t handle, PakStatus bit) {
    xlate::write(rdram, handle, PakHandle::status, xlate::read(rdram, handle, PakHandle::status) | xlate::bits(bit));
}

// The accessory status query of the channel under the SI access lock.
uint32_t query_accessory(uint8_t* rdram, xlate_context* ctx, uint32_t queue, uint32_t channel) {
    call(func_80023A70, rdram, ctx);
    const uint32_t r = call(func_80024370, rdram, ctx, queue, channel);
    // Released before the caller looks at r, so a failed query does not leave the lock held.
    call(func_80023AB4, rdram, ctx);
    return r;
}

// Has func_800244DC compute both sums over the identity, as adjacent halfwords in the frame, and
// compares them with the stored pair. One mismatch is enough to reject the identity.
bool identity_good(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t id) {
    const uint32_t sums = stack.at(kSums);
    call(func_800244DC, rdram, ctx, id, sums, sums + 2);
    return xlate::rd_u16(rdram, sums) == xlate::read(rdram, id, PakIdBlock::checksum) &&
           xlate::rd_u16(rdram, sums + 2) == xlate::read(rdram, id, PakIdBlock::inverted_checksum);
}

// The steps after a good identity is in `id`: a repair when it shows no
// working bank, then identity, geometry and label into the handle.
uint32_t settle_identity(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t id, uint32_t spare) {
    // `id` and `spare` must be different buffers: the repaired identity is taken from `spare`, and
    // `id` is redirected there for the rest of the steps.
    if (!has_working_bank(rdram, id)) {
        const uint32_t r = call(func_80024544, rdram, ctx, handle, id, spare);
        if (r != kOk) {
            return r;
        }
        id = spare;
        // Tested again because a repair can return kOk and its identity still show no working
        // bank.
        if (!has_working_bank(rdram, id)) {
            return result_code(PakResult::no_bank);
        }
    }
    // Refused before store_identity, which derives the table and directory blocks from the count.
    // The handle's former geometry is then left as it was.
    if (!bank_count_fits(rdram, id)) {
        return result_code(PakResult::no_bank);
    }
    store_identity(rdram, handle, id);
    // Read straight into the handle. If this fails, the identity and geometry are already stored,
    // yet the caller still gets the error code.
    return read_block(rdram, ctx, handle, kPakLabelBlock, PakHandle::label.offset + handle);
}

// Builds an empty bank's table: zero below first_entry, free from there on, and a sum in entry 0.
// first_entry must be at least 1, since entry 0 is overwritten by the sum and must not be part of
// it.
void fill_table(uint8_t* rdram, uint32_t table, uint32_t first_entry) {
    for (uint32_t p = 0; p < kPakPagesPerBank; p++) {
        xlate::write(rdram, table, PakPageTable::entries, p, p < first_entry ? uint16_t{0} : kPageFree);
    }
    uint32_t sum = 0;
    // Entries are two bytes, hence the doubling: with first_entry 5 the sum starts at byte 10 and
    // covers entries 5 to 127. Even 254 bytes of 0xFF add up to 64770, so the cast to 16 bits
    // loses nothing.
    for (uint32_t i = 2 * first_entry; i < PakPageTable::size; i++) {
        sum += rd_u8(rdram, table + i);
    }
    xlate::write(rdram, table, PakPageTable::entries, 0, static_cast<uint16_t>(sum));
}

uint32_t write_both_tables(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint32_t table,
                           uint32_t bank) {
    // The banks' tables lie one after another, one page each, so with 8 blocks to a page the table
    // of bank 2 starts 16 blocks after that of bank 0. Bank 0 must be selected before the call.
    const uint32_t offset = kPakBlocksPerPage * bank;
    const auto main = static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::page_table_block)) + offset;
    const auto backup = static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::backup_page_table_block)) + offset;
    for (uint32_t j = 0; j < kPakBlocksPerPage; j++) {
        const uint32_t block = table + j * kAccessoryBlockSize;
        // Main goes before backup, block by block. A failure at j leaves the earlier blocks
        // written in both copies, and block j perhaps in main only.
        uint32_t r = write_block(rdram, ctx, stack, handle, main + j, block, kNoForce);
        if (r == kOk) {
            r = write_block(rdram, ctx, stack, handle, backup + j, block, kNoForce);
        }
        if (r != kOk) {
            return r;
        }
    }
    return kOk;
}

} // namespace

// Opens the pak on channel a2 with SI queue a0 into the handle at a1.
extern "C" void func_80018040(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t handle = arg(ctx, 1);
    const uint32_t channel = arg(ctx, 2);
    const StackFrame stack(ctx, kOpenFrame);
    uint32_t r = query_accessory(rdram, ctx, queue, channel);
    // Nothing has been stored yet, so a failed query leaves the handle untouched.
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    xlate::write(rdram, handle, PakHandle::queue, queue);
    xlate::write(rdram, handle, PakHandle::channel, static_cast<int32_t>(channel));
    xlate::write(rdram, handle, PakHandle::status, 0);
    xlate::write(rdram, handle, PakHandle::active_bank, 0);
    const uint32_t id = stack.at(kBufferA);
    // Called directly because active_bank was just set to 0: return_to_bank_zero would take that
    // as already selected and skip the call.
    r = call(func_8002516C, rdram, ctx, handle);
    if (r == kOk) {
        r = read_block(rdram, ctx, handle, kMainIdentity, id);
    }
    // A nonzero code from func_8002495C ends the opening here, whereas func_800185A0 answers
    // identity_damaged with a repair.
    if (r == kOk && !identity_good(rdram, ctx, stack, id)) {
        r = call(func_8002495C, rdram, ctx, handle, id);
    }
    if (r == kOk) {
        r = settle_identity(rdram, ctx, handle, id, stack.at(kBufferB));
    }
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    r = call(func_80018CC0, rdram, ctx, handle);
    set_status_bit(rdram, handle, PakStatus::opened);
    // Still the check's code, so a caller can get an error together with a handle marked opened.
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80018040, 0x560, func_80018040);

// Reloads the identity of an opened handle, repairing it when no copy is
// good; neither the check nor the opened bit.
extern "C" void func_800185A0(uint8_t* rdram, xlate_context* ctx) {
    // Queue and channel are taken from the handle, so they must have been stored by an earlier
    // opening.
    const uint32_t handle = arg(ctx, 0);
    const StackFrame stack(ctx, kOpenFrame);
    uint32_t id = stack.at(kBufferA);
    uint32_t spare = stack.at(kBufferB);
    uint32_t r = return_to_bank_zero(rdram, ctx, handle);
    if (r == kOk) {
        r = read_block(rdram, ctx, handle, kMainIdentity, id);
    }
    if (r == kOk && !identity_good(rdram, ctx, stack, id)) {
        r = call(func_8002495C, rdram, ctx, handle, id);
        if (r == result_code(PakResult::identity_damaged)) {
            r = call(func_80024544, rdram, ctx, handle, id, spare);
            // The repair's result is in `spare`. After the swap `id` names it, and the other
            // buffer is free for the repair settle_identity may need. After a failed repair the
            // swap has no effect, since r skips what follows.
            std::swap(id, spare);
        }
    }
    if (r == kOk) {
        r = settle_identity(rdram, ctx, handle, id, spare);
    }
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800185A0, 0x260, func_800185A0);

// Opens through the identity load; the game does not call it.
extern "C" void func_80018800(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t handle = arg(ctx, 1);
    const uint32_t channel = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    uint32_t r = query_accessory(rdram, ctx, queue, channel);
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    xlate::write(rdram, handle, PakHandle::queue, queue);
    xlate::write(rdram, handle, PakHandle::channel, static_cast<int32_t>(channel));
    xlate::write(rdram, handle, PakHandle::status, 0);
    // No real bank, so that the next return_to_bank_zero makes the selection instead of relying on
    // a 0 that nothing has confirmed.
    xlate::write(rdram, handle, PakHandle::active_bank, kPakNoBank);
    r = call(func_80024AF4, rdram, ctx, handle);
    // When the load fails the status stays at the 0 written above, so the handle does not count as
    // opened.
    if (r == kOk) {
        r = call(func_80018CC0, rdram, ctx, handle);
        set_status_bit(rdram, handle, PakStatus::opened);
    }
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80018800, 0xC0, func_80018800);

// Empties the pak: a zero directory and every data page free in both table
// copies of every bank; the game does not call it.
extern "C" void func_800188C0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t queue = arg(ctx, 1);
    const uint32_t channel = arg(ctx, 2);
    const StackFrame stack(ctx, kEmptyFrame);
    call(func_80023A70, rdram, ctx);
    uint32_t r = call(func_80024370, rdram, ctx, queue, channel);
    if (r == kOk) {
        xlate::write(rdram, handle, PakHandle::status,
                     xlate::read(rdram, handle, PakHandle::status) ^ xlate::bits(PakStatus::opened));
        xlate::write(rdram, handle, PakHandle::queue, queue);
        xlate::write(rdram, handle, PakHandle::channel, static_cast<int32_t>(channel));
    }
    call(func_80023AB4, rdram, ctx);
    // The directory block, entry count and bank count used below come from the handle, so the
    // identity has to be loaded first.
    if (r == kOk) {
        r = call(func_80024AF4, rdram, ctx, handle);
    }
    if (r == kOk) {
        r = return_to_bank_zero(rdram, ctx, handle);
    }
    const uint32_t zero = stack.at(kZeroBlock);
    for (uint32_t i = 0; i < kAccessoryBlockSize; i++) {
        wr_u8(rdram, zero + i, 0);
    }
    const auto directory = static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::directory_block));
    const int32_t entries = xlate::read(rdram, handle, PakHandle::dir_size);
    // The directory goes before the tables. If the work stops between them, pages are marked in
    // use that no entry reaches, and the rebuild in func_80018CC0 frees such pages. A dir_size of
    // 0 or less writes nothing.
    for (int32_t j = 0; j < entries && r == kOk; j++) {
        r = write_block(rdram, ctx, stack, handle, directory + static_cast<uint32_t>(j), zero, kNoForce);
    }
    const uint32_t table = stack.at(kTable);
    const uint32_t banks = xlate::read(rdram, handle, PakHandle::bank_count);
    // The test of r ends the loop at the first failed write, so v0 holds that code and later banks
    // keep their old tables.
    for (uint32_t bank = 0; bank < banks && r == kOk; bank++) {
        const auto first =
            bank == 0 ? static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::first_data_page)) : 1;
        fill_table(rdram, table, first);
        r = write_both_tables(rdram, ctx, stack, handle, table, bank);
    }
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800188C0, 0x400, func_800188C0);

// The label into a1 up to its first zero byte, its length into a2; the game
// does not call it.
extern "C" void func_8001ABA0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t buffer = arg(ctx, 1);
    const uint32_t length = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    if (buffer == 0) {
        ctx->r2 = xlate::n64_reg(result_code(PakResult::invalid));
        return;
    }
    // Only new_pak stops the call. The bytes come from the handle's copy of the label, not from a
    // fresh read of the pak.
    if (call(func_80024D50, rdram, ctx, handle) == result_code(PakResult::new_pak)) {
        ctx->r2 = xlate::n64_reg(result_code(PakResult::new_pak));
        return;
    }
    uint32_t n = 0;
    // The zero byte is not copied and no terminator is added, so the caller has to go by the
    // length: a label of A, B, 0 stores two bytes and n = 2. A label without a zero fills
    // label.count bytes, which the buffer must have room for.
    for (; n < PakHandle::label.count; n++) {
        const uint8_t byte = xlate::read(rdram, handle, PakHandle::label, n);
        if (byte == 0) {
            break;
        }
        wr_u8(rdram, buffer + n, byte);
    }
    xlate::wr_u32(rdram, length, n);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001ABA0, 0xC0, func_8001ABA0);

// The string at a1 (if any) over the start of the label, then the label to
// block 7; the game does not call it.
extern "C" void func_8001AC60(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t text = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    if (call(func_80024D50, rdram, ctx, handle) == result_code(PakResult::new_pak)) {
        ctx->r2 = xlate::n64_reg(result_code(PakResult::new_pak));
        return;
    }
    if (text != 0) {
        // Stops at the zero without storing it, so the old tail stays: AB over WXYZ gives ABYZ.
        // Text longer than label.count is cut off.
        for (uint32_t n = 0; n < PakHandle::label.count; n++) {
            const uint8_t byte = rd_u8(rdram, text + n);
            if (byte == 0) {
                break;
            }
            xlate::write(rdram, handle, PakHandle::label, n, byte);
        }
    }
    // The handle's label is already changed at this point, so if the selection or the write fails,
    // it differs from the one on the pak.
    uint32_t r = return_to_bank_zero(rdram, ctx, handle);
    if (r == kOk) {
        r = write_block(rdram, ctx, stack, handle, kPakLabelBlock, PakHandle::label.offset + handle, kNoForce);
    }
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001AC60, 0x100, func_8001AC60);
