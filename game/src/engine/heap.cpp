// The game's general heap: first-fit allocation from the block after the
// last one touched, and the free that puts a block back in address order.
#include "game/engine/heap.h"

#include <cstdio>
#include <cstdlib>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/heap_records.h"
#include "game/system_library/memory.h"
#include "xlate/code_registry.h"
#include "xlate/end_process.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

uint32_t next_of(const uint8_t* rdram, uint32_t block) {
    return xlate::read(rdram, block, HeapBlock::next);
}

uint32_t units_of(const uint8_t* rdram, uint32_t block) {
    return xlate::read(rdram, block, HeapBlock::units);
}

uint32_t end_of(const uint8_t* rdram, uint32_t block) {
    return block + units_of(rdram, block) * kHeapUnit;
}

void add_blocks_in_use(uint8_t* rdram, int32_t step) {
    xlate::wr_u32(rdram, kHeapBlocksInUse, static_cast<uint32_t>(xlate::rd_s32(rdram, kHeapBlocksInUse) + step));
}

// The heap comes into being at its first allocation: one free block over the
// whole area, linked to itself.
void create_heap(uint8_t* rdram, xlate_context* ctx) {
    call(func_800120C0, rdram, ctx, kHeapArea, kHeapAreaSize);
    xlate::write(rdram, kHeapArea, HeapBlock::next, kHeapArea);
    xlate::write(rdram, kHeapArea, HeapBlock::units, kHeapAreaSize / kHeapUnit);
    xlate::wr_u32(rdram, kHeapFreeList, kHeapArea);
    xlate::wr_u32(rdram, kHeapBlocksInUse, 0);
}

bool in_heap(uint32_t address) {
    return address >= kHeapArea && address - kHeapArea < kHeapAreaSize;
}

// The free block that block b follows in the address-ordered list, or 0 when
// b has no place there: the heap does not exist yet, b lies outside it, or b
// is (part of) a free block already. The game's search has no way out for a
// block that is itself on the list and links any other one in again; it
// never frees such a block, and refusing it here keeps the list whole.
uint32_t place_in_free_list(const uint8_t* rdram, uint32_t b) {
    const uint32_t start = xlate::rd_u32(rdram, kHeapFreeList);
    const uint32_t units = units_of(rdram, b);
    if (start == 0 || !in_heap(b) || units == 0 || units > (kHeapArea + kHeapAreaSize - b) / kHeapUnit) {
        return 0;
    }
    // A search that starts above b passes the list's end (its highest block)
    // once; a second time means no gap holds b.
    bool passed_end = false;
    uint32_t p = start;
    for (;;) {
        const uint32_t after = next_of(rdram, p);
        if (!in_heap(after)) {
            return 0;
        }
        const bool list_end = p >= after;
        if ((b > p && b < after) || (list_end && (b > p || b < after))) {
            break;
        }
        if (list_end) {
            if (passed_end) {
                return 0;
            }
            passed_end = true;
        }
        p = after;
    }
    const bool inside_p = b > p && b < end_of(rdram, p);
    const bool into_after = b < next_of(rdram, p) && end_of(rdram, b) > next_of(rdram, p);
    return inside_p || into_after ? 0 : p;
}

} // namespace

// Allocation for everything the game loads or builds at run time: searches on
// from where the last allocation or free left off and takes a block's tail,
// so the free block keeps its place in the list.
extern "C" void func_800007F4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t size = arg(ctx, 0);
    if (xlate::rd_u32(rdram, kHeapFreeList) == 0) {
        create_heap(rdram, ctx);
    }
    const uint32_t units = ((size + 15) >> 4) + 1;
    const uint32_t start = xlate::rd_u32(rdram, kHeapFreeList);
    uint32_t prev = start;
    uint32_t p = next_of(rdram, prev);
    for (;;) {
        const uint32_t available = units_of(rdram, p);
        // The list has no empty state: the last free block is never handed
        // out whole, or it would stay listed while in use.
        const bool last_block_whole = available == units && p == prev;
        if (available >= units && !last_block_whole) {
            if (available == units) {
                xlate::write(rdram, prev, HeapBlock::next, next_of(rdram, p));
            } else {
                const uint32_t left = available - units;
                xlate::write(rdram, p, HeapBlock::units, left);
                p += left * kHeapUnit;
                xlate::write(rdram, p, HeapBlock::units, units);
            }
            xlate::write(rdram, p, HeapBlock::spare, 0);
            xlate::write(rdram, p, HeapBlock::tag, kHeapBlockInUseTag);
            xlate::wr_u32(rdram, kHeapFreeList, prev);
            add_blocks_in_use(rdram, 1);
            ctx->r2 = xlate::n64_reg(p + HeapBlock::size);
            return;
        }
        if (p == start) {
            ctx->r2 = 0;
            return;
        }
        prev = p;
        p = next_of(rdram, p);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800007F4, 0x108, func_800007F4);

// Returns a block to the heap, in address order, merged with the free blocks
// right after and right before it.
extern "C" void func_800008FC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t payload = arg(ctx, 0);
    if (payload == 0) {
        return;
    }
    const uint32_t b = payload - HeapBlock::size;
    // The game's free takes any pointer; one into the middle of a block in
    // use would list that block's bytes as free. Only a block the
    // allocation tagged is taken back.
    const bool tagged = in_heap(b) && xlate::read(rdram, b, HeapBlock::tag) == kHeapBlockInUseTag;
    const uint32_t p = tagged ? place_in_free_list(rdram, b) : 0;
    if (p == 0) {
        std::fprintf(stderr, "[brx] heap: 0x%08X is not a block in use; the free is refused\n", payload);
        return;
    }
    xlate::write(rdram, b, HeapBlock::tag, 0);
    xlate::write(rdram, b, HeapBlock::spare, 0);

    const uint32_t after = next_of(rdram, p);
    if (end_of(rdram, b) == after) {
        xlate::write(rdram, b, HeapBlock::units, units_of(rdram, b) + units_of(rdram, after));
        if (after == p) {
            // The only free block sat right after b and is now part of it:
            // b stands alone in the list.
            xlate::write(rdram, b, HeapBlock::next, b);
            xlate::wr_u32(rdram, kHeapFreeList, b);
            add_blocks_in_use(rdram, -1);
            return;
        }
        xlate::write(rdram, b, HeapBlock::next, next_of(rdram, after));
    } else {
        xlate::write(rdram, b, HeapBlock::next, after);
    }
    if (end_of(rdram, p) == b) {
        xlate::write(rdram, p, HeapBlock::units, units_of(rdram, p) + units_of(rdram, b));
        xlate::write(rdram, p, HeapBlock::next, next_of(rdram, b));
    } else {
        xlate::write(rdram, p, HeapBlock::next, b);
    }
    xlate::wr_u32(rdram, kHeapFreeList, p);
    add_blocks_in_use(rdram, -1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800008FC, 0x100, func_800008FC);

uint32_t brx::engine::block_or_exit(uint32_t block, const char* routine, uint32_t size) {
    if (block == 0) {
        std::fprintf(stderr, "[brx] %s: the heap has no block of %u bytes; the game cannot go on\n", routine, size);
        xlate::end_process(EXIT_FAILURE);
    }
    return block;
}
