// The mod heap and its two exports.
#include "xlate/mods/mod_heap.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "xlate/calling.h"
#include "xlate/mod_exports.h"

namespace xlate::mods {

namespace {

// Only host code reads the heap's records, so they are in host order.
uint32_t load(const uint8_t* heap, uint32_t at) {
    uint32_t value = 0;
    std::memcpy(&value, heap + at, sizeof(value));
    return value;
}
void store(uint8_t* heap, uint32_t at, uint32_t value) {
    std::memcpy(heap + at, &value, sizeof(value));
}

// Bin n holds sizes from 2^n up to just below 2^(n+1) times kFragmentMinSize: one unit goes to bin
// 0, three units to bin 1, four to bin 2. The size must be at least one unit, or the subtraction
// wraps.
uint32_t bin_of(uint32_t size) {
    return static_cast<uint32_t>(std::bit_width(size / kFragmentMinSize)) - 1;
}

uint32_t head_of(uint32_t bin) {
    return kHeapBinHeads + bin * 4;
}

// The bin follows from the stored size, so that must be final before this call. Offset 0 is the
// heap's own header and can therefore mean "no fragment" in the links.
void insert_free(uint8_t* heap, uint32_t fragment) {
    const uint32_t bin = bin_of(load(heap, fragment + kFragmentSize));
    const uint32_t head = load(heap, head_of(bin));
    store(heap, fragment + kFragmentNextFree, head);
    store(heap, fragment + kFragmentPrevFree, 0);
    if (head != 0) {
        store(heap, head + kFragmentPrevFree, fragment);
    }
    store(heap, head_of(bin), fragment);
    // A set bit in the mask means the bin's list is not empty; allocate picks bins by it without
    // reading their heads.
    store(heap, kHeapMask, load(heap, kHeapMask) | (1u << bin));
}

// Must run before the fragment's size changes, as the bin is worked out from it again.
void unlink_free(uint8_t* heap, uint32_t fragment) {
    const uint32_t bin = bin_of(load(heap, fragment + kFragmentSize));
    const uint32_t next = load(heap, fragment + kFragmentNextFree);
    const uint32_t prev = load(heap, fragment + kFragmentPrevFree);
    if (next != 0) {
        store(heap, next + kFragmentPrevFree, prev);
    }
    // Without a predecessor the fragment is the head of its bin, so the head moves on, and the
    // mask bit is cleared when the list runs empty.
    if (prev != 0) {
        store(heap, prev + kFragmentNextFree, next);
    } else {
        store(heap, head_of(bin), next);
        if (next == 0) {
            store(heap, kHeapMask, load(heap, kHeapMask) & ~(1u << bin));
        }
    }
}

bool is_free(const uint8_t* heap, uint32_t fragment) {
    return heap[fragment + kFragmentUsed] == 0;
}

// The physical neighbours of `fragment` join `next`'s successor.
void link_after(uint8_t* heap, uint32_t fragment, uint32_t next) {
    const uint32_t after = load(heap, next + kFragmentNext);
    store(heap, fragment + kFragmentNext, after);
    if (after != 0) {
        store(heap, after + kFragmentPrev, fragment);
    }
}

// Whether `fragment` is a fragment of the heap in use: its header fits the
// tiling, so a stray or repeated pointer cannot corrupt the lists.
bool is_used_fragment(const uint8_t* heap, uint32_t fragment) {
    const uint32_t end = kHeapHeaderSize + load(heap, kHeapCapacity);
    if (fragment < kHeapHeaderSize || fragment > end - kFragmentMinSize || (fragment - kHeapHeaderSize) % 32 != 0 ||
        heap[fragment + kFragmentUsed] != 1) {
        return false;
    }
    const uint32_t size = load(heap, fragment + kFragmentSize);
    // Comparing with end - fragment avoids the overflow that adding an arbitrary size to the
    // offset could cause.
    if (size < kFragmentMinSize || size % kFragmentMinSize != 0 || size > end - fragment) {
        return false;
    }
    const uint32_t next = load(heap, fragment + kFragmentNext);
    // The next fragment must start exactly where this one ends; the last one has 0 instead.
    if (next != (fragment + size == end ? 0 : fragment + size)) {
        return false;
    }
    const uint32_t prev = load(heap, fragment + kFragmentPrev);
    if (prev == 0) {
        return fragment == kHeapHeaderSize;
    }
    // The predecessor has to link back here, so bytes in a payload that merely resemble a header
    // are unlikely to pass.
    return prev >= kHeapHeaderSize && prev < fragment && load(heap, prev + kFragmentNext) == fragment;
}

// The heap's place in RDRAM, set once at the game start; unplaced until then
// or when there was no room.
uint32_t heap_offset = 0;
bool heap_placed = false;

} // namespace

// Needs a base aligned to 16 bytes and at least kHeapMinSize bytes, and returns null otherwise.
// The whole capacity, rounded down to a multiple of kFragmentMinSize, starts as a single free
// fragment.
uint8_t* ModHeap::init(uint8_t* base, uint32_t size) {
    if (base == nullptr || reinterpret_cast<uintptr_t>(base) % 16 != 0 || size < kHeapMinSize) {
        return nullptr;
    }
    uint32_t capacity = size - kHeapHeaderSize;
    if (capacity > 0x80000000u) {
        capacity = 0x80000000u;
    }
    capacity &= ~(kFragmentMinSize - 1);
    std::memset(base, 0, kHeapHeaderSize);
    store(base, kHeapCapacity, capacity);
    std::memset(base + kHeapHeaderSize, 0, kFragmentHeaderSize);
    store(base, kHeapHeaderSize + kFragmentSize, capacity);
    insert_free(base, kHeapHeaderSize);
    return base;
}

// Records the largest request even when it fails. A request for 0 bytes returns null without
// counting as a failure.
void* ModHeap::allocate(uint8_t* heap, uint32_t amount) {
    if (amount > load(heap, kHeapLargestRequest)) {
        store(heap, kHeapLargestRequest, amount);
    }
    if (amount == 0) {
        return nullptr;
    }
    const uint32_t capacity = load(heap, kHeapCapacity);
    // Header and payload together are rounded up to a power of two, so 100 bytes become 128. The
    // comparison comes first to keep the sum from overflowing; 0 marks a request that can never
    // fit.
    const uint32_t wanted = amount <= capacity - kFragmentHeaderSize ? std::bit_ceil(amount + kFragmentHeaderSize) : 0;
    // Masks out the bins that are too small: for bin 3, (1 << 3) - 1 clears bins 0 to 2. As wanted
    // is a power of two, each fragment in the bins left is large enough, and the head of the
    // lowest one can be taken without a search.
    const uint32_t candidates = wanted == 0 ? 0 : load(heap, kHeapMask) & ~((1u << bin_of(wanted)) - 1);
    if (candidates == 0) {
        uint64_t failures = 0;
        std::memcpy(&failures, heap + kHeapFailures, sizeof(failures));
        ++failures;
        std::memcpy(heap + kHeapFailures, &failures, sizeof(failures));
        return nullptr;
    }
    const uint32_t fragment = load(heap, head_of(static_cast<uint32_t>(std::countr_zero(candidates))));
    unlink_free(heap, fragment);
    const uint32_t remainder = load(heap, fragment + kFragmentSize) - wanted;
    store(heap, fragment + kFragmentSize, wanted);
    // The unused end becomes a free fragment of its own, linked between this one and its physical
    // successor. Taking 128 bytes from 1024 leaves 896, starting 128 bytes after the fragment.
    if (remainder >= kFragmentMinSize) {
        const uint32_t rest = fragment + wanted;
        const uint32_t next = load(heap, fragment + kFragmentNext);
        std::memset(heap + rest, 0, kFragmentHeaderSize);
        store(heap, rest + kFragmentNext, next);
        store(heap, rest + kFragmentPrev, fragment);
        store(heap, rest + kFragmentSize, remainder);
        if (next != 0) {
            store(heap, next + kFragmentPrev, rest);
        }
        store(heap, fragment + kFragmentNext, rest);
        insert_free(heap, rest);
    }
    // Counts whole fragments, with header and rounding, so that free can subtract the stored size.
    const uint32_t allocated = load(heap, kHeapAllocated) + wanted;
    store(heap, kHeapAllocated, allocated);
    if (allocated > load(heap, kHeapPeak)) {
        store(heap, kHeapPeak, allocated);
    }
    heap[fragment + kFragmentUsed] = 1;
    return heap + fragment + kFragmentHeaderSize;
}

// Joins the block with free neighbours on either side before listing it, so no two free fragments
// stay side by side. A pointer that fails the checks is reported and leaves the heap unchanged.
void ModHeap::free(uint8_t* heap, void* payload) {
    if (payload == nullptr) {
        return;
    }
    const auto* bytes = static_cast<uint8_t*>(payload);
    // The subtraction is unsigned, so a payload in front of the heap gives a huge distance instead
    // of a negative one.
    const uintptr_t distance = reinterpret_cast<uintptr_t>(bytes) - reinterpret_cast<uintptr_t>(heap);
    if (distance < kHeapHeaderSize + kFragmentHeaderSize || distance > UINT32_MAX || distance % 16 != 0 ||
        !is_used_fragment(heap, static_cast<uint32_t>(distance) - kFragmentHeaderSize)) {
        std::printf("Ignoring a free of %p, which is no block in use of the xlate heap\n", payload);
        return;
    }
    uint32_t fragment = static_cast<uint32_t>(distance) - kFragmentHeaderSize;
    heap[fragment + kFragmentUsed] = 0;
    // Subtracted before the merges below, which change the size.
    store(heap, kHeapAllocated, load(heap, kHeapAllocated) - load(heap, fragment + kFragmentSize));

    const uint32_t prev = load(heap, fragment + kFragmentPrev);
    const uint32_t next = load(heap, fragment + kFragmentNext);
    // The neighbour leaves its bin while its old size is still stored. Its size is then set to 0,
    // which is_used_fragment rejects.
    if (next != 0 && is_free(heap, next)) {
        unlink_free(heap, next);
        store(heap, fragment + kFragmentSize, load(heap, fragment + kFragmentSize) + load(heap, next + kFragmentSize));
        store(heap, next + kFragmentSize, 0);
        link_after(heap, fragment, next);
    }
    // Done second, so the size and the next link taken over already include a merged successor:
    // three fragments of 128 bytes end up as one of 384. The result starts at prev, so that is
    // what gets inserted.
    if (prev != 0 && is_free(heap, prev)) {
        unlink_free(heap, prev);
        store(heap, prev + kFragmentSize, load(heap, prev + kFragmentSize) + load(heap, fragment + kFragmentSize));
        store(heap, fragment + kFragmentSize, 0);
        link_after(heap, prev, fragment);
        fragment = prev;
    }
    insert_free(heap, fragment);
}

ModHeapStats ModHeap::stats(const uint8_t* heap) {
    ModHeapStats stats{load(heap, kHeapCapacity), load(heap, kHeapAllocated), load(heap, kHeapPeak),
                       load(heap, kHeapLargestRequest), 0};
    std::memcpy(&stats.failures, heap + kHeapFailures, sizeof(stats.failures));
    return stats;
}

// Address 0x80000000 is offset 0 of rdram. The end is rounded up to 16 bytes, so 0x80400001 gives
// offset 0x400010, in 64 bits so that an end near the top of the range cannot wrap. The heap takes
// the rest up to kHeapRdramEnd.
void init_mod_heap(uint8_t* rdram, uint32_t end_address) {
    const uint64_t aligned = (uint64_t{end_address} + 15) & ~uint64_t{15};
    if (aligned < 0x80000000u || aligned - 0x80000000u > kHeapRdramEnd - kHeapMinSize) {
        std::printf("Not initializing xlate heap: the mods end at 0x%08X, leaving less than %u bytes\n", end_address,
                    kHeapMinSize);
        heap_placed = false;
        return;
    }
    const auto offset = static_cast<uint32_t>(aligned - 0x80000000u);
    std::printf("Initializing xlate heap at offset 0x%08X with size 0x%08X\n", offset, kHeapRdramEnd - offset);
    heap_offset = offset;
    heap_placed = ModHeap::init(rdram + offset, kHeapRdramEnd - offset) != nullptr;
}

// Returns a host pointer into rdram, or null while the heap is not placed.
void* heap_alloc(uint8_t* rdram, uint32_t amount) {
    return !heap_placed ? nullptr : ModHeap::allocate(rdram + heap_offset, amount);
}

void heap_free(uint8_t* rdram, void* payload) {
    if (!heap_placed) {
        if (payload != nullptr) {
            std::printf("Ignoring a free of %p: the xlate heap was not placed\n", payload);
        }
        return;
    }
    ModHeap::free(rdram + heap_offset, payload);
}

// Takes the byte count as argument 0 and returns the block's address in r2, or 0 on failure. A
// block 0x500000 bytes into rdram becomes 0x80500000.
void xlate_alloc(uint8_t* rdram, xlate_context* ctx) {
    void* block = heap_alloc(rdram, arg(ctx, 0));
    ctx->r2 = block == nullptr ? 0 : n64_reg(static_cast<uint32_t>(static_cast<uint8_t*>(block) - rdram) + 0x80000000u);
}

void xlate_free(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t address = arg(ctx, 0);
    // Address 0 stands for null here, so it is dropped before being turned into a host pointer,
    // which would no longer be null.
    if (address != 0) {
        heap_free(rdram, rdram + static_cast<uint32_t>(address - 0x80000000u));
    }
}

void register_heap_exports() {
    register_mod_export("xlate_alloc", &xlate_alloc);
    register_mod_export("xlate_free", &xlate_free);
}

} // namespace xlate::mods
