// The Controller Pak's identity area and page tables: the byte sum and the
// identity checksums, the bank select, the identity repair with its bank
// count, the copy check, the identity load, the same-pak test, and the
// page-table transfer with its backup fallback.
//
// Every routine but the two sums and the bank select first returns the pak
// to bank 0, where the identity, tables and directory live.
#include <utility>

#include "game/code_sections.h"
#include "game/system_library/controller_pak.h"
#include "pak_access.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"

using namespace brx;
using namespace brx::syslib;
using namespace brx::syslib::pak_access;
using xlate::rd_u8;
using xlate::wr_u8;

namespace {

constexpr uint32_t kIdentityHalfwords = 14;
constexpr uint8_t kBankMarker = 0x80;
constexpr uint32_t kMainIdentity = kPakIdentityBlocks[0];

// Frames: two 32-byte buffers at 0x20 and 0x40, the two sums at 0x60.
constexpr uint32_t kBufferA = 0x20;
constexpr uint32_t kBufferB = 0x40;
constexpr uint32_t kSums = 0x60;
constexpr uint32_t kIdentityFrame = 0x68;

// Good when both sums over bytes 0..27 match the stored ones.
bool identity_good(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t id) {
    const uint32_t sums = stack.at(kSums);
    call(func_800244DC, rdram, ctx, id, sums, sums + 2);
    return xlate::rd_u16(rdram, sums) == xlate::read(rdram, id, PakIdBlock::checksum) &&
           xlate::rd_u16(rdram, sums + 2) == xlate::read(rdram, id, PakIdBlock::inverted_checksum);
}

uint32_t select_bank(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t bank) {
    xlate::write(rdram, handle, PakHandle::active_bank, static_cast<uint8_t>(bank));
    return call(func_8002516C, rdram, ctx, handle);
}

// One step of the bank count: marks block 0 of bank b and reads it back;
// true when bank b is a bank of its own.
uint32_t test_bank(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint32_t bank,
                   bool& passes) {
    const uint32_t marked = stack.at(kBufferA);
    const uint32_t back = stack.at(kBufferB);
    passes = false;
    uint32_t r = select_bank(rdram, ctx, handle, bank);
    if (r == kOk) {
        r = read_block(rdram, ctx, handle, 0, marked);
    }
    if (r != kOk) {
        return r;
    }
    wr_u8(rdram, marked, static_cast<uint8_t>(bank | kBankMarker));
    for (uint32_t i = 1; i < kAccessoryBlockSize; i++) {
        wr_u8(rdram, marked + i, static_cast<uint8_t>(~rd_u8(rdram, marked + i)));
    }
    r = write_block(rdram, ctx, stack, handle, 0, marked, kNoForce);
    if (r == kOk) {
        r = read_block(rdram, ctx, handle, 0, back);
    }
    if (r != kOk || !same_bytes(rdram, marked, back, kAccessoryBlockSize)) {
        return r;
    }
    if (bank == 0) {
        passes = true;
        return kOk;
    }
    // Bank b may be bank 0 seen again: bank 0 must still carry its own marker.
    r = select_bank(rdram, ctx, handle, 0);
    if (r == kOk) {
        r = read_block(rdram, ctx, handle, 0, marked);
    }
    passes = r == kOk && rd_u8(rdram, marked) == kBankMarker;
    return r;
}

} // namespace

// v0 = the 16-bit sum of a1 bytes at a0.
extern "C" void func_80024480(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t bytes = arg(ctx, 0);
    const auto count = static_cast<int32_t>(arg(ctx, 1));
    uint32_t sum = 0;
    for (int32_t i = 0; i < count; i++) {
        sum = (sum + rd_u8(rdram, bytes + static_cast<uint32_t>(i))) & 0xFFFF;
    }
    ctx->r2 = xlate::n64_reg(sum);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80024480, 0x5C, func_80024480);

// The identity's checksum into a1 and inverted checksum into a2; v0 = 0.
extern "C" void func_800244DC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t id = arg(ctx, 0);
    uint32_t sum = 0;
    uint32_t inverted = 0;
    for (uint32_t i = 0; i < kIdentityHalfwords; i++) {
        const uint32_t h = xlate::rd_u16(rdram, id + 2 * i);
        sum = (sum + h) & 0xFFFF;
        inverted = (inverted + (0xFFFF - h)) & 0xFFFF;
    }
    xlate::wr_u16(rdram, arg(ctx, 1), static_cast<uint16_t>(sum));
    xlate::wr_u16(rdram, arg(ctx, 2), static_cast<uint16_t>(inverted));
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800244DC, 0x68, func_800244DC);

// Writes 32 bytes of the handle's active_bank at the bank-select block.
extern "C" void func_8002516C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const StackFrame stack(ctx, kIdentityFrame);
    const uint32_t pattern = stack.at(kBufferA);
    const uint8_t bank = xlate::read(rdram, handle, PakHandle::active_bank);
    for (uint32_t i = 0; i < kAccessoryBlockSize; i++) {
        wr_u8(rdram, pattern + i, bank);
    }
    ctx->r2 = xlate::n64_reg(write_block(rdram, ctx, stack, handle, kPakBankSelectBlock, pattern, kNoForce));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002516C, 0xA4, func_8002516C);

// A new identity from the damaged one at a1 into a2: the repaired word, the
// count register, the old serial, version and device bits, the banks
// counted; written to all four copies and read back.
extern "C" void func_80024544(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t damaged = arg(ctx, 1);
    const uint32_t fresh = arg(ctx, 2);
    const StackFrame stack(ctx, kIdentityFrame);
    uint32_t r = return_to_bank_zero(rdram, ctx, handle);
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    xlate::write(rdram, fresh, PakIdBlock::repaired, kPakRepairedWord);
    xlate::os::osGetCount(rdram, ctx);
    xlate::write(rdram, fresh, PakIdBlock::random, result(ctx));
    copy_bytes(rdram, fresh + PakIdBlock::serial.offset, damaged + PakIdBlock::serial.offset, PakIdBlock::serial.count);

    uint32_t banks = 0;
    for (; banks < kPakMaxBanks; banks++) {
        bool passes = false;
        r = test_bank(rdram, ctx, stack, handle, banks, passes);
        if (r != kOk) {
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
        if (!passes) {
            break;
        }
    }
    r = select_bank(rdram, ctx, handle, 0);
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }

    const uint16_t device = xlate::read(rdram, damaged, PakIdBlock::device_id);
    const uint16_t working = banks >= 1 ? kPakDeviceWorking : 0;
    xlate::write(rdram, fresh, PakIdBlock::device_id, static_cast<uint16_t>((device & ~kPakDeviceWorking) | working));
    xlate::write(rdram, fresh, PakIdBlock::bank_count, static_cast<uint8_t>(banks));
    xlate::write(rdram, fresh, PakIdBlock::version, xlate::read(rdram, damaged, PakIdBlock::version));
    call(func_800244DC, rdram, ctx, fresh, xlate::address_of(fresh, PakIdBlock::checksum),
         xlate::address_of(fresh, PakIdBlock::inverted_checksum));
    for (const uint32_t block : kPakIdentityBlocks) {
        r = write_block(rdram, ctx, stack, handle, block, fresh, kForce);
        if (r != kOk) {
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
    }
    const uint32_t back = stack.at(kBufferA);
    r = read_block(rdram, ctx, handle, kMainIdentity, back);
    if (r == kOk && !same_bytes(rdram, back, fresh, PakIdBlock::size)) {
        r = result_code(PakResult::identity_damaged);
    }
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80024544, 0x418, func_80024544);

// The first good copy of blocks 3, 4, 6 into a1 and over the other copies.
extern "C" void func_8002495C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t buffer = arg(ctx, 1);
    const StackFrame stack(ctx, kIdentityFrame);
    uint32_t r = return_to_bank_zero(rdram, ctx, handle);
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    uint32_t good = 0;
    for (uint32_t copy = 1; copy < kPakIdentityCopies && good == 0; copy++) {
        r = read_block(rdram, ctx, handle, kPakIdentityBlocks[copy], buffer);
        if (r != kOk) {
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
        if (identity_good(rdram, ctx, stack, buffer)) {
            good = copy;
        }
    }
    if (good == 0) {
        ctx->r2 = xlate::n64_reg(result_code(PakResult::identity_damaged));
        return;
    }
    for (uint32_t copy = 0; copy < kPakIdentityCopies; copy++) {
        if (copy == good) {
            continue;
        }
        r = write_block(rdram, ctx, stack, handle, kPakIdentityBlocks[copy], buffer, kForce);
        if (r != kOk) {
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002495C, 0x198, func_8002495C);

// Identity, geometry and label into the handle, repairing the identity when
// no copy is good or it shows no working bank.
extern "C" void func_80024AF4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const StackFrame stack(ctx, kIdentityFrame);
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
            std::swap(id, spare);
        }
    }
    if (r == kOk && !has_working_bank(rdram, id)) {
        r = call(func_80024544, rdram, ctx, handle, id, spare);
        std::swap(id, spare);
        if (r == kOk && !has_working_bank(rdram, id)) {
            r = result_code(PakResult::no_bank);
        }
    }
    if (r == kOk && !bank_count_fits(rdram, id)) {
        r = result_code(PakResult::no_bank);
    }
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    store_identity(rdram, handle, id);
    ctx->r2 = xlate::n64_reg(read_block(rdram, ctx, handle, kPakLabelBlock, PakHandle::label.offset + handle));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80024AF4, 0x25C, func_80024AF4);

// v0 = 2 when block 1 holds another identity than the handle's.
extern "C" void func_80024D50(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const StackFrame stack(ctx, kIdentityFrame);
    const uint32_t id = stack.at(kBufferA);
    uint32_t r = return_to_bank_zero(rdram, ctx, handle);
    if (r == kOk) {
        r = read_block(rdram, ctx, handle, kMainIdentity, id);
        if (r == result_code(PakResult::new_pak)) {
            r = read_block(rdram, ctx, handle, kMainIdentity, id);
        }
    }
    if (r == kOk && !same_bytes(rdram, id, PakHandle::id.at(handle), PakIdBlock::size)) {
        r = result_code(PakResult::new_pak);
    }
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80024D50, 0xFC, func_80024D50);

namespace {

constexpr uint32_t kTableWrite = 1;
constexpr uint32_t kTableCheckedRead = 0;

uint32_t table_sum(uint8_t* rdram, xlate_context* ctx, uint32_t table, int32_t first_entry) {
    const int32_t first_byte = 2 * first_entry;
    const int32_t count = static_cast<int32_t>(PakPageTable::size) - first_byte;
    if (count <= 0) {
        return 0;
    }
    return call(func_80024480, rdram, ctx, table + static_cast<uint32_t>(first_byte), static_cast<uint32_t>(count)) &
           0xFF;
}

// The eight blocks of a table from (or to) the table copy at `first_block`.
// With `stop_on_failure` clear every block is tried and 0 returned.
uint32_t read_table(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t table, uint32_t first_block,
                    bool stop_on_failure) {
    for (uint32_t j = 0; j < kPakBlocksPerPage; j++) {
        const uint32_t r = read_block(rdram, ctx, handle, first_block + j, table + j * kAccessoryBlockSize);
        if (r != kOk && stop_on_failure) {
            return r;
        }
    }
    return kOk;
}

} // namespace

// Bank a3's page table into (or, a2 = 1, out of) the 256 bytes at a1.
extern "C" void func_80024E4C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t table = arg(ctx, 1);
    const uint32_t mode = arg(ctx, 2);
    const uint32_t bank = arg(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    uint32_t r = return_to_bank_zero(rdram, ctx, handle);
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    const int32_t first_entry =
        static_cast<int32_t>(bank) > 0 ? 1 : xlate::read(rdram, handle, PakHandle::first_data_page);
    const uint32_t offset = kPakBlocksPerPage * bank;
    const auto main = static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::page_table_block)) + offset;
    const auto backup = static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::backup_page_table_block)) + offset;

    if (mode == kTableWrite) {
        xlate::write(rdram, table, PakPageTable::checksum,
                     static_cast<uint8_t>(table_sum(rdram, ctx, table, first_entry)));
        for (uint32_t j = 0; j < kPakBlocksPerPage && r == kOk; j++) {
            const uint32_t block = table + j * kAccessoryBlockSize;
            r = write_block(rdram, ctx, stack, handle, main + j, block, kNoForce);
            if (r == kOk) {
                r = write_block(rdram, ctx, stack, handle, backup + j, block, kNoForce);
            }
        }
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    r = read_table(rdram, ctx, handle, table, main, true);
    if (r != kOk || mode != kTableCheckedRead) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    const uint32_t computed = table_sum(rdram, ctx, table, first_entry);
    if (computed == xlate::read(rdram, table, PakPageTable::checksum)) {
        ctx->r2 = 0;
        return;
    }
    // The backup serves when its stored checksum is the main table's sum.
    read_table(rdram, ctx, handle, table, backup, false);
    if (computed != xlate::read(rdram, table, PakPageTable::checksum)) {
        ctx->r2 = xlate::n64_reg(result_code(PakResult::inconsistent));
        return;
    }
    for (uint32_t j = 0; j < kPakBlocksPerPage; j++) {
        write_block(rdram, ctx, stack, handle, main + j, table + j * kAccessoryBlockSize, kNoForce);
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80024E4C, 0x320, func_80024E4C);
