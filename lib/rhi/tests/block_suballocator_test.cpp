// Placement of ranges inside one memory block, for both algorithms.
#include <gtest/gtest.h>

#include "common/block_suballocator.h"

namespace strata::test {
namespace {

// The 40 bytes would fit in the hole at 0, the hole at 400 or the tail, and go to 400 as the
// tightest. That leaves 10 bytes there, so the 90 bytes go to 0, and 200 fit nowhere but in the
// tail at 650.
TEST(BlockSuballocator, BestFitTakesTheSmallestHoleThatHoldsTheRange) {
    BlockSuballocator block(1000, SuballocationAlgorithm::BEST_FIT);
    ASSERT_EQ(block.allocate(100, 1), 0u);
    ASSERT_EQ(block.allocate(300, 1), 100u);
    ASSERT_EQ(block.allocate(50, 1), 400u);
    ASSERT_EQ(block.allocate(200, 1), 450u);
    // Holes of 100 at 0 and 50 at 400; the rest is free from 650.
    ASSERT_TRUE(block.free(0));
    ASSERT_TRUE(block.free(400));
    EXPECT_EQ(block.allocate(40, 1), 400u);
    EXPECT_EQ(block.allocate(90, 1), 0u);
    EXPECT_EQ(block.allocate(200, 1), 650u);
    EXPECT_EQ(block.usedBytes(), 300u + 200u + 40u + 90u + 200u);
}

// The 200 bytes at 10 leave a gap from 210 to 256. For 40 bytes aligned to 64, that gap's first
// aligned offset is 256, already its end, so the search moves on to 356 and rounds up to 384.
TEST(BlockSuballocator, AlignmentPaddingStaysFree) {
    BlockSuballocator block(4096, SuballocationAlgorithm::BEST_FIT);
    ASSERT_EQ(block.allocate(10, 1), 0u);
    ASSERT_EQ(block.allocate(100, 256), 256u);
    // The padding between 10 and 256 is a hole of its own.
    EXPECT_EQ(block.allocate(200, 1), 10u);
    // A hole too small once aligned is passed over.
    EXPECT_EQ(block.allocate(40, 64), 384u);
}

TEST(BlockSuballocator, ReleasedNeighboursMergeIntoOneRange) {
    BlockSuballocator block(300, SuballocationAlgorithm::BEST_FIT);
    ASSERT_EQ(block.allocate(100, 1), 0u);
    ASSERT_EQ(block.allocate(100, 1), 100u);
    ASSERT_EQ(block.allocate(100, 1), 200u);
    EXPECT_FALSE(block.allocate(1, 1));
    ASSERT_TRUE(block.free(0));
    ASSERT_TRUE(block.free(200));
    // The middle goes last, so this one call must join free space on both sides.
    ASSERT_TRUE(block.free(100));
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(block.allocate(300, 1), 0u);
}

TEST(BlockSuballocator, RejectsWhatCannotBePlaced) {
    for (SuballocationAlgorithm algorithm : {SuballocationAlgorithm::BEST_FIT, SuballocationAlgorithm::LINEAR}) {
        BlockSuballocator block(256, algorithm);
        EXPECT_FALSE(block.allocate(0, 1));
        EXPECT_FALSE(block.allocate(257, 1));
        // The largest 64-bit size would wrap around if it were added to an offset before the
        // comparison.
        EXPECT_FALSE(block.allocate(~0ull, 1));
        ASSERT_EQ(block.allocate(200, 1), 0u);
        // There are 56 bytes left, but 200 rounds up to 256, the end of the block.
        EXPECT_FALSE(block.allocate(50, 128));
        EXPECT_FALSE(block.free(1)) << "no range starts there";
        EXPECT_EQ(block.allocationCount(), 1u);
    }
}

TEST(BlockSuballocator, LinearReusesOnlyTheTailAndRestartsWhenEmpty) {
    BlockSuballocator block(1000, SuballocationAlgorithm::LINEAR);
    ASSERT_EQ(block.allocate(100, 1), 0u);
    ASSERT_EQ(block.allocate(100, 1), 100u);
    ASSERT_EQ(block.allocate(100, 1), 200u);
    ASSERT_TRUE(block.free(100));
    EXPECT_EQ(block.allocate(100, 1), 300u) << "the middle is not reused";
    ASSERT_TRUE(block.free(300));
    // The range at 100 is already free, so releasing 200 pulls the tail back over both, to the end
    // of the range at 0.
    ASSERT_TRUE(block.free(200));
    EXPECT_EQ(block.allocate(100, 1), 100u) << "the freed tail is";
    ASSERT_TRUE(block.free(0));
    ASSERT_TRUE(block.free(100));
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(block.allocate(1000, 1), 0u);
}

} // namespace
} // namespace strata::test
