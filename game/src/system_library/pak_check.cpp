// The Controller Pak consistency check run at every opening: it walks each
// note's page chain, clears the directory entries whose chains are broken,
// and rebuilds every bank's table so that exactly the pages the surviving
// notes reach are in use. A chain is whole when its first page has no link
// to it and each later page exactly one; the link counts go through a cache
// that remembers which banks link into which groups of four pages, so a
// one-bank pak reads its table once for all of them.
//
// A table read that finds main and backup in disagreement (3) does not stop
// anything: the table as read is used and the rebuild writes a consistent
// one. A failed table read inside a link count ends the check with its code
// instead of counting as a broken chain.
#include <algorithm>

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

constexpr uint32_t kTableRead = 0;
constexpr uint32_t kTableWrite = 1;
constexpr uint32_t kGroupPages = 4;
constexpr uint32_t kGroupsPerBank = 32;
constexpr uint32_t kFoldedBanks = 8;
constexpr uint32_t kDirectorySlots = 16;

// The cache set-up's frame: one table.
constexpr uint32_t kSetupTable = 0x20;
constexpr uint32_t kSetupFrame = 0x120;
// The check's frame: entry, next-page list, work and rebuilt tables, cache.
constexpr uint32_t kEntry = 0x20;
constexpr uint32_t kNextPages = 0x40;
constexpr uint32_t kWorkTable = 0x60;
constexpr uint32_t kRebuiltTable = 0x160;
constexpr uint32_t kCache = 0x260;
constexpr uint32_t kCheckFrame = 0x468;
static_assert(kNextPages + kDirectorySlots * PageRef::size <= kWorkTable);
static_assert(kCache + PageTableCache::size <= kCheckFrame);

struct Geometry {
    uint32_t banks;
    uint32_t first_data_page;
};

Geometry geometry(const uint8_t* rdram, uint32_t handle) {
    return {xlate::read(rdram, handle, PakHandle::bank_count),
            static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::first_data_page))};
}

uint32_t first_entry(const Geometry& g, uint32_t bank) {
    return bank == 0 ? g.first_data_page : 1;
}

// A page link's group in the link map; false for pages outside a bank,
// which no valid link names.
bool group_of(uint16_t ref, uint32_t& group) {
    const uint32_t page = page_ref_page(ref);
    if (page >= kPakPagesPerBank) {
        return false;
    }
    group = page / kGroupPages + kGroupsPerBank * (page_ref_bank(ref) % kFoldedBanks);
    return true;
}

bool valid_data_page(const Geometry& g, uint16_t ref) {
    const uint32_t page = page_ref_page(ref);
    return ref >= g.first_data_page && page_ref_bank(ref) < g.banks && page >= 1 && page < kPakPagesPerBank;
}

bool table_read_failed(uint32_t r) {
    return r != kOk && r != result_code(PakResult::inconsistent);
}

uint16_t entry_at(const uint8_t* rdram, uint32_t table, uint32_t page) {
    return xlate::read(rdram, table, PakPageTable::entries, page);
}

} // namespace

// Clears the cache's map, then marks each bank's links into other banks.
extern "C" void func_80019384(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t cache = arg(ctx, 1);
    const StackFrame stack(ctx, kSetupFrame);
    for (uint32_t n = 0; n < PageTableCache::link_map.count; n++) {
        xlate::write(rdram, cache, PageTableCache::link_map, n, 0);
    }
    xlate::write(rdram, cache, PageTableCache::held_bank, kPakNoBank);
    const Geometry g = geometry(rdram, handle);
    const uint32_t table = stack.at(kSetupTable);
    for (uint32_t bank = 0; bank < g.banks; bank++) {
        const uint32_t r = call(func_80024E4C, rdram, ctx, handle, table, kTableRead, bank);
        if (table_read_failed(r)) {
            ctx->r2 = xlate::n64_reg(r);
            return;
        }
        for (uint32_t p = first_entry(g, bank); p < kPakPagesPerBank; p++) {
            const uint16_t link = entry_at(rdram, table, p);
            uint32_t group = 0;
            if (link < g.first_data_page || page_ref_bank(link) == bank || !group_of(link, group)) {
                continue;
            }
            const uint8_t bits = xlate::read(rdram, cache, PageTableCache::link_map, group);
            xlate::write(rdram, cache, PageTableCache::link_map, group,
                         static_cast<uint8_t>(bits | (1u << (bank % kFoldedBanks))));
        }
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80019384, 0x1B4, func_80019384);

// The number of table entries linking to page a1 (0, 1, 2 for more) in v0,
// v1 = 0; after a failed table read both hold its code.
extern "C" void func_80019538(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const auto page = static_cast<uint16_t>(arg(ctx, 1));
    const uint32_t cache = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    const Geometry g = geometry(rdram, handle);
    uint32_t group = 0;
    const bool mapped = group_of(page, group);
    const uint32_t table = PageTableCache::table.at(cache);
    uint32_t count = 0;
    for (uint32_t bank = 0; bank < g.banks; bank++) {
        // A page outside every bank has no group: scan every table for it.
        const bool named =
            !mapped || ((xlate::read(rdram, cache, PageTableCache::link_map, group) >> (bank % kFoldedBanks)) & 1) != 0;
        if (bank != page_ref_bank(page) && !named) {
            continue;
        }
        if (xlate::read(rdram, cache, PageTableCache::held_bank) != bank) {
            // A failed read leaves the table half-filled: it holds no bank then.
            xlate::write(rdram, cache, PageTableCache::held_bank, kPakNoBank);
            const uint32_t r = call(func_80024E4C, rdram, ctx, handle, table, kTableRead, bank);
            if (table_read_failed(r)) {
                set_result64(ctx, (uint64_t{r} << 32) | r);
                return;
            }
            xlate::write(rdram, cache, PageTableCache::held_bank, static_cast<uint8_t>(bank));
        }
        for (uint32_t p = first_entry(g, bank); p < kPakPagesPerBank && count < 2; p++) {
            if (entry_at(rdram, table, p) == page) {
                count++;
            }
        }
        if (count >= 2) {
            break;
        }
    }
    set_result64(ctx, uint64_t{count} << 32);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80019538, 0x1E8, func_80019538);

namespace {

// Walks one note's chain; `broken` when a page has the wrong number of
// links or the chain ends anywhere but in a last-page mark.
uint32_t walk_chain(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint16_t start,
                    bool& broken) {
    const Geometry g = geometry(rdram, handle);
    const uint32_t work = stack.at(kWorkTable);
    const uint32_t cache = stack.at(kCache);
    uint32_t held = kPakNoBank;
    uint16_t next = start;
    uint32_t seen = 0;
    int32_t difference = 0;
    // Counted links end every loop long before this; it only bounds the walk.
    for (uint32_t step = 0; valid_data_page(g, next); step++) {
        if (step > kPakMaxBanks * kPakPagesPerBank) {
            broken = true;
            return kOk;
        }
        if (page_ref_bank(next) != held) {
            held = page_ref_bank(next);
            const uint32_t r = call(func_80024E4C, rdram, ctx, handle, work, kTableRead, held);
            if (table_read_failed(r)) {
                return r;
            }
        }
        call(func_80019538, rdram, ctx, handle, next, cache);
        const uint64_t counted = result64(ctx);
        if (static_cast<uint32_t>(counted) != kOk) {
            return static_cast<uint32_t>(counted);
        }
        difference = static_cast<int32_t>(counted >> 32) - static_cast<int32_t>(seen);
        if (difference != 0) {
            break;
        }
        seen = 1;
        next = entry_at(rdram, work, page_ref_page(next));
    }
    broken = difference != 0 || next != kPageLast;
    return kOk;
}

// Clears a broken entry's codes, start page, status and sum and writes it back.
uint32_t clear_entry(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle, uint32_t entry,
                     uint32_t block) {
    xlate::write(rdram, entry, NoteEntry::game_code, 0);
    xlate::write(rdram, entry, NoteEntry::company_code, 0);
    xlate::write(rdram, entry, NoteEntry::start_page, 0);
    xlate::write(rdram, entry, NoteEntry::status, 0);
    xlate::write(rdram, entry, NoteEntry::data_sum, 0);
    const uint32_t r = return_to_bank_zero(rdram, ctx, handle);
    return r != kOk ? r : write_block(rdram, ctx, stack, handle, block, entry, kNoForce);
}

// First pass: every entry in use walked, every broken one cleared.
uint32_t drop_broken_entries(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle,
                             uint32_t& cleared) {
    const uint32_t entry = stack.at(kEntry);
    const auto directory = static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::directory_block));
    const uint32_t slots = directory_slots(rdram, handle);
    for (uint32_t j = 0; j < slots; j++) {
        uint32_t r = read_block(rdram, ctx, handle, directory + j, entry);
        if (r != kOk) {
            return r;
        }
        const bool game = xlate::read(rdram, entry, NoteEntry::game_code) != 0;
        const bool company = xlate::read(rdram, entry, NoteEntry::company_code) != 0;
        bool broken = game != company;
        if (game && company) {
            r = walk_chain(rdram, ctx, stack, handle, xlate::read(rdram, entry, NoteEntry::start_page), broken);
            if (r != kOk) {
                return r;
            }
        }
        if (broken) {
            r = clear_entry(rdram, ctx, stack, handle, entry, directory + j);
            if (r != kOk) {
                return r;
            }
            cleared++;
        }
    }
    return kOk;
}

// Second pass and rebuild: each bank's table keeps its system entries and
// the links of the surviving chains; every other data page is free. Each
// chain is followed whole for every bank, so a chain that comes back to a
// lower bank (a grown note) keeps its pages there; `held` is the bank the
// work table holds, and a one-bank pak reads its table once.
uint32_t rebuild_tables(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t handle) {
    const Geometry g = geometry(rdram, handle);
    const uint32_t entry = stack.at(kEntry);
    const uint32_t next_pages = stack.at(kNextPages);
    const uint32_t work = stack.at(kWorkTable);
    const uint32_t rebuilt = stack.at(kRebuiltTable);
    const auto directory = static_cast<uint32_t>(xlate::read(rdram, handle, PakHandle::directory_block));
    const uint32_t slots = directory_slots(rdram, handle);
    for (uint32_t j = 0; j < slots; j++) {
        const uint32_t r = read_block(rdram, ctx, handle, directory + j, entry);
        if (r != kOk) {
            return r;
        }
        const uint16_t start = xlate::read(rdram, entry, NoteEntry::start_page);
        const bool used = xlate::read(rdram, entry, NoteEntry::game_code) != 0 &&
                          xlate::read(rdram, entry, NoteEntry::company_code) != 0;
        xlate::write(rdram, next_pages + j * PageRef::size, PageRef::value,
                     used && start >= g.first_data_page ? start : uint16_t{0});
    }
    uint32_t held = kPakNoBank;
    const auto hold = [&](uint32_t bank) {
        if (bank == held) {
            return kOk;
        }
        held = kPakNoBank;
        const uint32_t r = call(func_80024E4C, rdram, ctx, handle, work, kTableRead, bank);
        if (!table_read_failed(r)) {
            held = bank;
        }
        return table_read_failed(r) ? r : kOk;
    };
    for (uint32_t bank = 0; bank < g.banks; bank++) {
        uint32_t r = hold(bank);
        if (r != kOk) {
            return r;
        }
        for (uint32_t p = 0; p < kPakPagesPerBank; p++) {
            xlate::write(rdram, rebuilt, PakPageTable::entries, p,
                         p < first_entry(g, bank) ? entry_at(rdram, work, p) : kPageFree);
        }
        for (uint32_t j = 0; j < slots; j++) {
            uint16_t next = xlate::read(rdram, next_pages + j * PageRef::size, PageRef::value);
            // The surviving chains were walked whole; the bound only keeps
            // a chain the walk never saw from going round.
            for (uint32_t step = 0; step < g.banks * kPakPagesPerBank && valid_data_page(g, next); step++) {
                r = hold(page_ref_bank(next));
                if (r != kOk) {
                    return r;
                }
                const uint16_t link = entry_at(rdram, work, page_ref_page(next));
                if (page_ref_bank(next) == bank) {
                    xlate::write(rdram, rebuilt, PakPageTable::entries, page_ref_page(next), link);
                }
                next = link;
            }
        }
        // The work table may go on holding this bank: the rebuilt table
        // has the same links for every page a chain reaches.
        r = call(func_80024E4C, rdram, ctx, handle, rebuilt, kTableWrite, bank);
        if (r != kOk) {
            return r;
        }
    }
    return kOk;
}

} // namespace

// The consistency check of the handle's pak; v0 = 0 or the failing access's code.
extern "C" void func_80018CC0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const StackFrame stack(ctx, kCheckFrame);
    uint32_t r = call(func_80024D50, rdram, ctx, handle);
    if (r == result_code(PakResult::new_pak)) {
        r = call(func_80024AF4, rdram, ctx, handle);
    }
    if (r == kOk) {
        r = call(func_80019384, rdram, ctx, handle, stack.at(kCache));
    }
    uint32_t cleared = 0;
    if (r == kOk) {
        r = drop_broken_entries(rdram, ctx, stack, handle, cleared);
    }
    if (r == kOk) {
        r = rebuild_tables(rdram, ctx, stack, handle);
    }
    if (r != kOk) {
        ctx->r2 = xlate::n64_reg(r);
        return;
    }
    uint32_t status = xlate::read(rdram, handle, PakHandle::status) & ~xlate::bits(PakStatus::entries_cleared);
    if (cleared > 0) {
        status |= xlate::bits(PakStatus::entries_cleared);
    }
    xlate::write(rdram, handle, PakHandle::status, status);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80018CC0, 0x6C4, func_80018CC0);
