// Resizing a Controller Pak note at the end of its chain: growing reserves
// free pages as the creation does and links the first after the old last
// page, leaving the directory entry alone; shrinking ends the chain at the
// new last page and frees the rest as the deletion does, taking the freed
// bytes' sum off the entry's data_sum. The game never calls it.
#include <cstdlib>

#include "game/code_sections.h"
#include "game/system_library/controller_pak.h"
#include "pak_access.h"
#include "pak_notes.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::syslib;
using namespace brx::syslib::pak_access;
using namespace brx::syslib::pak_notes;

namespace {

// Frame: stack arguments, two tables, the entry, the note number, the
// reservation's answers, the free space, the sum and the last link.
constexpr uint32_t kWorkTable = 0x20;
constexpr uint32_t kSecondTable = 0x120;
constexpr uint32_t kEntry = 0x220;
constexpr uint32_t kNumber = 0x240;
constexpr uint32_t kAnswers = 0x244;
constexpr uint32_t kFreeBytes = 0x250;
constexpr uint32_t kSum = 0x254;
constexpr uint32_t kLastLink = 0x256;
constexpr uint32_t kResizeFrame = 0x258;

struct Chain {
    uint32_t pages = 0;
    uint16_t last = 0; // the last page
    uint32_t held = kPakNoBank;
};

// Walks the chain from `start`, each link in its own bank's table (in
// `table`), to its `stop_at`-th page or its end; the walk is bounded by the
// pak's pages.
uint32_t walk(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t table, uint16_t start, uint32_t stop_at,
              Chain& chain) {
    const uint32_t bound = xlate::read(rdram, handle, PakHandle::bank_count) * kPakPagesPerBank;
    uint16_t page = start;
    for (;;) {
        if (page_ref_bank(page) != chain.held) {
            chain.held = page_ref_bank(page);
            const uint32_t r = call(func_80024E4C, rdram, ctx, handle, table, kTableRead, chain.held);
            if (r != kOk) {
                return r;
            }
        }
        if (++chain.pages > bound) {
            return result_code(PakResult::inconsistent);
        }
        chain.last = page;
        const auto link = static_cast<uint16_t>(table_entry(rdram, table, page_ref_page(page)));
        if (chain.pages == stop_at) {
            return kOk;
        }
        if (!usable_page(rdram, handle, link)) {
            return link == kPageLast ? kOk : result_code(PakResult::inconsistent);
        }
        page = link;
    }
}

uint32_t grow(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, const Chain& chain,
              int64_t extra) {
    int64_t free_space = 0;
    uint32_t r = free_bytes(rdram, ctx, handle, stack.at(kFreeBytes), free_space);
    if (r != kOk) {
        return r;
    }
    if (free_space / kPakPageBytes < extra) {
        return result_code(PakResult::no_space);
    }
    // The work table still holds the old last page's bank from the walk.
    Run run{.table = stack.at(kWorkTable),
            .spare = stack.at(kSecondTable),
            .answers = stack.at(kAnswers),
            .taken = true,
            .bank = page_ref_bank(chain.last),
            .first = page_ref_page(chain.last),
            .stop = page_ref_page(chain.last)};
    uint32_t unused = 0;
    r = reserve_chain(rdram, ctx, stack, handle, run, extra, unused);
    return r != kOk ? r : write_table(rdram, ctx, handle, run.table, run.bank);
}

uint32_t shrink(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint32_t entry,
                uint32_t block, uint16_t start, uint32_t pages) {
    const uint32_t table = stack.at(kWorkTable);
    Chain cut;
    uint32_t r = walk(rdram, ctx, handle, table, start, pages, cut);
    if (r != kOk) {
        return r;
    }
    const uint32_t bank = page_ref_bank(cut.last);
    const auto next = static_cast<uint16_t>(table_entry(rdram, table, page_ref_page(cut.last)));
    set_table_entry(rdram, table, page_ref_page(cut.last), kPageLast);
    uint32_t held = bank;
    if (page_ref_bank(next) != bank) {
        r = write_table(rdram, ctx, handle, table, bank);
        held = kPakNoBank;
    }
    const uint32_t sum = stack.at(kSum);
    xlate::wr_u16(rdram, sum, 0);
    if (r == kOk) {
        r = release_note_chain(rdram, ctx, stack, handle, next, table, held, sum, stack.at(kLastLink));
    }
    if (r != kOk) {
        return r;
    }
    const int32_t difference = xlate::read(rdram, entry, NoteEntry::data_sum) - xlate::rd_u16(rdram, sum);
    xlate::write(rdram, entry, NoteEntry::data_sum, static_cast<uint16_t>(std::abs(difference)));
    return write_block(rdram, ctx, stack, handle, block, entry, kNoForce);
}

} // namespace

// Grows or cuts the note with these codes (and names) to `size` bytes.
extern "C" void func_8001B370(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const auto company = static_cast<uint16_t>(arg(ctx, 1));
    const uint32_t game = arg(ctx, 2);
    const uint32_t name = arg(ctx, 3);
    const uint32_t ext = stack_word(rdram, ctx, 0);
    const auto size = static_cast<int32_t>(stack_word(rdram, ctx, 1));
    const StackFrame stack(ctx, kResizeFrame);
    const auto done = [ctx](uint32_t r) { ctx->r2 = xlate::n64_reg(r); };
    const int64_t pages = pages_for(size);
    if (company == 0 || game == 0 || !is_opened(rdram, handle)) {
        return done(result_code(PakResult::invalid));
    }
    if (call(func_80024D50, rdram, ctx, handle) == result_code(PakResult::new_pak)) {
        return done(result_code(PakResult::new_pak));
    }
    const uint32_t number = stack.at(kNumber);
    uint32_t r = find_note(rdram, ctx, stack, handle, company, game, name, ext, number);
    if (r != kOk && r != result_code(PakResult::invalid)) {
        return done(r);
    }
    const auto note = static_cast<int32_t>(xlate::rd_u32(rdram, number));
    if (note == -1 || pages <= 0) {
        return done(result_code(PakResult::invalid));
    }
    r = return_to_bank_zero(rdram, ctx, handle);
    const uint32_t entry = stack.at(kEntry);
    const uint32_t block = directory_block_of(rdram, handle, static_cast<uint32_t>(note));
    if (r == kOk) {
        r = read_block(rdram, ctx, handle, block, entry);
    }
    if (r != kOk) {
        return done(r);
    }
    const uint16_t start = xlate::read(rdram, entry, NoteEntry::start_page);
    if (!usable_page(rdram, handle, start)) {
        return done(result_code(PakResult::inconsistent));
    }
    Chain chain;
    r = walk(rdram, ctx, handle, stack.at(kWorkTable), start, 0, chain);
    if (r != kOk || pages == chain.pages) {
        return done(r);
    }
    if (pages > chain.pages) {
        return done(grow(rdram, ctx, stack, handle, chain, pages - chain.pages));
    }
    done(shrink(rdram, ctx, stack, handle, entry, block, start, static_cast<uint32_t>(pages)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001B370, 0x600, func_8001B370);
