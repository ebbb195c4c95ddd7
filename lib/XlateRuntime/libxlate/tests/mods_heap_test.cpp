// The mod heap: fragment sizes, the smallest heap, merging, refused frees,
// its placement in RDRAM and exports, and a random run against a model.
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xlate/mod_exports.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/mods/mod_heap.h"

namespace xlate::test {

namespace {

using mods::ModHeap;

// The heap accepts only a base on a 16-byte boundary, and the alignment of the type guarantees
// that for bytes, its first member.
struct alignas(16) Arena {
    uint8_t bytes[64 * 1024];
};

uint32_t offset_in(const uint8_t* heap, const void* payload) {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(payload) - heap);
}

// The header lies right in front of the payload, so the code steps back by its size and then
// forward to the size field. The value is copied out, so no pointer of another type is needed.
uint32_t fragment_size(const uint8_t* heap, const void* payload) {
    uint32_t size = 0;
    std::memcpy(&size, static_cast<const uint8_t*>(payload) - mods::kFragmentHeaderSize + mods::kFragmentSize, 4);
    return size;
}

// The 512 MiB read-write part, left to the system to map on first touch.
std::unique_ptr<uint8_t[]> rdram_for_heap() {
    // Without parentheses after the brackets the bytes stay uninitialized. Zeroing them, as
    // make_unique would, writes to every page and uses the full 512 MiB.
    return std::unique_ptr<uint8_t[]>(new uint8_t[mods::kHeapRdramEnd]);
}

} // namespace

// The fragment is the request plus 16 header bytes, rounded up to a power of two and never below
// 32. So 16 gives 32, while 17 needs 33 bytes and gets 64. The rows sit on both sides of each
// step.
TEST(ModHeap, RequestsTakeThePowerOfTwoFragmentThatHoldsThemAndTheHeader) {
    for (const auto& [amount, size] : std::vector<std::pair<uint32_t, uint32_t>>{
             {1, 32}, {16, 32}, {17, 64}, {48, 64}, {49, 128}, {112, 128}, {113, 256}}) {
        // A new heap for each row puts the block at the very first place and makes the allocated
        // total equal to this one fragment.
        auto arena = std::make_unique<Arena>();
        uint8_t* heap = ModHeap::init(arena->bytes, sizeof(arena->bytes));
        void* block = ModHeap::allocate(heap, amount);
        ASSERT_NE(block, nullptr) << amount;
        EXPECT_EQ(offset_in(heap, block), mods::kHeapHeaderSize + mods::kFragmentHeaderSize) << amount;
        EXPECT_EQ(fragment_size(heap, block), size) << amount;
        EXPECT_EQ(ModHeap::stats(heap).allocated, size) << amount;
    }
}

// The least size is 192 bytes: 160 for the heap's header and one fragment of 32.
TEST(ModHeap, InitRefusesBadBasesAndTheSmallestHeapHoldsSixteenBytes) {
    auto arena = std::make_unique<Arena>();
    EXPECT_EQ(ModHeap::init(nullptr, 4096), nullptr);
    // The arena is aligned to 16, so adding 8 gives a base that is not.
    EXPECT_EQ(ModHeap::init(arena->bytes + 8, 4096), nullptr);
    EXPECT_EQ(ModHeap::init(arena->bytes, 191), nullptr);
    uint8_t* heap = ModHeap::init(arena->bytes, 192);
    ASSERT_EQ(heap, arena->bytes);
    EXPECT_EQ(ModHeap::stats(heap).capacity, 32u);
    // A request of 17 needs a 64-byte fragment and the heap has only 32. The request of 16 then
    // takes all of it, so even a single byte is refused afterwards.
    EXPECT_EQ(ModHeap::allocate(heap, 17), nullptr);
    EXPECT_NE(ModHeap::allocate(heap, 16), nullptr);
    EXPECT_EQ(ModHeap::allocate(heap, 1), nullptr);
    // Capacity is cut to whole fragments.
    EXPECT_EQ(ModHeap::stats(ModHeap::init(arena->bytes, 160 + 95)).capacity, 64u);
}

// A request of zero bytes also returns null but is not counted as a failure.
TEST(ModHeap, FailuresCountNonZeroRequestsOnly) {
    auto arena = std::make_unique<Arena>();
    uint8_t* heap = ModHeap::init(arena->bytes, 1024);
    EXPECT_EQ(ModHeap::allocate(heap, 0), nullptr);
    EXPECT_EQ(ModHeap::stats(heap).failures, 0u);
    EXPECT_EQ(ModHeap::allocate(heap, 5000), nullptr);
    // Adding the 16 header bytes to this amount in 32 bits would give 15, which looks like a tiny
    // request that fits.
    EXPECT_EQ(ModHeap::allocate(heap, 0xFFFFFFFF), nullptr) << "no wrap in the fragment size";
    const mods::ModHeapStats stats = ModHeap::stats(heap);
    EXPECT_EQ(stats.failures, 2u);
    // The largest request is recorded even though it was refused, so it can exceed the size of the
    // heap.
    EXPECT_EQ(stats.largest_request, 0xFFFFFFFFu);
    EXPECT_EQ(stats.allocated, 0u);
}

TEST(ModHeap, FreeingBetweenTwoFreeFragmentsMergesAllThree) {
    auto arena = std::make_unique<Arena>();
    // Capacity 128: three 32-byte blocks and a free 32 at the end.
    uint8_t* heap = ModHeap::init(arena->bytes, 160 + 128);
    void* a = ModHeap::allocate(heap, 16);
    void* b = ModHeap::allocate(heap, 16);
    void* c = ModHeap::allocate(heap, 16);
    // The three blocks have to be direct neighbours, or the merges checked below could not happen.
    ASSERT_EQ(offset_in(heap, b) - offset_in(heap, a), 32u);
    ASSERT_EQ(offset_in(heap, c) - offset_in(heap, b), 32u);
    // Freeing c joins it with the free 32 bytes behind it to 64, while a stays alone with 32
    // because b is still in use. Freeing b later closes the gap: 32 + 32 + 64 = 128.
    ModHeap::free(heap, a);
    ModHeap::free(heap, c);
    ModHeap::free(heap, nullptr);
    EXPECT_EQ(ModHeap::allocate(heap, 49), nullptr) << "no 128-byte fragment before the merge";
    ModHeap::free(heap, b);
    EXPECT_EQ(ModHeap::stats(heap).allocated, 0u);
    // 112 bytes and the header need exactly 128, the whole capacity, so this works only if nothing
    // is left split.
    void* whole = ModHeap::allocate(heap, 112);
    EXPECT_EQ(whole, a);
    EXPECT_EQ(fragment_size(heap, whole), 128u);
}

// A free that does not name the payload of a block in use must leave the heap as it was.
TEST(ModHeap, FreesOfPointersThatAreNoBlockInUseAreIgnored) {
    auto arena = std::make_unique<Arena>();
    uint8_t* heap = ModHeap::init(arena->bytes, 4096);
    auto* a = static_cast<uint8_t*>(ModHeap::allocate(heap, 40));
    auto* b = static_cast<uint8_t*>(ModHeap::allocate(heap, 40));
    ModHeap::free(heap, a);
    const mods::ModHeapStats before = ModHeap::stats(heap);
    uint8_t outside[32];
    // In order: a block already freed, an odd address, a place inside the payload of b, one inside
    // the freed fragment of a, the heap's own header, the first byte past the heap, free space,
    // and memory that is not in the heap at all.
    for (void* stray : std::vector<void*>{a, b + 1, b + 16, b - 32, heap + 16, heap + 4096, heap + 1024, outside}) {
        ModHeap::free(heap, stray);
        EXPECT_EQ(ModHeap::stats(heap).allocated, before.allocated);
    }
    // The lists are intact: b is still the only block in use and the heap
    // fills again around it.
    EXPECT_EQ(ModHeap::allocate(heap, 40), a);
    ModHeap::free(heap, b);
    // Each 40-byte request uses a 64-byte fragment. The block a is in use again and b is freed, so
    // 64 remains.
    EXPECT_EQ(ModHeap::stats(heap).allocated, 64u);
}

// Keeps its own record of the blocks in use and compares it with the heap's counters, while
// checking each new block against its neighbours.
TEST(ModHeap, RandomSequenceMatchesAModelAndNeverOverlaps) {
    auto arena = std::make_unique<Arena>();
    uint8_t* heap = ModHeap::init(arena->bytes, sizeof(arena->bytes));
    std::map<uint32_t, uint32_t> live; // payload offset -> fragment size
    uint32_t allocated = 0;
    uint32_t peak = 0;
    uint32_t largest = 0;
    uint64_t failures = 0;
    // The seed is fixed, so a failure happens again at the same step.
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        // About two steps in three allocate, so the heap fills up and refusals occur too. An empty
        // model always allocates, since there is nothing to free.
        if (live.empty() || random() % 3 != 0) {
            // One request in eight may be as large as 19999 bytes and the others stay below 300,
            // which mixes large and small fragments.
            const uint32_t amount = random() % 8 == 0 ? random() % 20000 : random() % 300;
            // Updated before the call, since refused requests count towards the largest one as
            // well.
            largest = std::max(largest, amount);
            void* block = ModHeap::allocate(heap, amount);
            if (block == nullptr) {
                failures += amount != 0 ? 1 : 0;
                continue;
            }
            const uint32_t at = offset_in(heap, block);
            // Zero gives no block, so the amount is at least 1 here and the result at least 32.
            // For example, 100 needs 116 bytes and gets 128.
            const uint32_t size = std::bit_ceil(amount + 16);
            ASSERT_EQ(at % 16, 0u);
            ASSERT_EQ(fragment_size(heap, block), size);
            ASSERT_LE(at - 16 + size, sizeof(arena->bytes));
            // The map is sorted by payload offset, so only the next and the previous block can
            // overlap the new one. Subtracting 16 from a payload offset gives the start of its
            // fragment.
            auto after = live.lower_bound(at);
            ASSERT_TRUE(after == live.end() || at - 16 + size <= after->first - 16) << "overlaps the next block";
            if (after != live.begin()) {
                const auto before = std::prev(after);
                ASSERT_LE(before->first - 16 + before->second, at - 16) << "overlaps the previous block";
            }
            live[at] = size;
            allocated += size;
            peak = std::max(peak, allocated);
        } else {
            auto victim = live.begin();
            std::advance(victim, random() % live.size());
            allocated -= victim->second;
            // The offset is read through the iterator, so the block is freed before the entry is
            // erased.
            ModHeap::free(heap, heap + victim->first);
            live.erase(victim);
        }
        const mods::ModHeapStats stats = ModHeap::stats(heap);
        ASSERT_EQ(stats.allocated, allocated) << step;
        ASSERT_EQ(stats.peak, peak) << step;
        ASSERT_EQ(stats.largest_request, largest) << step;
        ASSERT_EQ(stats.failures, failures) << step;
    }
    // The heap's capacity is 65536 - 160 = 65376. The request after this loop is half of that plus
    // one, 32689, which takes a 32768-byte fragment. That is more than half the capacity, so it
    // fits only once the freed pieces have joined.
    for (const auto& [at, size] : live) {
        ModHeap::free(heap, heap + at);
    }
    // Everything merged back into one fragment.
    EXPECT_NE(ModHeap::allocate(heap, ModHeap::stats(heap).capacity / 2 + 1), nullptr);
}

TEST(ModHeapPlacement, WithoutModsTheHeapFillsTheRestOfTheReadWritePart) {
    auto rdram = rdram_for_heap();
    testing::internal::CaptureStdout();
    // The guest address 0x81000000 is offset 0x01000000, and the part ends at 0x20000000, which
    // leaves 0x1F000000 bytes for the heap.
    mods::init_mod_heap(rdram.get(), 0x81000000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Initializing xlate heap at offset 0x01000000 with size 0x1F000000\n");
    xlate_context ctx{};
    ctx.r4 = 8;
    mods::xlate_alloc(rdram.get(), &ctx);
    // The address comes back sign-extended to 64 bits, as a guest register holds it. The 176 bytes
    // are the heap's header of 160 and the fragment's header of 16.
    EXPECT_EQ(ctx.r2, static_cast<gpr>(0xFFFFFFFF81000000ull + 176));
    const gpr first = ctx.r2;
    ctx.r4 = 0x7FFFFFFF;
    mods::xlate_alloc(rdram.get(), &ctx);
    EXPECT_EQ(ctx.r2, 0) << "a failed allocation gives 0";
    // Freed through its guest address, the block is handed out again; 0 is harmless.
    ctx.r4 = first;
    mods::xlate_free(rdram.get(), &ctx);
    ctx.r4 = 0;
    mods::xlate_free(rdram.get(), &ctx);
    ctx.r4 = 8;
    mods::xlate_alloc(rdram.get(), &ctx);
    EXPECT_EQ(ctx.r2, first);
}

// The end of the mods is rounded up to 16 bytes before the room is measured, but the refusal
// message prints it unrounded.
TEST(ModHeapPlacement, EndAddressesAreRoundedAndTooLittleRoomIsRefused) {
    auto rdram = rdram_for_heap();
    struct Case {
        uint32_t end;
        std::string log;
        bool serves;
    };
    // In the first row 0x81234561 becomes 0x81234570. An end 191 bytes below the limit rounds up
    // to leave only 176, which is too little. The last end would wrap around to zero if it were
    // rounded up in 32 bits.
    const std::vector<Case> cases = {
        {0x81234561, "Initializing xlate heap at offset 0x01234570 with size 0x1EDCBA90\n", true},
        {0xA0000000 - 192, "Initializing xlate heap at offset 0x1FFFFF40 with size 0x000000C0\n", true},
        {0xA0000000 - 191, "Not initializing xlate heap: the mods end at 0x9FFFFF41, leaving less than 192 bytes\n",
         false},
        {0xA0001000, "Not initializing xlate heap: the mods end at 0xA0001000, leaving less than 192 bytes\n", false},
        {0xFFFFFFF9, "Not initializing xlate heap: the mods end at 0xFFFFFFF9, leaving less than 192 bytes\n", false},
    };
    // All rows share the same memory, and the refused ones come after rows that worked. A refusal
    // therefore also has to drop the earlier heap, or heap_alloc would still find it.
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        mods::init_mod_heap(rdram.get(), c.end);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
        void* block = mods::heap_alloc(rdram.get(), 16);
        EXPECT_EQ(block != nullptr, c.serves) << std::hex << c.end;
        // In the refused rows the block is null and there is no heap, and the call must accept
        // that.
        mods::heap_free(rdram.get(), block);
    }
}

TEST(ModHeapPlacement, TheContextRegistersTheHeapExportsOnce) {
    mods::ContextModSystem system;
    system.register_exports();
    EXPECT_EQ(find_mod_export("xlate_alloc"), &mods::xlate_alloc);
    EXPECT_EQ(find_mod_export("xlate_free"), &mods::xlate_free);
    system.register_exports();
    EXPECT_EQ(find_mod_export("xlate_alloc"), &mods::xlate_alloc);

    auto rdram = rdram_for_heap();
    testing::internal::CaptureStdout();
    system.init_mod_heap(rdram.get(), 0x81000400);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Initializing xlate heap at offset 0x01000400 with size 0x1EFFFC00\n");
    // heap_alloc returns a host pointer into rdram, where xlate_alloc gives a guest address. The
    // distance of 176 from the start of the heap is the same.
    EXPECT_EQ(mods::heap_alloc(rdram.get(), 1), rdram.get() + 0x01000400 + 176);
}

} // namespace xlate::test
