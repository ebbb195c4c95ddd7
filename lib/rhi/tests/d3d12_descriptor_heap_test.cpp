// The Direct3D 12 descriptor-heap block allocator and the placement of a
// set's descriptors in the view and sampler heaps, without a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "d3d12/portable/d3d12_descriptor_blocks.h"
#include "d3d12/portable/d3d12_descriptor_layout.h"

namespace strata::test {
namespace {

using Blocks = std::vector<std::pair<uint32_t, uint32_t>>;
// The allocator's own failure value. The framebuffer test also reads it as the mark of a depth
// descriptor that was not taken.
constexpr uint32_t kFailed = D3D12DescriptorBlocks::kFailed;

// Free blocks (0, 10) and (20, 4) in a heap of 24.
void makeTwoFreeBlocks(D3D12DescriptorBlocks& blocks) {
    // Needs a fresh heap of exactly 24. The two allocations cover 0 to 19 and leave (20, 4); the
    // block at 10 stays in use, which keeps the released (0, 10) from merging with that tail.
    ASSERT_EQ(blocks.allocate(10), 0u);
    ASSERT_EQ(blocks.allocate(10), 10u);
    blocks.free(0, 10);
    ASSERT_EQ(blocks.freeBlocks(), (Blocks{{0, 10}, {20, 4}}));
}

TEST(D3D12DescriptorBlocks, TakesTheSmallestFittingBlockAndMergesOnRelease) {
    D3D12DescriptorBlocks blocks(24);
    makeTwoFreeBlocks(blocks);
    // Both free blocks could hold 3, but 4 is the closer fit than 10, so the request is cut from
    // the front of (20, 4) and (23, 1) remains.
    EXPECT_EQ(blocks.allocate(3), 20u);
    EXPECT_EQ(blocks.freeBlocks(), (Blocks{{0, 10}, {23, 1}}));
    // Only (0, 10) is large enough now. Its first half is handed out and (5, 5) stays free.
    EXPECT_EQ(blocks.allocate(5), 0u);
    EXPECT_EQ(blocks.freeBlocks(), (Blocks{{5, 5}, {23, 1}}));
    // The released 20 to 22 end exactly where (23, 1) begins, so the two become (20, 4). The block
    // (5, 5) ends at 10 and touches neither.
    blocks.free(20, 3);
    EXPECT_EQ(blocks.freeBlocks(), (Blocks{{5, 5}, {20, 4}}));
    EXPECT_EQ(blocks.freeCount(), 9u);
}

TEST(D3D12DescriptorBlocks, ReleaseBetweenTwoFreeNeighboursLeavesOneBlock) {
    D3D12DescriptorBlocks blocks(30);
    ASSERT_EQ(blocks.allocate(10), 0u);
    ASSERT_EQ(blocks.allocate(10), 10u);
    ASSERT_EQ(blocks.allocate(10), 20u);
    // The outer blocks go first so that the last release has a free neighbour on both sides.
    // Joining with only one of them would leave two blocks in the list.
    blocks.free(0, 10);
    blocks.free(20, 10);
    blocks.free(10, 10);
    EXPECT_EQ(blocks.freeBlocks(), (Blocks{{0, 30}}));
    EXPECT_EQ(blocks.freeCount(), 30u);
}

TEST(D3D12DescriptorBlocks, EqualSizesGoInTheOrderTheyWereFreed) {
    D3D12DescriptorBlocks blocks(40);
    for (uint32_t i = 0; i < 4; i++) {
        ASSERT_EQ(blocks.allocate(10), i * 10);
    }
    // The higher offset is released first, so a tie broken by offset would return 0 here instead
    // of 20. The blocks at 10 and 30 stay in use and keep the two free ones from merging.
    blocks.free(20, 10);
    blocks.free(0, 10);
    EXPECT_EQ(blocks.allocate(10), 20u);
    EXPECT_EQ(blocks.allocate(10), 0u);
}

TEST(D3D12DescriptorBlocks, RequestsThatCannotBeMetFail) {
    D3D12DescriptorBlocks blocks(24);
    makeTwoFreeBlocks(blocks);
    // 14 free in all, but no block of 11.
    EXPECT_EQ(blocks.allocate(11), kFailed);
    EXPECT_EQ(blocks.allocate(15), kFailed);
    // A request for nothing is a failure too, not an empty block at some offset.
    EXPECT_EQ(blocks.allocate(0), kFailed);
    // A refused request must leave the free list as it was, with no block split or removed.
    EXPECT_EQ(blocks.freeBlocks(), (Blocks{{0, 10}, {20, 4}}));
    // A heap that could not be created has nothing to give.
    D3D12DescriptorBlocks missing(0);
    EXPECT_EQ(missing.allocate(1), kFailed);
    EXPECT_EQ(missing.freeCount(), 0u);
}

TEST(D3D12DescriptorBlocks, ReleasingDescriptorsNotInUseIsRefused) {
    D3D12DescriptorBlocks blocks(24);
    makeTwoFreeBlocks(blocks);
    // Refusals are reported on stderr. Capturing it lets the test check the text and keeps the
    // expected messages out of the test log.
    testing::internal::CaptureStderr();
    blocks.free(0, 4);   // already free
    // Covers 8 to 11, where 8 and 9 are free but 10 and 11 are in use. The whole release is
    // refused, so the part in use is not freed either.
    blocks.free(8, 4);   // overlaps the free (0, 10)
    blocks.free(18, 4);  // overlaps the free (20, 4)
    // 22 + 10 is 32, beyond the 24 descriptors of the heap.
    blocks.free(22, 10); // past the end
    const std::string printed = testing::internal::GetCapturedStderr();
    // The message names the first and last descriptor inclusively, so a release of 4 from offset 0
    // reads as 0 to 3.
    EXPECT_NE(printed.find("Descriptors 0 to 3 are not in use and were not freed."), std::string::npos);
    EXPECT_EQ(blocks.freeBlocks(), (Blocks{{0, 10}, {20, 4}}));
    EXPECT_EQ(blocks.freeCount(), 14u);
}

// The same policy written as plainly as possible: a list of free runs, each
// stamped with when it was recorded.
class ReferenceBlocks {
  public:
    // Starts with a single run over the whole heap, just as a new allocator has one free block.
    explicit ReferenceBlocks(uint32_t capacity) : used_(capacity, false) { runs_.push_back({0, capacity, stamp_++}); }

    // Scans every run for the smallest that fits and settles equal sizes by the lower stamp, so
    // the run recorded earliest wins. This is the rule the real allocator has to match, offset for
    // offset.
    uint32_t allocate(uint32_t count) {
        const Run* best = nullptr;
        for (const Run& run : runs_) {
            if (run.size >= count &&
                (!best || run.size < best->size || (run.size == best->size && run.stamp < best->stamp))) {
                best = &run;
            }
        }
        // Every run satisfies a count of 0, so the scan alone would pick one; the request has to
        // be turned down explicitly.
        if (!best || count == 0) {
            return kFailed;
        }
        // The run is copied because best points into the vector, and the erase below shifts or
        // ends the element it refers to.
        const Run taken = *best;
        runs_.erase(runs_.begin() + (best - runs_.data()));
        // The remainder counts as newly recorded and queues behind older runs of its size. Taking
        // 3 from (0, 10) returns 0 and records (3, 7); an exact fit records nothing.
        if (taken.size > count) {
            runs_.push_back({taken.offset + count, taken.size - count, stamp_++});
        }
        std::fill(used_.begin() + taken.offset, used_.begin() + taken.offset + count, true);
        return taken.offset;
    }

    // Grows the released range over any run that touches it, then records the result as one run.
    // Releasing (10, 10) between (0, 10) and (20, 4) gives (0, 24). Nothing is checked here, so
    // callers must pass a range that is in use.
    void free(uint32_t offset, uint32_t count) {
        std::fill(used_.begin() + offset, used_.begin() + offset + count, false);
        uint32_t begin = offset;
        uint32_t end = offset + count;
        // One pass is enough in any order. Recorded runs never touch each other, so at most one
        // ends at begin and one starts at end, and after a merge no other run can touch the new
        // edge.
        for (auto it = runs_.begin(); it != runs_.end();) {
            if (it->offset + it->size == begin) {
                begin = it->offset;
                it = runs_.erase(it);
            } else if (it->offset == end) {
                end += it->size;
                it = runs_.erase(it);
            } else {
                ++it;
            }
        }
        // A merged run gets a new stamp, so for equal sizes it counts as freed just now, however
        // old its parts were.
        runs_.push_back({begin, end - begin, stamp_++});
    }

    // Runs are stored in the order they were recorded. Sorting the pairs puts them in offset
    // order, the order in which freeBlocks() lists its blocks.
    Blocks blocks() const {
        Blocks result;
        for (const Run& run : runs_) {
            result.emplace_back(run.offset, run.size);
        }
        std::sort(result.begin(), result.end());
        return result;
    }

  private:
    struct Run {
        uint32_t offset;
        uint32_t size;
        uint64_t stamp;
    };
    std::vector<bool> used_;
    std::vector<Run> runs_;
    // Grows with every recorded run, so no two runs share a stamp and a tie has exactly one
    // winner.
    uint64_t stamp_ = 0;
};

TEST(D3D12DescriptorBlocks, MatchesAPlainReferenceOverRandomTraffic) {
    constexpr uint32_t kCapacity = 512;
    for (uint32_t seed = 1; seed <= 20; seed++) {
        // The standard fixes the output of mt19937 for a given seed, so the seed and step in a
        // failure message are enough to repeat it.
        std::mt19937 random(seed);
        D3D12DescriptorBlocks blocks(kCapacity);
        ReferenceBlocks reference(kCapacity);
        std::vector<std::pair<uint32_t, uint32_t>> live;
        for (int step = 0; step < 2000; step++) {
            // With nothing live the step has to allocate, since the release branch takes a
            // remainder by live.size(). Otherwise 55 in 100 steps allocate, which lets the heap
            // fill up and failures occur.
            const bool allocating = live.empty() || random() % 100 < 55;
            if (allocating) {
                // Mostly small sets, now and then a large one.
                const uint32_t count = random() % 10 == 0 ? 1 + random() % 128 : 1 + random() % 12;
                const uint32_t got = blocks.allocate(count);
                // Both sides see the same request and must agree on the offset, or on failure.
                ASSERT_EQ(got, reference.allocate(count)) << "seed " << seed << " step " << step;
                if (got != kFailed) {
                    live.emplace_back(got, count);
                }
            } else {
                const size_t pick = random() % live.size();
                // The pair is copied out, so offset and count stay valid after the entry is
                // erased.
                const auto [offset, count] = live[pick];
                live.erase(live.begin() + pick);
                blocks.free(offset, count);
                reference.free(offset, count);
            }
            ASSERT_EQ(blocks.freeBlocks(), reference.blocks()) << "seed " << seed << " step " << step;
        }
        // Free blocks never touch (they would have merged), and together with
        // the live blocks they cover the heap exactly once.
        const Blocks free = blocks.freeBlocks();
        uint32_t freeTotal = 0;
        for (size_t i = 0; i < free.size(); i++) {
            freeTotal += free[i].second;
            if (i > 0) {
                // Strictly less: equal would mean that two neighbouring free blocks touch and
                // should have been one.
                EXPECT_LT(free[i - 1].first + free[i - 1].second, free[i].first);
            }
        }
        uint32_t liveTotal = 0;
        for (const auto& block : live) {
            liveTotal += block.second;
        }
        EXPECT_EQ(freeTotal, blocks.freeCount());
        EXPECT_EQ(freeTotal + liveTotal, kCapacity);
    }
}

// ---- Placement of a set's descriptors ----------------------------------------

using Type = RenderDescriptorRangeType;

// One row of a placement table: a descriptor index and where it must land. An empty heap means
// that locate() must find nothing, and position is then ignored.
struct Expect {
    uint32_t index;
    std::optional<D3D12DescriptorHeapKind> heap;
    uint32_t position;
};

void expectSlots(const D3D12DescriptorSetLayout& layout, std::initializer_list<Expect> cases) {
    for (const Expect& c : cases) {
        const auto slot = layout.locate(c.index);
        if (!c.heap) {
            EXPECT_FALSE(slot.has_value()) << "index " << c.index;
            continue;
        }
        // Stops before the dereferences below, which need a slot to be present.
        ASSERT_TRUE(slot.has_value()) << "index " << c.index;
        EXPECT_EQ(slot->heap, *c.heap) << "index " << c.index;
        EXPECT_EQ(slot->position, c.position) << "index " << c.index;
    }
}

constexpr auto VIEW = D3D12DescriptorHeapKind::VIEW;
constexpr auto SAMPLER = D3D12DescriptorHeapKind::SAMPLER;

// Render-target heaps with room for two views and one depth-stencil view; a
// framebuffer either gets a descriptor for every attachment or none.
TEST(D3D12FramebufferDescriptors, AFullHeapRefusesTheWholeFramebuffer) {
    // Each row gives the request, the depth heap's size, the render-target positions expected and
    // the error. A null message marks the row that must succeed.
    const struct {
        const char* what;
        uint32_t colors;
        bool depth;
        uint32_t depthCapacity;
        std::vector<uint32_t> taken;
        const char* message;
    } cases[] = {
        {"two targets and a depth target fit", 2, true, 1, {0, 1}, nullptr},
        {"a third target does not fit", 3, false, 1, {}, "the render-target view heap is full"},
        {"nor does a depth target without room", 1, true, 0, {}, "the depth-stencil view heap is full"},
    };
    for (const auto& c : cases) {
        D3D12DescriptorBlocks renderTargets(2);
        D3D12DescriptorBlocks depthStencils(c.depthCapacity);
        D3D12FramebufferDescriptors descriptors;
        // Started anew for each row and collected right after the call, so each row sees only its
        // own errors.
        testing::internal::CaptureStderr();
        const bool taken =
            d3d12TakeFramebufferDescriptors(renderTargets, depthStencils, c.colors, c.depth, descriptors);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(taken, c.message == nullptr) << c.what;
        // A refused framebuffer ends up with no color positions, even in the last row, where its
        // one color target would have fitted and only the depth heap lacks room.
        EXPECT_EQ(descriptors.colors, c.taken) << c.what;
        if (c.message != nullptr) {
            EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
            EXPECT_EQ(descriptors.depth, kFailed) << c.what;
            // Nothing stays taken from either heap.
            EXPECT_EQ(renderTargets.freeCount(), 2u) << c.what;
            EXPECT_EQ(depthStencils.freeCount(), c.depthCapacity) << c.what;
        } else {
            EXPECT_EQ(errors, "") << c.what;
            EXPECT_EQ(descriptors.depth, 0u) << c.what;
            EXPECT_EQ(renderTargets.freeCount(), 0u) << c.what;
        }
    }
}

TEST(D3D12DescriptorSetLayout, FixedRangesTakeConsecutivePositionsInTheirHeaps) {
    DescriptorSetBuilder builder;
    builder.begin();
    // addRange() returns the index of the range's first descriptor, which is the sum of the counts
    // before it: 0, then 1, then 1 + 4 = 5, then 5 + 2 = 7.
    EXPECT_EQ(builder.addRange(Type::CONSTANT_BUFFER, 0, 1), 0u);
    EXPECT_EQ(builder.addRange(Type::TEXTURE, 1, 4), 1u);
    EXPECT_EQ(builder.addRange(Type::SAMPLER, 2, 2), 5u);
    EXPECT_EQ(builder.addRange(Type::STRUCTURED_BUFFER, 3, 1), 7u);
    const D3D12DescriptorSetLayout layout(builder.end());
    EXPECT_EQ(layout.viewCount(), 6u);
    EXPECT_EQ(layout.samplerCount(), 2u);
    // Indices run through all ranges, but positions are counted per heap. Index 7 follows two
    // samplers, which use no view positions, so it lands at view 5. Index 8 is one past the last
    // descriptor.
    expectSlots(layout,
                {{0, VIEW, 0}, {3, VIEW, 3}, {5, SAMPLER, 0}, {6, SAMPLER, 1}, {7, VIEW, 5}, {8, std::nullopt, 0}});
    EXPECT_EQ(layout.locate(3)->type, Type::TEXTURE);
}

TEST(D3D12DescriptorSetLayout, BoundlessRangeHoldsOnlyWhatWasAllocated) {
    // The texture range declares 1024 descriptors, yet the size given with the set, 300, decides
    // how many exist.
    const RenderDescriptorRange ranges[] = {{Type::CONSTANT_BUFFER, 1, 0, nullptr}, {Type::TEXTURE, 1024, 1, nullptr}};
    RenderDescriptorSetDesc desc{ranges, 2, true, 300};
    const D3D12DescriptorSetLayout layout(desc);
    // One constant buffer plus the 300 allocated textures.
    EXPECT_EQ(layout.viewCount(), 301u);
    EXPECT_EQ(layout.writableCount(), 301u);
    // Indices past the allocated 300 would land in the next set's block.
    expectSlots(layout,
                {{1, VIEW, 1}, {150, VIEW, 150}, {300, VIEW, 300}, {301, std::nullopt, 0}, {1024, std::nullopt, 0}});

    // With a size of 0 the boundless range holds nothing, and only the constant buffer before it
    // can be located.
    desc.boundlessRangeSize = 0;
    const D3D12DescriptorSetLayout empty(desc);
    EXPECT_EQ(empty.viewCount(), 1u);
    expectSlots(empty, {{0, VIEW, 0}, {1, std::nullopt, 0}});
}

TEST(D3D12DescriptorSetLayout, ImmutableSamplersTakeNoHeapPosition) {
    // Only placement is tested, so the one entry may be null. The array itself is not null, and
    // that is what marks the range as immutable.
    const RenderSampler* fixed[1] = {nullptr};
    DescriptorSetBuilder builder;
    builder.begin();
    EXPECT_EQ(builder.addImmutableSampler(1, fixed, 1), 0u);
    EXPECT_EQ(builder.addRange(Type::CONSTANT_BUFFER, 3, 1), 1u);
    const RenderDescriptorSetDesc& desc = builder.end();
    ASSERT_NE(desc.descriptorRanges[0].immutableSampler, nullptr);
    EXPECT_NE(desc.descriptorRanges[0].immutableSampler, fixed) << "the builder keeps its own copy";
    const D3D12DescriptorSetLayout layout(desc);
    EXPECT_EQ(layout.samplerCount(), 0u);
    EXPECT_EQ(layout.viewCount(), 1u);
    // The sampler still uses up index 0 and can be located, but in no heap. The constant buffer
    // therefore has index 1 and view position 0.
    expectSlots(layout, {{0, D3D12DescriptorHeapKind::NONE, 0}, {1, VIEW, 0}});
}

TEST(D3D12DescriptorSetLayout, EmptyDescriptionHasNothingToWrite) {
    // The set is flagged boundless with room for 10, but has no range for that to apply to, so the
    // count stays 0.
    const D3D12DescriptorSetLayout layout(RenderDescriptorSetDesc{nullptr, 0, true, 10});
    EXPECT_EQ(layout.viewCount(), 0u);
    EXPECT_FALSE(layout.locate(0).has_value());
}

} // namespace
} // namespace strata::test
