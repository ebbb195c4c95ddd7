// The game heap: tail allocation over the circular free list, the search that
// goes on from where the last call left off, merging on free, and a random
// run checked against a model of the blocks in use.
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/engine/heap.h"
#include "testsupport/call.h"
#include "testsupport/hex.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

using xlate::test::call;
using xlate::test::hex;
using xlate::test::sx;

constexpr uint32_t kHeapStart = 0x80200000;
constexpr uint32_t kHeapEnd = 0x80400000;
constexpr uint32_t kHeapUnits = 0x20000;
constexpr uint32_t kFreeList = 0x8002D274;
constexpr uint32_t kBlocksInUse = 0x8003ED08;
constexpr uint32_t kInUseTag = 0xCAFE4ABE;

struct Block {
    uint32_t at = 0;
    uint32_t units = 0;
    uint32_t end() const { return at + units * 16; }
    friend bool operator==(const Block&, const Block&) = default;
};

// Units a request of this many bytes takes, header included.
constexpr uint32_t units_for(uint32_t size) {
    return ((size + 15) >> 4) + 1;
}
// The largest request that takes this many units.
constexpr uint32_t bytes_for(uint32_t units) {
    return (units - 1) * 16;
}

class GameHeap : public ::testing::Test {
protected:
    uint32_t alloc(uint32_t size) {
        xlate::test::CallArgs args;
        args.a0 = size;
        return call(func_800007F4, ram, args).v0_u32();
    }
    void release(uint32_t payload) {
        xlate::test::CallArgs args;
        args.a0 = sx(payload);
        call(func_800008FC, ram, args);
    }

    Block header(uint32_t payload) const { return {payload - 16, ram.u32(payload - 16 + 4)}; }
    uint32_t free_list() const { return ram.u32(kFreeList); }
    int32_t blocks_in_use() const { return ram.s32(kBlocksInUse); }

    // The free list in list order from the block after the pointer, the
    // pointer's own block last; empty before the heap exists. A link out of
    // the heap, or a list that does not close within the number of units the
    // heap has, is a fault.
    std::vector<Block> free_blocks() const {
        std::vector<Block> out;
        const uint32_t start = free_list();
        uint32_t p = start;
        while (start != 0) {
            p = ram.u32(p);
            if (p < kHeapStart || p >= kHeapEnd || out.size() == kHeapUnits) {
                ADD_FAILURE() << std::hex << "free list broken at 0x" << p;
                break;
            }
            out.push_back({p, ram.u32(p + 4)});
            if (p == start) {
                break;
            }
        }
        return out;
    }

    // Free blocks in address order; checks that the list is ascending with
    // one wrap and that no two free blocks touch (every merge was made).
    std::vector<Block> checked_free_blocks() const {
        std::vector<Block> blocks = free_blocks();
        int wraps = 0;
        for (std::size_t i = 0; i < blocks.size(); i++) {
            const Block& b = blocks[i];
            const Block& n = blocks[(i + 1) % blocks.size()];
            EXPECT_GE(b.at, kHeapStart);
            EXPECT_LE(b.end(), kHeapEnd);
            EXPECT_NE(b.units, 0u);
            if (n.at <= b.at) {
                wraps++;
            } else {
                EXPECT_LT(b.end(), n.at) << "free blocks at 0x" << std::hex << b.at << " and 0x" << n.at
                                         << " overlap or were not merged";
            }
        }
        EXPECT_EQ(wraps, 1);
        std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.at < b.at; });
        return blocks;
    }

    xlate::test::Rdram ram;
};

TEST_F(GameHeap, FirstAllocationCreatesTheHeapAndTakesItsLastBlock) {
    ram.set_u32(0x80300000, 0xDEADBEEF); // left over before the heap exists
    const uint32_t p = alloc(1);
    EXPECT_EQ(p, 0x803FFFF0u);
    EXPECT_EQ(ram.u32(0x803FFFE4), 2u);
    EXPECT_EQ(ram.u32(0x803FFFE8), 0u);
    EXPECT_EQ(ram.u32(0x803FFFEC), kInUseTag);
    EXPECT_EQ(free_blocks(), (std::vector<Block>{{kHeapStart, 0x1FFFE}}));
    EXPECT_EQ(free_list(), kHeapStart);
    EXPECT_EQ(blocks_in_use(), 1);
    EXPECT_EQ(ram.u32(0x80300000), 0u);
}

TEST_F(GameHeap, EachRequestTakesItsUnitsFromTheTailOfTheFreeBlock) {
    struct Case {
        uint32_t size;
        uint32_t units;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {15, 2}, {16, 2}, {17, 3}, {0x1000, 0x101}, {0x1001, 0x102}};
    uint32_t below = kHeapEnd;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const uint32_t p = alloc(c.size);
        EXPECT_EQ(p % 16, 0u);
        EXPECT_EQ(header(p), (Block{below - c.units * 16, c.units}));
        below -= c.units * 16;
    }
    EXPECT_EQ(free_blocks(), (std::vector<Block>{{kHeapStart, (below - kHeapStart) / 16}}));
    EXPECT_EQ(blocks_in_use(), static_cast<int32_t>(std::size(cases)));
}

TEST_F(GameHeap, NeighboursMergeInEitherOrder) {
    const bool orders[] = {false, true};
    for (const bool upper_first : orders) {
        SCOPED_TRACE(upper_first);
        ram.set_u32(kFreeList, 0); // a heap of its own for each order
        const uint32_t upper = alloc(0x100);
        const uint32_t lower = alloc(0x200);
        alloc(0x30); // keeps the pair apart from the first free block
        const Block merged{header(lower).at, header(lower).units + header(upper).units};
        release(upper_first ? upper : lower);
        release(upper_first ? lower : upper);
        const std::vector<Block> blocks = checked_free_blocks();
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[1], merged);
        EXPECT_EQ(ram.u32(merged.at + 0xC), 0u);
        EXPECT_EQ(blocks_in_use(), 1);
    }
}

TEST_F(GameHeap, FreeingEverythingLeavesTheWholeHeapAsOneBlock) {
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
    for (const std::vector<int>& order : orders) {
        ram.set_u32(kFreeList, 0);
        const uint32_t p[] = {alloc(0x40), alloc(0x1000), alloc(0), alloc(0x20)};
        for (const int i : order) {
            release(p[i]);
        }
        EXPECT_EQ(checked_free_blocks(), (std::vector<Block>{{kHeapStart, kHeapUnits}}));
        EXPECT_EQ(blocks_in_use(), 0);
    }
}

TEST_F(GameHeap, SearchGoesOnAfterTheBlockWhereTheLastFreeLeftOff) {
    const uint32_t top = alloc(0x400);
    alloc(0x100);
    release(top); // the pointer stays at the first block, the top block follows it
    const uint32_t p = alloc(0x10);
    EXPECT_EQ(p, kHeapEnd - 2 * 16 + 16) << "taken from the block after the pointer, not the first that fits";
}

TEST_F(GameHeap, RequestThatNoBlockFitsReturnsZeroAndChangesNothing) {
    // Free blocks: the first one (large), and two holes of 10 units.
    const uint32_t hole_a = alloc(bytes_for(10));
    alloc(0x10);
    const uint32_t hole_b = alloc(bytes_for(10));
    alloc(0x10);
    release(hole_a);
    release(hole_b);
    const std::vector<Block> before = free_blocks();
    const uint32_t pointer = free_list();
    const uint32_t largest = std::max_element(before.begin(), before.end(), [](const Block& a, const Block& b) {
                                 return a.units < b.units;
                             })->units;
    const uint32_t sizes[] = {bytes_for(largest + 1), bytes_for(kHeapUnits + 1), 0x7FFFFFF0};
    for (const uint32_t size : sizes) {
        SCOPED_TRACE(size);
        EXPECT_EQ(alloc(size), 0u);
        EXPECT_EQ(free_blocks(), before);
        EXPECT_EQ(free_list(), pointer);
        EXPECT_EQ(blocks_in_use(), 2);
    }
}

TEST_F(GameHeap, AHoleThatFitsExactlyLeavesTheListButTheLastBlockNeverDoes) {
    const uint32_t hole = alloc(bytes_for(10));
    alloc(0x10);
    release(hole);
    const Block hole_block = header(hole);
    EXPECT_EQ(alloc(bytes_for(10)), hole_block.at + 16);
    ASSERT_EQ(free_blocks().size(), 1u);

    const Block last = free_blocks()[0];
    EXPECT_EQ(alloc(bytes_for(last.units)), 0u) << "the only free block was handed out whole";
    EXPECT_EQ(free_blocks(), (std::vector<Block>{last}));
    const uint32_t p = alloc(bytes_for(last.units - 1));
    EXPECT_EQ(p, last.at + 16 + 16);
    EXPECT_EQ(free_blocks(), (std::vector<Block>{{last.at, 1}}));
}

TEST_F(GameHeap, BlockBelowTheOnlyFreeBlockMergesIntoOne) {
    // The first block handed out whole while the top block is free: the top
    // block is then the only free one, and the block below it comes back.
    const uint32_t top = alloc(0x10);
    const uint32_t middle = alloc(0x10);
    release(top);
    const std::vector<Block> blocks = free_blocks();
    const auto first = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.at == kHeapStart; });
    ASSERT_NE(first, blocks.end());
    const uint32_t whole_first = alloc(bytes_for(first->units));
    ASSERT_EQ(whole_first, kHeapStart + 16);
    release(middle);
    EXPECT_EQ(checked_free_blocks(), (std::vector<Block>{{header(middle).at, 4}}));
    release(whole_first);
    EXPECT_EQ(checked_free_blocks(), (std::vector<Block>{{kHeapStart, kHeapUnits}}));
    EXPECT_EQ(blocks_in_use(), 0);
}

// A block that is already free, or that the heap never handed out, has no
// place in the free list: the free is refused with one line naming it, and
// the heap (blocks, list, pointer, count) stays as it was.
TEST_F(GameHeap, FreeingABlockNotInUseIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        uint32_t payload;
    };
    // From the top down: one block that merges into the freed one below it,
    // one freed between two blocks in use, one kept, and one that merges into
    // the first free block.
    const uint32_t top = alloc(0x100);
    const uint32_t apart = alloc(0x40);
    const uint32_t kept = alloc(0x80);
    const uint32_t low = alloc(0x20);
    release(apart);
    release(low);
    release(top);
    // Data inside the kept block that reads as a block header of 2 units.
    ram.set_u32(kept + 0x30, 0);
    ram.set_u32(kept + 0x34, 2);
    const Case cases[] = {
        {"inside a block in use, behind data that reads as a header", kept + 0x40},
        {"freed twice, a free block of its own", apart},
        {"freed twice, merged into the free block below it", top},
        {"freed twice, merged into the first free block", low},
        {"inside the first free block", kHeapStart + 0x1000},
        {"the first free block itself", kHeapStart + 16},
        {"below the heap", 0x80100010},
        {"above the heap", kHeapEnd + 16},
    };
    const std::vector<Block> blocks = checked_free_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    const std::vector<uint8_t> heap = ram.bytes(kHeapStart, kHeapEnd - kHeapStart);
    const uint32_t pointer = free_list();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        release(c.payload);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(hex(c.payload)), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(free_list(), pointer);
        EXPECT_EQ(blocks_in_use(), 1);
        EXPECT_TRUE(ram.bytes(kHeapStart, kHeapEnd - kHeapStart) == heap) << "the heap area changed";
    }
    EXPECT_EQ(checked_free_blocks(), blocks);
}

TEST_F(GameHeap, FreeingBeforeTheFirstAllocationIsRefused) {
    testing::internal::CaptureStderr();
    release(0x803FFFF0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("0x803FFFF0"), std::string::npos);
    EXPECT_EQ(free_list(), 0u);
    EXPECT_EQ(ram.u32(kBlocksInUse), 0u);
}

TEST_F(GameHeap, FreeingZeroChangesNothing) {
    alloc(0x10);
    const std::vector<Block> before = free_blocks();
    release(0);
    EXPECT_EQ(free_blocks(), before);
    EXPECT_EQ(blocks_in_use(), 1);
}

// Random requests and frees against a model of the blocks in use: blocks
// stay inside the heap, never overlap, keep their contents, and the free list
// holds exactly the rest, fully merged.
TEST_F(GameHeap, RandomRunNeverHandsOutOverlappingBlocks) {
    const uint32_t seeds[] = {1, 0xC0FFEE, 20240611};
    for (const uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        ram.set_u32(kFreeList, 0);
        std::mt19937 rng(seed);
        std::map<uint32_t, Block> live; // by header address
        // Blocks of more than their header carry a mark in their first and last word.
        auto mark = [](const Block& b) { return b.at ^ 0x5A5A5A5A; };
        auto marked = [&](const Block& b) {
            return b.units == 1 || (ram.u32(b.at + 16) == mark(b) && ram.u32(b.end() - 4) == mark(b));
        };

        auto check_heap = [&] {
            uint32_t live_units = 0;
            for (const auto& [at, b] : live) {
                live_units += b.units;
            }
            uint32_t free_units = 0;
            for (const Block& f : checked_free_blocks()) {
                free_units += f.units;
                const auto next_live = live.lower_bound(f.at);
                if (next_live != live.end()) {
                    EXPECT_LE(f.end(), next_live->first) << "free block runs into a block in use";
                }
            }
            EXPECT_EQ(live_units + free_units, kHeapUnits);
            EXPECT_EQ(blocks_in_use(), static_cast<int32_t>(live.size()));
        };

        for (int step = 0; step < 1500 && !HasFailure(); step++) {
            SCOPED_TRACE(step);
            if (!live.empty() && rng() % 100 < 45) {
                auto it = live.begin();
                std::advance(it, rng() % live.size());
                const Block b = it->second;
                EXPECT_TRUE(marked(b)) << "contents of a block in use were overwritten";
                live.erase(it);
                release(b.at + 16);
                check_heap();
                continue;
            }
            // Small and middling requests, some larger than the heap, and some
            // that fit a free block exactly, so that whole blocks leave the list.
            const std::vector<Block> before = free_blocks();
            const uint32_t kind = rng() % 100;
            uint32_t size = rng() % 0x400;
            if (kind >= 60 && kind < 85) {
                size = rng() % 0x20000;
            } else if (kind >= 85 && kind < 97 && !before.empty()) {
                size = bytes_for(before[rng() % before.size()].units);
            } else if (kind >= 97) {
                size = 0x100000 + rng() % 0x200000;
            }
            const uint32_t payload = alloc(size);
            if (payload == 0) {
                const uint32_t need = units_for(size);
                for (const Block& f : before) {
                    EXPECT_TRUE(f.units < need || (before.size() == 1 && f.units == need))
                        << "refused " << need << " units with a free block of " << f.units;
                }
                EXPECT_TRUE(before.empty() || free_blocks() == before);
                continue;
            }
            const Block b = header(payload);
            EXPECT_EQ(payload % 16, 0u);
            EXPECT_EQ(b.units, units_for(size));
            EXPECT_GE(b.at, kHeapStart);
            EXPECT_LE(b.end(), kHeapEnd);
            EXPECT_EQ(ram.u32(b.at + 0xC), kInUseTag);
            const auto above = live.lower_bound(b.at);
            if (above != live.end()) {
                EXPECT_LE(b.end(), above->first) << "overlaps the block in use above";
            }
            if (above != live.begin()) {
                EXPECT_LE(std::prev(above)->second.end(), b.at) << "overlaps the block in use below";
            }
            live[b.at] = b;
            if (b.units > 1) {
                ram.set_u32(b.at + 16, mark(b));
                ram.set_u32(b.end() - 4, mark(b));
            }
            check_heap();
        }
        for (const auto& [at, b] : live) {
            EXPECT_TRUE(marked(b)) << "contents of a block in use were overwritten";
            release(at + 16);
        }
        EXPECT_EQ(checked_free_blocks(), (std::vector<Block>{{kHeapStart, kHeapUnits}}));
        if (HasFailure()) {
            break;
        }
    }
}

} // namespace

} // namespace brx::test
