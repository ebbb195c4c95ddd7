// Creating and deleting Controller Pak notes: pages are taken bank by bank
// in increasing order, each linked to the next and zero-filled, a bank's
// run linked to the first page taken in the next bank; a deletion frees the
// chain bank by bank, reading every page it frees, before it clears the
// directory entry. A note is complete only once its directory block is
// written, so a failure in between leaves pages the next opening's check
// frees.
#include <utility>

#include "game/code_sections.h"
#include "game/system_library/controller_pak.h"
#include "pak_access.h"
#include "pak_notes.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::syslib;
using namespace brx::syslib::pak_access;
using xlate::rd_u16;
using xlate::wr_u16;
using xlate::wr_u32;
using xlate::wr_u8;

namespace {

// The reservation's frame: the zero block.
constexpr uint32_t kZeroBlock = 0x20;
constexpr uint32_t kReserveFrame = 0x40;
// The page read's frame: one block.
constexpr uint32_t kPageBlock = 0x20;
constexpr uint32_t kPageFrame = 0x40;

uint32_t select(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t bank) {
    xlate::write(rdram, handle, PakHandle::active_bank, static_cast<uint8_t>(bank));
    return call(func_8002516C, rdram, ctx, handle);
}

uint32_t clear_page(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t page, uint32_t zero, uint32_t bank) {
    return call(func_80019E08, rdram, ctx, handle, page, zero, bank);
}

} // namespace

// Reserves up to `wanted` free pages of one bank's table buffer.
extern "C" void func_80019BA4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t table = arg(ctx, 1);
    const auto wanted = static_cast<int32_t>(arg(ctx, 2));
    const uint32_t first_out = arg(ctx, 3);
    const auto bank = static_cast<uint8_t>(stack_word(rdram, ctx, 0));
    const uint32_t reserved_out = stack_word(rdram, ctx, 1);
    const uint32_t last_out = stack_word(rdram, ctx, 2);
    const StackFrame stack(ctx, kReserveFrame);
    uint32_t first = first_entry_of(rdram, handle, bank);
    while (first < kPakPagesPerBank && table_entry(rdram, table, first) != kPageFree) {
        first++;
    }
    if (first >= kPakPagesPerBank) {
        wr_u32(rdram, first_out, 0xFFFFFFFF);
        ctx->r2 = 0;
        return;
    }
    const uint32_t zero = stack.at(kZeroBlock);
    for (uint32_t i = 0; i < kAccessoryBlockSize; i++) {
        wr_u8(rdram, zero + i, 0);
    }
    uint32_t previous = first;
    int32_t count = 1;
    uint32_t page = first + 1;
    for (; page < kPakPagesPerBank && count < wanted; page++) {
        if (table_entry(rdram, table, page) != kPageFree) {
            continue;
        }
        set_table_entry(rdram, table, previous, page_ref(bank, page));
        const uint32_t r = clear_page(rdram, ctx, handle, previous, zero, bank);
        if (r != kOk) {
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
        previous = page;
        count++;
    }
    wr_u32(rdram, first_out, first);
    uint32_t r = kOk;
    if (page >= kPakPagesPerBank && count < wanted) {
        // The run goes on in a later bank: the caller links this page.
        wr_u32(rdram, last_out, previous);
    } else {
        set_table_entry(rdram, table, previous, kPageLast);
        r = clear_page(rdram, ctx, handle, previous, zero, bank);
        wr_u32(rdram, last_out, 0);
    }
    wr_u32(rdram, reserved_out, static_cast<uint32_t>(count));
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80019BA4, 0x264, func_80019BA4);

// Writes the 32 bytes at a2 to every block of a page of the bank, then
// selects bank 0 again.
extern "C" void func_80019E08(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t page = arg(ctx, 1);
    const uint32_t data = arg(ctx, 2);
    const auto bank = static_cast<uint8_t>(arg(ctx, 3));
    const StackFrame stack(ctx, kCallFrame + 8);
    // A page beyond the bank's 128 would write the bank-select area.
    if (page >= kPakPagesPerBank) {
        ctx->r2 = xlate::n64_reg(result_code(PakResult::invalid));
        return;
    }
    uint32_t r = select(rdram, ctx, handle, bank);
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    for (uint32_t j = 0; j < kPakBlocksPerPage && r == kOk; j++) {
        r = write_block(rdram, ctx, stack, handle, page * kPakBlocksPerPage + j, data, kNoForce);
    }
    const uint32_t back = select(rdram, ctx, handle, 0);
    ctx->r2 = xlate::n64_reg(r != kOk ? r : back);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80019E08, 0xC8, func_80019E08);

// Reads a page of the bank into the running sum, then selects bank 0 again.
extern "C" void func_8001A5A8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t page = arg(ctx, 1);
    const uint32_t sum = arg(ctx, 2);
    const auto bank = static_cast<uint8_t>(arg(ctx, 3));
    const StackFrame stack(ctx, kPageFrame);
    if (page >= kPakPagesPerBank) {
        ctx->r2 = xlate::n64_reg(result_code(PakResult::invalid));
        return;
    }
    uint32_t r = select(rdram, ctx, handle, bank);
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    const uint32_t block = stack.at(kPageBlock);
    for (uint32_t j = 0; j < kPakBlocksPerPage; j++) {
        r = read_block(rdram, ctx, handle, page * kPakBlocksPerPage + j, block);
        if (r != kOk) {
            select(rdram, ctx, handle, 0);
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
        const uint32_t bytes = call(func_80024480, rdram, ctx, block, kAccessoryBlockSize);
        wr_u16(rdram, sum, static_cast<uint16_t>(rd_u16(rdram, sum) + bytes));
    }
    ctx->r2 = xlate::n64_reg(select(rdram, ctx, handle, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001A5A8, 0xF8, func_8001A5A8);

// Frees the chain's run in one bank from the start page on, reading each
// freed page; the link that leaves the bank (or 0x0001) goes to a5.
extern "C" void func_8001A370(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t table = arg(ctx, 1);
    const auto start = static_cast<uint8_t>(arg(ctx, 2));
    const uint32_t sum = arg(ctx, 3);
    const auto bank = static_cast<uint8_t>(stack_word(rdram, ctx, 0));
    const uint32_t last_out = stack_word(rdram, ctx, 1);
    const auto flag = static_cast<int32_t>(stack_word(rdram, ctx, 2));
    const StackFrame stack(ctx, kCallFrame + 8);
    // Only data pages of this bank are freed: a start page or link naming a
    // system page or a page past the table is a broken chain.
    const auto in_bank = [&](uint16_t ref) {
        return page_ref_bank(ref) == bank && page_ref_page(ref) >= first_entry_of(rdram, handle, bank) &&
               page_ref_page(ref) < kPakPagesPerBank;
    };
    auto next = static_cast<uint16_t>(table_entry(rdram, table, start % kPakPagesPerBank));
    const bool next_fits =
        next == kPageLast || (page_ref_page(next) >= first_entry_of(rdram, handle, page_ref_bank(next)) &&
                              page_ref_page(next) < kPakPagesPerBank);
    if (!in_bank(page_ref(bank, start)) || !next_fits) {
        ctx->r2 = xlate::n64_reg(result_code(PakResult::inconsistent));
        return;
    }
    xlate::write(rdram, last_out, PageRef::value, next);
    if (flag == 1) {
        set_table_entry(rdram, table, start, kPageFree);
    }
    uint32_t r = call(func_8001A5A8, rdram, ctx, handle, start, sum, bank);
    if (r != kOk || next == kPageLast) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    // A run leaving the bank at its first link frees nothing more here.
    while (in_bank(next)) {
        const uint32_t previous = page_ref_page(next);
        next = static_cast<uint16_t>(table_entry(rdram, table, previous));
        set_table_entry(rdram, table, previous, kPageFree);
        r = call(func_8001A5A8, rdram, ctx, handle, previous, sum, bank);
        if (r != kOk) {
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
    }
    xlate::write(rdram, last_out, PageRef::value, next);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001A370, 0x238, func_8001A370);

namespace {

// The creation's frame: stack arguments, the two tables, the entry, the
// reservation's answers and the free space.
constexpr uint32_t kCurrentTable = 0x20;
constexpr uint32_t kPreviousTable = 0x120;
constexpr uint32_t kNewEntry = 0x220;
constexpr uint32_t kAnswers = 0x240;
constexpr uint32_t kFreeBytes = 0x24C;
constexpr uint32_t kCreateFrame = 0x250;

uint32_t reserve(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint32_t table,
                 int64_t wanted, uint32_t bank, uint32_t answers) {
    stack.set_argument(rdram, 0, bank);
    stack.set_argument(rdram, 1, answers + 4);
    stack.set_argument(rdram, 2, answers + 8);
    return call(func_80019BA4, rdram, ctx, handle, table, static_cast<uint32_t>(wanted), answers);
}

uint32_t release_chain(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint32_t table,
                       uint32_t page, uint32_t sum, uint32_t bank, uint32_t last) {
    stack.set_argument(rdram, 0, bank);
    stack.set_argument(rdram, 1, last);
    stack.set_argument(rdram, 2, 1);
    return call(func_8001A370, rdram, ctx, handle, table, page, sum);
}

} // namespace

namespace brx::syslib::pak_notes {

uint32_t find_note(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint32_t company,
                   uint32_t game, uint32_t name, uint32_t ext, uint32_t number) {
    stack.set_argument(rdram, 0, ext);
    stack.set_argument(rdram, 1, number);
    return call(func_80019ED0, rdram, ctx, handle, company, game, name);
}

uint32_t free_bytes(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t slot, int64_t& bytes) {
    const uint32_t r = call(func_8001B0D0, rdram, ctx, handle, slot);
    bytes = static_cast<int32_t>(xlate::rd_u32(rdram, slot));
    return r;
}

uint32_t write_table(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t table, uint32_t bank) {
    return call(func_80024E4C, rdram, ctx, handle, table, kTableWrite, bank);
}

// A bank's first reserved page is linked after the run kept in the previous
// table; the run's own bank is reserved in the table holding its links, so
// a run that continues in its bank loses none of them.
uint32_t reserve_chain(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, Run& run,
                       int64_t needed, uint32_t& start) {
    const uint32_t banks = xlate::read(rdram, handle, PakHandle::bank_count);
    int32_t first = -1;
    for (uint32_t bank = 0; bank < banks && needed > 0; bank++) {
        const bool same_bank = run.taken && run.bank == bank;
        const uint32_t table = same_bank ? run.table : run.spare;
        uint32_t r = same_bank ? kOk : call(func_80024E4C, rdram, ctx, handle, table, kTableRead, bank);
        if (r == kOk) {
            r = reserve(rdram, ctx, stack, handle, table, needed, bank, run.answers);
        }
        if (r != kOk) {
            return r;
        }
        first = static_cast<int32_t>(xlate::rd_u32(rdram, run.answers));
        if (first < 0) {
            continue;
        }
        const uint16_t link = page_ref(bank, static_cast<uint32_t>(first));
        if (!run.taken) {
            start = link;
        } else {
            set_table_entry(rdram, run.table, run.stop, link);
            r = same_bank ? kOk : write_table(rdram, ctx, handle, run.table, run.bank);
            if (r != kOk) {
                return r;
            }
        }
        if (!same_bank) {
            std::swap(run.table, run.spare); // this bank's table holds the run now
        }
        run.taken = true;
        run.bank = bank;
        run.first = static_cast<uint32_t>(first);
        run.stop = xlate::rd_u32(rdram, run.answers + 8);
        needed -= static_cast<int32_t>(xlate::rd_u32(rdram, run.answers + 4));
    }
    return needed > 0 || first < 0 ? result_code(PakResult::inconsistent) : kOk;
}

uint32_t release_note_chain(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint16_t page,
                            uint32_t table, uint32_t held, uint32_t sum, uint32_t last) {
    const uint32_t banks = xlate::read(rdram, handle, PakHandle::bank_count);
    // Every step frees at least one page, so a chain cannot come round for ever.
    for (uint32_t step = 0; step <= banks * kPakPagesPerBank; step++) {
        const uint32_t bank = page_ref_bank(page);
        if (bank >= banks) {
            return result_code(PakResult::inconsistent);
        }
        uint32_t r = bank == held ? kOk : call(func_80024E4C, rdram, ctx, handle, table, kTableRead, bank);
        held = kPakNoBank;
        if (r == kOk) {
            r = release_chain(rdram, ctx, stack, handle, table, page_ref_page(page), sum, bank, last);
        }
        if (r == kOk) {
            r = write_table(rdram, ctx, handle, table, bank);
        }
        if (r != kOk) {
            return r;
        }
        page = xlate::read(rdram, last, PageRef::value);
        if (page == kPageLast) {
            return kOk;
        }
    }
    return result_code(PakResult::inconsistent);
}

} // namespace brx::syslib::pak_notes

using namespace brx::syslib::pak_notes;

namespace {

void build_entry(uint8_t* rdram, uint32_t entry, uint32_t company, uint32_t game, uint16_t start, uint32_t name,
                 uint32_t ext) {
    xlate::write(rdram, entry, NoteEntry::game_code, game);
    xlate::write(rdram, entry, NoteEntry::company_code, static_cast<uint16_t>(company));
    xlate::write(rdram, entry, NoteEntry::start_page, start);
    xlate::write(rdram, entry, NoteEntry::status, 0);
    xlate::write(rdram, entry, NoteEntry::reserved, 0);
    xlate::write(rdram, entry, NoteEntry::data_sum, 0);
    copy_bytes(rdram, entry + NoteEntry::ext_name.offset, ext, NoteEntry::ext_name.count);
    copy_bytes(rdram, entry + NoteEntry::game_name.offset, name, NoteEntry::game_name.count);
}

bool found_or_absent(uint32_t r) {
    return r == kOk || r == result_code(PakResult::invalid);
}

} // namespace

// Creates a note of `size` bytes with these codes and names.
extern "C" void func_80019720(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const auto company = static_cast<uint16_t>(arg(ctx, 1));
    const uint32_t game = arg(ctx, 2);
    const uint32_t name = arg(ctx, 3);
    const uint32_t ext = stack_word(rdram, ctx, 0);
    const auto size = static_cast<int32_t>(stack_word(rdram, ctx, 1));
    const uint32_t number = stack_word(rdram, ctx, 2);
    const StackFrame stack(ctx, kCreateFrame);
    const auto done = [ctx](uint32_t r) { ctx->r2 = xlate::n64_reg(r); };
    const int64_t pages = pages_for(size);
    if (company == 0 || game == 0 || !is_opened(rdram, handle)) {
        return done(result_code(PakResult::invalid));
    }
    if (call(func_80024D50, rdram, ctx, handle) == result_code(PakResult::new_pak)) {
        return done(result_code(PakResult::new_pak));
    }
    uint32_t r = find_note(rdram, ctx, stack, handle, company, game, name, ext, number);
    if (!found_or_absent(r)) {
        return done(r);
    }
    if (static_cast<int32_t>(xlate::rd_u32(rdram, number)) != -1) {
        return done(result_code(PakResult::exists));
    }
    int64_t free_space = 0;
    r = free_bytes(rdram, ctx, handle, stack.at(kFreeBytes), free_space);
    if (r != kOk) {
        return done(r);
    }
    if (free_space < size) {
        return done(result_code(PakResult::no_space));
    }
    // A negative size would leave no bank's table to end the chain in.
    if (pages <= 0) {
        return done(result_code(PakResult::invalid));
    }
    r = find_note(rdram, ctx, stack, handle, 0, 0, 0, 0, number);
    if (!found_or_absent(r)) {
        return done(r);
    }
    const auto note = static_cast<int32_t>(xlate::rd_u32(rdram, number));
    if (note == -1) {
        return done(result_code(PakResult::directory_full));
    }
    Run run{.table = stack.at(kPreviousTable), .spare = stack.at(kCurrentTable), .answers = stack.at(kAnswers)};
    uint32_t start = 0;
    r = reserve_chain(rdram, ctx, stack, handle, run, pages, start);
    if (r != kOk) {
        return done(r);
    }
    // The last run ended its chain at stop page 0: entry 0 takes the link,
    // and the write's checksum leaves only its high byte, the bank.
    set_table_entry(rdram, run.table, run.stop, page_ref(run.bank, run.first));
    r = write_table(rdram, ctx, handle, run.table, run.bank);
    if (r != kOk) {
        return done(r);
    }
    const uint32_t entry = stack.at(kNewEntry);
    build_entry(rdram, entry, company, game, static_cast<uint16_t>(start), name, ext);
    done(write_block(rdram, ctx, stack, handle, directory_block_of(rdram, handle, static_cast<uint32_t>(note)), entry,
                     kNoForce));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80019720, 0x484, func_80019720);

namespace {

constexpr uint32_t kDeleteTable = 0x20;
constexpr uint32_t kDeleteEntry = 0x120;
constexpr uint32_t kDeleteNumber = 0x140;
constexpr uint32_t kDeleteSum = 0x144;
constexpr uint32_t kDeleteLast = 0x146;
constexpr uint32_t kDeleteFrame = 0x148;

void clear_entry_but_reserved(uint8_t* rdram, uint32_t entry) {
    const uint8_t reserved = xlate::read(rdram, entry, NoteEntry::reserved);
    for (uint32_t i = 0; i < NoteEntry::size; i++) {
        wr_u8(rdram, entry + i, 0);
    }
    xlate::write(rdram, entry, NoteEntry::reserved, reserved);
}

} // namespace

// Deletes the note with these codes (and names, where given).
extern "C" void func_8001A090(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const auto company = static_cast<uint16_t>(arg(ctx, 1));
    const uint32_t game = arg(ctx, 2);
    const uint32_t name = arg(ctx, 3);
    const uint32_t ext = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kDeleteFrame);
    const auto done = [ctx](uint32_t r) { ctx->r2 = xlate::n64_reg(r); };
    if (company == 0 || game == 0 || !is_opened(rdram, handle)) {
        return done(result_code(PakResult::invalid));
    }
    if (call(func_80024D50, rdram, ctx, handle) == result_code(PakResult::new_pak)) {
        return done(result_code(PakResult::new_pak));
    }
    uint32_t r = return_to_bank_zero(rdram, ctx, handle);
    if (r != kOk) {
        return done(r);
    }
    const uint32_t number = stack.at(kDeleteNumber);
    r = find_note(rdram, ctx, stack, handle, company, game, name, ext, number);
    if (r != kOk) {
        return done(r);
    }
    const auto note = static_cast<int32_t>(xlate::rd_u32(rdram, number));
    if (note == -1) {
        return done(result_code(PakResult::invalid));
    }
    const uint32_t entry = stack.at(kDeleteEntry);
    const uint32_t block = directory_block_of(rdram, handle, static_cast<uint32_t>(note));
    r = read_block(rdram, ctx, handle, block, entry);
    if (r != kOk) {
        return done(r);
    }
    wr_u16(rdram, stack.at(kDeleteSum), 0);
    r = release_note_chain(rdram, ctx, stack, handle, xlate::read(rdram, entry, NoteEntry::start_page),
                           stack.at(kDeleteTable), kPakNoBank, stack.at(kDeleteSum), stack.at(kDeleteLast));
    if (r != kOk) {
        return done(r);
    }
    clear_entry_but_reserved(rdram, entry);
    done(write_block(rdram, ctx, stack, handle, block, entry, kNoForce));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001A090, 0x2E0, func_8001A090);
