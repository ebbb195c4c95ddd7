// The image cache over the real heap, file table and text boxes, frame by
// frame: files become visible after the render step's load, texts at once;
// the counters climb by acquires and fall by aging passes until the entry
// goes; a full cache and an exhausted heap; keys outside the file table.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/engine/heap.h"
#include "game/engine/heap_records.h"
#include "image_fixture.h"

namespace brx::front_end::test {
namespace {

using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// The step of 7 is odd, so the pattern takes 256 bytes to repeat: seed 1 gives 1, 8, 15 and so on.
// A misplaced or truncated load therefore shows up in a byte comparison.
Bytes picture_bytes(uint32_t n, uint8_t seed) {
    Bytes b(n);
    for (uint32_t i = 0; i < n; i++) {
        b[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return b;
}

class ImageCache : public ImageFixture {
protected:
    void SetUp() override {
        ImageFixture::SetUp();
        // File 40 is stored compressed and file 41 plain, so both load paths are covered. Keys 1
        // and 2 are taken by the fonts that start() adds.
        start(FileTableWriter().compressed(40, picture_bytes(600, 1)).plain(41, picture_bytes(64, 9)));
    }
    // Looks an entry up by its key without counting an acquire. Passing kFreeKey yields the first
    // free entry, which the tests use to see whether a slot was claimed.
    uint32_t entry_of(int32_t key) { return call(func_800B6478, ram, regs(sx(static_cast<uint32_t>(key)))).v0_u32(); }
    void age() { call(func_800B6778, ram, {}); }
    void load() { call(func_800B6810, ram, {}); }
    uint32_t allocate(uint32_t bytes) { return call(func_800007F4, ram, regs(bytes)).v0_u32(); }
    bool freed_anything() const {
        // The address is that of func_800008FC, the heap free. The trace accumulates, so a test
        // calls reset_trace() first to see only its own frees.
        return std::ranges::any_of(trace(), [](const TracedCall& c) { return c.address == 0x800008FC; });
    }
    // Heap blocks until none is left, largest first.
    std::vector<uint32_t> fill_heap() {
        std::vector<uint32_t> blocks;
        // The sizes tried are 0x10000, 0x1000, 0x100 and 0x10. Each is repeated until the
        // allocation returns 0, so the smaller ones use up the gaps the larger ones leave.
        for (uint32_t size = 0x10000; size >= 0x10; size >>= 4) {
            while (const uint32_t b = allocate(size)) {
                blocks.push_back(b);
            }
        }
        return blocks;
    }
};

TEST_F(ImageCache, AFileShowsAfterTheRenderStepsLoad) {
    EXPECT_EQ(acquire(40), 0u);
    const uint32_t e = entry_of(40);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(frames_left(e), 4); // a pending file is not counted
    EXPECT_EQ(acquire(40), 0u);
    load();
    const uint32_t block = acquire(40);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(block, xlate::read(ram, e, ImageCacheEntry::data));
    EXPECT_EQ(frames_left(e), 5);
    // The file is stored compressed, so this compares the unpacked bytes.
    EXPECT_EQ(ram.bytes(block, 600), picture_bytes(600, 1));
}

TEST_F(ImageCache, ATextAcquiredTwiceInAFrameCountsTwiceAndAgesBackToFour) {
    const uint32_t t = text(0, "II");
    const uint32_t box = acquire(t);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(acquire(t), box);
    // A text's entry is keyed by its box address, not by the address of the string.
    const uint32_t e = entry_of(static_cast<int32_t>(box));
    ASSERT_NE(e, 0u);
    EXPECT_EQ(xlate::read(ram, e, ImageCacheEntry::flags), xlate::bits(ImageCacheFlags::text));
    EXPECT_EQ(frames_left(e), 6);
    age();
    // One pass takes 6 straight to 4, so aging is not a plain decrement above the starting count.
    EXPECT_EQ(frames_left(e), 4);
}

TEST_F(ImageCache, ATextLeftAloneGoesAtTheSixthPass) {
    const uint32_t t = text(0, "I");
    // Claims the entry without counting an acquire, which is why the first recorded count is 4 and
    // the acquire below makes it 5.
    const uint32_t e = call(func_800B6550, ram, regs(sx(t), 0)).v0_u32();
    ASSERT_NE(e, 0u);
    const uint32_t box = xlate::read(ram, e, ImageCacheEntry::data);
    std::vector<int32_t> counts = {frames_left(e)};
    EXPECT_EQ(acquire(t), box);
    counts.push_back(frames_left(e));
    for (int pass = 0; pass < 5; pass++) {
        age();
        counts.push_back(frames_left(e));
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{4, 5, 4, 3, 2, 1, 0}));
    // A count of 0 still holds the entry; the pass that finds it at 0 is the one that releases it.
    EXPECT_EQ(key_of(e), static_cast<int32_t>(box));
    age();
    EXPECT_EQ(key_of(e), kFreeKey);
    EXPECT_EQ(xlate::read(ram, box, engine::TextBox::key), 0u) << "the text box is given back";
}

TEST_F(ImageCache, AFullCacheGivesNothingAndReleasesTheFreshTextBox) {
    for (uint32_t i = 0; i < kImageCacheEntries; i++) {
        // The filler keys lie inside the file table's range; a key outside it would claim no entry
        // and the cache would not fill.
        ASSERT_NE(call(func_800B64BC, ram, regs(1000 + i)).v0_u32(), 0u);
    }
    EXPECT_EQ(call(func_800B64BC, ram, regs(2000)).v0_u32(), 0u);
    EXPECT_EQ(acquire(41), 0u);
    const uint32_t boxes = xlate::read(ram, engine::kTextWords.address, engine::TextWords::boxes);
    EXPECT_EQ(acquire(text(0, "II")), 0u);
    // With no entry to hold it, a box left in use would have no owner, so every box must read key
    // 0 again.
    for (uint32_t b = 0; b < engine::kTextBoxCount; b++) {
        EXPECT_EQ(xlate::read(ram, boxes + engine::TextBox::size * b, engine::TextBox::key), 0u) << b;
    }
}

TEST_F(ImageCache, AnExhaustedHeapKeepsTheFilePendingAndTriesEachFrame) {
    EXPECT_EQ(acquire(41), 0u);
    // Filled after the acquire, so the entry is already pending when the loads find no memory.
    const std::vector<uint32_t> blocks = fill_heap();
    load();
    load();
    const uint32_t e = entry_of(41);
    EXPECT_EQ(xlate::read(ram, e, ImageCacheEntry::data), 0u);
    EXPECT_EQ(xlate::read(ram, e, ImageCacheEntry::flags), xlate::bits(ImageCacheFlags::load_pending));
    EXPECT_EQ(acquire(41), 0u);
    for (const uint32_t b : blocks) {
        call(func_800008FC, ram, regs(b));
    }
    // The same entry loads once memory is back, because the failed attempts left its pending flag
    // set.
    load();
    const uint32_t block = acquire(41);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(ram.bytes(block, 64), picture_bytes(64, 9));
}

TEST_F(ImageCache, KeysOutsideTheFileTableClaimNothing) {
    for (const uint32_t id : {0u, 5499u, 0x80000005u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(call(func_800B64BC, ram, regs(sx(id))).v0_u32(), 0u);
        // The first entry is still the first free one, so the refused key took no slot.
        EXPECT_EQ(entry_of(kFreeKey), kImageCache.at(0));
    }
    EXPECT_EQ(acquire(0), 0u);
    EXPECT_EQ(acquire(5499), 0u);
    EXPECT_EQ(acquire(0xFFFFFFFF), 0u);
    EXPECT_EQ(entry_of(kFreeKey), kImageCache.at(0));
    // 5498 is accepted and 5499 refused, which fixes the upper bound of the range.
    EXPECT_NE(call(func_800B64BC, ram, regs(5498)).v0_u32(), 0u);
}

TEST_F(ImageCache, ReleasingAPendingFileFreesNothing) {
    EXPECT_EQ(acquire(40), 0u);
    const uint32_t e = entry_of(40);
    reset_trace();
    // A pending entry has no data block yet, so the release must clear the key without calling the
    // heap free.
    call(func_800B6670, ram, regs(e));
    EXPECT_FALSE(freed_anything());
    EXPECT_EQ(key_of(e), kFreeKey);
}

TEST_F(ImageCache, ReleaseAllGivesEveryBlockAndBoxBack) {
    const uint32_t box = acquire(text(0, "II"));
    acquire(40);
    acquire(41);
    load();
    // The acquires before the load return 0 for files, so a second one is needed to learn the
    // block's address.
    const uint32_t file = acquire(41);
    ASSERT_NE(file, 0u);
    call(func_800B6710, ram, {});
    for (uint32_t i = 0; i < kImageCacheEntries; i++) {
        EXPECT_EQ(key_of(kImageCache.at(i)), kFreeKey) << i;
        EXPECT_EQ(xlate::read(ram, kImageCache.at(i), ImageCacheEntry::data), 0u) << i;
    }
    EXPECT_EQ(xlate::read(ram, box, engine::TextBox::key), 0u);
    // The block's header sits directly before its data, and a tag of 0 marks it free.
    EXPECT_EQ(xlate::read(ram, file - engine::HeapBlock::size, engine::HeapBlock::tag), 0u) << "the block is free";
}

} // namespace
} // namespace brx::front_end::test
